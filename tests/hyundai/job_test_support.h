// Helpers for the Hyundai and Rate Difference Finder tests: golden folders,
// saved workbooks read back against golden expectations, folder listings.
#pragma once

#include <string>
#include <vector>

namespace ratedesk::test {

// The case folders under a golden folder of the source tree, sorted by name.
std::vector<std::string> goldenCases(const std::string& goldenFolder);

// The cells of a saved workbook as our reader reads them back, in the golden
// text form (describe(Sheet) without its first line).
std::string describeSaved(const std::string& path);

// The names of the files in a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder);

// The lines under "[name]" in a golden expectation, up to the next "[" line.
// Fails the current test (and gives "") when there is no such section.
std::string goldenSection(const std::string& expected, const std::string& name);

// Golden cells (the text form of describe(OutputBook)) as describeSaved reads
// them back once saved: no fills, no styled blanks, booleans and error codes
// as the numbers they are written as.
std::string asSaved(const std::string& goldenCells);

}  // namespace ratedesk::test

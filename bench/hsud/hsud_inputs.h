// The generated inputs of the HSUD benchmarks.
#pragma once

#include <cstddef>
#include <string>

namespace ratedesk::bench {

// An HSUD rate sheet of dataRows rows: POL cells of one to three port names,
// POD cells of one to four, with region prefixes, remarks in brackets, line
// breaks and now and then a name the table lacks. Throws SaveError.
void writeHsudRateSheet(const std::string& path, std::size_t dataRows);

// A 2,000-row port table whose names the sheet uses lie at its end.
void writeHsudPortTable(const std::string& path);

}  // namespace ratedesk::bench

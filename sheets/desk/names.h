// File names of the chosen sheet and of the outputs beside it.
//
// Paths use "/" between folders (as the file dialog gives them). Only the
// file's own name is cut at its first "."; dots in folder names play no part:
//   "C:/Rates.2020/March.Asia.xls": file name "March.Asia.xls",
//   path stem "C:/Rates.2020/March", first extension "Asia",
//   file-name stem "March".
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/job_kind.h"

namespace ratedesk {

// The text after the last "/".
std::string fileName(std::string_view path);
// The path less everything from the first "." of its file name.
std::string pathStem(std::string_view path);
// The text after the file name's first "." up to the next "." or the end;
// nothing when the name holds no ".".
std::optional<std::string> firstExtension(std::string_view path);
// The file name up to, not including, its first "." (the whole name without one).
std::string fileNameStem(std::string_view path);

struct OutputNames {
  std::string filled;
  std::string cubicValues;
};

// The two output names of a job for the chosen path. For the Rate Difference
// Finder a name without "." has no first extension: throws SheetError; so
// does rate feeding, which writes no workbook.
OutputNames outputNames(JobKind job, std::string_view path);

// Throws SaveError when an output name is a file the job reads (an empty
// input is none), by the file's identity (sameFile), not its name: "..", a
// link, another case where the file system ignores case. A save puts its
// file in place over whatever the name holds.
void refuseToWriteOverInputs(const OutputNames& outputs, std::initializer_list<std::string> inputs);

}  // namespace ratedesk

/*
 * Cuts a path at the first dot of its file name and builds a job's output names from the stem.
 * nameStart finds where the file name begins and the cutting functions work from there, so a dot
 * in a folder name is never taken. refuseToWriteOverInputs compares the built names with the files
 * a job reads, and must run before the first save to protect them.
 */
#include "sheets/desk/names.h"

#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"
#include "sheets/text/shown_text.h"

namespace ratedesk {

namespace {

// Index where the file's name starts: after the last "/", and on Windows,
// where "\\" separates folders as well, after the last of either.
std::size_t nameStart(std::string_view path) {
#ifdef _WIN32
  const std::size_t slash = path.find_last_of("/\\");
#else
  const std::size_t slash = path.rfind('/');
#endif
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string fileName(std::string_view path) { return std::string(path.substr(nameStart(path))); }

std::string pathStem(std::string_view path) {
  const std::size_t dot = path.find('.', nameStart(path));
  // Without a dot, npos makes substr keep the whole path.
  return std::string(path.substr(0, dot));
}

std::optional<std::string> firstExtension(std::string_view path) {
  const std::size_t dot = path.find('.', nameStart(path));
  // Only a name without a dot ends here; "March." goes on and gives an empty extension.
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view rest = path.substr(dot + 1);
  return std::string(rest.substr(0, rest.find('.')));
}

std::string fileNameStem(std::string_view path) { return fileName(pathStem(path)); }

OutputNames outputNames(JobKind job, std::string_view path) {
  const std::string stem = pathStem(path);
  switch (job) {
    case JobKind::Hyundai:
    case JobKind::Hsud: return {stem + "_Filled.xls", stem + "_CubicValues.xls"};
    case JobKind::Oocl: return {stem + "_Filled.xlsx", stem + "_CubicValues.xlsx"};
    case JobKind::RateDifference: {
      // The updated workbooks keep the chosen file's extension: "March.xls" gives
      // "March_Filled_updated.xls".
      const auto extension = firstExtension(path);
      if (!extension) {
        throw SheetError(quotedPath(fileName(path)) + " has no extension to name the updated workbooks by");
      }
      return {stem + "_Filled_updated." + *extension, stem + "_CubicValues_updated." + *extension};
    }
    // Leaves the switch for the throw below it.
    case JobKind::RateFeeding: break;
  }
  throw SheetError("rate feeding writes no workbook to name");
}

void refuseToWriteOverInputs(const OutputNames& outputs, std::initializer_list<std::string> inputs) {
  for (const std::string* output : {&outputs.filled, &outputs.cubicValues}) {
    for (const std::string& input : inputs) {
      // An empty input names no file, so it is passed over before sameFile is asked.
      if (input.empty() || !sameFile(*output, input)) continue;
      throw SaveError("cannot save " + quotedPath(*output) + ": it would write over " + quotedPath(input) +
                      ", which the job reads");
    }
  }
}

}  // namespace ratedesk

// The expat path of the .xlsx reader: parts in another encoding than UTF-8.
// The first byte picks the part (low three bits) and how the rest becomes
// it (next two bits): widened to UTF-16 little- or big-endian with its
// byte-order mark, taken as Latin-1 under an encoding declaration, or taken
// as it is. Every input reads or fails with OpenError. A widened part of
// ASCII text must read as the same part in UTF-8 does through the scanner
// whenever both read: one reader, two parsers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/xlsx/xlsx_reader.h"
#include "tests/fuzz/support/sheet_check.h"
#include "tests/fuzz/support/stored_zip.h"

namespace {

namespace fuzz = ratedesk::fuzz;

constexpr const char* kParts[] = {fuzz::kWorkbookPart, fuzz::kWorkbookRelsPart, fuzz::kPackageRelsPart,
                                  fuzz::kSharedStringsPart, fuzz::kSheetPart};

std::string widened(std::string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char c : text) {
    out += bigEndian ? '\0' : c;
    out += bigEndian ? c : '\0';
  }
  return out;
}

// Everything a sheet holds, as text.
std::string describe(const ratedesk::Sheet& sheet) {
  std::string out = std::to_string(sheet.rows()) + " " + std::to_string(sheet.cols()) + " " +
                    std::to_string(static_cast<int>(sheet.dateSystem())) + "\n";
  sheet.forEachCell([&](std::size_t row, std::size_t col, const ratedesk::CellView& cell) {
    out += std::to_string(row) + " " + std::to_string(col) + " " + std::to_string(static_cast<int>(cell.kind)) + " ";
    out += cell.kind == ratedesk::CellKind::Text ? std::string(cell.text) : std::to_string(cell.number);
    out += "\n";
  });
  return out;
}

// The sheet described, or nothing when it does not read.
std::optional<std::string> read(const std::string& part, const char* name) {
  try {
    const ratedesk::Sheet sheet = ratedesk::readXlsxFirstSheetFromBuffer(fuzz::xlsxPackage({{name, part}}));
    fuzz::checkSheet(sheet);
    return describe(sheet);
  } catch (const ratedesk::OpenError&) {
    return std::nullopt;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* name = kParts[(data[0] & 7) % std::size(kParts)];
  const int mode = (data[0] >> 3) & 3;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (mode) {
    case 0:
    case 1: {
      const auto viaExpat = read(widened(text, mode == 1), name);
      bool ascii = true;
      for (const char c : text) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (viaExpat && ascii) {
        const auto viaScanner = read(std::string(text), name);
        fuzz::check(!viaScanner || *viaScanner == *viaExpat, "expat and the scanner read a part alike");
      }
      break;
    }
    case 2: read("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + std::string(text), name); break;
    default: read(std::string(text), name); break;
  }
  return 0;
}

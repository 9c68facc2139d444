#include "carriers/hyundai.h"

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "carriers/hyundai_via_word.h"
#include "sheets/date_text.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/desk/names.h"
#include "sheets/errors.h"
#include "sheets/rates/rate_template.h"
#include "sheets/workbook.h"

namespace ratedesk {

namespace {

// Columns of the rate sheet, counted from 0.
constexpr std::size_t kClosingColumn = 1;  // B: filled in the closing row
constexpr std::size_t kOriginColumn = 2;   // C
constexpr std::size_t kViaColumn = 10;     // K
constexpr std::size_t kStartColumn = 15;   // P
constexpr std::size_t kExpiryColumn = 16;  // Q

// The closing row is looked for from Excel row 17 on, below Hyundai's notes.
constexpr std::size_t kFirstClosingRow = 16;

constexpr std::string_view kContractLabel = "S/C NO.";
constexpr std::string_view kTableLabel = "POL";
constexpr std::string_view kDestination = "AUEC";

// Hyundai's codes for eight Chinese origins and what CargoWise knows them as;
// the whole of column C must equal the sheet code, case and spaces counting.
struct OriginCode {
  std::string_view sheet;
  std::string_view written;
};
constexpr std::array<OriginCode, 8> kOriginCodes = {{
    {"CNSHA", "CNSGH"},
    {"CNTAO", "CNQDG"},
    {"CNDLC", "CNDAL"},
    {"CNFOC", "CNFZG"},
    {"CNNAH", "CNSHG"},
    {"CNSWA", "CNSTG"},
    {"CNXMN", "CNXAM"},
    {"CNCGO", "CNZGZ"},
}};

// The containers of a route, one rate line each: the column holding its
// rate and its text in the Filled workbook.
struct ContainerRate {
  std::size_t rateColumn;
  std::string_view filledContainer;
};
constexpr std::array<ContainerRate, 3> kContainerRates = {{
    {3, "20Gp"},  // D
    {4, "40Gp"},  // E
    {5, "40Hc"},  // F
}};

// What every Hyundai rate line carries in the template.
constexpr std::array<FixedText, 4> kFixedCells = {{
    {template_column::kMode, "SEA"},
    {template_column::kCurrency, "USD"},
    {template_column::kContainerClass, "N"},
    {template_column::kServiceLevel, "STD"},
}};

constexpr std::array<CubicColumn, 3> kCubicColumns = {CubicColumn::Rate, CubicColumn::SheetOrigin,
                                                      CubicColumn::Container};
constexpr std::array<ContainerText, 1> kCubicContainerTexts = {{{"40Hc", "40HC"}}};

Value textValue(std::string_view text) { return Value::text(std::string(text)); }

struct Labels {
  std::optional<Value> contract;
  std::optional<std::size_t> tableRow;
};

// Rows top to bottom, cells left to right; the last of each label wins, and
// the cells right of a "POL" are not looked at.
Labels scanLabels(const Sheet& sheet) {
  Labels labels;
  std::optional<std::size_t> skippedRow;
  sheet.forEachCell([&](std::size_t row, std::size_t col, const CellView& cell) {
    if (row == skippedRow || cell.kind != CellKind::Text) return;
    if (cell.text == kContractLabel) {
      if (col + 1 == sheet.cols()) {
        throw SheetError("the \"S/C NO.\" label in cell " + cellName(row, col) +
                         " stands in the sheet's last column: there is no contract number to its right");
      }
      labels.contract = sheet.at(row, col + 1);
    } else if (cell.text == kTableLabel) {
      labels.tableRow = row;
      skippedRow = row;
    }
  });
  return labels;
}

// The first row from Excel row 17 on with column B filled and column C empty.
std::size_t findClosingRow(const Sheet& sheet) {
  if (sheet.cols() > 2) {
    for (std::size_t row = kFirstClosingRow; row < sheet.rows(); ++row) {
      if (!sheet.at(row, kClosingColumn).isEmpty() && sheet.at(row, kOriginColumn).isEmpty()) return row;
    }
  }
  throw SheetError("no closing row: no row from row 17 on has column B filled and column C empty");
}

Value viaWord(const Sheet& sheet, std::size_t row) {
  const Value via = sheet.at(row, kViaColumn);
  const std::string where = "the via text in cell " + cellName(row, kViaColumn);
  via.requireUsable();  // an error without a code fails as itself, not as a number
  if (via.isNumeric()) throw SheetError(where + " is a number, not a word");
  const std::optional<std::string_view> word = lastWord(via.text());
  if (!word) throw SheetError(where + (via.isEmpty() ? " is empty" : " holds only white space"));
  return textValue(*word);
}

Value validityDate(const Sheet& sheet, std::size_t row, std::size_t col) {
  try {
    return Value::text(dateText(sheet.at(row, col), sheet.dateSystem()));
  } catch (const DateError& e) {
    throw DateError("cell " + cellName(row, col) + ": " + e.what());
  }
}

Value originOf(const Value& sheetOrigin, OriginCodes codes) {
  if (codes == OriginCodes::Mapped && sheetOrigin.kind() == CellKind::Text) {
    for (const OriginCode& code : kOriginCodes) {
      if (sheetOrigin.text() == code.sheet) return textValue(code.written);
    }
  }
  return sheetOrigin;
}

// The three rate lines of the route in sheet row `row`.
void addRoute(LineSink& lines, const Sheet& sheet, std::size_t row, const Value& contract, OriginCodes codes) {
  RateLine line;
  line.via = viaWord(sheet, row);
  line.startDate = validityDate(sheet, row, kStartColumn);
  line.expiryDate = validityDate(sheet, row, kExpiryColumn);
  line.source = {row, sheet.at(row, kOriginColumn), Value(), sheet.at(row, kViaColumn)};
  line.origin = originOf(line.source.origin, codes);
  line.destination = textValue(kDestination);
  line.contract = contract;
  line.fixedTexts = kFixedCells;
  for (const ContainerRate& container : kContainerRates) {
    line.container = textValue(container.filledContainer);
    line.rate = sheet.at(row, container.rateColumn);
    requireWritable(line);
    lines.add(line);
  }
}

bool isEmptyCell(const CellView& cell) {
  return cell.kind == CellKind::Empty || (cell.kind == CellKind::Text && cell.text.empty());
}

// The routes among rows [startRow, endRow), counted ahead so that the lines
// are made in place; 0 when column D lies outside the sheet.
std::size_t countRoutes(const Sheet& sheet, std::size_t startRow, std::size_t endRow) {
  std::size_t routes = 0;
  if (sheet.cols() <= kContainerRates[0].rateColumn) return routes;
  for (std::size_t row = startRow; row < endRow; ++row) {
    if (!isEmptyCell(sheet.view(row, kOriginColumn)) && !isEmptyCell(sheet.view(row, kContainerRates[0].rateColumn))) {
      ++routes;
    }
  }
  return routes;
}

double roundTo5Decimals(double seconds) { return std::round(seconds * 1e5) / 1e5; }

}  // namespace

const CubicLayout kHyundaiCubicLayout{kCubicColumns, kCubicContainerTexts};

HyundaiTable convertHyundai(const Sheet& sheet, OriginCodes codes, LineSink& sink) {
  const Labels labels = scanLabels(sheet);
  if (!labels.tableRow) throw SheetError("no cell holds \"POL\": the sheet has no Hyundai rate table");
  const std::size_t closingRow = findClosingRow(sheet);
  const std::size_t startRow = *labels.tableRow + 2;
  const std::size_t endRow = closingRow - 1;
  const HyundaiTable table{static_cast<long long>(startRow), static_cast<long long>(endRow)};

  sink.expect(kContainerRates.size() * countRoutes(sheet, startRow, endRow));
  // The row directly above the closing row is never examined.
  for (std::size_t row = startRow; row < endRow; ++row) {
    if (sheet.at(row, kOriginColumn).isEmpty() || sheet.at(row, kContainerRates[0].rateColumn).isEmpty()) continue;
    if (!labels.contract) {
      throw SheetError("the route in row " + std::to_string(row + 1) +
                       " has no contract number: no cell holds \"S/C NO.\"");
    }
    addRoute(sink, sheet, row, *labels.contract, codes);
  }
  return table;
}

HyundaiConversion convertHyundai(const Sheet& sheet, OriginCodes codes) {
  HyundaiConversion conversion;
  CollectLines lines(conversion.lines);
  static_cast<HyundaiTable&>(conversion) = convertHyundai(sheet, codes, lines);
  return conversion;
}

HyundaiSummary Excel_Hyunday() {
  Desk& desk = currentDesk();
  const std::string path = desk.openFile("Select Hyundai Excel Sheet", "/");
  const OutputNames names = outputNames(JobKind::Hyundai, path);
  refuseToWriteOverInputs(names, {path});
  const Sheet sheet = openFirstSheet(path);

  // The timer covers the scans and the building of the lines, not the
  // dialog, the reading of the file, the saving or the message.
  const auto started = std::chrono::steady_clock::now();
  RateBookWriter writer(kHyundaiCubicLayout);
  const HyundaiTable table = convertHyundai(sheet, OriginCodes::Mapped, writer);
  const RateBooks books = std::move(writer).finish();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;

  saveOutputBooks(books.filled, names.filled, books.cubicValues, names.cubicValues);
  showCompletion(desk, {.writtenFiles = {names.filled, names.cubicValues}});
  return {roundTo5Decimals(elapsed.count()), pathStem(path), table.recordedLineCount()};
}

}  // namespace ratedesk

#include "carriers/oocl.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <string_view>
#include <utility>

#include "carriers/oocl_parsing.h"
#include "carriers/port_job.h"
#include "carriers/port_line.h"
#include "sheets/errors.h"

namespace ratedesk {

namespace {

// Columns of the rate sheet, counted from 0.
constexpr std::size_t kOriginColumn = 1;       // B
constexpr std::size_t kDestinationColumn = 2;  // C
constexpr std::size_t kRate20Column = 3;       // D
constexpr std::size_t kValidityColumn = 8;     // I

// The closing row is looked for from Excel row 17 on, below OOCL's notes block.
constexpr std::size_t kFirstClosingRow = 16;

constexpr std::string_view kHeaderLabel = "Origin";
constexpr std::string_view kOriginSheetName = "SB Rates";

// The containers of a route combination, one rate line each, and the
// columns holding their rates (D, E, F).
struct ContainerRate {
  std::string_view container;
  std::size_t rateColumn;
};
constexpr std::array<ContainerRate, 3> kContainerRates = {{{"20Gp", 3}, {"40Gp", 4}, {"40Hc", 5}}};

// What every OOCL rate line carries in the template.
constexpr std::array<FixedText, 6> kFixedCells = {{
    {template_column::kMode, "SEA"},
    {template_column::kCurrency, "USD"},
    {template_column::kCarrierOrganisation, "OOCL_WW"},
    {template_column::kContainerClass, "N"},
    {template_column::kServiceLevel, "STD"},
    {template_column::kCommodityCode, "GEN"},
}};

bool isLabel(const Value& value) { return value.kind() == CellKind::Text && value.text() == kHeaderLabel; }

// The column letters and the row number of a reference such as "BA12".
std::pair<std::string_view, std::size_t> splitReference(std::string_view ref) {
  const std::size_t digits = ref.find_first_of("0123456789");
  std::size_t row = 0;
  if (digits != std::string_view::npos) {
    const char* end = ref.data() + ref.size();
    const auto [stop, ec] = std::from_chars(ref.data() + digits, end, row);
    if (ec != std::errc() || stop != end) row = 0;
  }
  if (row == 0) {
    throw SheetError("the merged range reference \"" + std::string(ref) + "\" of \"" + std::string(kOriginSheetName) +
                     "\" has no row number");
  }
  return {ref.substr(0, digits), row};
}

// For every row index r, the first row index from r on whose column B is not
// empty, or the row count when there is none.
std::vector<std::size_t> nextFilledOrigins(const Sheet& sheet) {
  std::vector<std::size_t> next(sheet.rows() + 1, sheet.rows());
  if (sheet.cols() <= kOriginColumn) return next;
  for (std::size_t r = sheet.rows(); r-- > 0;) {
    const CellView cell = sheet.view(r, kOriginColumn);
    const bool empty = cell.kind == CellKind::Empty || (cell.kind == CellKind::Text && cell.text.empty());
    next[r] = empty ? next[r + 1] : r;
  }
  return next;
}

// The first non-empty column B value from Excel row first to last - 1; the
// search fails when it reaches below the sheet before finding one.
std::optional<Value> searchOrigin(const Sheet& sheet, const std::vector<std::size_t>& nextFilled, std::size_t first,
                                  std::size_t last) {
  if (last <= first) return std::nullopt;
  if (sheet.cols() <= kOriginColumn) sheet.at(first - 1, kOriginColumn);  // fails: no column B
  const std::size_t lo = first - 1;
  const std::size_t hi = last - 2;
  const std::size_t found = nextFilled[std::min(lo, sheet.rows())];
  if (found <= hi && found < sheet.rows()) return sheet.at(found, kOriginColumn);
  if (hi >= sheet.rows()) {
    throw SheetError("the merged range over rows " + std::to_string(first) + " to " + std::to_string(last) + " of \"" +
                     std::string(kOriginSheetName) + "\" reaches below the first sheet's last row " +
                     std::to_string(sheet.rows()));
  }
  return std::nullopt;
}

// The first range in list order whose Excel rows hold the 0-based row index.
const OriginRange* firstCovering(std::size_t row, const std::vector<OriginRange>& ranges) {
  const std::size_t number = row + 1;
  for (const OriginRange& range : ranges) {
    if (range.firstRow <= number && number <= range.lastRow) return &range;
  }
  return nullptr;
}

// The origin of the range that covers a row; a range without one fails the job.
const Value& originOf(const OriginRange& range) {
  if (!range.origin) {
    throw SheetError("the merged origin cell over rows " + std::to_string(range.firstRow) + " to " +
                     std::to_string(range.lastRow) + " has no origin above its bottom row");
  }
  return *range.origin;
}

struct RowPorts {
  std::vector<Value> pol;
  std::vector<Value> pod;
  bool polMismatch = false;
  bool podMismatch = false;
};

RowPorts portsOf(const Value& origin, const Value& destination, const PortTable& table) {
  RowPorts ports;
  if (auto codes = origins(origin, table)) {
    ports.pol = std::move(*codes);
  } else {
    ports.pol = {Value::text(cellText(origin))};
    ports.polMismatch = true;
  }
  if (auto codes = destinations(destination)) {
    for (std::string& code : *codes) ports.pod.push_back(Value::text(std::move(code)));
  } else {
    ports.pod = {Value::text(cellText(destination))};
    ports.podMismatch = true;
  }
  return ports;
}

// The three rate lines of a route combination of a data row; `line` holds
// what the row's lines share.
void addCombination(OoclCounts& out, LineSink& sink, const Sheet& sheet, RateLine& line, const Value& pol,
                    const Value& pod) {
  line.origin = pol;
  line.destination = pod;
  for (const ContainerRate& container : kContainerRates) {
    line.container = Value::text(std::string(container.container));
    line.rate = sheet.at(line.source.row, container.rateColumn);
    requireWritable(line);
    sink.add(line);
    if (line.originMissing) ++out.polMismatches;
    if (line.destinationMissing) ++out.podMismatches;
  }
  ++out.combinations;
}

// What the lines of a data row share: the ports' marks, the validity, the
// fixed texts and where the row's origin and destination were read.
RateLine rowLine(std::size_t row, const Value& origin, const Value& destination, const RowPorts& ports,
                 const ValidityPair& validity) {
  RateLine line;
  line.originMissing = ports.polMismatch;
  line.destinationMissing = ports.podMismatch;
  line.startDate = Value::text(validity.start);
  if (validity.expiry) line.expiryDate = Value::text(*validity.expiry);
  line.fixedTexts = kFixedCells;
  line.source = {row, origin, destination, Value()};
  return line;
}

// Notes the names of a red origin text that the table lacks.
void noteMissingOrigins(PortMisses& misses, const Value& origin, const PortTable& table, std::size_t originRow,
                        long long redLines) {
  const std::optional<std::vector<OriginName>> names = originNames(origin);
  if (!names) return;  // a number: no name was looked up
  std::vector<PortMisses::Name> missing;
  for (const OriginName& name : *names) {
    if (table.lookup(name.key) == nullptr) missing.push_back({name.key, name.text});
  }
  misses.note(missing, originRow, kOriginColumn, redLines);
}

bool isDataRow(const Sheet& sheet, std::size_t row) {
  return !sheet.at(row, kRate20Column).isEmpty() && !sheet.at(row, kDestinationColumn).isEmpty() &&
         !isLabel(sheet.at(row, kOriginColumn));
}

}  // namespace

std::vector<OriginRange> originRanges(const Sheet& sheet, const std::vector<MergedRange>& merged) {
  std::vector<OriginRange> ranges;
  const std::vector<std::size_t> nextFilled = nextFilledOrigins(sheet);
  for (const MergedRange& range : merged) {
    const auto [letters, first] = splitReference(range.topLeft);
    const std::size_t last = splitReference(range.bottomRight).second;
    std::optional<Value> origin = searchOrigin(sheet, nextFilled, first, last);
    if (letters == "B") ranges.push_back({first, last, std::move(origin)});
  }
  return ranges;
}

std::optional<Value> checkRange(std::size_t row, const std::vector<OriginRange>& ranges) {
  const OriginRange* range = firstCovering(row, ranges);
  if (range == nullptr) return std::nullopt;
  return originOf(*range);
}

OriginRangeCover::OriginRangeCover(const std::vector<OriginRange>& ranges, std::size_t firstRow, std::size_t endRow)
    : m_ranges(ranges), m_firstRow(firstRow), m_cover(endRow > firstRow ? endRow - firstRow : 0, kNone) {
  // Each range, in list order, claims the rows of the interval that no earlier
  // range claimed; skip[i] leads to the first unclaimed row from i on.
  std::vector<std::size_t> skip(m_cover.size() + 1);
  for (std::size_t i = 0; i < skip.size(); ++i) skip[i] = i;
  const auto unclaimed = [&](std::size_t i) {
    std::size_t root = i;
    while (skip[root] != root) root = skip[root];
    while (skip[i] != root) i = std::exchange(skip[i], root);
    return root;
  };
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    // Excel row numbers first..last are row indexes first - 1..last - 1.
    const std::size_t lo = std::max(ranges[k].firstRow == 0 ? 0 : ranges[k].firstRow - 1, firstRow);
    const std::size_t end = std::min(ranges[k].lastRow, endRow);
    if (lo >= end) continue;
    for (std::size_t i = unclaimed(lo - firstRow); i < end - firstRow; i = unclaimed(i + 1)) {
      m_cover[i] = k;
      skip[i] = i + 1;
    }
  }
}

std::optional<Value> OriginRangeCover::at(std::size_t row) const {
  if (row < m_firstRow || row - m_firstRow >= m_cover.size()) return checkRange(row, m_ranges);
  const std::size_t k = m_cover[row - m_firstRow];
  if (k == kNone) return std::nullopt;
  return originOf(m_ranges[k]);
}

const OriginRange* OriginRangeCover::rangeAt(std::size_t row) const {
  if (row < m_firstRow || row - m_firstRow >= m_cover.size()) return firstCovering(row, m_ranges);
  const std::size_t k = m_cover[row - m_firstRow];
  return k == kNone ? nullptr : &m_ranges[k];
}

OoclTableRows findOoclTable(const Sheet& sheet) {
  std::optional<std::size_t> header;
  sheet.forEachCell([&](std::size_t row, std::size_t, const CellView& cell) {
    if (!header && cell.kind == CellKind::Text && cell.text == kHeaderLabel) header = row;
  });
  if (!header) throw SheetError("no cell holds \"Origin\": this is not an OOCL rate sheet");
  if (sheet.cols() > 2) {
    for (std::size_t row = kFirstClosingRow; row < sheet.rows(); ++row) {
      if (!sheet.at(row, kOriginColumn).isEmpty() && sheet.at(row, kDestinationColumn).isEmpty() &&
          sheet.at(row, kRate20Column).isEmpty()) {
        return {*header, row};
      }
    }
  }
  throw SheetError("no closing row: no row from row 17 on has column B filled and columns C and D empty");
}

OoclCounts convertOocl(const Sheet& sheet, const PortTable& table, const MergedRangeSource& mergedRangesOfSheet,
                       LineSink& sink, PortMisses* misses) {
  OoclCounts out;
  const OoclTableRows rows = findOoclTable(sheet);
  const std::vector<OriginRange> ranges = originRanges(sheet, mergedRangesOfSheet());
  const OriginRangeCover cover(ranges, rows.header + 1, rows.closing);
  // Where an inherited origin was read: the first filled column B cell of its range.
  const std::vector<std::size_t> nextFilled = misses != nullptr ? nextFilledOrigins(sheet) : std::vector<std::size_t>{};

  Value origin = Value::text(" ");  // yields no codes until the first origin
  std::size_t originRow = 0;        // the row whose column B cell gave the origin
  for (std::size_t row = rows.header + 1; row < rows.closing; ++row) {
    if (!isDataRow(sheet, row)) continue;
    Value cell = sheet.at(row, kOriginColumn);
    if (!cell.isEmpty()) {
      origin = std::move(cell);
      originRow = row;
    } else if (auto inherited = cover.at(row)) {
      origin = std::move(*inherited);
      if (misses != nullptr) originRow = nextFilled[cover.rangeAt(row)->firstRow - 1];
    }
    const Value destination = sheet.at(row, kDestinationColumn);
    const RowPorts ports = portsOf(origin, destination, table);
    RateLine line = rowLine(row, origin, destination, ports, date(cellText(sheet.at(row, kValidityColumn))));
    for (const Value& pol : ports.pol) {
      for (const Value& pod : ports.pod) addCombination(out, sink, sheet, line, pol, pod);
    }
    if (misses != nullptr && ports.polMismatch) {
      const auto redLines = static_cast<long long>(kContainerRates.size() * ports.pod.size());
      noteMissingOrigins(*misses, origin, table, originRow, redLines);
    }
    if (misses != nullptr && ports.podMismatch && !ports.pol.empty()) {
      const auto redLines = static_cast<long long>(kContainerRates.size() * ports.pol.size());
      misses->noteDestination(ports.pod.front().text(), row, kDestinationColumn, redLines);
    }
  }
  return out;
}

OoclConversion convertOocl(const Sheet& sheet, const PortTable& table, const MergedRangeSource& mergedRangesOfSheet,
                           PortMisses* misses) {
  OoclConversion conversion;
  CollectLines lines(conversion.lines);
  static_cast<OoclCounts&>(conversion) = convertOocl(sheet, table, mergedRangesOfSheet, lines, misses);
  return conversion;
}

RateBooks OoclConversion::books() const { return rateBooks(lines, kPortCubicLayout); }

OoclRun runOoclConversion(const std::string& path, LineSink& sink, PortMisses* misses) {
  OoclRun run;
  // The table is loaded even when the dialog was cancelled; opening "" then fails.
  run.table = loadPortTable(PortNames::Oocl);
  // One open package gives the sheet and, once the table is found, the merged ranges.
  const Workbook workbook(path);
  const Sheet sheet = workbook.firstSheet();
  run.counts = convertOocl(
      sheet, run.table, [&] { return workbook.mergedRanges(std::string(kOriginSheetName)); }, sink, misses);
  return run;
}

ConversionSummary Excel_OOCL() {
  return runPortJob("Select OOCL excel file", JobKind::Oocl, runOoclConversion,
                    [](const OoclCounts& c) -> long long { return c.combinations - 3; });
}

}  // namespace ratedesk

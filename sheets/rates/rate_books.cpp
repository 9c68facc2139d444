/*
 * Renders rate lines into two workbooks in step, one row in each per line. Lines just made and
 * lines kept compactly are wrapped in small views with the same accessors, so one set of row
 * templates serves both. The writer holds the line count, from which both row numbers follow, and
 * the fixed texts last seen, which are stored again only when they change. rateBooks() drives it
 * over a whole collection: expect, add for each line, then finish.
 */
#include "sheets/rates/rate_books.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace ratedesk {

namespace {

// Sets a cell unless it would stay empty: an empty text without the red fill
// writes no cell.
void put(OutputBook& book, std::size_t row, std::size_t col, const Value& value, bool red = false) {
  if (!value.isEmpty()) book.set(row, col, value);
  // The fill does not depend on the value, so a missing origin is marked even where its cell has
  // no text.
  if (red) book.setRed(row, col);
}

void writeHeader(OutputBook& filled) {
  for (std::size_t i = 0; i < kRateTemplate.size(); ++i) filled.set(1, i + 1, filled.keep(kRateTemplate[i]));
}

// A line as the row writers read it: a RateLine as made, or a kept line
// with the rate that replaces its own.
struct MadeLine {
  const RateLine& line;
  const Value& origin() const { return line.origin; }
  const Value& destination() const { return line.destination; }
  const Value& via() const { return line.via; }
  const Value& container() const { return line.container; }
  const Value& startDate() const { return line.startDate; }
  const Value& expiryDate() const { return line.expiryDate; }
  const Value& contract() const { return line.contract; }
  const Value& rate() const { return line.rate; }
  std::span<const FixedText> fixedTexts() const { return line.fixedTexts; }
  bool originMissing() const { return line.originMissing; }
  bool destinationMissing() const { return line.destinationMissing; }
  bool rateChanged() const { return line.rateChanged; }
  const Value& sourceOrigin() const { return line.source.origin; }
};

// The accessors not redefined here come from the base. rate() and rateChanged() only hide the
// base's, so the row writers must take this type itself: through a RateLines::Line reference the
// replacement would be lost. A replaced rate counts as changed even when it equals the line's own.
struct KeptLine : RateLines::Line {
  const Value* replacedRate;
  const Value& rate() const { return replacedRate != nullptr ? *replacedRate : RateLines::Line::rate(); }
  bool rateChanged() const { return replacedRate != nullptr || RateLines::Line::rateChanged(); }
};

// The type of the fixed texts is a template parameter because KeptFixedText is private to
// RateBookWriter.
template <class Line, class FixedTexts>
void writeFilledRow(OutputBook& filled, std::size_t row, const Line& line, const FixedTexts& fixedTexts) {
  using namespace template_column;
  // The rate itself is not written in this row, so its change is marked on the origin.
  put(filled, row, kOrigin, line.origin(), line.originMissing() || line.rateChanged());
  put(filled, row, kDest, line.destination(), line.destinationMissing());
  put(filled, row, kVia, line.via());
  for (const auto& cell : fixedTexts) filled.set(row, cell.column, cell.kept);
  put(filled, row, kContainer, line.container());
  put(filled, row, kStartDate, line.startDate());
  put(filled, row, kExpiryDate, line.expiryDate());
  put(filled, row, kContractNumber, line.contract());
}

// Compares whole texts exactly and takes the first match; a container that is no text, or that no
// entry names, comes back as it is. The result refers to one of the two arguments, so it lives no
// longer than they do.
const Value& containerText(const std::vector<std::pair<Value, Value>>& renamed, const Value& container) {
  for (const auto& [filled, cubicValues] : renamed) {
    if (container.isText() && container.text() == filled.text()) return cubicValues;
  }
  return container;
}

template <class Line>
void writeCubicRow(OutputBook& cubic, std::size_t row, const Line& line, const CubicLayout& layout,
                   const std::vector<std::pair<Value, Value>>& containers) {
  // The place in the layout decides the column: with Rate, Container, Origin the rate goes to
  // column 1, the container to 2 and the origin to 3.
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    const std::size_t col = c + 1;
    switch (layout.columns[c]) {
      case CubicColumn::Rate: put(cubic, row, col, line.rate(), line.rateChanged()); break;
      case CubicColumn::Container: put(cubic, row, col, containerText(containers, line.container())); break;
      case CubicColumn::Origin: put(cubic, row, col, line.origin(), line.originMissing()); break;
      case CubicColumn::Destination: put(cubic, row, col, line.destination(), line.destinationMissing()); break;
      // This column shows the cell as read, so it takes no red mark even when the origin is
      // missing.
      case CubicColumn::SheetOrigin: put(cubic, row, col, line.sourceOrigin()); break;
    }
  }
}

}  // namespace

RateBookWriter::RateBookWriter(const CubicLayout& layout) : m_layout(layout) {
  for (const ContainerText& text : layout.containerTexts) {
    m_containers.emplace_back(Value::text(std::string(text.filled)), Value::text(std::string(text.cubicValues)));
  }
  // Written at construction, so a run without lines still gives a Filled workbook with its header.
  writeHeader(m_books.filled);
}

void RateBookWriter::expect(std::size_t lines) {
  // Counts the lines already written, so a later hint adds to them: after 3 lines, expect(5)
  // reserves 9 rows here, header included, and 8 in the other workbook.
  m_books.filled.reserve(m_lines + lines + 1, kRateTemplate.size());
  m_books.cubicValues.reserve(m_lines + lines, m_layout.columns.size());
}

void RateBookWriter::keepFixedTexts(std::span<const FixedText> texts) {
  // Compares columns and texts, not addresses; the form with both ends also tells lists of
  // different lengths apart.
  const bool same = std::equal(texts.begin(), texts.end(), m_fixedTexts.begin(), m_fixedTexts.end(),
                               [](const FixedText& text, const KeptFixedText& kept) {
                                 return static_cast<std::size_t>(text.column) == kept.column && text.text == kept.text;
                               });
  if (same) return;
  m_fixedTexts.clear();
  for (const FixedText& text : texts) {
    m_fixedTexts.push_back(
        {static_cast<std::size_t>(text.column), std::string(text.text), m_books.filled.keep(text.text)});
  }
}

template <class Line>
void RateBookWriter::write(const Line& line) {
  // Counted first, so that rows start at 1: the first line makes m_lines 1 and goes to row 2 of
  // Filled, below the header, and to row 1 of CubicValues.
  ++m_lines;
  keepFixedTexts(line.fixedTexts());
  writeFilledRow(m_books.filled, m_lines + 1, line, m_fixedTexts);
  writeCubicRow(m_books.cubicValues, m_lines, line, m_layout, m_containers);
}

void RateBookWriter::add(const RateLine& line) { write(MadeLine{line}); }

void RateBookWriter::add(const RateLines::Line& line, const Value* rate) { write(KeptLine{line, rate}); }

// Moves the workbooks out, so the writer must not be used afterwards; callers have to write
// std::move(writer).
RateBooks RateBookWriter::finish() && { return std::move(m_books); }

RateBooks rateBooks(const RateLines& lines, const CubicLayout& layout, const ReplacedRates& replaced) {
  RateBookWriter writer(layout);
  writer.expect(lines.size());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::uint32_t from = n < replaced.from.size() ? replaced.from[n] : ReplacedRates::kOwnRate;
    writer.add(lines[n], from == ReplacedRates::kOwnRate ? nullptr : &(*replaced.lines)[from].rate());
  }
  return std::move(writer).finish();
}

}  // namespace ratedesk

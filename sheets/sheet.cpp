/*
 * Builds a sheet from cells fed one at a time, then answers look-ups by row and column. The
 * setters charge the budget, put text in one shared pool and append an entry through add(), which
 * indexes rows while the cells arrive in order. finish() sorts, removes duplicates and rebuilds
 * that index if they did not, then closes it and moves the sheet out. Look-ups rely on that closed
 * index: view() searches one row's slice, viewOf() decodes the entry found, and at() copies the
 * result into a Value.
 */
#include "sheets/sheet.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/pages.h"

namespace ratedesk {

SheetBuilder::SheetBuilder() = default;
SheetBuilder::SheetBuilder(SheetBudget budget) : m_budget(std::move(budget)) {}
SheetBuilder::SheetBuilder(SheetBuilder&&) noexcept = default;
SheetBuilder& SheetBuilder::operator=(SheetBuilder&&) noexcept = default;
SheetBuilder::~SheetBuilder() = default;

// Letters come out last first, in a base 26 that has no zero digit, hence the n - 1 at each step.
// For col 27, n is 28: 27 % 26 gives B, then n = 27 / 26 = 1 gives A, so "AB".
std::string columnLetters(std::size_t col) {
  std::string letters;
  for (std::size_t n = col + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::string cellName(std::size_t row, std::size_t col) { return columnLetters(col) + std::to_string(row + 1); }

// Passing this check also makes m_rowStart[row + 1] readable, as the index holds one offset more
// than there are rows.
void Sheet::checkInside(std::size_t row, std::size_t col) const {
  if (row < m_rows && col < m_cols) return;
  throw SheetError("cell " + cellName(row, col) + " lies outside the sheet, which has " + std::to_string(m_rows) +
                   " rows and " + std::to_string(m_cols) + " columns");
}

CellView Sheet::viewOf(const Entry& e) const {
  CellView view;
  view.kind = e.kind;
  // pooled says which member of the entry's union is in use, so it must be tested before string or
  // number is read.
  if (e.pooled) {
    const std::size_t start = m_textStarts[e.string];
    // The next text's start is this one's end; the pool's end, kept last, serves the last text.
    view.text = std::string_view(m_text.data() + start, m_textStarts[e.string + 1] - start);
    if (e.kind == CellKind::Error) view.number = std::numeric_limits<double>::quiet_NaN();
  } else {
    view.number = e.number;
  }
  return view;
}

CellView Sheet::view(std::size_t row, std::size_t col) const {
  checkInside(row, col);
  const auto first = m_cells.begin() + m_rowStart[row];
  const auto last = m_cells.begin() + m_rowStart[row + 1];
  // Needs the row's cells in ascending column order without repeats. A row without cells has first
  // equal to last and yields the empty view.
  const auto it = std::lower_bound(first, last, col, [](const Entry& e, std::size_t c) { return e.col < c; });
  if (it == last || it->col != col) return {};
  return viewOf(*it);
}

Value Sheet::at(std::size_t row, std::size_t col) const {
  const CellView v = view(row, col);
  switch (v.kind) {
    case CellKind::Empty: return {};
    case CellKind::Text: return Value::text(std::string(v.text));
    case CellKind::Number: return Value::number(v.number);
    case CellKind::Boolean: return Value::boolean(v.number != 0.0);
    case CellKind::Error:
      // Text is tested first because an error without a code carries NaN as its number, which must
      // not reach the cast to int.
      if (!v.text.empty()) return Value::uncodedError(std::string(v.text), row, col);
      return Value::error(static_cast<int>(v.number));
  }
  return {};
}

std::uint32_t SheetBuilder::addString(std::string_view text) {
  m_budget.chargeText(text.size());
  return pool(text);
}

std::uint32_t SheetBuilder::pool(std::string_view text) {
  m_sheet.m_text.append(text.data(), text.size());
  m_sheet.m_textStarts.push_back(m_sheet.m_text.size());
  // m_textStarts begins with a single 0, so the first text makes two entries, a count of 1 and
  // index 0.
  return static_cast<std::uint32_t>(stringCount() - 1);
}

void SheetBuilder::reserveCells(std::size_t count) {
  auto& cells = m_sheet.m_cells;
  if (count <= cells.capacity()) return;
  cells.reserve(count);
  adviseHugePages(cells.data(), cells.capacity() * sizeof(Sheet::Entry));
}

void SheetBuilder::reserveStrings(std::size_t wanted, std::size_t wantedBytes) {
  // The budget may grant less than was asked, so a count claimed by a file does not by itself
  // decide how much is reserved.
  const auto [count, bytes] = m_budget.textRoom(wanted, wantedBytes);
  m_sheet.m_textStarts.reserve(m_sheet.m_textStarts.size() + count);
  m_sheet.m_text.reserve(m_sheet.m_text.size() + bytes);
  adviseHugePages(m_sheet.m_textStarts.data(), m_sheet.m_textStarts.capacity() * sizeof(std::size_t));
  adviseHugePages(m_sheet.m_text.data(), m_sheet.m_text.capacity());
}

void SheetBuilder::beyondLimits(std::uint32_t row, std::uint32_t col) {
  throw OpenError("a cell lies beyond the largest sheet Excel allows (row " + std::to_string(row + 1ULL) + ", column " +
                  std::to_string(col + 1ULL) + ")");
}

void SheetBuilder::setText(std::uint32_t row, std::uint32_t col, std::string_view text) {
  // Charged before the pool grows, so a refused text is never copied.
  m_budget.chargeText(text.size());
  m_budget.chargeCell();
  const std::uint32_t index = pool(text);
  Sheet::Entry& e = add(row, col, CellKind::Text);
  // add() leaves the entry as an unpooled number 0.0; index and flag are set together so that
  // viewOf() reads the right member.
  e.string = index;
  e.pooled = true;
}

void SheetBuilder::setPooledText(std::uint32_t row, std::uint32_t col, std::uint32_t stringIndex) {
  m_budget.chargeCell();
  // The text must already be in the pool when a cell refers to it, since viewOf() does not check
  // the index.
  if (stringIndex >= stringCount()) {
    throw OpenError("a cell refers to shared string " + std::to_string(stringIndex) + ", but the table holds only " +
                    std::to_string(stringCount()));
  }
  Sheet::Entry& e = add(row, col, CellKind::Text);
  e.string = stringIndex;
  e.pooled = true;
}

void SheetBuilder::setBoolean(std::uint32_t row, std::uint32_t col, bool value) {
  m_budget.chargeCell();
  add(row, col, CellKind::Boolean).number = value ? 1.0 : 0.0;
}

void SheetBuilder::setError(std::uint32_t row, std::uint32_t col, int code) {
  m_budget.chargeCell();
  add(row, col, CellKind::Error).number = code;
}

void SheetBuilder::setUncodedError(std::uint32_t row, std::uint32_t col, std::string_view text) {
  m_budget.chargeText(text.size());
  m_budget.chargeCell();
  // Never empty: an empty text is how a view tells an error with a code.
  if (text.empty()) throw OpenError("a cell holds an error value without its text");
  const std::uint32_t index = pool(text);
  Sheet::Entry& e = add(row, col, CellKind::Error);
  e.string = index;
  e.pooled = true;
}

Sheet SheetBuilder::finish() && {
  auto& cells = m_sheet.m_cells;
  if (!m_sorted) {
    // Stable, so that of two values for one cell the later stays last.
    std::stable_sort(cells.begin(), cells.end(), [](const Sheet::Entry& a, const Sheet::Entry& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    // Compacts in place: out counts the cells kept, and a repeated cell overwrites the one kept
    // before it. Values 5 then 7 for one cell leave just 7.
    std::size_t out = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (out > 0 && cells[out - 1].row == cells[i].row && cells[out - 1].col == cells[i].col) {
        cells[out - 1] = cells[i];
      } else {
        cells[out++] = cells[i];
      }
    }
    cells.resize(out);
    // Each row starts where its first cell lies, or where the next row's
    // does when it has none.
    auto& starts = m_sheet.m_rowStart;
    starts.clear();
    // Only the first cell of a row lengthens the index. Cells in rows 0, 0 and 2 give 0, 2, 2, and
    // the closing offset 3 follows below, so row 1 spans 2 to 2 and is empty.
    for (std::size_t i = 0; i < cells.size(); ++i) starts.resize(cells[i].row + 1ULL, static_cast<std::uint32_t>(i));
  }
  // Row-major now, one entry a cell, and the rows up to the last indexed.
  const std::size_t rows = cells.empty() ? 0 : cells.back().row + 1ULL;
  m_sheet.m_rowStart.push_back(static_cast<std::uint32_t>(cells.size()));
  m_sheet.m_rows = rows;
  m_sheet.m_cols = cells.empty() ? 0 : m_maxCol + 1ULL;
  // Free for large tables, which lie in pages of their own: their tails are
  // handed back without a copy.
  cells.shrink_to_fit();
  m_sheet.m_text.shrink_to_fit();
  m_sheet.m_textStarts.shrink_to_fit();
  return std::move(m_sheet);
}

}  // namespace ratedesk

#include "sheets/sheet.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "sheets/errors.h"
#include "sheets/parallel/run_ahead.h"

namespace ratedesk {

namespace {

// Asks for huge pages behind a large buffer that a reader is about to fill:
// with pages of 4 KiB, the faults of taking them in cost a read of millions
// of cells a third of its time. Only a hint: where the system has none, or
// declines, the buffer is what it was. The advice covers the buffer's whole
// pages, not just its huge-page-aligned middle: a large buffer lies in a
// mapping of its own (see GrowingArray), and advice given to part of it
// would split it into mappings that can no longer grow in place.
void adviseHugePages(const void* data, std::size_t bytes) {
#if defined(__linux__)
  constexpr std::uintptr_t kPage = 4096;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  if (bytes < kHuge) return;  // no huge page fits
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t first = (start + kPage - 1) & ~(kPage - 1);
  const std::uintptr_t last = (start + bytes) & ~(kPage - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

#if defined(__linux__) && !defined(MADV_POPULATE_WRITE)
constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// A room for cells this large is taken in ahead of them, by this much.
constexpr std::size_t kPrefaultFrom = std::size_t{8} << 20;
constexpr std::size_t kPrefaultAhead = std::size_t{8} << 20;
// The prefault is moved on each time the cells have grown by this much.
constexpr std::size_t kPrefaultStep = std::size_t{1} << 20;

}  // namespace

// Takes in the pages of [begin, begin + bytes) up to the mark it is given,
// a huge page at a time, on the run-ahead helper (madvise
// MADV_POPULATE_WRITE: the kernel makes the pages; their bytes are never
// read or written here). Stops at the first refusal, as where the system has
// no such advice. Where the thread budget gives no helper (one processor),
// the pages are taken in as the cells come.
class SheetBuilder::Prefault {
 public:
  Prefault(char* begin, std::size_t bytes)
      : m_begin(begin), m_bytes(bytes), m_ahead([this](std::uint64_t k) { return takeIn(k); }) {}
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;

  bool started() const { return m_ahead.started(); }
  void upTo(std::size_t mark) { m_ahead.allow((std::min(mark, m_bytes) + kHugePage - 1) / kHugePage); }

 private:
  // On the helper: huge page k; false once the room is taken in or refused.
  bool takeIn(std::uint64_t k) {
#if defined(__linux__)
    const std::size_t done = static_cast<std::size_t>(k) * kHugePage;
    if (done >= m_bytes) return false;
    const std::size_t piece = std::min(kHugePage, m_bytes - done);
    return ::madvise(m_begin + done, piece, MADV_POPULATE_WRITE) == 0 && done + piece < m_bytes;
#else
    (void)k;
    return false;
#endif
  }

  char* const m_begin;
  const std::size_t m_bytes;
  RunAhead m_ahead;  // last: joined before the rest goes
};

SheetBuilder::SheetBuilder() = default;
SheetBuilder::SheetBuilder(SheetBuilder&&) noexcept = default;
SheetBuilder& SheetBuilder::operator=(SheetBuilder&&) noexcept = default;
SheetBuilder::~SheetBuilder() = default;

void SheetBuilder::prefaultFurther() {
  const auto& cells = m_sheet.m_cells;
  // The room's end: the cells now outgrow it, and it moves.
  if (!m_prefault || cells.size() >= cells.capacity()) return stopPrefault();
  const std::size_t bytes = cells.size() * sizeof(Sheet::Entry);
  m_prefault->upTo(bytes + kPrefaultAhead);
  m_prefaultAt = std::min(cells.capacity(), cells.size() + kPrefaultStep / sizeof(Sheet::Entry));
}

void SheetBuilder::stopPrefault() {
  m_prefault.reset();
  m_prefaultAt = static_cast<std::size_t>(-1);
}

std::string columnLetters(std::size_t col) {
  std::string letters;
  for (std::size_t n = col + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::string cellName(std::size_t row, std::size_t col) { return columnLetters(col) + std::to_string(row + 1); }

void Sheet::checkInside(std::size_t row, std::size_t col) const {
  if (row < m_rows && col < m_cols) return;
  throw SheetError("cell " + cellName(row, col) + " lies outside the sheet, which has " + std::to_string(m_rows) +
                   " rows and " + std::to_string(m_cols) + " columns");
}

CellView Sheet::viewOf(const Entry& e) const {
  CellView view;
  view.kind = e.kind;
  if (e.pooled) {
    const std::size_t start = m_textStarts[e.string];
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
      if (!v.text.empty()) return Value::uncodedError(std::string(v.text), row, col);
      return Value::error(static_cast<int>(v.number));
  }
  return {};
}

std::uint32_t SheetBuilder::addString(std::string_view text) {
  m_sheet.m_text.append(text.data(), text.size());
  m_sheet.m_textStarts.push_back(m_sheet.m_text.size());
  return static_cast<std::uint32_t>(stringCount() - 1);
}

void SheetBuilder::reserveCells(std::size_t count) {
  auto& cells = m_sheet.m_cells;
  if (count <= cells.capacity()) return;
  stopPrefault();  // its pages move
  cells.reserve(count);
  const std::size_t bytes = cells.capacity() * sizeof(Sheet::Entry);
  adviseHugePages(cells.data(), bytes);
  const auto begin = reinterpret_cast<std::uintptr_t>(cells.data());
  if (bytes < kPrefaultFrom || begin % 4096 != 0) return;
  m_prefault = std::make_unique<Prefault>(reinterpret_cast<char*>(cells.data()), bytes);
  if (!m_prefault->started()) return stopPrefault();  // no helper: the pages are taken in as the cells come
  prefaultFurther();
}

void SheetBuilder::reserveStrings(std::size_t count, std::size_t bytes) {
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
  const std::uint32_t index = addString(text);
  Sheet::Entry& e = add(row, col, CellKind::Text);
  e.string = index;
  e.pooled = true;
}

void SheetBuilder::setPooledText(std::uint32_t row, std::uint32_t col, std::uint32_t stringIndex) {
  if (stringIndex >= stringCount()) {
    throw OpenError("a cell refers to shared string " + std::to_string(stringIndex) + ", but the table holds only " +
                    std::to_string(stringCount()));
  }
  Sheet::Entry& e = add(row, col, CellKind::Text);
  e.string = stringIndex;
  e.pooled = true;
}

void SheetBuilder::setBoolean(std::uint32_t row, std::uint32_t col, bool value) {
  add(row, col, CellKind::Boolean).number = value ? 1.0 : 0.0;
}

void SheetBuilder::setError(std::uint32_t row, std::uint32_t col, int code) {
  add(row, col, CellKind::Error).number = code;
}

void SheetBuilder::setUncodedError(std::uint32_t row, std::uint32_t col, std::string_view text) {
  // Never empty: an empty text is how a view tells an error with a code.
  if (text.empty()) throw OpenError("a cell holds an error value without its text");
  const std::uint32_t index = addString(text);
  Sheet::Entry& e = add(row, col, CellKind::Error);
  e.string = index;
  e.pooled = true;
}

Sheet SheetBuilder::finish() && {
  stopPrefault();
  auto& cells = m_sheet.m_cells;
  if (!m_sorted) {
    // Stable, so that of two values for one cell the later stays last.
    std::stable_sort(cells.begin(), cells.end(), [](const Sheet::Entry& a, const Sheet::Entry& b) {
      return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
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

#include "sheets/writing/cell_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/pages.h"

namespace ratedesk {

namespace {

// Texts compared eight bytes at a time: cell texts are short, and a call to
// memcmp for each would cost more than the comparing.
std::uint64_t loadWord(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

std::uint64_t loadHalfWord(const char* at) {
  std::uint32_t half;
  std::memcpy(&half, at, sizeof half);
  return half;
}

// A word that, for texts of the same size, tells them apart when they are at
// most eight bytes long (overlapping loads cover every byte), and holds their
// first eight bytes when longer.
std::uint64_t headOf(std::string_view text) {
  const char* at = text.data();
  const std::size_t n = text.size();
  if (n >= 8) return loadWord(at);
  if (n >= 4) return loadHalfWord(at) | loadHalfWord(at + n - 4) << 32;
  if (n == 0) return 0;
  const auto byte = [&](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(at[i])}; };
  return byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
}

// Whether two texts of the same size n > 8 and the same head are equal.
bool sameTail(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 8; i + 8 < n; i += 8) {
    if (loadWord(a + i) != loadWord(b + i)) return false;
  }
  return loadWord(a + n - 8) == loadWord(b + n - 8);
}

constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;

// A hash of the whole text, from its head and its other words.
std::uint64_t hashOf(std::string_view text, std::uint64_t head) {
  const std::size_t n = text.size();
  std::uint64_t h = (head ^ n) * kMultiplier;
  if (n > 8) {
    for (std::size_t i = 8; i + 8 < n; i += 8) h = (h ^ (h >> 29) ^ loadWord(text.data() + i)) * kMultiplier;
    h = (h ^ (h >> 29) ^ loadWord(text.data() + n - 8)) * kMultiplier;
  }
  return h ^ (h >> 32);
}

// Every row is as wide as the widest up to this many columns (a rate
// template's width); beyond, widening every row may cost at most this many
// slots more than doubling the table.
constexpr std::size_t kFlatWidth = 32;
constexpr std::size_t kFreeWidening = std::size_t{1} << 16;
// Tables of at most so many rows widen to the column asked for; larger ones
// to twice their width or more, so that widening column by column stays
// linear.
constexpr std::size_t kExactWideningRows = 64;

std::size_t widerStride(std::size_t rows, std::size_t stride, std::size_t col) {
  if (rows <= kExactWideningRows) return col;
  return std::max(col, col <= kFlatWidth ? std::min(2 * stride, kFlatWidth) : 2 * stride);
}

}  // namespace

CellTable::Texts::Texts() {
  m_starts.push_back(0);
  m_starts.push_back(0);  // the empty text is number 0
}

std::uint32_t CellTable::Texts::numberOf(std::size_t column, std::string_view text) {
  if (column >= m_recent.size()) m_recent.resize(column + 1);
  const std::uint64_t head = headOf(text);
  Seen& seen = m_recent[column][((head ^ text.size()) * kMultiplier) >> (64 - kSeenBits)];
  if (seen.head == head && seen.size == text.size() &&
      (text.size() <= 8 || sameTail(at(seen.number).data(), text.data(), text.size()))) {
    return seen.number;
  }
  const std::uint32_t number = text.empty() ? kEmptyText : find(text, hashOf(text, head));
  seen = {head, static_cast<std::uint32_t>(text.size()), number};
  return number;
}

std::uint32_t CellTable::Texts::numberOf(std::string_view text) {
  return text.empty() ? kEmptyText : find(text, hashOf(text, headOf(text)));
}

std::uint32_t CellTable::Texts::find(std::string_view text, std::uint64_t hash) {
  if (m_index.empty()) m_index.resize(1024);
  const auto key = static_cast<std::uint32_t>(hash);
  const std::size_t mask = m_index.size() - 1;
  for (std::size_t i = key & mask;; i = (i + 1) & mask) {
    Entry& entry = m_index[i];
    if (entry.number == 0) break;
    if (entry.hash == key && at(entry.number) == text) return entry.number;
  }
  if (count() > kPayload) throw SaveError("the workbook holds more different texts than can be saved");
  const auto number = static_cast<std::uint32_t>(count());
  m_pool.append(text.data(), text.size());
  m_starts.push_back(m_pool.size());
  if (2 * (m_indexed + 1) > m_index.size()) grow();
  const std::size_t newMask = m_index.size() - 1;
  std::size_t i = key & newMask;
  while (m_index[i].number != 0) i = (i + 1) & newMask;
  m_index[i] = {key, number};
  ++m_indexed;
  return number;
}

void CellTable::Texts::grow() {
  GrowingArray<Entry> bigger;
  bigger.resize(2 * m_index.size());
  const std::size_t mask = bigger.size() - 1;
  for (const Entry& entry : m_index) {
    if (entry.number == 0) continue;
    std::size_t i = entry.hash & mask;
    while (bigger[i].number != 0) i = (i + 1) & mask;
    bigger[i] = entry;
  }
  m_index = std::move(bigger);
}

CellTable::CellTable() = default;

std::uint32_t CellTable::keepNumber(double number) {
  if (m_numbers.size() > kPayload) throw SaveError("the workbook holds more numbers than can be saved");
  m_numbers.push_back(number);
  return static_cast<std::uint32_t>(m_numbers.size() - 1);
}

std::uint32_t CellTable::payload(std::size_t col, const Value& value, unsigned& kind) {
  kind = static_cast<unsigned>(value.kind());
  switch (value.kind()) {
    case CellKind::Empty: return 0;
    case CellKind::Text: return m_texts.numberOf(col - 1, value.text());
    case CellKind::Boolean: return value.number() != 0 ? 1 : 0;
    case CellKind::Number: return keepNumber(value.number());
    case CellKind::Error:
      if (value.isUsable()) return keepNumber(value.number());
      if (m_unwritable.size() > kPayload) throw SaveError("the workbook holds more errors than can be saved");
      kind = kUnwritable;
      m_unwritable.push_back(value);
      return static_cast<std::uint32_t>(m_unwritable.size() - 1);
  }
  return 0;
}

void CellTable::set(std::size_t row, std::size_t col, const Value& value) {
  Slot& cell = slot(row, col);
  unsigned kind = 0;
  const std::uint32_t number = payload(col, value, kind);
  cell = static_cast<Slot>(kind) << kKindShift | (cell & kStyleBits) | number;
}

void CellTable::set(std::size_t row, std::size_t col, const Value& value, unsigned style) {
  Slot& cell = slot(row, col);
  unsigned kind = 0;
  const std::uint32_t number = payload(col, value, kind);
  cell = static_cast<Slot>(kind) << kKindShift | static_cast<Slot>(style & 3) << kStyleShift | number;
}

void CellTable::set(std::size_t row, std::size_t col, KeptText text) {
  Slot& cell = slot(row, col);
  cell = static_cast<Slot>(CellKind::Text) << kKindShift | (cell & kStyleBits) | text.number;
}

void CellTable::setStyle(std::size_t row, std::size_t col, unsigned style) {
  Slot& cell = slot(row, col);
  cell = (cell & ~kStyleBits) | static_cast<Slot>(style & 3) << kStyleShift;
}

CellTable::KeptText CellTable::keep(std::string_view text) { return {m_texts.numberOf(text)}; }

void CellTable::reserve(std::size_t rows, std::size_t cols) {
  if (rows <= m_lengths.size()) return;
  if (m_stride == 0 && m_lengths.empty()) m_stride = std::min(cols, kFlatWidth);
  m_lengths.reserve(rows);
  m_slots.reserve(rows * m_stride);
  adviseHugePages(m_slots.data(), m_slots.capacity() * sizeof(Slot));
  adviseHugePages(m_lengths.data(), m_lengths.capacity() * sizeof(std::uint32_t));
}

CellTable::Slot& CellTable::slot(std::size_t row, std::size_t col) {
  if (row == 0 || col == 0) throw SaveError("output cells are counted from row 1, column 1");
  if (col >= kWideRow) throw SaveError("the workbook has more columns than can be saved");
  if (row > m_lengths.size()) {
    m_lengths.resize(row, 0);
    m_slots.resize(row * m_stride, 0);
  }
  std::uint32_t& length = m_lengths[row - 1];
  m_width = std::max(m_width, col);
  if (length != kWideRow && col > m_stride) {
    // Rate lines are written cell by cell, left to right, each as wide as
    // the template: the first rows set the width. One stray wide row in a
    // large table does not widen every other.
    const std::size_t rows = m_lengths.size();
    if (col <= kFlatWidth || rows * col <= 2 * m_slots.size() + kFreeWidening) {
      widen(widerStride(rows, m_stride, col));
    } else {
      return *wideRow(row, col);
    }
  }
  if (length == kWideRow) return *wideRow(row, col);
  length = std::max(length, static_cast<std::uint32_t>(col));
  return m_slots[(row - 1) * m_stride + col - 1];
}

void CellTable::widen(std::size_t stride) {
  const std::size_t rows = m_lengths.size();
  GrowingArray<Slot> wider;
  wider.resize(rows * stride, 0);
  if (m_stride > 0) {
    for (std::size_t r = 0; r < rows; ++r) {
      std::memcpy(wider.data() + r * stride, m_slots.data() + r * m_stride, m_stride * sizeof(Slot));
    }
  }
  m_slots = std::move(wider);
  m_stride = stride;
}

CellTable::Slot* CellTable::wideRow(std::size_t row, std::size_t col) {
  std::uint32_t& length = m_lengths[row - 1];
  std::vector<Slot>& cells = m_wide[row - 1];
  if (length != kWideRow) {
    const Slot* flat = m_slots.data() + (row - 1) * m_stride;
    cells.assign(flat, flat + length);
    length = kWideRow;
  }
  if (cells.size() < col) cells.resize(col, 0);
  return &cells[col - 1];
}

std::optional<CellTable::Slot> CellTable::find(std::size_t row, std::size_t col) const {
  if (row == 0 || col == 0 || row > m_lengths.size()) return std::nullopt;
  const std::span<const Slot> cells = this->row(row - 1);
  if (col > cells.size()) return std::nullopt;
  return cells[col - 1];
}

Value CellTable::valueOf(Slot cell) const {
  switch (kindOf(cell)) {
    case static_cast<unsigned>(CellKind::Text): return Value::text(std::string(textOf(payloadOf(cell))));
    case static_cast<unsigned>(CellKind::Number): return Value::number(numberOf(cell));
    case static_cast<unsigned>(CellKind::Boolean): return Value::boolean(payloadOf(cell) != 0);
    case static_cast<unsigned>(CellKind::Error): return Value::error(static_cast<int>(numberOf(cell)));
    case kUnwritable: return m_unwritable[payloadOf(cell)];
    default: return Value();
  }
}

}  // namespace ratedesk

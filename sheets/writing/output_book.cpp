#include "sheets/writing/output_book.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "sheets/errors.h"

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

OutputBook::Texts::Texts() {
  m_starts.push_back(0);
  m_starts.push_back(0);  // the empty text is number 0
}

std::uint32_t OutputBook::Texts::numberOf(std::size_t column, std::string_view text) {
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

std::uint32_t OutputBook::Texts::numberOf(std::string_view text) {
  return text.empty() ? kEmptyText : find(text, hashOf(text, headOf(text)));
}

std::uint32_t OutputBook::Texts::find(std::string_view text, std::uint64_t hash) {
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

void OutputBook::Texts::grow() {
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

OutputBook::OutputBook() = default;

double OutputBook::numberOf(Slot slot) const {
  return kindOf(slot) == CellKind::Boolean ? payloadOf(slot) : m_numbers[payloadOf(slot)];
}

std::uint32_t OutputBook::keepNumber(double number) {
  if (m_numbers.size() > kPayload) throw SaveError("the workbook holds more numbers than can be saved");
  m_numbers.push_back(number);
  return static_cast<std::uint32_t>(m_numbers.size() - 1);
}

void OutputBook::setPayload(Slot& cell, CellKind kind, std::uint32_t payload) {
  cell = static_cast<Slot>(kind) << kKindShift | (cell & kRedBit) | payload;
}

void OutputBook::set(std::size_t row, std::size_t col, const Value& value) {
  value.requireUsable();  // an error without a code has no number to write
  Slot& cell = slot(row, col);
  switch (value.kind()) {
    case CellKind::Empty: setPayload(cell, CellKind::Empty, 0); break;
    case CellKind::Text: setPayload(cell, CellKind::Text, m_texts.numberOf(col - 1, value.text())); break;
    case CellKind::Boolean: setPayload(cell, CellKind::Boolean, value.number() != 0 ? 1 : 0); break;
    case CellKind::Number:
    case CellKind::Error: setPayload(cell, value.kind(), keepNumber(value.number())); break;
  }
}

void OutputBook::set(std::size_t row, std::size_t col, KeptText text) {
  setPayload(slot(row, col), CellKind::Text, text.number);
}

OutputBook::KeptText OutputBook::keep(std::string_view text) { return {m_texts.numberOf(text)}; }

void OutputBook::setRed(std::size_t row, std::size_t col) { slot(row, col) |= kRedBit; }

OutputBook::Slot& OutputBook::slot(std::size_t row, std::size_t col) {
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

void OutputBook::widen(std::size_t stride) {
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

OutputBook::Slot* OutputBook::wideRow(std::size_t row, std::size_t col) {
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

std::optional<OutputCell> OutputBook::find(std::size_t row, std::size_t col) const {
  if (row == 0 || col == 0 || row > m_lengths.size()) return std::nullopt;
  Slot cell = 0;
  if (m_lengths[row - 1] == kWideRow) {
    const std::vector<Slot>& cells = m_wide.at(row - 1);
    if (col > cells.size()) return std::nullopt;
    cell = cells[col - 1];
  } else {
    if (col > m_lengths[row - 1]) return std::nullopt;
    cell = m_slots[(row - 1) * m_stride + col - 1];
  }
  OutputCell out;
  out.red = isRed(cell);
  switch (kindOf(cell)) {
    case CellKind::Empty: break;
    case CellKind::Text: out.value = Value::text(std::string(textOf(payloadOf(cell)))); break;
    case CellKind::Number: out.value = Value::number(numberOf(cell)); break;
    case CellKind::Boolean: out.value = Value::boolean(payloadOf(cell) != 0); break;
    case CellKind::Error: out.value = Value::error(static_cast<int>(numberOf(cell))); break;
  }
  return out;
}

}  // namespace ratedesk

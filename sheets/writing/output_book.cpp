#include "sheets/writing/output_book.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <limits>
#include <string_view>
#include <unordered_map>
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

constexpr std::size_t kReservedWidth = 32;

}  // namespace

// The texts of a book, each kept once and numbered in the order first set.
// A column holds few texts in turn (a destination, three containers, a month
// of dates), so each column remembers the texts it last saw in a small table
// of its own, and most cells skip the book's hash of all texts.
struct OutputBook::Texts {
  std::deque<std::string> byNumber;  // a deque: its texts never move, so views stay valid
  std::unordered_map<std::string_view, std::uint32_t> numbers;

  struct Seen {
    std::string_view text;  // the empty text until used
    std::uint64_t head = 0;
    std::uint32_t number = 0;
  };
  static constexpr int kSeenBits = 6;  // 64 texts a column
  using Recent = std::array<Seen, std::size_t{1} << kSeenBits>;
  std::vector<Recent> recent;  // by column

  Texts() {
    byNumber.emplace_back();  // the empty text is number 0
    numbers.emplace(byNumber.back(), kEmptyText);
  }
  Texts(const Texts& other) : byNumber(other.byNumber) {
    for (std::size_t i = 0; i < byNumber.size(); ++i) numbers.emplace(byNumber[i], static_cast<std::uint32_t>(i));
  }
  Texts& operator=(const Texts&) = delete;

  std::uint32_t numberOf(std::size_t column, std::string_view text) {
    if (column >= recent.size()) recent.resize(column + 1);
    const std::uint64_t head = headOf(text);
    Seen& seen = recent[column][((head ^ text.size()) * 0x9E3779B97F4A7C15u) >> (64 - kSeenBits)];
    if (seen.head == head && seen.text.size() == text.size() &&
        (text.size() <= 8 || sameTail(seen.text.data(), text.data(), text.size()))) {
      return seen.number;
    }
    std::uint32_t number = 0;
    if (const auto found = numbers.find(text); found != numbers.end()) {
      number = found->second;
    } else {
      if (byNumber.size() >= std::numeric_limits<std::uint32_t>::max()) {
        throw SaveError("the workbook holds more different texts than can be saved");
      }
      number = static_cast<std::uint32_t>(byNumber.size());
      byNumber.emplace_back(text);
      numbers.emplace(byNumber.back(), number);
    }
    seen = {byNumber[number], head, number};
    return number;
  }
};

OutputBook::OutputBook() = default;
OutputBook::~OutputBook() = default;
OutputBook::OutputBook(OutputBook&& other) noexcept = default;
OutputBook& OutputBook::operator=(OutputBook&& other) noexcept = default;

OutputBook::OutputBook(const OutputBook& other)
    : m_rows(other.m_rows),
      m_width(other.m_width),
      m_texts(other.m_texts ? std::make_unique<Texts>(*other.m_texts) : nullptr) {}

OutputBook& OutputBook::operator=(const OutputBook& other) {
  if (this != &other) *this = OutputBook(other);
  return *this;
}

OutputBook::Texts& OutputBook::texts() {
  if (!m_texts) m_texts = std::make_unique<Texts>();
  return *m_texts;
}

std::size_t OutputBook::textCount() const { return m_texts ? m_texts->byNumber.size() : 0; }

std::string_view OutputBook::textOf(std::uint32_t number) const { return m_texts->byNumber[number]; }

void OutputBook::set(std::size_t row, std::size_t col, const Value& value) {
  value.requireUsable();  // an error without a code has no number to write
  Slot& cell = slot(row, col);
  cell.kind = value.kind();
  cell.number = value.number();
  if (value.kind() == CellKind::Text) {
    cell.text = (m_texts ? *m_texts : texts()).numberOf(col - 1, value.text());
  } else {
    cell.text = kEmptyText;
  }
}

void OutputBook::setRed(std::size_t row, std::size_t col) { slot(row, col).red = true; }

OutputBook::Slot& OutputBook::slot(std::size_t row, std::size_t col) {
  if (row == 0 || col == 0) throw SaveError("output cells are counted from row 1, column 1");
  if (m_rows.size() < row) m_rows.resize(row);
  auto& cells = m_rows[row - 1];
  if (cells.size() < col) {
    // Rate lines are written cell by cell, left to right: a row that grows
    // takes the width of the rows before it at once, up to the template's
    // width, so that one stray wide row does not widen every other.
    m_width = std::max(m_width, col);
    if (cells.capacity() < col) cells.reserve(std::max(col, std::min(m_width, kReservedWidth)));
    cells.resize(col);
  }
  return cells[col - 1];
}

std::optional<OutputCell> OutputBook::find(std::size_t row, std::size_t col) const {
  if (row == 0 || col == 0 || row > m_rows.size()) return std::nullopt;
  const auto& cells = m_rows[row - 1];
  if (col > cells.size()) return std::nullopt;
  const Slot& cell = cells[col - 1];
  OutputCell out;
  out.red = cell.red;
  switch (cell.kind) {
    case CellKind::Empty: break;
    case CellKind::Text: out.value = Value::text(std::string(textOf(cell.text))); break;
    case CellKind::Number: out.value = Value::number(cell.number); break;
    case CellKind::Boolean: out.value = Value::boolean(cell.number != 0); break;
    case CellKind::Error: out.value = Value::error(static_cast<int>(cell.number)); break;
  }
  return out;
}

}  // namespace ratedesk

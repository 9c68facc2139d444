// OutputBook: a workbook built in memory and saved once, as Office Open XML.
//
// One worksheet; cells addressed from 1 (row 1, column 1 = A1). Values keep
// their kind: text is never turned into a number or a date. The red fill is
// the only formatting: solid, start and end colour ARGB FFFF0000.
//
//   OutputBook book;
//   book.set(1, 1, Value::text("Origin"));
//   book.setRed(1, 1);
//   book.save("C:/Rates/March_Filled.xls");   // Office Open XML whatever the name
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/growing_array.h"
#include "sheets/value.h"

namespace ratedesk {

struct OutputCell {
  Value value;
  bool red = false;
};

class OutputBook {
 public:
  // A text kept in the book once, to set in many cells without looking it up
  // each time (a template's header and the texts every line carries). Valid
  // for the book that kept it and for its copies.
  struct KeptText {
    std::uint32_t number = 0;
  };

  OutputBook();

  // Sets the value of a cell, keeping its fill. row and col count from 1.
  // Throws SheetError for an error value without a code, naming the cell it
  // was read from.
  void set(std::size_t row, std::size_t col, const Value& value);
  // Sets a cell to a text kept before, keeping its fill.
  void set(std::size_t row, std::size_t col, KeptText text);
  // Gives a cell the red fill, keeping its value.
  void setRed(std::size_t row, std::size_t col);
  // The text, kept once in this book.
  KeptText keep(std::string_view text);

  // A copy of the cell at (row, col): an empty cell where nothing was set
  // left of the row's last cell set; nothing past that cell.
  std::optional<OutputCell> find(std::size_t row, std::size_t col) const;
  // The value at (row, col): the empty text where no cell was set.
  Value valueAt(std::size_t row, std::size_t col) const {
    const auto cell = find(row, col);
    return cell ? cell->value : Value();
  }
  // Rows up to the last row that has a cell set (0 when none).
  std::size_t rows() const { return m_lengths.size(); }

  // Writes the workbook to path, replacing an existing file without asking.
  // The file is written whole beside the target and renamed over it
  // (sheets/platform/replace_file.h), so a failed or killed save leaves neither a
  // half-written file nor a damaged earlier one. Throws SaveError with the
  // reason.
  void save(const std::string& path) const;

  // The package bytes that save() writes; the same book gives the same bytes.
  std::string package() const;

 private:
  friend class OutputBookWriter;
  // A cell as stored, in 4 bytes: its kind, its fill and a number that is
  // the text's number for a text (texts are kept once per book, so a save
  // reads little memory and compares no text), the place of its number in
  // m_numbers for a number or an error, the value for a boolean. The zero
  // slot is a cell never set.
  using Slot = std::uint32_t;
  static constexpr int kKindShift = 29;
  static constexpr Slot kRedBit = Slot{1} << 28;
  static constexpr Slot kPayload = kRedBit - 1;
  static CellKind kindOf(Slot slot) { return static_cast<CellKind>(slot >> kKindShift); }
  static bool isRed(Slot slot) { return (slot & kRedBit) != 0; }
  static std::uint32_t payloadOf(Slot slot) { return slot & kPayload; }
  double numberOf(Slot slot) const;

  // The texts of the book, each kept once, numbered in the order first set.
  class Texts {
   public:
    Texts();
    std::size_t count() const { return m_starts.size() - 1; }
    std::string_view at(std::uint32_t number) const {
      return {m_pool.data() + m_starts[number], m_starts[number + 1] - m_starts[number]};
    }
    // The text's number, kept when new; column (from 0) names the column
    // that sets it, whose last few texts are looked up first.
    std::uint32_t numberOf(std::size_t column, std::string_view text);
    std::uint32_t numberOf(std::string_view text);

   private:
    struct Seen {
      std::uint64_t head = 0;  // headOf the text
      std::uint32_t size = 0;
      std::uint32_t number = 0;  // 0 (the empty text) until used
    };
    static constexpr int kSeenBits = 6;  // 64 texts a column
    using Recent = std::array<Seen, std::size_t{1} << kSeenBits>;
    // The book's index of every text: open addressing, a power of two long.
    struct Entry {
      std::uint32_t hash = 0;
      std::uint32_t number = 0;  // 0: a free entry (the empty text is never in it)
    };

    std::uint32_t find(std::string_view text, std::uint64_t hash);
    void grow();

    GrowingArray<char> m_pool;
    GrowingArray<std::size_t> m_starts;  // text n is [m_starts[n], m_starts[n + 1]) of m_pool
    GrowingArray<Entry> m_index;
    std::size_t m_indexed = 0;
    std::vector<Recent> m_recent;  // by column
  };

  static constexpr std::uint32_t kEmptyText = 0;                     // the empty text's number in every book
  static constexpr std::uint32_t kWideRow = std::uint32_t{1} << 31;  // in m_lengths: the row is in m_wide

  Slot& slot(std::size_t row, std::size_t col);
  // The cells of row r (from 0) up to its last one set.
  std::span<const Slot> rowSlots(std::size_t r) const {
    if (m_lengths[r] == kWideRow) return m_wide.at(r);
    return {m_slots.data() + r * m_stride, m_lengths[r]};
  }
  Slot* wideRow(std::size_t row, std::size_t col);
  void widen(std::size_t col);
  void setPayload(Slot& cell, CellKind kind, std::uint32_t payload);
  std::uint32_t keepNumber(double number);
  std::size_t textCount() const { return m_texts.count(); }
  std::string_view textOf(std::uint32_t number) const { return m_texts.at(number); }

  // Rows in one flat table of m_stride slots each: row r's cells at
  // [(r - 1) * m_stride, r * m_stride). A row that reaches past the stride
  // when widening every row would cost too much lies in m_wide instead.
  GrowingArray<Slot> m_slots;
  GrowingArray<std::uint32_t> m_lengths;            // by row: its last column set, kWideRow when in m_wide
  std::map<std::size_t, std::vector<Slot>> m_wide;  // by row from 0
  std::size_t m_stride = 0;
  std::size_t m_width = 0;  // the widest row
  GrowingArray<double> m_numbers;
  Texts m_texts;
};

// The save step of a job: first saved at firstPath, then second at
// secondPath, as two save() calls would, in less time. Both packages are
// built at once, the second on a thread of its own that is joined before
// anything is written; the first lands (is renamed into place) before the
// second is written, and when the first fails the second is not written.
// Throws SaveError; a failure of the second leaves the first saved.
void saveOutputBooks(const OutputBook& first, const std::string& firstPath, const OutputBook& second,
                     const std::string& secondPath);

}  // namespace ratedesk

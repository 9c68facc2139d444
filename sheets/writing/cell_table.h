// CellTable: the cells of a worksheet being written (sheets/writing/), in
// 4 bytes a cell. OutputBook and ReportSheet keep their cells here, and
// their writers read them back row by row.
//
// A cell as stored (a Slot) holds its kind, a style number from 0 to 3 and
// a number: the text's number for a text (texts are kept once per table, so
// a save reads little memory and compares no text), the place of the number
// for a number or an error, the value for a boolean. The zero slot is a cell
// never set.
//
//   CellTable cells;
//   cells.set(1, 1, Value::text("Origin"));
//   cells.setStyle(1, 1, 1);
//   for (const CellTable::Slot cell : cells.row(0)) CellTable::kindOf(cell);
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "sheets/growing_array.h"
#include "sheets/value.h"

namespace ratedesk {

class CellTable {
 public:
  using Slot = std::uint32_t;
  // A text kept in the table once, to set in many cells without looking it
  // up each time. Valid for the table that kept it and for its copies.
  struct KeptText {
    std::uint32_t number = 0;
  };
  static constexpr std::uint32_t kEmptyText = 0;  // the empty text's number in every table

  CellTable();

  // Sets the value of a cell, keeping its style. row and col count from 1.
  // An error without a code is kept as it is (kindOf gives Unwritable).
  void set(std::size_t row, std::size_t col, const Value& value);
  void set(std::size_t row, std::size_t col, KeptText text);
  // Sets the value and the style of a cell.
  void set(std::size_t row, std::size_t col, const Value& value, unsigned style);
  // Sets the style of a cell, keeping its value.
  void setStyle(std::size_t row, std::size_t col, unsigned style);
  // The text, kept once in this table.
  KeptText keep(std::string_view text);
  // Room for about so many rows of so many columns (a hint: a large table
  // then grows in place, in huge pages where the system has them).
  void reserve(std::size_t rows, std::size_t cols);

  // The cell at (row, col) from 1: a zero slot where nothing was set left of
  // the row's last cell set; nothing past that cell.
  std::optional<Slot> find(std::size_t row, std::size_t col) const;
  // Rows up to the last row that has a cell set (0 when none).
  std::size_t rows() const { return m_lengths.size(); }
  // The widest row's last column set.
  std::size_t width() const { return m_width; }
  // The cells of row r (from 0) up to its last one set.
  std::span<const Slot> row(std::size_t r) const {
    if (m_lengths[r] == kWideRow) return m_wide.at(r);
    return {m_slots.data() + r * m_stride, m_lengths[r]};
  }

  // What a slot holds. kindOf gives a CellKind, or kUnwritable for an error
  // without a code.
  static constexpr unsigned kUnwritable = 5;
  static unsigned kindOf(Slot slot) { return slot >> kKindShift; }
  static unsigned styleOf(Slot slot) { return (slot >> kStyleShift) & 3; }
  static std::uint32_t payloadOf(Slot slot) { return slot & kPayload; }
  // The number of a number, boolean or error.
  double numberOf(Slot slot) const {
    return kindOf(slot) == static_cast<unsigned>(CellKind::Boolean) ? payloadOf(slot) : m_numbers[payloadOf(slot)];
  }
  std::string_view textOf(std::uint32_t number) const { return m_texts.at(number); }
  std::size_t textCount() const { return m_texts.count(); }
  // The value a slot holds.
  Value valueOf(Slot slot) const;

 private:
  static constexpr int kKindShift = 29;
  static constexpr int kStyleShift = 27;
  static constexpr Slot kPayload = (Slot{1} << kStyleShift) - 1;
  static constexpr Slot kStyleBits = Slot{3} << kStyleShift;
  static constexpr std::uint32_t kWideRow = std::uint32_t{1} << 31;  // in m_lengths: the row is in m_wide

  // The texts of the table, each kept once, numbered in the order first set.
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
    // The index of every text but the empty one: open addressing, a power of
    // two long, at most half full.
    struct Entry {
      std::uint32_t hash = 0;
      std::uint32_t number = 0;  // 0: a free entry
    };

    std::uint32_t find(std::string_view text, std::uint64_t hash);
    void grow();

    GrowingArray<char> m_pool;
    GrowingArray<std::size_t> m_starts;  // text n is [m_starts[n], m_starts[n + 1]) of m_pool
    GrowingArray<Entry> m_index;
    std::size_t m_indexed = 0;
    std::vector<Recent> m_recent;  // by column
  };

  Slot& slot(std::size_t row, std::size_t col);
  Slot* wideRow(std::size_t row, std::size_t col);
  void widen(std::size_t stride);
  std::uint32_t payload(std::size_t col, const Value& value, unsigned& kind);
  std::uint32_t keepNumber(double number);

  // Rows in one flat table of m_stride slots each: row r's cells at
  // [(r - 1) * m_stride, r * m_stride). A row that reaches past the stride
  // when widening every row would cost too much lies in m_wide instead.
  GrowingArray<Slot> m_slots;
  GrowingArray<std::uint32_t> m_lengths;            // by row: its last column set, kWideRow when in m_wide
  std::map<std::size_t, std::vector<Slot>> m_wide;  // by row from 0
  std::size_t m_stride = 0;
  std::size_t m_width = 0;
  GrowingArray<double> m_numbers;
  std::vector<Value> m_unwritable;  // errors without a code
  Texts m_texts;
};

}  // namespace ratedesk

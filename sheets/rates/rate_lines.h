// RateLines: rate lines as they are kept once made (a conversion's lines
// collected, the two issues the Rate Difference Finder compares), compact:
// each line holds the numbers of its values in the collection's own pool,
// where each distinct value is kept once, so that a line takes 52 bytes and
// the texts of a sheet's cells are not copied for every line that refers to
// them. A line reads back as the RateLine it was made from, value for value.
//
//   RateLines lines;
//   CollectLines collect(lines);
//   convertHyundai(sheet, OriginCodes::AsRead, collect);
//   lines[0].origin();     // const Value&, valid while the lines live
//   lines[0].sourceRow();  // the sheet row (from 0) of the route the line belongs to
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "sheets/rates/rate_line.h"
#include "sheets/value.h"

namespace ratedesk {

// Values kept once each: a value added again gives the number it was given
// first. Values are the same when they have the same kind, the same number
// bit for bit and the same text: the number 20 and the text "20" are two,
// TRUE and 1 two, -0 and 0 two. An error without a code is never shared, so that each
// keeps the cell it was read from. A value stays where it is as others are
// added: references to it hold while the pool lives (and a moved pool's
// hold in the pool it was moved to).
class ValuePool {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNone = 0xFFFFFFFF;

  ValuePool() = default;
  ValuePool(const ValuePool& other);
  ValuePool& operator=(const ValuePool& other);
  ValuePool(ValuePool&&) noexcept = default;
  ValuePool& operator=(ValuePool&&) noexcept = default;

  Id add(const Value& value);
  const Value& operator[](Id id) const { return m_chunks[id >> kChunkBits][id & (kChunk - 1)]; }
  std::size_t size() const { return m_size; }

  // Whether a and b are the same value as the pool keeps them.
  static bool same(const Value& a, const Value& b);

 private:
  // A shared value's number with the low bits of its hash, which place it
  // in the index and tell most other values apart without reading them.
  struct Slot {
    Id id = kNone;  // kNone where empty
    std::uint32_t hash = 0;
  };
  // The values lie in chunks of kChunk, which stay where they are as more
  // are added.
  static constexpr unsigned kChunkBits = 8;
  static constexpr std::size_t kChunk = std::size_t{1} << kChunkBits;

  Id append(const Value& value);
  void grow();

  std::vector<std::unique_ptr<Value[]>> m_chunks;
  std::size_t m_size = 0;
  std::vector<Slot> m_index;  // open addressing
  std::size_t m_shared = 0;   // the values in the index
};

// A rate line as RateLines keeps it: the numbers of its values in the pool,
// the sheet row, the carrier's fixed texts by their number in the
// collection, and the red marks.
struct CompactLine {
  enum Field : std::uint8_t {
    Origin,
    Destination,
    Via,
    Container,
    StartDate,
    ExpiryDate,
    Contract,
    Rate,
    SourceOrigin,       // LineSource::origin
    SourceDestination,  // LineSource::destination
    SourceVia,          // LineSource::via
  };
  static constexpr std::size_t kFields = SourceVia + 1;

  std::array<ValuePool::Id, kFields> values{};
  std::uint32_t row = 0;  // LineSource::row
  std::uint32_t fixedTexts : 29 = 0;
  std::uint32_t originMissing : 1 = 0;
  std::uint32_t destinationMissing : 1 = 0;
  std::uint32_t rateChanged : 1 = 0;
};

class RateLines {
 public:
  // One line of the collection, read through it (which must outlive it).
  class Line {
   public:
    Line(const RateLines& lines, std::size_t n) : m_lines(&lines), m_line(&lines.m_lines[n]) {}

    const Value& value(CompactLine::Field field) const { return m_lines->m_values[m_line->values[field]]; }
    ValuePool::Id id(CompactLine::Field field) const { return m_line->values[field]; }
    const Value& origin() const { return value(CompactLine::Origin); }
    const Value& destination() const { return value(CompactLine::Destination); }
    const Value& via() const { return value(CompactLine::Via); }
    const Value& container() const { return value(CompactLine::Container); }
    const Value& startDate() const { return value(CompactLine::StartDate); }
    const Value& expiryDate() const { return value(CompactLine::ExpiryDate); }
    const Value& contract() const { return value(CompactLine::Contract); }
    const Value& rate() const { return value(CompactLine::Rate); }
    std::span<const FixedText> fixedTexts() const { return m_lines->m_fixedTexts[m_line->fixedTexts]; }
    bool originMissing() const { return m_line->originMissing; }
    bool destinationMissing() const { return m_line->destinationMissing; }
    bool rateChanged() const { return m_line->rateChanged; }
    std::size_t sourceRow() const { return m_line->row; }
    const Value& sourceOrigin() const { return value(CompactLine::SourceOrigin); }
    const Value& sourceDestination() const { return value(CompactLine::SourceDestination); }
    const Value& sourceVia() const { return value(CompactLine::SourceVia); }

    // The line as it was added.
    RateLine rateLine() const;

   private:
    const RateLines* m_lines;
    const CompactLine* m_line;
  };

  class Iterator {
   public:
    Iterator(const RateLines& lines, std::size_t n) : m_lines(&lines), m_n(n) {}
    Line operator*() const { return (*m_lines)[m_n]; }
    Iterator& operator++() {
      ++m_n;
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_n == other.m_n; }

   private:
    const RateLines* m_lines;
    std::size_t m_n;
  };

  RateLines() = default;
  RateLines(std::initializer_list<RateLine> lines);

  // Room for so many lines in all.
  void reserve(std::size_t lines) { m_lines.reserve(lines); }
  // Adds the line at the end. Throws SheetError for a source row past 32 bits.
  void push_back(const RateLine& line);

  std::size_t size() const { return m_lines.size(); }
  bool empty() const { return m_lines.empty(); }
  Line operator[](std::size_t n) const { return Line(*this, n); }
  Iterator begin() const { return Iterator(*this, 0); }
  Iterator end() const { return Iterator(*this, size()); }

  // The lines as kept, and the values their numbers refer to.
  const std::vector<CompactLine>& compact() const { return m_lines; }
  const ValuePool& values() const { return m_values; }

 private:
  std::vector<CompactLine> m_lines;
  ValuePool m_values;
  std::vector<std::span<const FixedText>> m_fixedTexts;  // the distinct tables the lines carry, in the order met
  // Each field's value of the line added last: a carrier's lines repeat most
  // of them, and a comparison is cheaper than a look-up.
  std::array<ValuePool::Id, CompactLine::kFields> m_last = filledWith(ValuePool::kNone);

  static std::array<ValuePool::Id, CompactLine::kFields> filledWith(ValuePool::Id id) {
    std::array<ValuePool::Id, CompactLine::kFields> ids;
    ids.fill(id);
    return ids;
  }
};

// Appends the lines to a collection.
class CollectLines final : public LineSink {
 public:
  explicit CollectLines(RateLines& lines) : m_lines(lines) {}
  void expect(std::size_t lines) override { m_lines.reserve(m_lines.size() + lines); }
  void add(const RateLine& line) override { m_lines.push_back(line); }

 private:
  RateLines& m_lines;
};

}  // namespace ratedesk

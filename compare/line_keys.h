// Keys of kept rate lines as whole numbers, for the comparisons of two
// issues (compare/rate_comparison.h, compare/change_report.h): the values of
// both issues' pools are numbered once, so that values equal as cells
// compare share a number, and a line's key is then the three numbers of its
// key's values, compared and hashed without looking at a text again.
//
//   ValueClasses classes(ValueClasses::CellValue);
//   PoolClasses oldClass(classes, oldLines.values()), newClass(classes, newLines.values());
//   KeyNumbers keys(newLines.size());
//   keys.add({newClass(o), newClass(d), newClass(c)});  // o, d, c: ids in newLines' pool
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "sheets/rates/rate_lines.h"

namespace ratedesk {

inline constexpr std::uint32_t kNoNumber = 0xFFFFFFFF;

// Numbers the values of pools by an equality, the same number for values
// that are equal, kNoNumber for a value equal to nothing (a NaN).
class ValueClasses {
 public:
  enum Equality {
    // As cells compare: text equals identical text only, numeric kinds
    // compare as numbers (TRUE equals 1, -0 equals 0), text never equals a
    // number.
    CellValue,
    // The same value of the same kind: text by its bytes (the empty cell
    // and the empty text alike), a number, boolean or error code by its
    // kind and number (-0 as 0).
    SameKind,
  };
  explicit ValueClasses(Equality equality) : m_equality(equality) {}

  // The value's number. A text's is kept by the text's place: the value
  // must outlive this numbering. Throws SheetError for an error without a
  // code, which compares with nothing.
  std::uint32_t of(const Value& value);
  // Room for about so many more values.
  void reserve(std::size_t values);

 private:
  // A value met, as the equality sees it: a text's bytes (where the value
  // keeps them) or a number's bits and kind, with its hash and number.
  struct Entry {
    std::uint64_t hash = 0;
    const char* text = nullptr;
    std::uint64_t bits = 0;
    std::uint32_t size = 0;
    std::uint8_t kind = 0;             // kText for a text
    std::uint32_t number = kNoNumber;  // kNoNumber where empty
  };
  static constexpr std::uint8_t kText = 0xFF;
  static bool same(const Entry& a, const Entry& b);
  void grow(std::size_t slots);

  Equality m_equality;
  std::uint32_t m_count = 0;
  std::vector<Entry> m_entries;  // open addressing
};

// The numbers of a pool's values, each worked out once, when first asked.
class PoolClasses {
 public:
  PoolClasses(ValueClasses& classes, const ValuePool& pool)
      : m_classes(classes), m_pool(pool), m_numbers(pool.size(), kUnknown) {
    classes.reserve(pool.size());
  }
  std::uint32_t operator()(ValuePool::Id id) {
    std::uint32_t& number = m_numbers[id];
    if (number == kUnknown) number = m_classes.of(m_pool[id]);
    return number;
  }

 private:
  static constexpr std::uint32_t kUnknown = 0xFFFFFFFE;
  ValueClasses& m_classes;
  const ValuePool& m_pool;
  std::vector<std::uint32_t> m_numbers;
};

// A key of three value numbers.
using LineKey = std::array<std::uint32_t, 3>;

// Numbers distinct keys from 0 in the order first added.
class KeyNumbers {
 public:
  // Room for about so many keys.
  explicit KeyNumbers(std::size_t expected);
  // The key's number, new when it was not added before.
  std::uint32_t add(const LineKey& key);
  // The key's number, kNoNumber when it was never added.
  std::uint32_t find(const LineKey& key) const;
  std::size_t size() const { return m_count; }
  // Asks for the memory where the key is looked for, to be read soon.
  void prefetch(const LineKey& key) const { __builtin_prefetch(&m_slots[hashOf(key) & (m_slots.size() - 1)]); }

 private:
  // A key with its number beside it, so that a look-up reads one place.
  struct Slot {
    LineKey key;
    std::uint32_t number = kNoNumber;  // kNoNumber where empty
  };
  static std::uint64_t hashOf(const LineKey& key);
  std::size_t slotOf(const LineKey& key) const;
  void grow();

  std::vector<Slot> m_slots;
  std::size_t m_count = 0;
};

// The number of each line's key, in line order: each key added (Add) or
// looked for (Find, kNoNumber for a key never added); kNoNumber for a line
// without a key. keyOf(line, key) gives false for such a line. The table's
// place of a line's key is fetched a few lines ahead, so that the look-ups
// do not wait for the memory one by one.
enum class Numbering { Add, Find };
template <class KeyOf>
std::vector<std::uint32_t> numberKeys(KeyNumbers& numbers, std::size_t lines, Numbering numbering, KeyOf keyOf) {
  constexpr std::size_t kAhead = 8;
  std::vector<std::uint32_t> out(lines, kNoNumber);
  std::array<LineKey, kAhead> keys{};
  std::array<bool, kAhead> has{};
  for (std::size_t i = 0; i < lines + kAhead; ++i) {
    const std::size_t at = i % kAhead;  // line i's place, and that of line i - kAhead before it
    if (i >= kAhead && has[at])
      out[i - kAhead] = numbering == Numbering::Add ? numbers.add(keys[at]) : numbers.find(keys[at]);
    if (i >= lines) continue;
    has[at] = keyOf(i, keys[at]);
    if (has[at]) numbers.prefetch(keys[at]);
  }
  return out;
}

// The lines of each group, in line order, laid out flat: 4 bytes a line in
// a group and 4 a group.
class GroupMembers {
 public:
  GroupMembers() = default;
  // groupOf: each line's group (below groups), or kNoNumber for none.
  GroupMembers(std::span<const std::uint32_t> groupOf, std::size_t groups);
  std::span<const std::uint32_t> of(std::uint32_t group) const {
    return std::span<const std::uint32_t>(m_members).subspan(m_start[group], m_start[group + 1] - m_start[group]);
  }

 private:
  std::vector<std::uint32_t> m_start;  // group g holds m_members[m_start[g] .. m_start[g + 1])
  std::vector<std::uint32_t> m_members;
};

}  // namespace ratedesk

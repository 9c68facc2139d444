/*
 * Gives equal cell values one number, triples of such numbers a key number, and then lays out
 * lines by the number of their group. Both hash tables probe linearly from the hash masked to a
 * power-of-two size, and stay at most half full, so a probe always meets an empty slot and ends.
 * Nothing is ever removed, and growing moves entries without renumbering them, so a number once
 * given stays valid.
 */
#include "compare/line_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "sheets/errors.h"

namespace ratedesk {

std::uint32_t ValueClasses::of(const Value& value) {
  Entry key;
  if (value.isText()) {
    const std::string& text = value.text();
    key.text = text.data();
    key.size = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), 0xFFFFFFFF));
    key.kind = kText;
    key.hash = std::hash<std::string_view>()(text);
    if (key.size != text.size()) throw SheetError("a text too long to compare");
  } else {
    const double number = value.number();  // throws for an error without a code
    if (std::isnan(number)) return kNoNumber;
    // Under CellValue the kind is left out, so TRUE and 1 give the same entry; under SameKind it
    // keeps them apart.
    key.kind = m_equality == SameKind ? static_cast<std::uint8_t>(value.kind()) : 0;
    // 0.0 and -0.0 differ in their bits, and same() compares bits, so both are stored as 0.0.
    key.bits = std::bit_cast<std::uint64_t>(number == 0.0 ? 0.0 : number);
    const std::uint64_t h = (key.bits ^ key.kind) * 0x9e3779b97f4a7c15ULL;
    key.hash = h ^ (h >> 32);
  }
  // Growing comes before the probe, as it moves entries and would make a found slot stale; it also
  // gives a still empty table its first 64 slots.
  if (2 * (m_count + 1) > m_entries.size()) grow(std::max<std::size_t>(64, 2 * m_entries.size()));
  const std::size_t mask = m_entries.size() - 1;
  std::size_t slot = key.hash & mask;
  for (; m_entries[slot].number != kNoNumber; slot = (slot + 1) & mask) {
    if (same(m_entries[slot], key)) return m_entries[slot].number;
  }
  // The highest number given is 0xFFFFFFFD, which leaves PoolClasses its 0xFFFFFFFE for a value
  // not yet asked.
  if (m_count >= kNoNumber - 1) throw SheetError("too many distinct values to compare");
  key.number = m_count++;
  m_entries[slot] = key;
  return key.number;
}

bool ValueClasses::same(const Entry& a, const Entry& b) {
  if (a.hash != b.hash || a.kind != b.kind) return false;
  if (a.kind != kText) return a.bits == b.bits;
  return a.size == b.size && std::memcmp(a.text, b.text, a.size) == 0;
}

void ValueClasses::reserve(std::size_t values) {
  const std::size_t slots = std::bit_ceil(2 * (m_count + values));
  if (slots > m_entries.size()) grow(slots);
}

void ValueClasses::grow(std::size_t slots) {
  std::vector<Entry> old(slots);
  old.swap(m_entries);
  const std::size_t mask = m_entries.size() - 1;
  // The entries are distinct and carry their hash, so moving them needs neither same() nor another
  // look at a text.
  for (const Entry& entry : old) {
    if (entry.number == kNoNumber) continue;
    std::size_t slot = entry.hash & mask;
    while (m_entries[slot].number != kNoNumber) slot = (slot + 1) & mask;
    m_entries[slot] = entry;
  }
}

KeyNumbers::KeyNumbers(std::size_t expected) : m_slots(std::bit_ceil(std::max<std::size_t>(64, 2 * expected))) {}

std::uint64_t KeyNumbers::hashOf(const LineKey& key) {
  std::uint64_t h = key[0];
  h = (h * 0x9e3779b97f4a7c15ULL) ^ key[1];
  h = (h * 0x9e3779b97f4a7c15ULL) ^ key[2];
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 29);
}

// The slot holding the key, or the empty slot where it would go.
std::size_t KeyNumbers::slotOf(const LineKey& key) const {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hashOf(key) & mask;
  while (m_slots[slot].number != kNoNumber && m_slots[slot].key != key) slot = (slot + 1) & mask;
  return slot;
}

std::uint32_t KeyNumbers::add(const LineKey& key) {
  Slot& slot = m_slots[slotOf(key)];
  if (slot.number != kNoNumber) return slot.number;
  if (m_count >= kNoNumber - 1) throw SheetError("too many distinct keys to compare");
  slot = {key, static_cast<std::uint32_t>(m_count++)};
  // Copied out first, because grow() replaces the table that slot refers into.
  const std::uint32_t number = slot.number;
  if (2 * m_count > m_slots.size()) grow();
  return number;
}

std::uint32_t KeyNumbers::find(const LineKey& key) const { return m_slots[slotOf(key)].number; }

void KeyNumbers::grow() {
  std::vector<Slot> old(2 * m_slots.size());
  old.swap(m_slots);
  for (const Slot& slot : old) {
    if (slot.number != kNoNumber) m_slots[slotOf(slot.key)] = slot;
  }
}

// A counting sort: with groupOf {1, none, 0, 1} and 2 groups, m_start becomes {0, 1, 3} and
// m_members {2, 0, 3}.
GroupMembers::GroupMembers(std::span<const std::uint32_t> groupOf, std::size_t groups) {
  m_start.assign(groups + 1, 0);
  for (const std::uint32_t g : groupOf) {
    if (g != kNoNumber) ++m_start[g + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) m_start[g + 1] += m_start[g];
  m_members.resize(m_start.back());
  // The write positions advance in a copy, so m_start keeps the group bounds.
  std::vector<std::uint32_t> next(m_start.begin(), m_start.end() - 1);
  for (std::size_t line = 0; line < groupOf.size(); ++line) {
    if (groupOf[line] != kNoNumber) m_members[next[groupOf[line]]++] = static_cast<std::uint32_t>(line);
  }
}

}  // namespace ratedesk

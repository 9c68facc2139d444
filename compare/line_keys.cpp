#include "compare/line_keys.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "sheets/errors.h"

namespace ratedesk {

std::uint32_t ValueClasses::of(const Value& value) {
  if (value.isText()) {
    const auto [it, added] = m_texts.try_emplace(std::string_view(value.text()), m_count);
    if (added) counted();
    return it->second;
  }
  const double number = value.number();  // throws for an error without a code
  if (std::isnan(number)) return kNoNumber;
  const std::uint8_t kind = m_equality == SameKind ? static_cast<std::uint8_t>(value.kind()) : 0;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(number == 0.0 ? 0.0 : number);
  const auto [it, added] = m_numbers.try_emplace({kind, bits}, m_count);
  if (added) counted();
  return it->second;
}

void ValueClasses::counted() {
  if (++m_count >= kNoNumber - 1) throw SheetError("too many distinct values to compare");
}

KeyNumbers::KeyNumbers(std::size_t expected) {
  m_keys.reserve(expected);
  m_slots.assign(std::bit_ceil(std::max<std::size_t>(64, 2 * expected)), kNoNumber);
}

std::uint64_t KeyNumbers::hashOf(const LineKey& key) {
  std::uint64_t h = key[0];
  h = (h * 0x9e3779b97f4a7c15ULL) ^ key[1];
  h = (h * 0x9e3779b97f4a7c15ULL) ^ key[2];
  h *= 0xff51afd7ed558ccdULL;
  return h ^ (h >> 29);
}

// The slot holding the key, or the empty slot where it would go.
std::size_t KeyNumbers::slotOf(const LineKey& key, std::uint64_t hash) const {
  const std::size_t mask = m_slots.size() - 1;
  std::size_t slot = hash & mask;
  while (m_slots[slot] != kNoNumber && m_keys[m_slots[slot]] != key) slot = (slot + 1) & mask;
  return slot;
}

std::uint32_t KeyNumbers::add(const LineKey& key) {
  const std::size_t slot = slotOf(key, hashOf(key));
  if (m_slots[slot] != kNoNumber) return m_slots[slot];
  if (m_keys.size() >= kNoNumber - 1) throw SheetError("too many distinct keys to compare");
  const auto number = static_cast<std::uint32_t>(m_keys.size());
  m_keys.push_back(key);
  m_slots[slot] = number;
  if (2 * m_keys.size() > m_slots.size()) grow();
  return number;
}

std::uint32_t KeyNumbers::find(const LineKey& key) const { return m_slots[slotOf(key, hashOf(key))]; }

void KeyNumbers::grow() {
  m_slots.assign(2 * m_slots.size(), kNoNumber);
  for (std::uint32_t n = 0; n < m_keys.size(); ++n) m_slots[slotOf(m_keys[n], hashOf(m_keys[n]))] = n;
}

GroupMembers::GroupMembers(std::span<const std::uint32_t> groupOf, std::size_t groups) {
  m_start.assign(groups + 1, 0);
  for (const std::uint32_t g : groupOf) {
    if (g != kNoNumber) ++m_start[g + 1];
  }
  for (std::size_t g = 0; g < groups; ++g) m_start[g + 1] += m_start[g];
  m_members.resize(m_start.back());
  std::vector<std::uint32_t> next(m_start.begin(), m_start.end() - 1);
  for (std::size_t line = 0; line < groupOf.size(); ++line) {
    if (groupOf[line] != kNoNumber) m_members[next[groupOf[line]]++] = static_cast<std::uint32_t>(line);
  }
}

}  // namespace ratedesk

#include "sheets/rates/rate_lines.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

std::uint64_t bitsOf(double number) { return std::bit_cast<std::uint64_t>(number); }

// A value's hash as the pool tells values apart: kind, number bits and text.
std::uint64_t hashOf(const Value& value) {
  std::uint64_t h = std::hash<std::string_view>()(value.text());
  h ^= (bitsOf(value.number()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
  return h * 0xff51afd7ed558ccdULL + static_cast<std::uint64_t>(value.kind());
}

}  // namespace

// ---- ValuePool --------------------------------------------------------------

bool ValuePool::same(const Value& a, const Value& b) {
  if (!a.isUsable() || !b.isUsable()) return false;
  return a.kind() == b.kind() && bitsOf(a.number()) == bitsOf(b.number()) && a.text() == b.text();
}

ValuePool::Id ValuePool::add(const Value& value) {
  if (!value.isUsable()) return append(value, 0);
  const std::uint64_t hash = hashOf(value);
  if (!m_index.empty()) {
    const std::size_t mask = m_index.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const Id id = m_index[slot];
      if (id == kNone) break;
      if (m_hashes[id] == hash && same(m_values[id], value)) return id;
    }
  }
  const Id id = append(value, hash);
  if (2 * m_values.size() > m_index.size()) {
    grow();
  } else {
    const std::size_t mask = m_index.size() - 1;
    std::size_t slot = hash & mask;
    while (m_index[slot] != kNone) slot = (slot + 1) & mask;
    m_index[slot] = id;
  }
  return id;
}

ValuePool::Id ValuePool::append(const Value& value, std::uint64_t hash) {
  if (m_values.size() >= kNone) throw SheetError("too many distinct values in the rate lines");
  m_values.push_back(value);
  m_hashes.push_back(hash);
  return static_cast<Id>(m_values.size() - 1);
}

// Doubles the index (at least 64 slots) and places every shared value again.
void ValuePool::grow() {
  m_index.assign(std::max<std::size_t>(64, 2 * m_index.size()), kNone);
  const std::size_t mask = m_index.size() - 1;
  for (Id id = 0; id < m_values.size(); ++id) {
    if (!m_values[id].isUsable()) continue;
    std::size_t slot = m_hashes[id] & mask;
    while (m_index[slot] != kNone) slot = (slot + 1) & mask;
    m_index[slot] = id;
  }
}

// ---- RateLines --------------------------------------------------------------

RateLines::RateLines(std::initializer_list<RateLine> lines) {
  reserve(lines.size());
  for (const RateLine& line : lines) push_back(line);
}

void RateLines::push_back(const RateLine& line) {
  if (line.source.row > 0xFFFFFFFFu) throw SheetError("a rate line's row lies past the rows a sheet can hold");
  const std::array<const Value*, CompactLine::kFields> values = {
      &line.origin,        &line.destination,        &line.via,       &line.container,
      &line.startDate,     &line.expiryDate,         &line.contract,  &line.rate,
      &line.source.origin, &line.source.destination, &line.source.via};
  CompactLine kept;
  for (std::size_t f = 0; f < CompactLine::kFields; ++f) {
    const ValuePool::Id last = m_last[f];
    kept.values[f] =
        last != ValuePool::kNone && ValuePool::same(m_values[last], *values[f]) ? last : m_values.add(*values[f]);
    m_last[f] = kept.values[f];
  }
  kept.row = static_cast<std::uint32_t>(line.source.row);

  std::size_t table = m_fixedTexts.size();
  for (std::size_t t = m_fixedTexts.size(); t-- > 0;) {
    if (m_fixedTexts[t].data() == line.fixedTexts.data() && m_fixedTexts[t].size() == line.fixedTexts.size()) {
      table = t;
      break;
    }
  }
  if (table == m_fixedTexts.size()) {
    if (table >= (1u << 29)) throw SheetError("too many tables of fixed texts in the rate lines");
    m_fixedTexts.push_back(line.fixedTexts);
  }
  kept.fixedTexts = static_cast<std::uint32_t>(table);
  kept.originMissing = line.originMissing;
  kept.destinationMissing = line.destinationMissing;
  kept.rateChanged = line.rateChanged;
  m_lines.push_back(kept);
}

RateLine RateLines::Line::rateLine() const {
  RateLine line;
  line.origin = origin();
  line.destination = destination();
  line.via = via();
  line.container = container();
  line.startDate = startDate();
  line.expiryDate = expiryDate();
  line.contract = contract();
  line.fixedTexts = fixedTexts();
  line.rate = rate();
  line.originMissing = originMissing();
  line.destinationMissing = destinationMissing();
  line.rateChanged = rateChanged();
  line.source = {sourceRow(), sourceOrigin(), sourceDestination(), sourceVia()};
  return line;
}

}  // namespace ratedesk

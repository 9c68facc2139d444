/*
 * Keeps rate lines compactly: a pool stores equal usable values once, and a line holds only their
 * ids, its row, its marks and the number of its fixed text table. push_back() turns each field
 * into an id, trying the previous line's value for that field before the pool's hash index.
 * rateLine() goes the other way and builds a full line again. Ids are positions in the pool, so
 * they must stay the same when it grows or is copied.
 */
#include "sheets/rates/rate_lines.h"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>

#include "sheets/errors.h"

namespace ratedesk {

namespace {

// Comparing bits keeps 0.0 and -0.0 apart and lets a NaN equal itself, which == would not.
std::uint64_t bitsOf(double number) { return std::bit_cast<std::uint64_t>(number); }

// Spreads every bit of h over all of its bits (MurmurHash3's finaliser): a
// whole number's double has its low bits all 0.
std::uint64_t mixed(std::uint64_t h) {
  // The index takes its slot from the low bits. 1.0 is 0x3FF0000000000000, so unmixed it would
  // fall into slot 0 along with other small whole numbers.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  return h ^ (h >> 33);
}

// A value's hash as the pool tells values apart: kind, number bits and text.
std::uint64_t hashOf(const Value& value) {
  const auto kind = static_cast<std::uint64_t>(value.kind());
  // The number is left out for a text; same() still compares it, so at worst a search takes more
  // steps.
  if (value.isText()) return mixed(std::hash<std::string_view>()(value.text()) + kind);
  return mixed(bitsOf(value.number()) ^ (kind << 1));
}

}  // namespace

// ---- ValuePool --------------------------------------------------------------

bool ValuePool::same(const Value& a, const Value& b) {
  // Unusable values match nothing, so push_back()'s shortcut cannot share them either, and each
  // keeps an entry of its own.
  if (!a.isUsable() || !b.isUsable()) return false;
  return a.kind() == b.kind() && bitsOf(a.number()) == bitsOf(b.number()) && a.text() == b.text();
}

ValuePool::Id ValuePool::add(const Value& value) {
  if (!value.isUsable()) return append(value);
  // Keeps at least half the slots empty, so the search below is sure to meet an empty one and end.
  // With 64 slots, a 33rd shared value gives 66 > 64 and the index grows to 128. The empty index
  // grows here too, before its size is used for the mask.
  if (2 * (m_shared + 1) > m_index.size()) grow();
  const auto hash = static_cast<std::uint32_t>(hashOf(value));
  const std::size_t mask = m_index.size() - 1;
  std::size_t slot = hash & mask;
  for (; m_index[slot].id != kNone; slot = (slot + 1) & mask) {
    if (m_index[slot].hash == hash && same((*this)[m_index[slot].id], value)) return m_index[slot].id;
  }
  // Appended before the slot is filled, so if this throws the index names no value that is not
  // there.
  const Id id = append(value);
  m_index[slot] = {id, hash};
  ++m_shared;
  return id;
}

ValuePool::ValuePool(const ValuePool& other) : m_index(other.m_index), m_shared(other.m_shared) {
  // Copies in id order, so the ids in the copied index, and those held by lines, stand for the
  // same values.
  for (std::size_t id = 0; id < other.size(); ++id) append(other[static_cast<Id>(id)]);
}

ValuePool& ValuePool::operator=(const ValuePool& other) {
  // The copy is complete before it is moved in, so if copying throws this pool is unchanged.
  if (this != &other) *this = ValuePool(other);
  return *this;
}

ValuePool::Id ValuePool::append(const Value& value) {
  // Ids stay below kNone, which marks an empty slot.
  if (m_size >= kNone) throw SheetError("too many distinct values in the rate lines");
  // Growing adds a chunk and moves no value, so references to pooled values stay valid.
  if (m_size % kChunk == 0) m_chunks.push_back(std::make_unique<Value[]>(kChunk));
  m_chunks.back()[m_size % kChunk] = value;
  return static_cast<Id>(m_size++);
}

// Doubles the index (at least 64 slots) and places every shared value again.
void ValuePool::grow() {
  std::vector<Slot> old(std::max<std::size_t>(64, 2 * m_index.size()));
  old.swap(m_index);
  const std::size_t mask = m_index.size() - 1;
  for (const Slot& entry : old) {
    if (entry.id == kNone) continue;
    // The stored hash gives the new place without reading the value: hash 70 moves from slot 6 of
    // 64 to slot 70 of 128.
    std::size_t slot = entry.hash & mask;
    while (m_index[slot].id != kNone) slot = (slot + 1) & mask;
    m_index[slot] = entry;
  }
}

// ---- RateLines --------------------------------------------------------------

RateLines::RateLines(std::initializer_list<RateLine> lines) {
  reserve(lines.size());
  for (const RateLine& line : lines) push_back(line);
}

void RateLines::push_back(const RateLine& line) {
  if (line.source.row > 0xFFFFFFFFu) throw SheetError("a rate line's row lies past the rows a sheet can hold");
  // kept.values and m_last both follow this order, so a field must have the same place in every
  // line.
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
    // Tables are told apart by address and length, not by content, and only the span is kept, so a
    // table must outlive the lines. The search starts with the newest.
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
  // Added last, so a throw above leaves the list of lines as it was, though the pool may have
  // gained values.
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

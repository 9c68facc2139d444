// The comparison of the Rate Difference Finder: every rate line of the old
// conversion against every rate line of the new one with the same key
// (origin, destination, container), in the order of the plain walk
//
//   for each old line a, in order:
//     for each new line b, in order:
//       if key(a) == key(b) and rate(a) != rate(b):
//         record (key(a), rate(a), rate(b)); rate(a) = rate(b); mark a red
//
// where keys and rates compare as cell values (text equals identical text
// only, numeric kinds as numbers, text never equals a number). An old line
// matching several new lines is thus compared with each against its rate as
// updated so far.
//
// The comparison sees of a line its key and its rate. The entries can be as
// many as the pairs of lines sharing a key: millions for two issues of a few
// thousand routes on one key. So the walk keeps none: it hands each to a
// sink as it is found, as the lines it refers to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "compare/line_keys.h"
#include "sheets/rates/rate_lines.h"
#include "sheets/value.h"

namespace ratedesk {

// One changed rate, as found: the old line and the new line (counted from
// 0), and where the old line's rate as it stood then comes from: its own rate
// as read (kAsRead) or the new line it was last changed to.
struct Difference {
  static constexpr std::uint32_t kAsRead = 0xFFFFFFFF;
  std::uint32_t oldLine = 0;
  std::uint32_t newLine = 0;
  std::uint32_t rateFrom = kAsRead;
};

// A difference's values, read from the lines it refers to (which must
// outlive them).
struct DifferenceValues {
  const Value& origin;       // the old line's
  const Value& destination;  // the old line's
  const Value& container;    // the old line's: "20Gp", "40Gp" or "40Hc"
  const Value& oldRate;      // the old line's rate as it stood when the change was found
  const Value& newRate;      // the new line's
};
DifferenceValues valuesOf(const Difference& d, const RateLines& oldLines, const RateLines& newLines);

// Takes each difference as it is found; gives false to end the walk there.
using DifferenceSink = std::function<bool(const Difference&)>;

// What the walk leaves besides: for each old line, where its rate at the end
// comes from (Difference::kAsRead when it never changed), and the number of
// differences found. Both stop where a sink ended the walk.
struct RateChanges {
  std::vector<std::uint32_t> finalRateFrom;
  std::uint64_t differences = 0;
};

// Each old line's new lines of the same key, in order, found once for the
// walks that follow: some 4 bytes a line of either issue. The lines must
// stay as they are while it is used.
class KeyMatches {
 public:
  KeyMatches() = default;
  KeyMatches(const RateLines& oldLines, const RateLines& newLines);
  // The new lines (counted from 0, in order) whose key equals that of old line a.
  std::span<const std::uint32_t> of(std::size_t a) const {
    const std::uint32_t g = m_groupOf[a];
    return g == kNone ? std::span<const std::uint32_t>() : m_members.of(g);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;
  std::vector<std::uint32_t> m_groupOf;  // per old line: its key's group, kNone when no new line has it
  GroupMembers m_members;                // the new lines of each group
};

// The walk above over the matches found: time grows with the lines plus the
// pairs of lines sharing a key.
RateChanges walkRateLines(const KeyMatches& matches, const RateLines& oldLines, const RateLines& newLines,
                          const DifferenceSink& found = {});

// The walk above with the new lines indexed by key: time grows with the lines
// plus the pairs of lines sharing a key, not with their product; memory with
// the lines alone.
RateChanges compareRateLines(const RateLines& oldLines, const RateLines& newLines, const DifferenceSink& found = {});

// The walk above as written, pair by pair: the reference that the indexed
// comparison is checked and measured against.
RateChanges compareRateLinesPairwise(const RateLines& oldLines, const RateLines& newLines,
                                     const DifferenceSink& found = {});

}  // namespace ratedesk

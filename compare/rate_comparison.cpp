#include "compare/rate_comparison.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "sheets/rate_template.h"

namespace ratedesk {

namespace {

constexpr int kCubicRate = 1;  // CubicValues column A

Value cellValue(const OutputBook& book, std::size_t row, std::size_t col) {
  const OutputCell* cell = book.find(row, col);
  return cell == nullptr ? Value() : cell->value;
}

bool sameKey(const RateLine& a, const RateLine& b) {
  return a.origin == b.origin && a.destination == b.destination && a.container == b.container;
}

// Appends a form of the value that two values share exactly when they compare
// equal: text by its bytes, every numeric kind by its double (so TRUE and 1.0
// meet, and -0.0 meets 0.0). A NaN equals nothing, not even itself: false.
bool appendKeyPart(std::string& key, const Value& value) {
  if (value.isText()) {
    const std::string& text = value.text();
    const std::size_t size = text.size();
    key += 'T';
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    key += text;
    return true;
  }
  double number = value.number();
  if (std::isnan(number)) return false;
  if (number == 0.0) number = 0.0;
  key += 'N';
  key.append(reinterpret_cast<const char*>(&number), sizeof number);
  return true;
}

// The comparison form of a line's key; nothing when it can match no line.
std::optional<std::string> keyOf(const RateLine& line) {
  std::string key;
  if (!appendKeyPart(key, line.origin) || !appendKeyPart(key, line.destination) ||
      !appendKeyPart(key, line.container)) {
    return std::nullopt;
  }
  return key;
}

RateChanges unchanged(const std::vector<RateLine>& oldLines) {
  RateChanges changes;
  changes.finalRates.reserve(oldLines.size());
  for (const RateLine& line : oldLines) changes.finalRates.push_back(line.rate);
  changes.changed.assign(oldLines.size(), false);
  return changes;
}

// One step of the walk: old line a (counted from 0) against a new line of the same key.
void compareRate(RateChanges& changes, std::size_t a, const RateLine& oldLine, const RateLine& newLine) {
  Value& current = changes.finalRates[a];
  if (current == newLine.rate) return;
  changes.differences.push_back({oldLine.origin, oldLine.destination, oldLine.container, current, newLine.rate});
  current = newLine.rate;
  changes.changed[a] = true;
}

}  // namespace

std::vector<RateLine> rateLinesOf(const OutputBook& filled, const OutputBook& cubicValues, std::size_t lineCount) {
  std::vector<RateLine> lines;
  lines.reserve(lineCount);
  for (std::size_t n = 1; n <= lineCount; ++n) {
    lines.push_back({cellValue(filled, n + 1, template_column::kOrigin), cellValue(filled, n + 1, template_column::kDest),
                     cellValue(filled, n + 1, template_column::kContainer), cellValue(cubicValues, n, kCubicRate)});
  }
  return lines;
}

RateChanges compareRateLines(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines) {
  // The new lines of each key, in their order.
  std::unordered_map<std::string, std::vector<std::size_t>> newByKey;
  newByKey.reserve(newLines.size());
  for (std::size_t b = 0; b < newLines.size(); ++b) {
    if (auto key = keyOf(newLines[b])) newByKey[std::move(*key)].push_back(b);
  }

  RateChanges changes = unchanged(oldLines);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    const auto key = keyOf(oldLines[a]);
    if (!key) continue;
    const auto found = newByKey.find(*key);
    if (found == newByKey.end()) continue;
    for (const std::size_t b : found->second) compareRate(changes, a, oldLines[a], newLines[b]);
  }
  return changes;
}

RateChanges compareRateLinesPairwise(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines) {
  RateChanges changes = unchanged(oldLines);
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    for (const RateLine& newLine : newLines) {
      if (sameKey(oldLines[a], newLine)) compareRate(changes, a, oldLines[a], newLine);
    }
  }
  return changes;
}

void applyRateChanges(const RateChanges& changes, OutputBook& oldFilled, OutputBook& oldCubicValues) {
  for (std::size_t a = 0; a < changes.changed.size(); ++a) {
    if (!changes.changed[a]) continue;
    const std::size_t line = a + 1;
    oldCubicValues.set(line, kCubicRate, changes.finalRates[a]);
    oldCubicValues.setRed(line, kCubicRate);
    oldFilled.setRed(line + 1, template_column::kOrigin);
  }
}

}  // namespace ratedesk

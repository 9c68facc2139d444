#include "compare/change_report.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

namespace ratedesk {

namespace {

// A text that two values share exactly when they compare equal: text by its
// bytes, every numeric kind by its double (-0.0 as 0.0), each with its length.
// A NaN equals nothing, so a key holding one is none.
bool appendKey(std::string& key, const Value& value) {
  if (value.isText()) {
    key += 't' + std::to_string(value.text().size()) + ':' + value.text();
    return true;
  }
  if (std::isnan(value.number())) return false;
  const double number = value.number() == 0.0 ? 0.0 : value.number();
  char bytes[sizeof number];
  std::memcpy(bytes, &number, sizeof number);
  key += 'n';
  key.append(bytes, sizeof bytes);
  return true;
}

std::optional<std::string> keyOf(const RateLine& line) {
  std::string key;
  if (!appendKey(key, line.origin) || !appendKey(key, line.via) || !appendKey(key, line.container)) {
    return std::nullopt;
  }
  return key;
}

// Digits after the point in the shortest form that reads back as the number.
int decimalsOf(double number) {
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number);
  const std::string_view shown(text, static_cast<std::size_t>(end - text));
  const std::size_t e = shown.find('e');
  const std::string_view mantissa = shown.substr(0, e);
  const std::size_t point = mantissa.find('.');
  int decimals = point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  if (e != std::string_view::npos) {
    int exponent = 0;
    std::from_chars(shown.data() + e + 1 + (shown[e + 1] == '+' ? 1 : 0), shown.data() + shown.size(), exponent);
    decimals -= exponent;
  }
  return decimals < 0 ? 0 : decimals;
}

// The number rounded to so many decimals, as its decimal text would be.
double rounded(double number, int decimals) {
  if (!std::isfinite(number) || decimals > 17) return number;
  char text[400];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals);
  if (ec != std::errc()) return number;
  double back = number;
  std::from_chars(text, end, back);
  return back == 0.0 ? 0.0 : back;
}

bool sameKind(const Value& a, const Value& b) { return a.isText() == b.isText() && (a.isText() || a.kind() == b.kind()); }

RouteChange matched(const RateLine& oldLine, const RateLine& newLine) {
  RouteChange change{oldLine.origin, oldLine.via, oldLine.container, ChangeClass::Changed,
                     oldLine.rate, newLine.rate, std::nullopt, std::nullopt};
  const Value& a = oldLine.rate;
  const Value& b = newLine.rate;
  if (a.kind() == CellKind::Number && b.kind() == CellKind::Number) {
    if (b.number() > a.number()) change.change = ChangeClass::Increased;
    if (b.number() < a.number()) change.change = ChangeClass::Decreased;
    if (b.number() == a.number()) change.change = ChangeClass::Unchanged;
    const double difference = b.number() - a.number();
    change.difference = rounded(difference, std::max(decimalsOf(a.number()), decimalsOf(b.number())));
    if (a.number() != 0.0) change.percent = rounded(difference / a.number() * 100.0, 2);
  } else if (sameKind(a, b) && a == b) {
    change.change = ChangeClass::Unchanged;
  }
  return change;
}

RouteChange alone(const RateLine& line, ChangeClass change) {
  RouteChange out{line.origin, line.via, line.container, change, std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt};
  (change == ChangeClass::New ? out.newRate : out.oldRate) = line.rate;
  return out;
}

}  // namespace

std::string_view changeClassName(ChangeClass c) {
  static constexpr std::array<std::string_view, kChangeClasses> kNames = {"increased", "decreased", "unchanged",
                                                                          "changed",   "new",       "removed"};
  return kNames[static_cast<std::size_t>(c)];
}

ChangeReport changeReport(const std::vector<RateLine>& oldLines, const std::vector<RateLine>& newLines) {
  // The old lines of each key in order, and how many of them the new lines
  // have paired so far: the n-th new line of a key takes the n-th old one.
  struct Group {
    std::vector<std::size_t> oldLines;
    std::size_t paired = 0;
  };
  std::unordered_map<std::string, Group> groups;
  groups.reserve(oldLines.size());
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    if (auto key = keyOf(oldLines[a])) groups[std::move(*key)].oldLines.push_back(a);
  }
  constexpr std::size_t kAlone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> partner(oldLines.size(), kAlone);  // per old line: its new line
  std::vector<std::size_t> newOnly;
  for (std::size_t b = 0; b < newLines.size(); ++b) {
    const std::optional<std::string> key = keyOf(newLines[b]);
    const auto group = key ? groups.find(*key) : groups.end();
    if (group != groups.end() && group->second.paired < group->second.oldLines.size()) {
      partner[group->second.oldLines[group->second.paired++]] = b;
    } else {
      newOnly.push_back(b);
    }
  }

  ChangeReport report;
  report.lines.reserve(oldLines.size() + newOnly.size());
  for (std::size_t a = 0; a < oldLines.size(); ++a) {
    report.lines.push_back(partner[a] == kAlone ? alone(oldLines[a], ChangeClass::Removed)
                                                : matched(oldLines[a], newLines[partner[a]]));
  }
  for (const std::size_t b : newOnly) report.lines.push_back(alone(newLines[b], ChangeClass::New));
  for (const RouteChange& line : report.lines) ++report.counts[static_cast<std::size_t>(line.change)];
  return report;
}

}  // namespace ratedesk

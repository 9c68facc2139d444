#include "sheets/xlsx/xlsx_text.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The value of exactly `count` digits at text[pos...], or nothing.
std::optional<int> fixedDigits(std::string_view text, std::size_t pos, std::size_t count) {
  // Text that ends too soon gives nothing, so callers may ask for a position past the end.
  if (pos + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!isDigit(text[i])) return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from March here, which puts the leap day last: January and February belong to the
  // year before.
  y -= m <= 2 ? 1 : 0;
  // Division truncates toward zero, so a negative year is moved down first: January of year 0 is
  // year -1, which gives era -1 and yoe 399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days. For 1970-01-01 the sum is 4 * 146097 + 135080 = 719468, so the
  // result is 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The month must be 1 to 12, as it indexes the table. 1900 is no leap year here, so isoDateSerial
// refuses 1900-02-29.
unsigned daysInMonth(int year, int month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// "HH:MM:SS" or "HH:MM:SS.fff" (or "HH:MM") as seconds of the day.
std::optional<double> parseTimeOfDay(std::string_view text) {
  const auto h = fixedDigits(text, 0, 2);
  const auto m = fixedDigits(text, 3, 2);
  // Once both numbers are found the text has at least five characters, so text[2] can be read.
  if (!h || !m || text.size() < 5 || text[2] != ':' || *h > 23 || *m > 59) return std::nullopt;
  double seconds = *h * 3600.0 + *m * 60.0;
  if (text.size() == 5) return seconds;
  const auto s = fixedDigits(text, 6, 2);
  if (!s || text[5] != ':' || *s > 59) return std::nullopt;
  seconds += *s;
  if (text.size() == 8) return seconds;
  if (text[8] != '.' || text.size() == 9) return std::nullopt;
  double fraction = 0.0;
  const auto* first = text.data() + 8;  // from the point: ".fff"
  const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), fraction);
  if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  // from_chars also takes an exponent, as in ".5e1", so the characters after the point are checked
  // to be digits.
  for (std::size_t i = 9; i < text.size(); ++i) {
    if (!isDigit(text[i])) return std::nullopt;
  }
  return seconds + fraction;
}

// Cuts a time zone designator off the end of an ISO 8601 date or time: "Z",
// or an offset "+HH:MM", "+HHMM" or "+HH" (or with "-"), after the time or a
// whole date. False when the text ends in a designator that is not one.
bool withoutTimeZone(std::string_view& text) {
  const bool hasTime = text.size() >= 3 && text[2] == ':';
  const std::size_t from = hasTime ? 0 : text.find('T');  // a zone follows a time or a whole date
  std::size_t zone = text.size();
  if (from != std::string_view::npos) {
    zone = text.find_first_of("Z+-", from);
  } else if (text.size() > 10) {
    zone = 10;
  }
  if (zone == std::string_view::npos || zone >= text.size()) return true;
  const std::string_view designator = text.substr(zone);
  text = text.substr(0, zone);
  if (designator == "Z") return true;
  if (designator[0] != '+' && designator[0] != '-') return false;
  const auto hours = fixedDigits(designator, 1, 2);
  if (!hours || *hours > 23) return false;
  if (designator.size() == 3) return true;
  const std::size_t minutesAt = designator[3] == ':' ? 4 : 3;
  const auto minutes = fixedDigits(designator, minutesAt, 2);
  return minutes && *minutes <= 59 && designator.size() == minutesAt + 2;
}

// The UTF-16 unit of an escape "_xHHHH_" at text[pos...], or nothing.
std::optional<char32_t> escapeAt(std::string_view text, std::size_t pos) {
  if (pos + 7 > text.size() || text[pos] != '_' || text[pos + 1] != 'x' || text[pos + 6] != '_') return std::nullopt;
  char32_t unit = 0;
  for (std::size_t i = pos + 2; i < pos + 6; ++i) {
    const char c = text[i];
    unit <<= 4;
    if (isDigit(c)) {
      unit |= static_cast<char32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      unit |= static_cast<char32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      unit |= static_cast<char32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return unit;
}

}  // namespace

// The result is a view into the caller's buffer and must not outlive it.
std::string_view trimXmlSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  if (!text.empty() && !isSpace(text.front()) && !isSpace(text.back())) return text;  // the usual case
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::optional<CellRef> parseCellRef(std::string_view text) { return parseCellRef(text, {}, 0); }

std::optional<CellRef> parseCellRef(std::string_view text, std::string_view rowText, std::uint32_t row) {
  CellRef cell;
  if (!parseCellRef(text, rowText, row, cell)) return std::nullopt;
  return cell;
}

std::optional<std::uint32_t> parseRowNumber(std::string_view text) {
  std::uint32_t row = 0;
  if (!parseRowNumber(text, row)) return std::nullopt;
  return row;
}

namespace {

// "12", "-1.5", "0.25": an optional "-", digits, and a point with digits,
// no more than 15 digits in all. Such a number is an integer below 2^53
// divided by a power of ten no larger than 10^15, both exact as doubles, so
// one division, rounded as IEEE rounds it, gives the double nearest to the
// decimal: the one from_chars gives. Anything else is left to from_chars.
bool shortDecimal(std::string_view text, double& value) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  constexpr std::size_t kMostDigits = 15;
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  const char* const first = p;
  std::uint64_t mantissa = 0;
  while (p < end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
  std::size_t digits = static_cast<std::size_t>(p - first);
  std::size_t fraction = 0;
  if (digits == 0) return false;
  if (p < end && *p == '.') {
    const char* const point = ++p;
    while (p < end && isDigit(*p)) mantissa = mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
    fraction = static_cast<std::size_t>(p - point);
    if (fraction == 0) return false;
    digits += fraction;
  }
  if (p != end || digits > kMostDigits) return false;
  value = static_cast<double>(mantissa);
  if (fraction > 0) value /= kPowersOfTen[fraction];
  // Excel holds no negative zero; "-0" is the zero it shows.
  if (negative && mantissa != 0) value = -value;
  return true;
}

// Whether a decimal that from_chars found out of a double's range is too
// small rather than too large: its first significant digit stands below the
// units (0.000...1, 1e-400, 100e-330).
bool belowDoubleRange(std::string_view text) {
  std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  long long order = -1;  // the power of ten of the first significant digit
  bool significant = false;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    if (significant || text[i] != '0') {
      significant = true;
      ++order;
    }
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && isDigit(text[i]); ++i) {
      if (significant) continue;
      if (text[i] != '0') significant = true;
      --order;
    }
    if (!significant) ++order;  // no significant digit at all
  }
  long long exponent = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size() && isDigit(text[i]); ++i) {
      if (exponent < 1000000) exponent = exponent * 10 + (text[i] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return significant && order + exponent < 0;
}

}  // namespace

std::optional<double> parseXmlNumber(std::string_view text) {
  double value = 0.0;
  if (text.size() <= 17 && shortDecimal(text, value)) return value;
  text = trimXmlSpace(text);
  std::size_t lead = 0;
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);  // from_chars takes no "+"
  } else if (!text.empty() && text[0] == '-') {
    lead = 1;
  }
  // A digit or a point must open the number: this refuses "inf", "nan",
  // and a second sign.
  if (text.size() <= lead || !(isDigit(text[lead]) || text[lead] == '.')) return std::nullopt;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ptr != text.data() + text.size()) return std::nullopt;
  // A number too small for a double is the zero Excel reads it as.
  if (ec == std::errc::result_out_of_range && belowDoubleRange(text)) return 0.0;
  if (ec != std::errc() || !std::isfinite(value)) return std::nullopt;
  // Excel holds no negative zero; "-0" is the zero it shows.
  return value == 0.0 ? 0.0 : value;
}

std::optional<std::uint32_t> parseXmlIndex(std::string_view text) {
  // Up to 9 digits cannot pass 2^32: the usual index, read straight.
  if (!text.empty() && text.size() <= 9) {
    std::uint32_t value = 0;
    std::size_t i = 0;
    for (; i < text.size() && isDigit(text[i]); ++i) value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
    if (i == text.size()) return value;
  }
  text = trimXmlSpace(text);
  std::uint32_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<bool> parseXmlBoolean(std::string_view text) {
  text = trimXmlSpace(text);
  if (text == "1" || text == "true") return true;
  if (text == "0" || text == "false") return false;
  return std::nullopt;
}

std::optional<double> isoDateSerial(std::string_view text, DateSystem system) {
  text = trimXmlSpace(text);
  // Excel keeps no time zone: a zoned time is read as written.
  if (!withoutTimeZone(text)) return std::nullopt;
  if (text.size() >= 3 && text[2] == ':') {
    const auto seconds = parseTimeOfDay(text);
    if (!seconds) return std::nullopt;
    return *seconds / 86400.0;
  }
  const auto y = fixedDigits(text, 0, 4);
  const auto m = fixedDigits(text, 5, 2);
  const auto d = fixedDigits(text, 8, 2);
  if (!y || !m || !d || text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (*m < 1 || *m > 12 || *d < 1 || static_cast<unsigned>(*d) > daysInMonth(*y, *m)) return std::nullopt;
  double seconds = 0.0;
  if (text.size() > 10) {
    const auto time = text[10] == 'T' ? parseTimeOfDay(text.substr(11)) : std::nullopt;
    if (!time) return std::nullopt;
    seconds = *time;
  }
  const long long day = daysFromCivil(*y, static_cast<unsigned>(*m), static_cast<unsigned>(*d));
  long long serial = 0;
  if (system == DateSystem::D1904) {
    serial = day - daysFromCivil(1904, 1, 1);
  } else {
    serial = day - daysFromCivil(1899, 12, 30);
    // Excel counts a 29 February 1900 that never was: before March the
    // serials are one lower.
    if (serial < 61) serial -= 1;
  }
  return static_cast<double>(serial) + seconds / 86400.0;
}

// Decoded output is not scanned again: "_x005F_x0041_" gives an underscore followed by the plain
// "x0041_", which is how a literal "_x0041_" is written.
std::string decodeXEscapes(std::string_view text) {
  if (text.find("_x") == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto unit = escapeAt(text, i);
    if (!unit) {
      out += text[i++];
      continue;
    }
    i += 7;
    char32_t cp = *unit;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      const auto low = escapeAt(text, i);
      if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
        // D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
        i += 7;
      } else {
        // Just the first escape is used up; the one after it, if there is one, is decoded on its
        // own.
        cp = kReplacementCharacter;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = kReplacementCharacter;
    }
    appendUtf8(out, cp);
  }
  return out;
}

}  // namespace ratedesk

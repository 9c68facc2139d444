#include "carriers/oocl_parsing.h"

#include <array>

#include "sheets/white_space.h"

namespace ratedesk {

namespace {

// ---- origins -------------------------------------------------------------

enum class CharClass { Name, Separator, Stop, Ignored };

struct ClassRange {
  unsigned lo;
  unsigned hi;
  CharClass cls;
};

// Every code point up to "z" (122) that is not listed here stops the scan;
// everything above it is skipped.
constexpr std::array<ClassRange, 7> kClassRanges = {{
    {65, 90, CharClass::Name},       // A-Z
    {91, 96, CharClass::Name},       // [ \ ] ^ _ `
    {97, 122, CharClass::Name},      // a-z
    {32, 32, CharClass::Name},       // space
    {44, 44, CharClass::Name},       // ,
    {47, 47, CharClass::Separator},  // /
    {59, 59, CharClass::Separator},  // ;
}};

constexpr unsigned kLastClassified = 122;

CharClass classOf(unsigned char byte) {
  if (byte > kLastClassified) return CharClass::Ignored;
  for (const ClassRange& range : kClassRanges) {
    if (byte >= range.lo && byte <= range.hi) return range.cls;
  }
  return CharClass::Stop;
}

// Trims spaces (only) from both ends and upper-cases ASCII letters.
std::string lookupKey(const std::string& name) {
  const std::size_t first = name.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  std::string key = name.substr(first, name.find_last_not_of(' ') - first + 1);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

// ---- destinations ---------------------------------------------------------

struct Destination {
  std::string_view key;
  std::vector<std::string_view> codes;
};

// Keys as OOCL writes them, compared exactly. "（" and "）" are the full-width
// parentheses U+FF08 and U+FF09. The "Wel & Trg" key really gives no NZWLG.
const std::array<Destination, 14>& destinationTable() {
  static const std::array<Destination, 14> table = {{
      {"Akl, Lyt, Npr & Trg\xEF\xBC\x88"
       "CNS\xEF\xBC\x89",
       {"NZAKL", "NZLYT", "NZNPR", "NZWLG", "NZTRG"}},
      {"Bne, Syd & Melb", {"AUEC"}},
      {"Adl & Fre", {"AUADL", "AUFRE"}},
      {"Bne, Syd, Melb, Adl & Fre", {"AU"}},
      {"Akl, Lyt, Npr & Trg(CNS)", {"NZAKL", "NZLYT", "NZNPR", "NZWLG", "NZTRG"}},
      {"Wel", {"NZWLG"}},
      {"Akl, Lyt, Npr, Wel & Trg", {"NZAKL", "NZLYT", "NZNPR", "NZTRG"}},
      {"Bne, Syd, Melb, Ade & Fre", {"AU"}},
      {"Akl, Lyt, Npr & Trg", {"NZAKL", "NZLYT", "NZNPR", "NZTRG"}},
      {"Akl, Lyt, Npr & Trg\xEF\xBC\x88"
       "NZS\xEF\xBC\x89",
       {"NZAKL", "NZLYT", "NZNPR", "NZTRG"}},
      {"Adl", {"AUADL"}},
      {"Fre", {"AUFRE"}},
      {" Fre", {"AUFRE"}},
      {"Adl ", {"AUADL"}},
  }};
  return table;
}

// ---- date -----------------------------------------------------------------

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads 1 to maxDigits ASCII digits at the front of text.
std::optional<int> readNumber(std::string_view& text, std::size_t minDigits, std::size_t maxDigits) {
  std::size_t n = 0;
  int value = 0;
  while (n < maxDigits && n < text.size() && isDigit(text[n])) value = value * 10 + (text[n++] - '0');
  if (n < minDigits) return std::nullopt;
  text.remove_prefix(n);
  return value;
}

bool readSlash(std::string_view& text) {
  if (text.empty() || text.front() != '/') return false;
  text.remove_prefix(1);
  return true;
}

int daysInMonth(int year, int month) {
  static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

std::string twoDigits(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

// "%d/%m/%y" read strictly, written as "%d-%m-%Y".
std::optional<std::string> dayMonthYear(std::string_view piece) {
  const auto day = readNumber(piece, 1, 2);
  if (!day || !readSlash(piece)) return std::nullopt;
  const auto month = readNumber(piece, 1, 2);
  if (!month || !readSlash(piece)) return std::nullopt;
  const auto yy = readNumber(piece, 2, 2);
  if (!yy || !piece.empty()) return std::nullopt;
  const int year = *yy >= 69 ? 1900 + *yy : 2000 + *yy;  // the POSIX rule for two-digit years
  if (*month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(year, *month)) return std::nullopt;
  return twoDigits(*day) + "-" + twoDigits(*month) + "-" + std::to_string(year);
}

}  // namespace

std::optional<std::vector<OriginName>> originNames(const Value& origin) {
  if (origin.isNumeric()) return std::nullopt;
  std::vector<OriginName> names;
  std::string name;
  std::size_t start = 0;  // where the name's part of the text begins
  const std::string& text = origin.text();
  const auto finish = [&](std::size_t end) {
    names.push_back({lookupKey(name), trimWhiteSpace(std::string_view(text).substr(start, end - start))});
  };
  // UTF-8 never puts a byte below 0x80 inside a multi-byte character, so
  // classing bytes classes code points: every byte of a non-ASCII character
  // (and any stray byte) lies above "z" and is skipped.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    switch (classOf(static_cast<unsigned char>(c))) {
      case CharClass::Name: name += c; break;
      case CharClass::Stop: finish(i); return names;
      case CharClass::Separator:
        finish(i);
        name.clear();
        start = i + 1;
        break;
      case CharClass::Ignored: break;
    }
    // The last character finishes the name, whatever its class, unless the
    // name is the single space that a sheet's first origin starts as.
    if (i + 1 == text.size() && name != " ") finish(text.size());
  }
  return names;
}

std::optional<std::vector<std::string>> originKeys(const Value& origin) {
  std::optional<std::vector<OriginName>> names = originNames(origin);
  if (!names) return std::nullopt;
  std::vector<std::string> keys;
  keys.reserve(names->size());
  for (OriginName& name : *names) keys.push_back(std::move(name.key));
  return keys;
}

std::optional<std::vector<Value>> origins(const Value& origin, const PortTable& table) {
  std::optional<std::vector<std::string>> keys = originKeys(origin);
  if (!keys) return std::nullopt;
  std::vector<Value> codes;
  codes.reserve(keys->size());
  for (const std::string& key : *keys) {
    const Value* code = table.lookup(key);
    if (code == nullptr) return std::nullopt;  // one missing name fails the whole text
    codes.push_back(*code);
  }
  return codes;
}

std::optional<std::vector<std::string>> destinations(const Value& destination) {
  if (destination.isNumeric()) return std::nullopt;
  for (const Destination& entry : destinationTable()) {
    if (entry.key == destination.text()) return std::vector<std::string>(entry.codes.begin(), entry.codes.end());
  }
  return std::nullopt;
}

ValidityPair date(std::string_view validity) {
  const std::size_t dash = validity.find('-');
  if (dash != std::string_view::npos) {
    const std::string_view rest = validity.substr(dash + 1);
    const auto start = dayMonthYear(trimAsciiWhiteSpace(validity.substr(0, dash)));
    const auto expiry = dayMonthYear(trimAsciiWhiteSpace(rest.substr(0, rest.find('-'))));
    if (start && expiry) return {*start, *expiry};
  }
  return {std::string(validity), std::nullopt};
}

}  // namespace ratedesk

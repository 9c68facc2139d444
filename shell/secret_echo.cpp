#include "shell/secret_echo.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// Layers of encoding undone one inside another, and the most readings kept.
constexpr int kLayers = 4;
constexpr std::size_t kMostReadings = 48;
// How much of a text is searched: a reason quotes only its start, and any
// form of a secret that reaches into the start ends far before this.
constexpr std::size_t kSearched = 64 * 1024;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `count` hex digits at text[at...] (count > 0), or -1.
long hexAt(std::string_view text, std::size_t at, std::size_t count) {
  if (at + count > text.size()) return -1;
  long value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const int digit = hexDigit(text[i]);
    if (digit < 0) return -1;
    value = value * 16 + digit;
  }
  return value;
}

bool isCodePoint(long cp) { return cp >= 0 && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF); }

// HTML's named character references for the characters a secret may hold:
// ASCII punctuation (HTML5's names, capitals included) and Latin-1.
struct NamedReference {
  std::string_view name;
  char32_t cp;
};
constexpr NamedReference kAsciiReferences[] = {
    {"amp", '&'},          {"AMP", '&'},      {"lt", '<'},     {"LT", '<'},
    {"gt", '>'},           {"GT", '>'},       {"quot", '"'},   {"QUOT", '"'},
    {"apos", '\''},        {"excl", '!'},     {"num", '#'},    {"dollar", '$'},
    {"percnt", '%'},       {"lpar", '('},     {"rpar", ')'},   {"ast", '*'},
    {"midast", '*'},       {"plus", '+'},     {"comma", ','},  {"period", '.'},
    {"sol", '/'},          {"colon", ':'},    {"semi", ';'},   {"equals", '='},
    {"quest", '?'},        {"commat", '@'},   {"lsqb", '['},   {"lbrack", '['},
    {"bsol", '\\'},        {"rsqb", ']'},     {"rbrack", ']'}, {"Hat", '^'},
    {"lowbar", '_'},       {"UnderBar", '_'}, {"grave", '`'},  {"DiacriticalGrave", '`'},
    {"lcub", '{'},         {"lbrace", '{'},   {"verbar", '|'}, {"vert", '|'},
    {"VerticalLine", '|'}, {"rcub", '}'},     {"rbrace", '}'}, {"Tab", '\t'},
    {"NewLine", '\n'},
};
// U+00A0 to U+00FF in order.
constexpr std::array<std::string_view, 96> kLatin1References = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

long namedReference(std::string_view name) {
  for (const NamedReference& r : kAsciiReferences) {
    if (r.name == name) return static_cast<long>(r.cp);
  }
  const auto* found = std::find(kLatin1References.begin(), kLatin1References.end(), name);
  return found == kLatin1References.end() ? -1 : 0xA0 + (found - kLatin1References.begin());
}

// A character reference at text[at] ("&..."): the code point and its length.
bool htmlReference(std::string_view text, std::size_t at, long& cp, std::size_t& length) {
  std::size_t i = at + 1;
  if (i < text.size() && text[i] == '#') {
    ++i;
    const bool hex = i < text.size() && (text[i] == 'x' || text[i] == 'X');
    if (hex) ++i;
    const std::size_t first = i;
    long value = 0;
    while (i < text.size() && i - first < 8 && (hex ? hexDigit(text[i]) >= 0 : text[i] >= '0' && text[i] <= '9')) {
      value = value * (hex ? 16 : 10) + (hex ? hexDigit(text[i]) : text[i] - '0');
      ++i;
    }
    if (i == first || !isCodePoint(value)) return false;
    if (i < text.size() && text[i] == ';') ++i;  // browsers take a number without its ";"
    cp = value;
    length = i - at;
    return true;
  }
  const std::size_t first = i;
  while (i < text.size() && i - first < 16 &&
         ((text[i] >= 'a' && text[i] <= 'z') || (text[i] >= 'A' && text[i] <= 'Z') ||
          (text[i] >= '0' && text[i] <= '9'))) {
    ++i;
  }
  if (i == first || i >= text.size() || text[i] != ';') return false;
  cp = namedReference(text.substr(first, i - first));
  length = i + 1 - at;
  return cp >= 0;
}

// A JSON or JavaScript escape at text[at] ("\..."): what it stands for and
// its length. A lone surrogate stands for nothing here.
bool backslashEscape(std::string_view text, std::size_t at, std::string& out, std::size_t& length) {
  if (at + 1 >= text.size()) return false;
  const char c = text[at + 1];
  switch (c) {
    case '"':
    case '\\':
    case '/':
    case '\'':
      out = std::string(1, c);
      length = 2;
      return true;
    case 'n':
      out = "\n";
      length = 2;
      return true;
    case 'r':
      out = "\r";
      length = 2;
      return true;
    case 't':
      out = "\t";
      length = 2;
      return true;
    case 'b':
      out = "\b";
      length = 2;
      return true;
    case 'f':
      out = "\f";
      length = 2;
      return true;
    default: break;
  }
  long cp = -1;
  if (c == 'x') {
    cp = hexAt(text, at + 2, 2);
    length = 4;
  } else if (c == 'u' && at + 2 < text.size() && text[at + 2] == '{') {
    const std::size_t close = text.find('}', at + 3);
    if (close == std::string_view::npos || close == at + 3 || close - (at + 3) > 6) return false;
    cp = hexAt(text, at + 3, close - (at + 3));
    length = close + 1 - at;
  } else if (c == 'u') {
    cp = hexAt(text, at + 2, 4);
    length = 6;
    if (cp >= 0xD800 && cp <= 0xDBFF && at + 12 <= text.size() && text[at + 6] == '\\' && text[at + 7] == 'u') {
      const long low = hexAt(text, at + 8, 4);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        length = 12;
      }
    }
  }
  if (!isCodePoint(cp)) return false;
  out.clear();
  appendUtf8(out, static_cast<char32_t>(cp));
  return true;
}

// What a layer undoes.
enum Decoding : unsigned {
  kPercent = 1,    // "%XX", "%uXXXX"
  kPlusBlank = 2,  // "+" as a blank, as a form writes it
  kBackslash = 4,  // JSON's and JavaScript's escapes
  kHtml = 8,       // HTML character references
};

// One layer of the encodings undone wherever they stand; anything else stays
// as it is.
std::string decodedLayer(std::string_view text, unsigned decoding) {
  std::string out;
  out.reserve(text.size());
  std::string piece;
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    std::size_t length = 0;
    long cp = -1;
    if ((decoding & kPercent) != 0 && c == '%' && hexAt(text, i + 1, 2) >= 0) {
      out += static_cast<char>(hexAt(text, i + 1, 2));
      i += 3;
    } else if ((decoding & kPercent) != 0 && c == '%' && i + 1 < text.size() &&
               (text[i + 1] == 'u' || text[i + 1] == 'U') && isCodePoint(hexAt(text, i + 2, 4))) {
      appendUtf8(out, static_cast<char32_t>(hexAt(text, i + 2, 4)));
      i += 6;
    } else if ((decoding & kPlusBlank) != 0 && c == '+') {
      out += ' ';
      ++i;
    } else if ((decoding & kBackslash) != 0 && c == '\\' && backslashEscape(text, i, piece, length)) {
      out += piece;
      i += length;
    } else if ((decoding & kHtml) != 0 && c == '&' && htmlReference(text, i, cp, length)) {
      appendUtf8(out, static_cast<char32_t>(cp));
      i += length;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// Quoted-printable undone: "=XX" in capitals, soft line breaks dropped. A
// layer of its own, as "=" followed by two hex digits is common elsewhere.
std::string quotedPrintableDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const bool capitals = i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0 &&
                          !(text[i + 1] >= 'a' && text[i + 1] <= 'f') && !(text[i + 2] >= 'a' && text[i + 2] <= 'f');
    if (text[i] == '=' && capitals) {
      out += static_cast<char>(hexAt(text, i + 1, 2));
      i += 3;
    } else if (text[i] == '=' && text.substr(i + 1, 2) == "\r\n") {
      i += 3;
    } else if (text[i] == '=' && text.substr(i + 1, 1) == "\n") {
      i += 2;
    } else {
      out += text[i++];
    }
  }
  return out;
}

std::string withoutWhiteSpace(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  }
  return out;
}

// The base64 digits that only the secret decides when it stands at each of
// the three offsets a base64 text may give it (a 3-byte group holds it
// from its first, second or third byte), in the standard and the URL
// alphabet: padding and the digits shared with what stands around it left
// off. Every base64 text of a message holding the secret holds one of them.
std::vector<std::string> base64Cores(const std::string& secret) {
  static constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::string> cores;
  for (std::size_t offset = 0; offset < 3; ++offset) {
    std::string bytes(offset, '\0');
    bytes += secret;
    const std::size_t firstBit = 8 * offset;
    const std::size_t endBit = 8 * bytes.size();
    std::string core;
    for (std::size_t bit = 0; bit + 6 <= endBit; bit += 6) {
      if (bit < firstBit) continue;
      const std::size_t byte = bit / 8;
      const unsigned pair = (static_cast<unsigned char>(bytes[byte]) << 8) |
                            (byte + 1 < bytes.size() ? static_cast<unsigned char>(bytes[byte + 1]) : 0U);
      core += kDigits[(pair >> (10 - bit % 8)) & 0x3F];
    }
    if (core.empty()) continue;
    std::string url = core;
    std::replace(url.begin(), url.end(), '+', '-');
    std::replace(url.begin(), url.end(), '/', '_');
    cores.push_back(core);
    cores.push_back(url);
  }
  return cores;
}

std::string hexOf(const std::string& secret, const char* digits) {
  std::string out;
  for (const char c : secret) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 0x0F];
  }
  return out;
}

bool namesAuth(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (const std::string_view key : {"auth=", "auth:", "\"auth\"", "'auth'"}) {
    if (lower.find(key) != std::string::npos) return true;
  }
  return false;
}

bool holdsAny(std::string_view text, const std::vector<std::string>& needles) {
  return std::any_of(needles.begin(), needles.end(),
                     [&](const std::string& needle) { return text.find(needle) != std::string_view::npos; });
}

}  // namespace

bool echoesSecret(std::string_view text, const std::vector<std::string>& secrets) {
  std::vector<std::string> plain;   // as the secret is, in any reading of the text
  std::vector<std::string> digits;  // base64 and hex, also with the line breaks of MIME taken out
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    plain.push_back(secret);
    for (std::string& core : base64Cores(secret)) digits.push_back(std::move(core));
    digits.push_back(hexOf(secret, "0123456789abcdef"));
    digits.push_back(hexOf(secret, "0123456789ABCDEF"));
  }

  // Every encoding at once (layers of different ones, parts escaped), and
  // each alone (a secret that holds what another encoding would undo).
  constexpr unsigned kWays[] = {kPercent | kBackslash | kHtml, kPercent | kPlusBlank | kBackslash | kHtml, kPercent,
                                kBackslash, kHtml};
  std::vector<std::string> readings = {std::string(text.substr(0, kSearched))};
  std::size_t layerStart = 0;
  for (int layer = 0; layer < kLayers && layerStart < readings.size(); ++layer) {
    const std::size_t layerEnd = readings.size();
    for (std::size_t i = layerStart; i < layerEnd; ++i) {
      for (std::size_t way = 0; way <= std::size(kWays) && readings.size() < kMostReadings; ++way) {
        std::string decoded =
            way == std::size(kWays) ? quotedPrintableDecoded(readings[i]) : decodedLayer(readings[i], kWays[way]);
        if (std::find(readings.begin(), readings.end(), decoded) == readings.end()) {
          readings.push_back(std::move(decoded));
        }
      }
    }
    layerStart = layerEnd;
  }
  return std::any_of(readings.begin(), readings.end(), [&](const std::string& reading) {
    return namesAuth(reading) || holdsAny(reading, plain) || holdsAny(reading, digits) ||
           holdsAny(withoutWhiteSpace(reading), digits);
  });
}

}  // namespace ratedesk

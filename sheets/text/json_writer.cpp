#include "sheets/text/json_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "sheets/text/utf8_text.h"

namespace ratedesk {

namespace {

// Whether any of the eight bytes in word needs more than a copy: a control
// character, a quote, a backslash or a byte past ASCII. (The tests for a
// zero byte tell exactly whether there is one, which is all that is asked.)
bool needsEscape(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  const auto hasZero = [&](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  const std::uint64_t below = (word - 0x20 * kOnes) & ~word & kHigh;  // a byte below 0x20
  return ((word & kHigh) | below | hasZero(word ^ ('"' * kOnes)) | hasZero(word ^ ('\\' * kOnes))) != 0;
}

// Copies text to out as memcpy would, in at most two moves of a fixed size
// for texts of up to 32 bytes (memcpy's call costs more than such a copy).
void copyShort(char* out, std::string_view text) {
  const char* in = text.data();
  const std::size_t n = text.size();
  const auto twoOf = [&](auto size) {
    char head[size];
    char tail[size];
    std::memcpy(head, in, size);
    std::memcpy(tail, in + n - size, size);
    std::memcpy(out, head, size);
    std::memcpy(out + n - size, tail, size);
  };
  if (n > 32) {
    std::memcpy(out, in, n);
  } else if (n >= 16) {
    twoOf(std::integral_constant<std::size_t, 16>{});
  } else if (n >= 8) {
    twoOf(std::integral_constant<std::size_t, 8>{});
  } else if (n >= 4) {
    twoOf(std::integral_constant<std::size_t, 4>{});
  } else {
    for (std::size_t i = 0; i < n; ++i) out[i] = in[i];
  }
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out) : m_out(&out), m_bytes(new char[kBuffer]) {}

JsonWriter::JsonWriter() : m_bytes(new char[kBuffer]) {}

JsonWriter::~JsonWriter() { drain(); }

void JsonWriter::drain() {
  if (m_out == nullptr) return;  // kept
  if (m_size > 0) m_out->write(m_bytes.get(), static_cast<std::streamsize>(m_size));
  m_size = 0;
}

void JsonWriter::makeRoom(std::size_t n) {
  if (m_out == nullptr) {  // kept: the buffer grows
    const std::size_t capacity = std::max(2 * m_capacity, m_size + n);
    std::unique_ptr<char[]> bytes(new char[capacity]);
    std::memcpy(bytes.get(), m_bytes.get(), m_size);
    m_bytes = std::move(bytes);
    m_capacity = capacity;
    return;
  }
  drain();
  if (n > m_capacity) {  // a text longer than the buffer
    m_bytes.reset(new char[n]);
    m_capacity = n;
  }
}

void JsonWriter::rawThrough(std::string_view text) {
  if (m_out == nullptr) {
    put(text);
    return;
  }
  drain();  // then straight to the stream, not through the buffer
  m_out->write(text.data(), static_cast<std::streamsize>(text.size()));
}

void JsonWriter::flush() {
  drain();
  if (m_out != nullptr) m_out->flush();
}

void JsonWriter::beginObject() {
  separate();
  m_filled.push_back(0);
  putChar('{');
}

void JsonWriter::endObject() {
  m_filled.pop_back();
  putChar('}');
}

void JsonWriter::beginArray() {
  separate();
  m_filled.push_back(0);
  putChar('[');
}

void JsonWriter::beginArray(std::string_view members) {
  separate();
  m_filled.push_back(members.empty() ? 0 : 1);
  char* out = room(members.size() + 1);
  *out = '[';
  copyShort(out + 1, members);
  m_size += members.size() + 1;
}

void JsonWriter::endArray() {
  m_filled.pop_back();
  putChar(']');
}

void JsonWriter::key(std::string_view name) {
  separate();
  escaped(name);
  putChar(':');
  m_afterKey = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  escaped(text);
}

// Numbers are formatted straight into the buffer: the most any takes.
constexpr std::size_t kNumberRoom = 64;

void JsonWriter::number(double value) {
  separate();
  if (!std::isfinite(value)) {
    put("null");
    return;
  }
  char* const text = room(kNumberRoom);
  char* end = text;
  // As nlohmann does: the sign, then the magnitude (-0.0 as "-0.0").
  if (std::signbit(value)) {
    *end++ = '-';
    value = -value;
  }
  // Most numbers on a rate sheet are whole. Below 10^15 nlohmann prints a
  // whole double as its integer digits and ".0" (from 10^15 on it switches
  // to its exponent form), which integer formatting gives far faster.
  if (value < 1e15 && value == std::trunc(value)) {
    end = std::to_chars(end, text + kNumberRoom, static_cast<std::uint64_t>(value)).ptr;
    *end++ = '.';
    *end++ = '0';
  } else if (char* const decimal = writeShortDecimal(end, value)) {
    end = decimal;  // most of the rest are rates of a few decimals
  } else {
    // Anything else in nlohmann's own shortest form (Grisu2, and its
    // exponent style), so that the bytes are exactly the ones it prints.
    end = nlohmann::detail::to_chars(end, text + kNumberRoom, value);
  }
  m_size += static_cast<std::size_t>(end - text);
}

namespace {

// n / 10^places with the point placed, as "12.5", "0.0125" or "7.0": the
// whole part's digits, and then exactly `places` digits, zeros before them
// as needed.
template <int places>
char* placed(char* out, std::uint32_t n) {
  constexpr std::uint32_t kUnit = places == 1 ? 10 : places == 2 ? 100 : places == 3 ? 1000 : 10000;
  out = std::to_chars(out, out + 16, n / kUnit).ptr;
  *out++ = '.';
  std::uint32_t fraction = n % kUnit;
  for (int i = places - 1; i >= 0; --i, fraction /= 10) out[i] = static_cast<char>('0' + fraction % 10);
  return out + places;
}

}  // namespace

char* writeShortDecimal(char* out, double magnitude) {
  static constexpr double kScale[kShortDecimalPlaces] = {1e1, 1e2, 1e3, 1e4};
  static constexpr auto kLimit = static_cast<double>(kShortDecimalLimit);
  // The point stays within the digits or at most three zeros before them,
  // which nlohmann never writes with an exponent (from 10^-5 on, or past 15
  // digits before the point, it does).
  static_assert(kShortDecimalPlaces == 4 && kShortDecimalLimit <= 1'000'000'000);
  for (int i = 0; i < kShortDecimalPlaces; ++i) {
    const double scaled = magnitude * kScale[i];
    if (!(scaled < kLimit)) return nullptr;  // more places scale it further still
    const auto n = static_cast<std::uint32_t>(scaled + 0.5);
    // If magnitude is the double nearest n / 10^s, scaled lies within a few
    // units in the last place of n (at most 3e-9 below the limit): a cheap
    // test first, then the exact one, a correctly rounded division of
    // exact operands.
    const auto whole = static_cast<double>(n);
    if (std::fabs(scaled - whole) > 1e-8 || whole / kScale[i] != magnitude) continue;
    // The smallest s that fits: n ends in no zero (n / 10 would have fitted
    // one place fewer) unless magnitude is whole (n ends in one zero, "7.0"),
    // and n's digits with the point placed are what nlohmann prints.
    switch (i) {
      case 0: return placed<1>(out, n);
      case 1: return placed<2>(out, n);
      case 2: return placed<3>(out, n);
      default: return placed<4>(out, n);
    }
  }
  return nullptr;
}

template <typename Integer>
void JsonWriter::integer(Integer value) {
  separate();
  char* const text = room(kNumberRoom);
  m_size += static_cast<std::size_t>(std::to_chars(text, text + kNumberRoom, value).ptr - text);
}

void JsonWriter::number(std::int64_t value) { integer(value); }

void JsonWriter::number(std::uint64_t value) { integer(value); }

void JsonWriter::boolean(bool value) {
  separate();
  put(value ? "true" : "false");
}

void JsonWriter::null() {
  separate();
  put("null");
}

void JsonWriter::escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The most a byte becomes ("\u00XX"; U+FFFD takes three for one), and the quotes.
  char* out = room(6 * text.size() + 2);
  *out++ = '"';
  std::size_t i = 0;
  while (i < text.size()) {
    // Most texts are plain ASCII: copied eight bytes at a time.
    for (std::uint64_t word = 0; i + 8 <= text.size(); i += 8, out += 8) {
      std::memcpy(&word, text.data() + i, 8);
      if (needsEscape(word)) break;
      std::memcpy(out, &word, 8);
    }
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *out++ = static_cast<char>(c);
      ++i;
    } else if (c >= 0x80) {
      // A sequence cut off is one U+FFFD, as nlohmann replaces it.
      bool valid = false;
      const std::size_t length = utf8Sequence(text, i, valid);
      const std::string_view bytes = valid ? text.substr(i, length) : kReplacementUtf8;
      std::memcpy(out, bytes.data(), bytes.size());
      out += bytes.size();
      i += length;
    } else {
      *out++ = '\\';
      switch (c) {
        case '"': *out++ = '"'; break;
        case '\\': *out++ = '\\'; break;
        case '\b': *out++ = 'b'; break;
        case '\t': *out++ = 't'; break;
        case '\n': *out++ = 'n'; break;
        case '\f': *out++ = 'f'; break;
        case '\r': *out++ = 'r'; break;
        default:
          std::memcpy(out, "u00", 3);
          out[3] = kHex[c >> 4];
          out[4] = kHex[c & 0xF];
          out += 5;
      }
      ++i;
    }
  }
  *out++ = '"';
  m_size = static_cast<std::size_t>(out - m_bytes.get());
}

}  // namespace ratedesk

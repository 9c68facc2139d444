#include "sheets/json_writer.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace ratedesk {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// How many bytes of the sequence at text[i] (whose first byte is not ASCII)
// are UTF-8: all of it (valid is set), or the lead and the continuation bytes
// before the first that cannot follow them. nlohmann replaces such a cut-off
// sequence by one U+FFFD and reads the byte that broke it afresh; a byte that
// starts nothing is one U+FFFD of its own.
std::size_t sequenceAt(std::string_view text, std::size_t i, bool& valid) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  unsigned char low = 0x80;   // the range of the byte after the lead
  unsigned char high = 0xBF;  // (tighter where overlongs, surrogates or values past U+10FFFF begin)
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  valid = false;
  if (length == 0) return 1;
  std::size_t k = 1;
  for (; k < length && i + k < text.size(); ++k) {
    const unsigned char c = byte(i + k);
    const bool fits = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xBF;
    if (!fits) return k;
  }
  valid = k == length;
  return k;
}

}  // namespace

JsonWriter::JsonWriter(std::ostream& out) : m_out(out), m_bytes(new char[kBuffer]) {}

JsonWriter::~JsonWriter() { drain(); }

void JsonWriter::drain() {
  if (m_size > 0) m_out.write(m_bytes.get(), static_cast<std::streamsize>(m_size));
  m_size = 0;
}

void JsonWriter::makeRoom(std::size_t n) {
  drain();
  if (n > m_capacity) {  // a text longer than the buffer
    m_bytes.reset(new char[n]);
    m_capacity = n;
  }
}

void JsonWriter::flush() {
  drain();
  m_out.flush();
}

void JsonWriter::separate() {
  if (m_afterKey) {
    m_afterKey = false;
    return;
  }
  if (m_filled.empty()) return;
  if (m_filled.back() != 0) {
    putChar(',');
  } else {
    m_filled.back() = 1;
  }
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
  // Most numbers on a rate sheet are whole. Below 10^15 nlohmann prints a
  // whole double as its integer digits and ".0" (from 10^15 on it switches
  // to its exponent form), which integer formatting gives far faster.
  if (std::fabs(value) < 1e15 && value == std::trunc(value)) {
    if (std::signbit(value)) *end++ = '-';  // -0.0 as "-0.0"
    end = std::to_chars(end, text + kNumberRoom, static_cast<std::uint64_t>(std::fabs(value))).ptr;
    *end++ = '.';
    *end++ = '0';
  } else {
    // Anything else in nlohmann's own shortest form (Grisu2, and its
    // exponent style), so that the bytes are exactly the ones it prints.
    end = nlohmann::detail::to_chars(text, text + kNumberRoom, value);
  }
  m_size += static_cast<std::size_t>(end - text);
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

void JsonWriter::raw(std::string_view text) { put(text); }

void JsonWriter::escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The most a byte becomes ("\u00XX"; U+FFFD takes three for one), and the quotes.
  char* out = room(6 * text.size() + 2);
  *out++ = '"';
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      *out++ = static_cast<char>(c);
      ++i;
    } else if (c >= 0x80) {
      bool valid = false;
      const std::size_t length = sequenceAt(text, i, valid);
      const std::string_view bytes = valid ? text.substr(i, length) : kReplacement;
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

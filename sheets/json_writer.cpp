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

JsonWriter::JsonWriter(std::ostream& out) : m_out(out) { m_buffer.reserve(kFlushAt + 1024); }

JsonWriter::~JsonWriter() { drain(); }

void JsonWriter::drain() {
  if (!m_buffer.empty()) m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
  m_buffer.clear();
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
  if (m_filled.back()) {
    m_buffer.push_back(',');
  } else {
    m_filled.back() = true;
  }
}

void JsonWriter::beginObject() {
  separate();
  m_filled.push_back(false);
  put("{");
}

void JsonWriter::endObject() {
  m_filled.pop_back();
  put("}");
}

void JsonWriter::beginArray() {
  separate();
  m_filled.push_back(false);
  put("[");
}

void JsonWriter::endArray() {
  m_filled.pop_back();
  put("]");
}

void JsonWriter::key(std::string_view name) {
  separate();
  escaped(name);
  m_buffer.push_back(':');
  m_afterKey = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  escaped(text);
  if (m_buffer.size() >= kFlushAt) drain();
}

void JsonWriter::number(double value) {
  separate();
  if (!std::isfinite(value)) {
    put("null");
    return;
  }
  // nlohmann's own shortest form (Grisu2, with ".0" on whole numbers and its
  // exponent style), so that the bytes are exactly the ones it prints.
  char text[64];
  char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::number(std::int64_t value) {
  separate();
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

void JsonWriter::number(std::uint64_t value) {
  separate();
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  put(std::string_view(text, static_cast<std::size_t>(end - text)));
}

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
  m_buffer.push_back('"');
  std::size_t run = 0;  // the start of the bytes still to copy as they are
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    m_buffer.append(text.data() + run, i - run);
    if (c >= 0x80) {
      bool valid = false;
      const std::size_t length = sequenceAt(text, i, valid);
      if (valid) {
        m_buffer.append(text.data() + i, length);
      } else {
        m_buffer.append(kReplacement);
      }
      i += length;
    } else {
      m_buffer.push_back('\\');
      switch (c) {
        case '"': m_buffer.push_back('"'); break;
        case '\\': m_buffer.push_back('\\'); break;
        case '\b': m_buffer.push_back('b'); break;
        case '\t': m_buffer.push_back('t'); break;
        case '\n': m_buffer.push_back('n'); break;
        case '\f': m_buffer.push_back('f'); break;
        case '\r': m_buffer.push_back('r'); break;
        default:
          m_buffer.append("u00");
          m_buffer.push_back(kHex[c >> 4]);
          m_buffer.push_back(kHex[c & 0xF]);
      }
      ++i;
    }
    run = i;
  }
  m_buffer.append(text.data() + run, text.size() - run);
  m_buffer.push_back('"');
}

}  // namespace ratedesk

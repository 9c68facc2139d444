// Compact JSON written as it is made, into a stream, a buffer at a time.
//
// The bytes are the ones nlohmann's ordered_json gives for the same values
// with dump(-1, ' ', false, error_handler_t::replace): no spaces, doubles in
// its shortest round-trip form (1000 as 1000.0, NaN and infinities as null),
// control characters escaped, and every byte that is no UTF-8 replaced by
// U+FFFD as it replaces them. So a large output never has to be held whole.
//
//   JsonWriter json(std::cout);
//   json.beginObject();
//   json.key("rows");
//   json.number(std::uint64_t{3});
//   json.key("cells");
//   json.beginArray();
//   json.string("20'");
//   json.endArray();
//   json.endObject();
//   json.flush();                    // {"rows":3,"cells":["20'"]}
//
// Commas are put in by the writer; keys and values must alternate inside an
// object as in any JSON (the writer does not check it).
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ratedesk {

class JsonWriter {
 public:
  explicit JsonWriter(std::ostream& out);
  // Keeps what it writes, in a buffer that grows, for text(): a piece of a
  // document made apart (on another thread) and handed to raw() whole.
  JsonWriter();
  // Flushes what is left; a failing stream is the stream's to report.
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  void beginObject();
  void endObject();
  void beginArray();
  // An array whose first members are JSON text already, with commas
  // between them ("3,1,\"text\""): what is written next follows them.
  void beginArray(std::string_view members);
  void endArray();
  void key(std::string_view name);

  void string(std::string_view text);
  void number(double value);
  void number(std::int64_t value);
  void number(std::uint64_t value);
  void boolean(bool value);
  void null();
  // Text that is JSON already (a separator, a line end, a piece made by
  // another writer), written as it is.
  void raw(std::string_view text) {
    if (text.size() < kBuffer) {
      put(text);
    } else {
      rawThrough(text);
    }
  }

  // What a writer that keeps its text has written so far, and its start
  // afresh (the buffer kept).
  std::string_view text() const { return {m_bytes.get(), m_size}; }
  void clear() {
    m_size = 0;
    m_filled.clear();
    m_afterKey = false;
  }

  // The bytes written and not yet handed to the stream.
  std::size_t buffered() const { return m_size; }
  // Hands the buffered bytes to the stream and flushes it.
  void flush();

 private:
  void separate() {
    if (m_afterKey) {
      m_afterKey = false;
    } else if (!m_filled.empty()) {
      if (m_filled.back() != 0) putChar(',');
      m_filled.back() = 1;
    }
  }
  template <typename Integer>
  void integer(Integer value);
  // Room for n more bytes at m_end (the buffer is handed on first when full).
  char* room(std::size_t n) {
    if (m_size + n > m_capacity) makeRoom(n);
    return m_bytes.get() + m_size;
  }
  void put(std::string_view text) {
    std::memcpy(room(text.size()), text.data(), text.size());
    m_size += text.size();
  }
  void putChar(char c) {
    *room(1) = c;
    ++m_size;
  }
  void makeRoom(std::size_t n);
  void drain();
  void rawThrough(std::string_view text);
  void escaped(std::string_view text);

  static constexpr std::size_t kBuffer = 64 * 1024;
  std::ostream* m_out = nullptr;  // none: the text is kept
  std::unique_ptr<char[]> m_bytes;
  std::size_t m_capacity = kBuffer;
  std::size_t m_size = 0;
  // One entry a container open: whether it holds a member yet.
  std::vector<unsigned char> m_filled;
  bool m_afterKey = false;
};

// A short decimal, the double nearest n / 10^s for a whole n below
// kShortDecimalLimit and s from 1 to kShortDecimalPlaces, as most rates
// are (20.5, 1234.56, 0.125): its digits written at out in the bytes
// nlohmann prints for it (n's digits with the point placed, "0.0125"), and
// the end of them returned. Any other double gets nullptr and nothing
// written. magnitude must be positive and finite; at
// most 16 bytes are written. Its test tries every value it can accept.
inline constexpr int kShortDecimalPlaces = 4;
inline constexpr std::uint64_t kShortDecimalLimit = 10'000'000;
char* writeShortDecimal(char* out, double magnitude);

}  // namespace ratedesk

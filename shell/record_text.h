// A job-log record as it is pushed: its JSON text, written once by the one
// JSON writer (JsonWriter) in the bytes nlohmann's dump() gives for the same
// record, into pages that grow without a copy (GrowingArray), so that a large
// record is never held twice nor assembled as a tree.
//
//   RecordWriter out;
//   out.json().beginObject();
//   out.json().key("User");
//   requireUtf8(email);                   // as dump() would refuse it
//   out.json().string(email);
//   out.json().endObject();
//   currentJobLog().push(nodePath, out.finish());
//
//   currentJobLog().push(nodePath, RecordText(loginRecord(time, email)));  // a small tree
//
// dump() refuses a text that is not UTF-8 (nlohmann's type_error 316),
// where JsonWriter would write U+FFFD for it: a record's texts are checked
// as they are written, and such a text fails the record with dump()'s very
// exception, as it always did.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string_view>

#include "sheets/growing_array.h"
#include "sheets/text/json_writer.h"

namespace ratedesk {

// Throws the nlohmann::json::type_error that dump() throws for this text
// ("[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0x28")
// when it is not UTF-8; nothing otherwise.
void requireUtf8(std::string_view text);
// The same for every key and string of a tree, in the order dump() writes
// them: the first that is not UTF-8 throws.
void requireUtf8Texts(const nlohmann::ordered_json& record);

class RecordText {
 public:
  // No text.
  RecordText() = default;
  // A small record assembled as a tree: checked (requireUtf8Texts), then written
  // by writeJson.
  explicit RecordText(const nlohmann::ordered_json& record);

  std::string_view view() const { return {m_bytes.data(), m_bytes.size()}; }
  std::size_t size() const { return m_bytes.size(); }

 private:
  friend class RecordWriter;
  GrowingArray<char> m_bytes;
};

// Writes one record's text: json() is the writer, finish() hands the text
// over (once).
class RecordWriter {
 public:
  RecordWriter();
  // Drops what a writer stopped part way (by a throw) still holds.
  ~RecordWriter();
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;

  JsonWriter& json() { return m_json; }
  // The bytes written so far, those the writer still holds among them.
  std::uint64_t written() const { return m_sink.bytes.size() + m_json.buffered(); }
  RecordText finish();

 private:
  // The stream's end: every byte appended to the text.
  struct Sink : std::streambuf {
    GrowingArray<char> bytes;
    std::streamsize xsputn(const char* data, std::streamsize n) override;
    int_type overflow(int_type c) override;
  };
  Sink m_sink;
  std::ostream m_stream;
  JsonWriter m_json;
};

}  // namespace ratedesk

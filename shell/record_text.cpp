#include "shell/record_text.h"

#include <string>

#include "sheets/text/json_tree.h"
#include "sheets/text/utf8_text.h"

namespace ratedesk {

void requireUtf8(std::string_view text) {
  if (validUtf8Prefix(text) == text.size()) return;
  // dump() of the text alone throws what dump() of the record would: its
  // index counts from the start of the text, which it checks on its own.
  (void)nlohmann::ordered_json(std::string(text)).dump();
}

void requireUtf8Texts(const nlohmann::ordered_json& record) {
  if (record.is_string()) {
    requireUtf8(record.get_ref<const std::string&>());
  } else if (record.is_object()) {
    for (const auto& [key, value] : record.items()) {
      requireUtf8(key);
      requireUtf8Texts(value);
    }
  } else if (record.is_array()) {
    for (const auto& value : record) requireUtf8Texts(value);
  }
}

RecordText::RecordText(const nlohmann::ordered_json& record) {
  requireUtf8Texts(record);
  RecordWriter out;
  writeJson(out.json(), record);
  *this = out.finish();
}

std::streamsize RecordWriter::Sink::xsputn(const char* data, std::streamsize n) {
  bytes.append(data, static_cast<std::size_t>(n));
  return n;
}

RecordWriter::Sink::int_type RecordWriter::Sink::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) bytes.push_back(traits_type::to_char_type(c));
  return traits_type::not_eof(c);
}

RecordWriter::RecordWriter() : m_stream(&m_sink), m_json(m_stream) {
  // A byte that cannot be kept (memory ran out) fails the record there,
  // rather than leaving the stream bad and the text cut short.
  m_stream.exceptions(std::ios::badbit);
}

// The writer's destructor would hand its bytes to the stream, which may
// throw; what is left unwritten of a record stopped part way is dropped.
RecordWriter::~RecordWriter() { m_json.clear(); }

RecordText RecordWriter::finish() {
  m_json.flush();
  RecordText text;
  text.m_bytes = std::move(m_sink.bytes);
  text.m_bytes.shrink_to_fit();
  return text;
}

}  // namespace ratedesk

// Writes an nlohmann document through JsonWriter, member by member: the
// JsonWriter's tests and its fuzz target compare what it writes with what
// nlohmann's dump gives for the same document.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "sheets/text/json_writer.h"

namespace ratedesk::test {

inline void writeThrough(JsonWriter& out, const nlohmann::ordered_json& json) {
  using nlohmann::ordered_json;
  switch (json.type()) {
    case ordered_json::value_t::object:
      out.beginObject();
      for (const auto& [key, value] : json.items()) {
        out.key(key);
        writeThrough(out, value);
      }
      out.endObject();
      return;
    case ordered_json::value_t::array:
      out.beginArray();
      for (const ordered_json& value : json) writeThrough(out, value);
      out.endArray();
      return;
    case ordered_json::value_t::string: out.string(json.get_ref<const std::string&>()); return;
    case ordered_json::value_t::number_float: out.number(json.get<double>()); return;
    case ordered_json::value_t::number_integer: out.number(json.get<std::int64_t>()); return;
    case ordered_json::value_t::number_unsigned: out.number(json.get<std::uint64_t>()); return;
    case ordered_json::value_t::boolean: out.boolean(json.get<bool>()); return;
    default: out.null(); return;
  }
}

}  // namespace ratedesk::test

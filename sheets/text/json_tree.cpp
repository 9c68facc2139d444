/*
 * Walks a JSON tree depth first and passes each value to the writer, which places the commas; the
 * recursion goes as deep as the tree is nested.
 */
#include "sheets/text/json_tree.h"

#include <cstdint>
#include <string>

namespace ratedesk {

void writeJson(JsonWriter& out, const nlohmann::ordered_json& json) {
  using nlohmann::ordered_json;
  // The stored type picks the number() overload, so an integer 3 comes out as 3 and a float 3 as
  // 3.0.
  switch (json.type()) {
    case ordered_json::value_t::object:
      out.beginObject();
      for (const auto& [key, value] : json.items()) {
        out.key(key);
        writeJson(out, value);
      }
      out.endObject();
      return;
    case ordered_json::value_t::array:
      out.beginArray();
      for (const ordered_json& value : json) writeJson(out, value);
      out.endArray();
      return;
    // Taken by reference, so a long text is not copied first.
    case ordered_json::value_t::string: out.string(json.get_ref<const std::string&>()); return;
    case ordered_json::value_t::number_float: out.number(json.get<double>()); return;
    case ordered_json::value_t::number_integer: out.number(json.get<std::int64_t>()); return;
    case ordered_json::value_t::number_unsigned: out.number(json.get<std::uint64_t>()); return;
    case ordered_json::value_t::boolean: out.boolean(json.get<bool>()); return;
    default: out.null(); return;
  }
}

}  // namespace ratedesk

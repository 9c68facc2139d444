// An nlohmann document written through JsonWriter, member by member, in the
// bytes nlohmann's dump(-1, ' ', false, error_handler_t::replace) gives for
// it: where a small record is assembled as a tree, it is still written by
// the one writer.
//
//   nlohmann::ordered_json result{{"value_count", 12}};
//   JsonWriter json(std::cout);
//   writeJson(json, result);  // {"value_count":12}
#pragma once

#include <nlohmann/json.hpp>

#include "sheets/text/json_writer.h"

namespace ratedesk {

void writeJson(JsonWriter& out, const nlohmann::ordered_json& json);

}  // namespace ratedesk

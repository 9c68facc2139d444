// Parsing JSON into an insertion-ordered object in linear time.
//
// nlohmann's own parser looks each key up in the object built so far, which
// for an ordered_json walks every key before it: a record of a hundred
// thousand keys (the "Updates" of a large Rate Difference Finder run) then
// takes minutes. This parser appends members in order and looks keys up
// through an index only in objects large enough to need one. The result is
// the one nlohmann's parser gives: same members, order and values, and for a
// key given twice the last value at the first key's place.
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace ratedesk::standin {

// The value of the JSON text; a discarded value (is_discarded()) when the
// text is not JSON.
nlohmann::ordered_json parseInOrder(std::string_view text);

}  // namespace ratedesk::standin

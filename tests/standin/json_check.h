// The stand-in's check of a pushed body: whether it is one JSON value, as
// nlohmann's parser reads JSON, and whether the database would take its
// keys, in one pass over its bytes that builds nothing.
//
// nlohmann's parser checks a body of tens of megabytes at some 190 MB/s,
// which the job run waits for; this check runs at several times that, and
// its test holds it to nlohmann's verdict: the same texts accepted (strict
// UTF-8, escapes and surrogate pairs, numbers whose value overflows a double
// refused), the same keys refused.
#pragma once

#include <string_view>

namespace ratedesk::standin {

// A key the database accepts: not empty, at most 768 bytes, none of
// ". $ # [ ] /" and no control character.
bool validKey(std::string_view key);

// NotJson when the text is not one JSON value (whatever its keys); else
// BadKey when a key is one the database refuses; else Valid.
enum class TextCheck { Valid, NotJson, BadKey };
TextCheck checkText(std::string_view text);

}  // namespace ratedesk::standin

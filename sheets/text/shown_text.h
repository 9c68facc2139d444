// Text from outside the program (a file's name, a server's answer) as it is
// put into a message: its control characters written as \xNN, so that a
// newline in a name cannot break a message into lines that look like others
// and an escape sequence cannot drive the terminal it is printed on.
#pragma once

#include <string>
#include <string_view>

namespace ratedesk {

// The text with every C0 control character and DEL as \xNN (a newline as
// \x0A); everything else, bytes past ASCII included, unchanged.
std::string escapedControls(std::string_view text);

// A path for a message: in double quotes, its control characters escaped.
std::string quotedPath(std::string_view path);

}  // namespace ratedesk

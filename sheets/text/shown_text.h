// Text from outside the program (a file's name, a server's answer) as it is
// put into a message: its control characters written as \xNN, so that a
// newline in a name cannot break a message into lines that look like others
// and an escape sequence cannot drive the terminal it is printed on.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ratedesk {

// The text with every C0 control character and DEL as \xNN (a newline as
// \x0A); everything else, bytes past ASCII included, unchanged.
std::string escapedControls(std::string_view text);

// A path for a message: in double quotes, its control characters escaped.
std::string quotedPath(std::string_view path);

// The most characters of a text from a sheet that a reason quotes.
inline constexpr std::size_t kQuotedCharacters = 60;

// A text from a sheet (a cell, a value the reader could not take) as a reason
// quotes it: in double quotes with C-style escapes (\" \\ \xNN), so that it
// stays one line; a text of more than kQuotedCharacters characters shows its
// first ones, cut between two characters, then "…" and its whole length:
//   "2021-01-0112345678901234567890…" (52428800 characters)
std::string quotedCellText(std::string_view text);

}  // namespace ratedesk

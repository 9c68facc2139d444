// Text at the Windows calls: names are UTF-8 inside the program and UTF-16
// at every call that takes one.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace ratedesk::windows {

// The UTF-16 form of a UTF-8 text; nothing when it is not valid UTF-8 or
// holds a NUL.
std::optional<std::wstring> wide(std::string_view utf8);
// The UTF-8 form of a UTF-16 text (unpaired surrogates as U+FFFD).
std::string utf8(std::wstring_view utf16);
// The system's text for an error code (GetLastError()), without the
// final full stop and line break.
std::string errorText(DWORD code);

}  // namespace ratedesk::windows

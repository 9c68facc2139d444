/*
 * Converts text between UTF-8 and UTF-16 in two passes, one that measures the result and one that
 * fills a string of that size, and words system error codes through the same conversion.
 */
#include "sheets/platform/windows/wide_text.h"

#include <climits>

namespace ratedesk::windows {

std::optional<std::wstring> wide(std::string_view utf8Text) {
  // Callers pass the result on as c_str(), which would cut a name short at a NUL.
  if (utf8Text.find('\0') != std::string_view::npos || utf8Text.size() > INT_MAX) return std::nullopt;
  // The system call fails for a length of 0, which would make an empty text look invalid.
  if (utf8Text.empty()) return std::wstring();
  const int size = static_cast<int>(utf8Text.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Text.data(), size, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8Text.data(), size, out.data(), length) != length) {
    return std::nullopt;
  }
  return out;
}

std::string utf8(std::wstring_view utf16) {
  // One UTF-16 unit gives at most 3 bytes of UTF-8, so within this limit the byte length fits an
  // int.
  if (utf16.empty() || utf16.size() > INT_MAX / 3) return {};
  const int size = static_cast<int>(utf16.size());
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

std::string errorText(DWORD code) {
  wchar_t* message = nullptr;
  // No arguments are passed, so marks such as %1 in a message must stay unexpanded.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text = length > 0 ? utf8(std::wstring_view(message, length)) : std::string();
  if (message != nullptr) LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "system error " + std::to_string(code);
  return text;
}

}  // namespace ratedesk::windows

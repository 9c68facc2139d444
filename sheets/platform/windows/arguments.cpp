/*
 * Gives the program's arguments as UTF-8 by splitting the UTF-16 command line anew, since argv's
 * code page may lack some of their characters.
 */
#include "sheets/platform/arguments.h"

#include <windows.h>

#include <shellapi.h>

#include "sheets/platform/windows/wide_text.h"

namespace ratedesk {

std::vector<std::string> programArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // A count other than argc means the two splits disagree; argv is then used unchanged.
  if (wide == nullptr || count != argc) {
    if (wide != nullptr) LocalFree(wide);
    return {argv, argv + argc};  // as the C runtime split them
  }
  std::vector<std::string> arguments;
  arguments.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) arguments.push_back(windows::utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

}  // namespace ratedesk

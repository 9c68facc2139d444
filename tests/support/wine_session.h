// The Windows build's programs under Wine on a virtual display, for the host
// tests of the Windows build. They run only when told where that build is:
//   RATEDESK_WINDOWS_BUILD  the folder of its programs (ratedesk.exe and the
//                           others, in the folder itself or in its bin/)
//   RATEDESK_WINE           the wine program (/usr/bin/wine when unset)
// Wine runs in a prefix of the tests' own under the build tree, made once.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/desktop_session.h"

namespace ratedesk::test {

// Why the Windows build cannot be run here, "" when it can: no
// RATEDESK_WINDOWS_BUILD, no ratedesk.exe there, no wine, no desktop tools.
std::string windowsBuildMissing();

// The Windows path of a file of the Linux file system, as the programs
// under Wine see it: "Z:\\work\\a b.xlsx" for "/work/a b.xlsx".
std::string windowsPath(const std::filesystem::path& path);

// The Wine prefix of the tests, ready on the display, and every Windows
// program of the prefix ended with the object. Runs one at a time (its
// tests carry a ctest resource lock): another session on the same prefix
// would send its programs to this one's display.
class WineSession {
 public:
  // Makes the prefix the first time (wineboot, up to 3 minutes) and ends
  // what an earlier session may have left running in it; the output of Wine
  // itself goes to logFile. Fails the test on trouble; check ready().
  WineSession(const VirtualDisplay& display, const std::string& logFile);
  ~WineSession();
  WineSession(const WineSession&) = delete;
  WineSession& operator=(const WineSession&) = delete;

  bool ready() const { return m_ready; }
  // The path of a program of the build: program("ratedesk") is its ratedesk.exe.
  std::string program(const std::string& name) const;
  // The command that starts the program under wine with the arguments.
  std::vector<std::string> command(const std::string& name, const std::vector<std::string>& args = {}) const;
  // The environment a Windows program gets on the display (the prefix,
  // Wine's own messages off, the DLLs beside the programs found), then `extra`.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

 private:
  // Runs a tool of Wine (wineboot, wineserver) to its end within `timeout`.
  bool runTool(const std::vector<std::string>& argv, std::chrono::seconds timeout);

  std::filesystem::path m_folder;  // the build's programs
  std::string m_wine;
  std::string m_wineserver;
  std::filesystem::path m_prefix;
  std::string m_display;
  std::string m_log;
  bool m_ready = false;
};

}  // namespace ratedesk::test

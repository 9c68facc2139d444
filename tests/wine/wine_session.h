// The Windows build's programs under Wine on a virtual display, for the host
// tests of the Windows build. They run only when told where that build is:
//   RATEDESK_WINDOWS_BUILD  the Windows build's folder: the package folder
//                           under its package/ (ratedesk.exe and ratedesk-cli.exe
//                           with every DLL they load, as a clerk unzips it)
//                           and the test tools in its bin/
//   RATEDESK_WINE           the wine program (/usr/bin/wine when unset)
// Wine runs in a prefix of the tests' own under the build tree, made once.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/desktop_session.h"

namespace ratedesk::test {

// Why the Windows build cannot be run here, "" when it can: no
// RATEDESK_WINDOWS_BUILD, no package or stand-in rate entry screen there,
// no wine, no desktop tools.
std::string windowsBuildMissing();

// The Windows path of a file of the Linux file system, as the programs
// under Wine see it: "Z:\\home\\clerk\\a b.xlsx" for "/home/clerk/a b.xlsx".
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
  // The package folder, holding the programs, their DLLs and their files.
  const std::filesystem::path& package() const { return m_package; }
  // The command that starts a program of the package ("ratedesk" for its
  // ratedesk.exe) under wine with the arguments.
  std::vector<std::string> command(const std::string& name, const std::vector<std::string>& args = {}) const;
  // The same for a test tool of the build's bin/ ("rate_entry_standin"),
  // which runs beside the package's DLLs and plugins.
  std::vector<std::string> toolCommand(const std::string& name, const std::vector<std::string>& args = {}) const;
  // The environment a Windows program gets on the display (the prefix,
  // Wine's own messages off), then `extra`. The package's programs need
  // nothing else: they find their DLLs and plugins beside them.
  std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const;

 private:
  // Runs a tool of Wine (wineboot, wineserver) to its end within `timeout`.
  bool runTool(const std::vector<std::string>& argv, std::chrono::seconds timeout);

  std::filesystem::path m_package;
  std::filesystem::path m_tools;
  std::string m_wine;
  std::string m_wineserver;
  std::filesystem::path m_prefix;
  std::filesystem::path m_toolRoom;  // links to the package's files and the tools
  std::string m_display;
  std::string m_log;
  bool m_ready = false;
};

}  // namespace ratedesk::test

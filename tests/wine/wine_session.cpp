#include "tests/wine/wine_session.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace ratedesk::test {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kPrefixTimeout{180};  // wineboot makes a prefix in 5 to 40 s
constexpr std::chrono::seconds kToolTimeout{30};

std::string environmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

fs::path windowsBuild() { return environmentValue("RATEDESK_WINDOWS_BUILD"); }

bool isFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// The package folder under package/ that holds ratedesk.exe; "" when none does.
fs::path packageFolder() {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(windowsBuild() / "package", error)) {
    if (isFile(entry.path() / "ratedesk.exe")) return fs::absolute(entry.path());
  }
  return {};
}

fs::path toolFolder() { return fs::absolute(windowsBuild() / "bin"); }

std::string wineProgram() {
  const std::string named = environmentValue("RATEDESK_WINE");
  return named.empty() ? "/usr/bin/wine" : named;
}

// wineserver beside wine, as Wine's packages install them.
std::string wineserverBeside(const std::string& wine) { return (fs::path(wine).parent_path() / "wineserver").string(); }

}  // namespace

std::string windowsBuildMissing() {
  const fs::path build = windowsBuild();
  if (build.empty()) return "RATEDESK_WINDOWS_BUILD is not set (the Windows build's folder)";
  const fs::path package = packageFolder();
  if (package.empty()) return "there is no package with a ratedesk.exe under " + (build / "package").string();
  if (!isFile(package / "ratedesk-cli.exe")) return "the package " + package.string() + " has no ratedesk-cli.exe";
  if (!isFile(toolFolder() / "rate_entry_standin.exe"))
    return "there is no rate_entry_standin.exe in " + toolFolder().string();
  const std::string wine = wineProgram();
  if (access(wine.c_str(), X_OK) != 0) return "wine is not at " + wine + " (RATEDESK_WINE names it)";
  if (access(wineserverBeside(wine).c_str(), X_OK) != 0) return "there is no wineserver beside " + wine;
  if (!desktopToolsPresent()) return "Xvfb, xdotool or ImageMagick is not installed";
  if (!windowManagerPresent()) return "openbox or xprop is not installed";
  return "";
}

std::string windowsPath(const fs::path& path) {
  std::string out = "Z:" + fs::absolute(path).lexically_normal().generic_string();
  for (char& c : out) {
    if (c == '/') c = '\\';
  }
  return out;
}

WineSession::WineSession(const VirtualDisplay& display, const std::string& logFile)
    : m_package(packageFolder()),
      m_tools(toolFolder()),
      m_wine(wineProgram()),
      m_wineserver(wineserverBeside(m_wine)),
      m_prefix(fs::path(RATEDESK_BINARY_DIR) / "wine-prefix"),
      m_toolRoom(fs::path(RATEDESK_BINARY_DIR) / "wine-tools"),
      m_display(display.name()),
      m_log(logFile) {
  if (m_package.empty() || m_display.empty()) {
    ADD_FAILURE() << "no Windows build or no display: " << windowsBuildMissing();
    return;
  }
  // What an earlier session left (one killed mid-way) ends first: its
  // programs would still show on a display that is gone.
  if (!runTool({m_wineserver, "-k"}, kToolTimeout)) return;
  const fs::path made = m_prefix / ".ratedesk-made";
  if (!fs::exists(made)) {
    fs::remove_all(m_prefix);
    fs::create_directories(m_prefix);
    if (!runTool({m_wine, "wineboot", "-i"}, kPrefixTimeout)) return;
    // The registry is written when the server ends.
    if (!runTool({m_wineserver, "-w"}, kToolTimeout)) return;
    std::ofstream(made) << "made by wineboot\n";
  }
  // The test tools run beside the package's DLLs and plugins, as Qt finds
  // its plugins beside the program: a folder of links to both.
  std::error_code error;
  fs::remove_all(m_toolRoom, error);
  fs::create_directories(m_toolRoom);
  for (const fs::path& folder : {m_package, m_tools}) {
    for (const auto& entry : fs::directory_iterator(folder)) {
      fs::create_symlink(entry.path(), m_toolRoom / entry.path().filename(), error);
    }
  }
  m_ready = true;
}

WineSession::~WineSession() {
  if (!m_package.empty() && !m_display.empty()) runTool({m_wineserver, "-k"}, kToolTimeout);
}

std::vector<std::string> WineSession::command(const std::string& name, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {m_wine, (m_package / (name + ".exe")).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> WineSession::toolCommand(const std::string& name, const std::vector<std::string>& args) const {
  std::vector<std::string> argv = {m_wine, (m_toolRoom / (name + ".exe")).string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

std::vector<std::string> WineSession::environment(const std::vector<std::string>& extra) const {
  std::vector<std::string> env = {
      "DISPLAY=" + m_display,
      "WINEPREFIX=" + m_prefix.string(),
      "WINEDEBUG=-all",
      // No offer to install Mono or Gecko: neither is needed.
      "WINEDLLOVERRIDES=mscoree,mshtml=",
      // Nothing but the package serves its programs.
      "WINEPATH=",
      "QT_PLUGIN_PATH=",
      // Wine names files on the Linux side in the locale's character set: in
      // the C locale a name outside ASCII cannot be made at all. The Windows
      // side keeps code page 1252, as on a clerk's machine.
      "LC_ALL=C.UTF-8",
      // The Windows programs choose their own platform: not the tests' offscreen one.
      "QT_QPA_PLATFORM=",
  };
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

bool WineSession::runTool(const std::vector<std::string>& argv, std::chrono::seconds timeout) {
  Process tool(argv, ProcessSetup{.environment = environment(), .logFile = m_log});
  if (!tool.started()) return false;
  if (tool.waitExit(timeout).has_value()) return true;
  ADD_FAILURE() << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << " did not end within " << timeout.count()
                << " s\n"
                << readFile(m_log);
  return false;
}

}  // namespace ratedesk::test

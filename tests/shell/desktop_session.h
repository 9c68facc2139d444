// Real processes for the desktop tests: an Xvfb display, the stand-in
// program, the ratedesk program, and xdotool to type and click like a user.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ratedesk::test {

// A child process, ended (SIGTERM, then SIGKILL) when the object dies.
class Process {
 public:
  // Starts argv[0] with the environment plus `environment` (NAME=VALUE) in
  // folder `cwd`, stdout and stderr to logFile. Fails the test when it cannot.
  Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
          const std::string& cwd, const std::string& logFile, int passFd = -1);
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  // The exit status once the process has ended within `timeout`; nothing
  // when it still runs (or was ended by a signal).
  std::optional<int> waitExit(std::chrono::milliseconds timeout);

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  std::optional<int> m_status;
};

// A virtual X display of 1366 x 768 on a display number Xvfb picks itself.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& logFile);
  const std::string& name() const { return m_name; }  // ":N"; "" when Xvfb did not start

 private:
  std::string m_name;
  std::optional<Process> m_xvfb;
};

// Runs a command line under /bin/sh with DISPLAY set; gives its stdout.
std::string onDisplay(const VirtualDisplay& display, const std::string& command);

// The id of the visible window whose name is exactly `title`, waiting up to
// `timeout` for it; "" when none appears.
std::string waitForWindow(const VirtualDisplay& display, const std::string& title,
                          std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Clicks at a screen position; types text into the window with input focus.
void clickAt(const VirtualDisplay& display, int x, int y);
void typeText(const VirtualDisplay& display, const std::string& text);
void pressKey(const VirtualDisplay& display, const std::string& key);
// Gives the window the input focus (there is no window manager to do it).
void focusWindow(const VirtualDisplay& display, const std::string& window);

// Saves a picture of a window as PNG.
void screenshot(const VirtualDisplay& display, const std::string& window, const std::string& path);

// Whether Xvfb, xdotool and ImageMagick's import are installed.
bool desktopToolsPresent();

}  // namespace ratedesk::test

// A real X desktop for the feeding tests: Xvfb on a free display, the
// stand-in rate entry screen full screen on it, and xdotool to end it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace ratedesk::test {

// A child process, ended (SIGTERM, then SIGKILL) when the object dies.
class ChildProcess {
 public:
  // Starts argv[0] (a path) with the extra environment entries "NAME=VALUE"
  // ("NAME=" alone removes NAME); its stdout goes to stdoutFd (-1: inherited),
  // and extraFd becomes its fd 3 (-1: none). Fails the test when it cannot start.
  ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd = -1,
               int extraFd = -1);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The exit status once it has exited within the timeout; -1 on a timeout or
  // when a signal ended it.
  int waitExit(std::chrono::milliseconds timeout);
  bool started() const { return m_pid > 0; }

 private:
  pid_t m_pid = -1;
};

// Xvfb with one screen of the given size, and the stand-in screen on it.
class DesktopSession {
 public:
  // Starts Xvfb (-displayfd picks a free display number) and the stand-in,
  // and waits until the stand-in reports that it is up and focused. The extra
  // environment entries go to the stand-in (e.g. "QT_SCALE_FACTOR=2").
  // Fails the test on any trouble; check ready().
  DesktopSession(int width, int height, const std::string& outFile, const std::vector<std::string>& standinEnv = {});
  ~DesktopSession();

  bool ready() const { return m_ready; }
  // ":N", the display to send input to.
  const std::string& display() const { return m_display; }
  // Presses F12 through xdotool, which makes the stand-in write its rows and
  // quit; gives its exit status (0 when it wrote them).
  int finish();

 private:
  std::string m_display;
  std::unique_ptr<ChildProcess> m_xvfb;
  std::unique_ptr<ChildProcess> m_standin;
  bool m_ready = false;
};

}  // namespace ratedesk::test

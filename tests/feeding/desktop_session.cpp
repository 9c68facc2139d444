#include "tests/feeding/desktop_session.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

extern char** environ;

namespace ratedesk::test {

namespace {

constexpr std::chrono::seconds kStartTimeout{15};  // Xvfb and a Qt program start in well under a second here

// Reads from fd until a newline arrives or the time is up; gives the line
// without its newline, or "" on a timeout or end of file.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
  // Fixed once for the whole line, so bytes that trickle in do not extend the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char c = 0;
    // Reads one byte at a time, so nothing after the newline is taken out of the pipe. At end of
    // file read gives 0, and an unfinished line is dropped.
    if (::read(fd, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    closeWrite();
    if (read >= 0) ::close(read);
  }
  // The parent has to close its copy after the spawn: while it stays open, a child that dies
  // yields no end of file and readLine waits out its full time. Setting -1 lets the destructor
  // call this again without a second close.
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdoutFd,
                           int extraFd) {
  // Keyed by name, so that an extra entry replaces the inherited one instead of standing beside
  // it.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : env) {
    const std::string name = entry.substr(0, entry.find('='));
    // True when nothing follows the "=": "DISPLAY=" has 8 characters and its name 7.
    if (entry.size() == name.size() + 1) {
      vars.erase(name);
    } else {
      vars[name] = entry;
    }
  }
  std::vector<std::string> envStrings;
  for (const auto& [name, entry] : vars) envStrings.push_back(entry);
  std::vector<char*> envp;
  // Pointers are taken only when envStrings is complete, because growing the vector could move the
  // characters they point to.
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (std::string& s : args) argp.push_back(s.data());
  argp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
  // posix_spawn returns the error number instead of setting errno, and it does not search PATH.
  const int error = posix_spawn(&m_pid, argp[0], &actions, nullptr, argp.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) {
    m_pid = -1;
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(error);
  }
}

ChildProcess::~ChildProcess() {
  if (m_pid <= 0) return;
  ::kill(m_pid, SIGTERM);
  // waitExit gives -1 both on a timeout and when SIGTERM ended the child. Only after a timeout is
  // m_pid still set, and only then is SIGKILL needed.
  if (waitExit(std::chrono::seconds(5)) == -1 && m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

int ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  if (m_pid <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      // Once reaped, the pid may be reused by the system, so it must not be signalled or waited
      // for again.
      m_pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Tested after waitpid, so even a zero timeout looks at the child once.
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DesktopSession::DesktopSession(int width, int height, const std::string& outFile,
                               const std::vector<std::string>& standinEnv) {
  Pipe displayNumber;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Descriptor 3 is where ChildProcess puts extraFd, here the write end of the pipe. -noreset
  // keeps the server from resetting when its last client leaves.
  m_xvfb = std::make_unique<ChildProcess>(
      std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                               "-noreset"},
      std::vector<std::string>{}, -1, displayNumber.write);
  displayNumber.closeWrite();
  const std::string number = readLine(displayNumber.read, kStartTimeout);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not report a display number";
    return;
  }
  m_display = ":" + number;

  Pipe standinOut;
  std::vector<std::string> env = {"DISPLAY=" + m_display, "QT_QPA_PLATFORM=xcb"};
  // Under AddressSanitizer the stand-in, a fixture, is spared two reports
  // from the system libraries of Qt's xcb backend: libxkbcommon-x11
  // strndup()s keymap names that are not NUL-terminated within their buffer
  // (strict string checks), and a plugin that Qt unloads at exit leaves a
  // leak that can be neither attributed nor suppressed by name.
  const char* asan = std::getenv("ASAN_OPTIONS");
  env.push_back("ASAN_OPTIONS=" + std::string(asan != nullptr ? asan : "") + ":strict_string_checks=0:detect_leaks=0");
  // Appended last, so the caller's entries win over those above: for a repeated name ChildProcess
  // keeps the later one.
  env.insert(env.end(), standinEnv.begin(), standinEnv.end());
  m_standin = std::make_unique<ChildProcess>(
      std::vector<std::string>{RATEDESK_RUNTIME_DIR "/rate_entry_standin", outFile}, env, standinOut.write);
  standinOut.closeWrite();
  const std::string line = readLine(standinOut.read, kStartTimeout);
  if (line != "ready") {
    ADD_FAILURE() << "the stand-in rate entry screen did not come up on " << m_display;
    return;
  }
  m_ready = true;
}

DesktopSession::~DesktopSession() {
  m_standin.reset();
  m_xvfb.reset();
}

int DesktopSession::finish() {
  const std::string command = "DISPLAY=" + m_display + " /usr/bin/xdotool key F12";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "xdotool could not press F12";
    return -1;
  }
  return m_standin->waitExit(kStartTimeout);
}

}  // namespace ratedesk::test

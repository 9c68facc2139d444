/*
 * Starts and ends child processes for the desktop tests and works a virtual X display from
 * outside. VirtualDisplay runs Xvfb as a Process and learns its display number through a pipe; the
 * input, window and picture helpers then run their shell commands through onDisplay, which needs
 * that name. Waiting is done by polling up to a deadline on the steady clock, so a change of the
 * system time cannot stretch it.
 */
#include "tests/shell/desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/support/test_support.h"

extern char** environ;

namespace ratedesk::test {

namespace {

// The result points into the strings of `texts`, which must outlive it and stay unchanged. The
// null at the end is where execve stops reading.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& cwd, const std::string& logFile, int passFd) {
  std::vector<std::string> args = argv;
  std::vector<std::string> env;
  // The given variables replace the inherited ones of the same name.
  auto given = [&](const std::string& entry) {
    // The name keeps its "=", so a given PATH= does not also push out an inherited PATHEXT=.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (const std::string& e : environment) {
      if (e.compare(0, name.size(), name) == 0) return true;
    }
    return false;
  };
  for (char** e = environ; *e != nullptr; ++e) {
    if (!given(*e)) env.emplace_back(*e);
  }
  env.insert(env.end(), environment.begin(), environment.end());
  // Built before the fork, because allocating memory is not async-signal-safe in the child.
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(env);

  // Taken before the fork so the child can compare: had the parent died before prctl took effect,
  // its death signal would never arrive, and getppid gives that away.
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    // Only async-signal-safe calls between fork and exec. A test that aborts
    // runs no destructor: the child then ends with it instead of lingering.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(125);
    // The exit status tells which step failed: 125 the tie to the parent, 126 the working folder,
    // 127 the start of the program.
    if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
    const int log = open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
      dup2(log, 1);
      dup2(log, 2);
    }
    if (passFd >= 0) dup2(passFd, 3);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  if (m_pid < 0) ADD_FAILURE() << "cannot start " << argv[0];
}

std::optional<int> Process::waitExit(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // A process that was already collected skips the loop, so later calls give the stored status and
  // never wait on a number the system may have reused.
  while (!m_ended && m_pid > 0) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_ended = true;
      // After an end by signal m_ended is true but m_status stays empty, so an empty result alone
      // does not mean the process still runs.
      if (WIFEXITED(status)) m_status = WEXITSTATUS(status);
      break;
    }
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return m_status;
}

Process::~Process() {
  if (m_pid <= 0 || m_ended) return;
  kill(m_pid, SIGTERM);
  if (!waitExit(std::chrono::seconds(3)) && !m_ended) {
    kill(m_pid, SIGKILL);
    // SIGKILL cannot be caught, so this wait without a deadline returns; it also collects the
    // child so that no zombie remains.
    waitpid(m_pid, nullptr, 0);
  }
}

VirtualDisplay::VirtualDisplay(const std::string& logFile) {
  int fds[2];
  if (pipe(fds) != 0) return;
  // Xvfb writes the display number it chose to descriptor 3.
  m_xvfb.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", "1366x768x24",
                                          "-nolisten", "tcp"},
                 std::vector<std::string>{}, "", logFile, fds[1]);
  // Xvfb must hold the only write end: if it dies, read then reports the end of the pipe and the
  // loop below stops early.
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The number may arrive in pieces, so only the newline marks it as complete. "99" and a newline
  // give ":99"; without the newline the name stays empty.
  while (std::chrono::steady_clock::now() < until && number.find('\n') == std::string::npos) {
    if (poll(&p, 1, 100) > 0) {
      char buffer[16];
      const ssize_t n = read(fds[0], buffer, sizeof buffer);
      if (n <= 0) break;
      number.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(fds[0]);
  if (const auto end = number.find('\n'); end != std::string::npos) m_name = ":" + number.substr(0, end);
}

std::string onDisplay(const VirtualDisplay& display, const std::string& command) {
  // The command goes to the shell as it stands, so callers quote their own arguments, as typeText
  // does.
  const std::string line = "DISPLAY=" + display.name() + " " + command + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    pclose(pipe);
  }
  return out;
}

std::string waitForWindow(const VirtualDisplay& display, const std::string& title,
                          std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // xdotool takes the name as a regular expression that matches anywhere in a title. The anchors
  // keep "ratedesk" from also finding "ratedesk - Log in".
  const std::string command = "xdotool search --onlyvisible --name " + shellQuote("^" + title + "$");
  while (std::chrono::steady_clock::now() < until) {
    std::string found = onDisplay(display, command);
    if (const auto end = found.find('\n'); end != std::string::npos) return found.substr(0, end);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

void clickAt(const VirtualDisplay& display, int x, int y) {
  onDisplay(display, "xdotool mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1");
}

void typeText(const VirtualDisplay& display, const std::string& text) {
  // The "--" ends the options, so a text that starts with a dash is typed and not parsed.
  onDisplay(display, "xdotool type --delay 10 -- " + shellQuote(text));
}

void pressKey(const VirtualDisplay& display, const std::string& key) { onDisplay(display, "xdotool key " + key); }

void focusWindow(const VirtualDisplay& display, const std::string& window) {
  onDisplay(display, "xdotool windowfocus --sync " + window);
}

void screenshot(const VirtualDisplay& display, const std::string& window, const std::string& path) {
  onDisplay(display, "import -window " + window + " " + shellQuote(path));
}

bool desktopToolsPresent() {
  return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0 &&
         access("/usr/bin/import", X_OK) == 0;
}

}  // namespace ratedesk::test

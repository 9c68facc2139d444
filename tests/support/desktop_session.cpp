/*
 * Gives tests a private X display and drives programs on it. VirtualDisplay starts Xvfb and learns
 * the display number through a LinePipe; that name then goes to the window manager, to Qt programs
 * and to the command-line tools that click, type and take pictures. Process is the base of it all:
 * it forks, execs and ends its child when destroyed. Failures to start or to act are reported as
 * non-fatal gtest failures, so the code after them still runs, with an empty name or id. The
 * display has to exist before anything that uses it.
 */
#include "tests/support/desktop_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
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
constexpr std::chrono::seconds kEndTimeout{5};     // a sanitizer build checks for leaks on its way out

// The pointers lead into the strings of texts, which must therefore outlive the result and stay
// unchanged. execve needs the null at the end.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// The inherited environment with the given entries applied.
std::vector<std::string> environmentWith(const std::vector<std::string>& entries) {
  // Keyed by name, so that a given entry replaces the inherited one instead of standing beside it.
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    vars[entry.substr(0, entry.find('='))] = entry;
  }
  for (const std::string& entry : entries) {
    const std::string name = entry.substr(0, entry.find('='));
    // An entry with nothing after "=" removes the variable: "FOO=" has 4 characters, its name 3.
    if (entry.size() == name.size() + 1) {
      vars.erase(name);
    } else {
      vars[name] = entry;
    }
  }
  std::vector<std::string> out;
  for (auto& [name, entry] : vars) out.push_back(std::move(entry));
  return out;
}

// Makes fd the child's descriptor `target`, open across exec.
bool moveTo(int fd, int target) {
  // dup2 onto the same number does nothing and would leave close-on-exec set, so the flag is
  // cleared by hand. A real dup2 copy starts without it.
  if (fd == target) return fcntl(fd, F_SETFD, 0) == 0;
  return dup2(fd, target) == target;
}

// Closes every descriptor from `first` on but `keep`, so that no pipe of the
// test process (a death test's, another child's) stays open in the child.
// Async-signal-safe; maxFd is the highest descriptor there may be.
void closeFrom(int first, int keep, int maxFd) {
  // Closes the ranges on both sides of keep: with first 4 and keep 10, that is 4 to 9 and 11
  // upwards. keep must not lie below first, or the second range would take descriptors under first
  // too. If close_range fails, for instance on a kernel without it, the loop closes them one by
  // one.
  const auto ufirst = static_cast<unsigned>(first);
  const auto ukeep = static_cast<unsigned>(keep);
  if ((ufirst < ukeep ? close_range(ufirst, ukeep - 1, 0) : 0) == 0 && close_range(ukeep + 1, ~0U, 0) == 0) return;
  for (int fd = first; fd <= maxFd; ++fd) {
    if (fd != keep) close(fd);
  }
}

// exitCode stays -1 when the shell could not be started or did not exit normally.
struct ShellRun {
  int exitCode = -1;
  std::string out;
};

// The line goes through a shell, so callers must quote their arguments. The DISPLAY assignment
// holds for one simple command; a second one after ";" or "|" would not get it. Error output is
// dropped.
ShellRun runOnDisplay(const VirtualDisplay& display, const std::string& command) {
  const std::string line = "DISPLAY=" + display.name() + " " + command + " 2>/dev/null";
  ShellRun run;
  FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return run;
  std::array<char, 256> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) run.out += buffer.data();
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs an input or picture tool on the display; fails the test when it fails.
void act(const VirtualDisplay& display, const std::string& command) {
  const ShellRun run = runOnDisplay(display, command);
  if (run.exitCode != 0)
    ADD_FAILURE() << "on display " << display.name() << ", " << command << " exited " << run.exitCode;
}

}  // namespace

// Returns once the child has either become the new program or failed to: the report pipe then
// gives end of file or an errno. After a failed fork or exec m_pid is -1, which turns waitExit and
// the destructor into no-ops.
Process::Process(const std::vector<std::string>& argv, const ProcessSetup& setup) {
  // execve wants writable strings, hence the copies. They and the pointer arrays are built before
  // the fork because the child must not allocate memory.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environmentWith(setup.environment);
  std::vector<char*> argp = pointers(args);
  std::vector<char*> envp = pointers(env);
  // The child reports a failed exec here; exec closes it on success. Its
  // write end lies above the descriptors the child is given.
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": no pipe";
    return;
  }
  // Takes the lowest free descriptor from 10 up. Had the pipe been given 3, moving passFd there
  // would overwrite it and a failure could no longer be reported.
  const int reportFd = fcntl(report[1], F_DUPFD_CLOEXEC, 10);
  close(report[1]);
  report[1] = reportFd;
  if (reportFd < 0) {
    close(report[0]);
    ADD_FAILURE() << "cannot start " << argv[0] << ": no descriptor";
    return;
  }
  const int maxFd = static_cast<int>(sysconf(_SC_OPEN_MAX));

  // Taken before the fork so that the child can notice a parent that died before prctl took
  // effect, when no signal would come any more. Linux sends that signal when the thread that
  // forked ends, so a Process must be made on a thread that lives as long as the child is needed.
  const pid_t parent = getpid();
  m_pid = fork();
  if (m_pid == 0) {
    // Only async-signal-safe calls between fork and exec. A test process
    // that dies runs no destructor: the child then ends with it.
    if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) _exit(125);
    // The first failure is kept and the later steps are skipped, so the parent hears the real
    // cause.
    int error = 0;
    if (!setup.workingDir.empty() && chdir(setup.workingDir.c_str()) != 0) error = errno;
    if (error == 0 && !setup.logFile.empty()) {
      const int log = open(setup.logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
      if (log < 0 || dup2(log, 1) != 1 || dup2(log, 2) != 2) error = errno;
    }
    // Comes after the log file, so with both set stdout goes to the pipe while stderr stays in the
    // log.
    if (error == 0 && setup.stdoutFd >= 0 && !moveTo(setup.stdoutFd, 1)) error = errno;
    if (error == 0 && setup.passFd >= 0 && !moveTo(setup.passFd, 3)) error = errno;
    closeFrom(setup.passFd >= 0 ? 4 : 3, report[1], maxFd);
    if (error == 0) {
      // Does no PATH search, so argv[0] must be a path. It returns only on failure.
      execve(argp[0], argp.data(), envp.data());
      error = errno;
    }
    (void)!write(report[1], &error, sizeof error);
    // _exit leaves out the exit handlers and buffered output that the child copied from the test
    // process.
    _exit(127);
  }
  const int forkError = errno;
  // While the parent holds a write end, the read below would never see end of file.
  close(report[1]);
  if (m_pid < 0) {
    close(report[0]);
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(forkError);
    return;
  }
  int error = 0;
  ssize_t n = 0;
  while ((n = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {}
  close(report[0]);
  if (n > 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(error);
    // Collects the failed child so that no zombie stays behind.
    waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }
}

// Polls every 10 ms and looks at least once, even with a zero timeout. Once the child is
// collected, further calls give the stored status. A child ended by a signal sets m_ended but no
// status, so m_ended tells that case from a timeout.
std::optional<int> Process::waitExit(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!m_ended && m_pid > 0) {
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    if (done == m_pid) {
      m_ended = true;
      if (WIFEXITED(status)) m_status = WEXITSTATUS(status);
      break;
    }
    if (std::chrono::steady_clock::now() > until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return m_status;
}

Process::~Process() {
  // A collected pid may already belong to another process, so it must not be signalled.
  if (m_pid <= 0 || m_ended) return;
  kill(m_pid, SIGTERM);
  // An empty result alone is not enough to go on to SIGKILL: the child may have ended by the
  // SIGTERM, which leaves no exit status.
  if (!waitExit(kEndTimeout) && !m_ended) {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
  }
}

LinePipe::LinePipe() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "cannot make a pipe: " << std::strerror(errno);
    return;
  }
  m_read = fds[0];
  m_write = fds[1];
}

LinePipe::~LinePipe() {
  closeWriteEnd();
  if (m_read >= 0) close(m_read);
}

// Can be called repeatedly; the -1 keeps the destructor from closing a number that has since been
// reused.
void LinePipe::closeWriteEnd() {
  if (m_write >= 0) close(m_write);
  m_write = -1;
}

// Reads byte by byte so that nothing after the newline is taken from the pipe. The timeout covers
// the whole line, not each byte. A timeout, an error, end of file and an empty line all give "",
// and a line cut off by end of file is dropped.
std::string LinePipe::readLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (m_read >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return "";
    pollfd p{m_read, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) return "";
    char c = 0;
    if (read(m_read, &c, 1) != 1) return "";
    if (c == '\n') return line;
    line += c;
  }
  return "";
}

VirtualDisplay::VirtualDisplay(const std::string& logFile, int width, int height) {
  // Xvfb writes the display number it chose to descriptor 3. Without
  // -noreset it would reset whenever its last client leaves.
  LinePipe displayNumber;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  m_xvfb.emplace(std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten",
                                          "tcp", "-noreset"},
                 ProcessSetup{.logFile = logFile, .passFd = displayNumber.writeEnd()});
  // With this copy closed, an Xvfb that dies early ends the pipe and readLine returns at once
  // instead of waiting out the timeout.
  displayNumber.closeWriteEnd();
  const std::string number = displayNumber.readLine(kStartTimeout);
  if (number.empty()) {
    ADD_FAILURE() << "Xvfb did not report a display number" << (logFile.empty() ? "" : "\n" + readFile(logFile));
    return;
  }
  // Xvfb's "99" becomes ":99". After a failure the name is not set.
  m_name = ":" + number;
}

WindowManager::WindowManager(const VirtualDisplay& display, const std::string& logFile) {
  m_openbox.emplace(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                    ProcessSetup{.environment = {"DISPLAY=" + display.name()}, .logFile = logFile});
  // Process has already reported the failed start.
  if (!m_openbox->started()) return;
  // A manager that follows the desktop conventions names its check window on
  // the root window once it has taken the screen.
  const auto until = std::chrono::steady_clock::now() + kStartTimeout;
  while (std::chrono::steady_clock::now() < until) {
    if (runOnDisplay(display, "/usr/bin/xprop -root _NET_SUPPORTING_WM_CHECK").out.find("window id") !=
        std::string::npos) {
      m_running = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "openbox did not take the display " << display.name()
                << (logFile.empty() ? "" : "\n" + readFile(logFile));
}

std::string desktopName(Desktop desktop) { return desktop == Desktop::Bare ? "Bare" : "WithWindowManager"; }

std::vector<std::string> qtEnvironment(const VirtualDisplay& display, const std::string& asanOptions) {
  const char* inherited = std::getenv("ASAN_OPTIONS");
  // Of repeated options the last holds.
  std::string asan = std::string(inherited != nullptr ? inherited : "") + ":strict_string_checks=0";
  // Added last so that the caller's options win over both the inherited ones and the one set here.
  if (!asanOptions.empty()) asan += ":" + asanOptions;
  return {"DISPLAY=" + display.name(), "QT_QPA_PLATFORM=xcb", "ASAN_OPTIONS=" + asan};
}

// xdotool reads title as a regular expression, anchored here to match the whole title, so
// characters such as "." or "(" in it need escaping. Gives the first window found, or "" after the
// timeout, without failing the test.
std::string waitForWindow(const VirtualDisplay& display, const std::string& title, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  const std::string command = "/usr/bin/xdotool search --onlyvisible --name " + shellQuote("^" + title + "$");
  while (true) {
    const std::string found = runOnDisplay(display, command).out;  // exits 1 while there is none
    if (const auto end = found.find('\n'); end != std::string::npos) return found.substr(0, end);
    if (std::chrono::steady_clock::now() >= until) return {};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

WindowGeometry windowGeometry(const VirtualDisplay& display, const std::string& window) {
  const std::string out = runOnDisplay(display, "/usr/bin/xdotool getwindowgeometry --shell " + shellQuote(window)).out;
  // Finds a line such as "WIDTH=800" and reads the number up to the line's end. A missing name
  // gives 0, so a window that is gone has an all-zero geometry.
  const auto value = [&out](const std::string& name) {
    const std::size_t at = out.find(name + "=");
    return at == std::string::npos ? 0 : std::atoi(out.c_str() + at + name.size() + 1);
  };
  return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// Empty when xdotool finds no active window, as on a display without a window manager.
std::string activeWindow(const VirtualDisplay& display) {
  std::string out = runOnDisplay(display, "/usr/bin/xdotool getactivewindow").out;
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

namespace {

// The xdotool words that move the pointer to (x, y) and wait until it is
// there; none when it is there already, since xdotool would then wait 15 s
// for a motion that never comes.
std::string moveWords(const VirtualDisplay& display, int x, int y) {
  const std::string at = runOnDisplay(display, "/usr/bin/xdotool getmouselocation --shell").out;
  // The newline in the search keeps X=10 from matching X=100.
  if (at.find("X=" + std::to_string(x) + "\n") != std::string::npos &&
      at.find("Y=" + std::to_string(y) + "\n") != std::string::npos) {
    return "";
  }
  return "mousemove --sync " + std::to_string(x) + " " + std::to_string(y) + " ";
}

}  // namespace

// Moving and clicking go into one xdotool call, which waits for the pointer to arrive before it
// clicks.
void clickAt(const VirtualDisplay& display, int x, int y) {
  act(display, "/usr/bin/xdotool " + moveWords(display, x, y) + "click 1");
}

void moveTo(const VirtualDisplay& display, int x, int y) {
  const std::string words = moveWords(display, x, y);
  // Without words there is nothing to run, and xdotool called without a command would fail the
  // test.
  if (!words.empty()) act(display, "/usr/bin/xdotool " + words);
}

void typeText(const VirtualDisplay& display, const std::string& text) {
  // The "--" ends the options, so a text that begins with "-" is typed too.
  act(display, "/usr/bin/xdotool type --delay 10 -- " + shellQuote(text));
}

void pressKey(const VirtualDisplay& display, const std::string& key) {
  act(display, "/usr/bin/xdotool key " + shellQuote(key));
}

// The key stays down on the display until keyUp is called with the same name.
void keyDown(const VirtualDisplay& display, const std::string& key) {
  act(display, "/usr/bin/xdotool keydown " + shellQuote(key));
}

void keyUp(const VirtualDisplay& display, const std::string& key) {
  act(display, "/usr/bin/xdotool keyup " + shellQuote(key));
}

void setKeyboardLayout(const VirtualDisplay& display, const std::string& layout, const std::string& variant) {
  act(display, "/usr/bin/setxkbmap -layout " + shellQuote(layout) + " -variant " + shellQuote(variant));
}

void focusWindow(const VirtualDisplay& display, const std::string& window) {
  // Sets the X input focus directly, which works without a window manager, and waits until the
  // window has it.
  act(display, "/usr/bin/xdotool windowfocus --sync " + shellQuote(window));
}

void screenshot(const VirtualDisplay& display, const std::string& window, const std::string& path) {
  act(display, "/usr/bin/import -depth 8 -window " + shellQuote(window) + " " + shellQuote(path));
}

bool desktopToolsPresent() {
  // Looks at the same absolute paths that the functions above run, so PATH plays no part.
  return access("/usr/bin/Xvfb", X_OK) == 0 && access("/usr/bin/xdotool", X_OK) == 0 &&
         access("/usr/bin/import", X_OK) == 0;
}

bool windowManagerPresent() { return access("/usr/bin/openbox", X_OK) == 0 && access("/usr/bin/xprop", X_OK) == 0; }

}  // namespace ratedesk::test

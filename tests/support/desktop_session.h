// Real processes for the desktop tests: children that always end with the
// test, an Xvfb display, and xdotool to type and click as a user would.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace ratedesk::test {

// How a child process starts; every field may stay as it is.
struct ProcessSetup {
  // "NAME=VALUE" replaces the inherited NAME; "NAME=" alone removes it.
  std::vector<std::string> environment{};
  std::string workingDir{};  // "": the test's own
  std::string logFile{};     // stdout and stderr appended there; "": inherited
  int stdoutFd = -1;         // stdout to this descriptor instead of the log
  int passFd = -1;           // becomes the child's descriptor 3
};

// A child process that always ends with the test: when the object dies
// (SIGTERM, then SIGKILL after 5 s), and when the test process dies first
// (an abort, a crash, a time-out kill), through SIGTERM from the kernel.
// That signal follows the thread that started the child: start children on
// the test's own thread.
class Process {
 public:
  // Starts argv[0] (a path) with the arguments; fails the test when it
  // cannot start it (started() is false then).
  explicit Process(const std::vector<std::string>& argv, const ProcessSetup& setup = {});
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  bool started() const { return m_pid > 0; }
  pid_t pid() const { return m_pid; }
  // The exit status once the process has ended within `timeout`; nothing
  // while it still runs, or when a signal ended it.
  std::optional<int> waitExit(std::chrono::milliseconds timeout);

 private:
  pid_t m_pid = -1;
  bool m_ended = false;
  std::optional<int> m_status;
};

// A pipe whose write end a child gets (ProcessSetup::stdoutFd or passFd),
// read here a line at a time.
class LinePipe {
 public:
  LinePipe();  // fails the test when no pipe can be made
  ~LinePipe();
  LinePipe(const LinePipe&) = delete;
  LinePipe& operator=(const LinePipe&) = delete;

  int writeEnd() const { return m_write; }
  // Closes this process's write end once the child holds its own, so that
  // the pipe ends when the child does.
  void closeWriteEnd();
  // The next line without its line break; "" at the end or after `timeout`.
  std::string readLine(std::chrono::milliseconds timeout);

 private:
  int m_read = -1;
  int m_write = -1;
};

// A virtual X display of width x height x 24 bits on a display number that
// Xvfb picks itself, ended with the object.
class VirtualDisplay {
 public:
  // Starts Xvfb, its output to logFile ("": inherited), and waits up to 15 s
  // for its display number; fails the test when none comes.
  explicit VirtualDisplay(const std::string& logFile = "", int width = 1366, int height = 768);
  const std::string& name() const { return m_name; }  // ":N"; "" when Xvfb did not start

 private:
  std::string m_name;
  std::optional<Process> m_xvfb;
};

// The openbox window manager on a display, ended with the object: the
// desktops of users always have one, and it changes how clicks and focus
// reach windows (a click is held until the manager has handled it).
class WindowManager {
 public:
  // Starts openbox, its output to logFile ("": inherited), and waits up to
  // 15 s until it manages the screen; fails the test when it does not.
  explicit WindowManager(const VirtualDisplay& display, const std::string& logFile = "");
  bool running() const { return m_running; }

 private:
  std::optional<Process> m_openbox;
  bool m_running = false;
};

// Whether a desktop test runs bare, as a kiosk would, or under a window manager.
enum class Desktop { Bare, WithWindowManager };
// "Bare" or "WithWindowManager", for the names of parameterised tests.
std::string desktopName(Desktop desktop);

// The environment a Qt program needs to show its windows on the display. Under
// AddressSanitizer its ASAN_OPTIONS (the test's own, then `asanOptions`) skip
// the strict string checks: libxkbcommon-x11, which Qt's xcb platform loads,
// strndup()s keymap names that are not NUL-terminated within their buffer.
std::vector<std::string> qtEnvironment(const VirtualDisplay& display, const std::string& asanOptions = "");

// The id of the visible window whose name is exactly `title`, waiting up to
// `timeout` for it; "" when none appears.
std::string waitForWindow(const VirtualDisplay& display, const std::string& title,
                          std::chrono::milliseconds timeout = std::chrono::seconds(15));

// Where a window lies on the screen and its size, without a frame that a
// window manager puts round it; all 0 when it cannot be told.
struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
WindowGeometry windowGeometry(const VirtualDisplay& display, const std::string& window);

// The id of the window that holds the input focus; "" when none does.
std::string activeWindow(const VirtualDisplay& display);

// Input through xdotool, as a user gives it: a click at a screen position,
// text and keys ("Return", "ctrl+a") to the window with the input focus.
// Each of these fails the test when its tool fails.
void clickAt(const VirtualDisplay& display, int x, int y);
void moveTo(const VirtualDisplay& display, int x, int y);
void typeText(const VirtualDisplay& display, const std::string& text);
void pressKey(const VirtualDisplay& display, const std::string& key);
// Holds a key down or lets it go ("ISO_Level3_Shift", AltGr).
void keyDown(const VirtualDisplay& display, const std::string& key);
void keyUp(const VirtualDisplay& display, const std::string& key);
// Gives the display's keyboard an XKB layout and variant (setxkbmap);
// programs that start after it type with it.
void setKeyboardLayout(const VirtualDisplay& display, const std::string& layout, const std::string& variant);
// Gives the window the input focus (there is no window manager to do it).
void focusWindow(const VirtualDisplay& display, const std::string& window);

// Saves a picture of a window ("root": the whole screen), 8 bits a channel,
// in the format the name ends in (.png, .ppm).
void screenshot(const VirtualDisplay& display, const std::string& window, const std::string& path);

// Whether Xvfb, xdotool and ImageMagick's import are installed.
bool desktopToolsPresent();
// Whether openbox is installed too.
bool windowManagerPresent();

}  // namespace ratedesk::test

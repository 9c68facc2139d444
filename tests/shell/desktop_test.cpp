// The real ratedesk program on a virtual X display, bare or with a window
// manager, against the stand-in program, driven by typing and clicking as a
// user would.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "sheets/value.h"
#include "shell/device_id.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::clickAt;
using test::waitForWindow;

const std::string kEmail = "clerk@ratedesk.test";
const std::string kPassword = "Harbour-Crane-42";
const std::string kSecret = "joblog-secret-7f3a";

// Screen positions: both windows stand at (1020, 100), 341 x 501.
constexpr int kLeft = 1020;
constexpr int kTop = 100;
struct Spot {
  int x;
  int y;
};
constexpr Spot kEmailField{kLeft + 170, kTop + 197};
constexpr Spot kPasswordField{kLeft + 170, kTop + 241};
constexpr Spot kLoginButton{kLeft + 170, kTop + 313};
constexpr Spot kLoginClose{kLeft + 313, kTop + 26};
constexpr Spot kHome{kLeft + 170, kTop + 85};
constexpr Spot kExcelTemplate{kLeft + 65, kTop + 205};
constexpr Spot kHyundai{kLeft + 170, kTop + 320};
constexpr Spot kHsud{kLeft + 170, kTop + 432};
constexpr Spot kRateFeeding{kLeft + 275, kTop + 205};
constexpr Spot kMainClose{kLeft + 308, kTop + 35};
constexpr Spot kAlarm{kLeft + 235, kTop + 34};

void click(const test::VirtualDisplay& display, Spot spot) { clickAt(display, spot.x, spot.y); }

std::string screenshotPath(const std::string& name) {
  const fs::path folder = fs::path(RATEDESK_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return (folder / (name + ".png")).string();
}

// A working folder with the forms, the icon, the port table and the sample
// sheet; a stand-in; a display; and the program started there.
class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    if (!test::desktopToolsPresent()) GTEST_SKIP() << "Xvfb, xdotool or ImageMagick is not installed";
    for (const char* file : {"loginWindow.ui", "UserInterface.ui", "Tarvick.ico"}) {
      fs::copy_file(fs::path(RATEDESK_RUNTIME_DIR) / file, m_work.path() / file);
    }
    for (const char* file : {"port_codes.xlsx", "Hyundai_AUEC_March.xlsx", "HSUD_AU_Q2.xlsx"}) {
      fs::copy_file(test::sourcePath(std::string("samples/") + file), m_work.path() / file);
    }
    m_display.emplace(m_logs.file("xvfb.log"));
    ASSERT_FALSE(m_display->name().empty()) << test::readFile(m_logs.file("xvfb.log"));

    std::vector<std::string> standin = {RATEDESK_RUNTIME_DIR "/ratedesk-standin",
                                        "--port-file",
                                        m_logs.file("port"),
                                        "--data",
                                        m_logs.file("joblog.json"),
                                        "--user",
                                        kEmail + ":" + kPassword,
                                        "--auth",
                                        kSecret};
    for (const std::string& argument : standinFaults()) standin.push_back(argument);
    m_standin.emplace(standin, test::ProcessSetup{.logFile = m_logs.file("standin.log")});
    for (int i = 0; i < 200 && !fs::exists(m_logs.file("port")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(fs::exists(m_logs.file("port"))) << test::readFile(m_logs.file("standin.log"));
    m_port = std::stoi(test::readFile(m_logs.file("port")));
  }

  // The stand-in's fault options ("--refuse-after", "2", ...) for a test.
  virtual std::vector<std::string> standinFaults() const { return {}; }

  // Starts the program against the stand-in (another login service when
  // `loginUrl` is given), with a file manager that notes the folders it is
  // asked to open in openedFolders().
  void startProgram(const std::string& loginUrl = "") {
    const std::string base = "http://127.0.0.1:" + std::to_string(m_port);
    const fs::path tools = m_logs.path() / "tools";
    fs::create_directories(tools);
    std::ofstream(tools / "xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$*\" >>'" << m_logs.file("opened.txt") << "'\n";
    fs::permissions(tools / "xdg-open", fs::perms::owner_all);
    // Full unwinding lets leaks inside the X and Qt libraries match the leak
    // suppressions.
    std::vector<std::string> environment = test::qtEnvironment(*m_display, "fast_unwind_on_malloc=0");
    const char* path = std::getenv("PATH");
    environment.insert(environment.end(),
                       {"RATEDESK_LOGIN_URL=" + (loginUrl.empty() ? base : loginUrl),
                        "RATEDESK_JOBLOG_URL=" + base + "/", "RATEDESK_JOBLOG_AUTH=" + kSecret,
                        "PATH=" + tools.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")});
    m_program.emplace(
        std::vector<std::string>{RATEDESK_RUNTIME_DIR "/ratedesk"},
        test::ProcessSetup{
            .environment = environment, .workingDir = m_work.path().string(), .logFile = m_logs.file("ratedesk.log")});
  }

  void startWindowManager() {
    m_manager.emplace(*m_display, m_logs.file("openbox.log"));
    ASSERT_TRUE(m_manager->running());
  }

  std::string programLog() { return test::readFile(m_logs.file("ratedesk.log")); }
  std::string openedFolders() {
    return fs::exists(m_logs.file("opened.txt")) ? test::readFile(m_logs.file("opened.txt")) : "";
  }

  // Types the e-mail and password into the login window and presses the button.
  void logIn(const std::string& window, const std::string& password) {
    test::focusWindow(*m_display, window);
    click(*m_display, kEmailField);
    test::pressKey(*m_display, "ctrl+a");  // typing replaces what an earlier try left
    test::typeText(*m_display, kEmail);
    click(*m_display, kPasswordField);
    test::pressKey(*m_display, "ctrl+a");
    test::typeText(*m_display, password);
    click(*m_display, kLoginButton);
  }

  // Answers the message box titled `title` with Return, after a screenshot.
  void answerBox(const std::string& title, const std::string& shot) {
    const std::string box = waitForWindow(*m_display, title);
    ASSERT_FALSE(box.empty()) << "no message box \"" << title << "\"\n" << programLog();
    test::screenshot(*m_display, box, screenshotPath(shot));
    test::focusWindow(*m_display, box);
    test::pressKey(*m_display, "Return");
    for (int i = 0; i < 100 && !waitForWindow(*m_display, title, std::chrono::milliseconds(1)).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  // Logs in with the right password; the main window's id ("" after a failure).
  std::string logInToMain() {
    const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
    EXPECT_FALSE(login.empty()) << programLog();
    if (login.empty()) return {};
    logIn(login, kPassword);
    const std::string main = waitForWindow(*m_display, "ratedesk");
    EXPECT_FALSE(main.empty()) << programLog();
    return main;
  }

  // Opens the error box's details ("Show Details...", after OK by Tab),
  // expects the box to grow by at least 100 px to show them, takes a
  // screenshot of the screen and closes the box with OK.
  void readDetailsAndClose(const std::string& box, const std::string& shot) {
    const test::WindowGeometry closed = test::windowGeometry(*m_display, box);
    test::focusWindow(*m_display, box);
    test::pressKey(*m_display, "Tab");
    test::pressKey(*m_display, "space");
    test::WindowGeometry open = closed;
    for (int i = 0; i < 100 && open.height < closed.height + 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      open = test::windowGeometry(*m_display, box);
    }
    EXPECT_GE(open.height, closed.height + 100) << "the details did not open";
    EXPECT_GE(open.width, 500);
    test::screenshot(*m_display, "root", screenshotPath(shot));
    test::pressKey(*m_display, "shift+Tab");  // back to OK
    answerBox("Error", shot + "_box");
  }

  void expectExitZero() {
    const auto status = m_program->waitExit(std::chrono::seconds(10));
    ASSERT_TRUE(status.has_value()) << "ratedesk did not end\n" << programLog();
    EXPECT_EQ(*status, 0) << programLog();
    const std::string log = programLog();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  }

  // The stand-in's data as kept in its file.
  nlohmann::json joblog() {
    if (!fs::exists(m_logs.file("joblog.json"))) return nlohmann::json::object();
    return nlohmann::json::parse(test::readFile(m_logs.file("joblog.json")));
  }

  test::ScratchDir m_work;
  test::ScratchDir m_logs;
  std::optional<test::VirtualDisplay> m_display;
  std::optional<test::WindowManager> m_manager;
  std::optional<test::Process> m_standin;
  std::optional<test::Process> m_program;
  int m_port = 0;
};

// The same, bare and under openbox.
class DesktopUnder : public Desktop, public testing::WithParamInterface<test::Desktop> {
 protected:
  void SetUp() override {
    Desktop::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (GetParam() == test::Desktop::WithWindowManager) {
      if (!test::windowManagerPresent()) GTEST_SKIP() << "openbox or xprop is not installed";
      startWindowManager();
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Desktops, DesktopUnder, testing::Values(test::Desktop::Bare, test::Desktop::WithWindowManager),
                         [](const auto& info) { return test::desktopName(info.param); });

TEST_P(DesktopUnder, LogInConvertHyundaiAndHsudSheetsAndCancelARun) {
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  test::screenshot(*m_display, login, screenshotPath("login_window"));
  logIn(login, "not-the-password");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(*m_display, login, screenshotPath("login_rejected"));
  EXPECT_FALSE(joblog().contains("Login_Details"));

  logIn(login, kPassword);
  const std::string main = waitForWindow(*m_display, "ratedesk");
  ASSERT_FALSE(main.empty()) << programLog();
  click(*m_display, kHome);
  click(*m_display, kExcelTemplate);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  test::screenshot(*m_display, main, screenshotPath("main_window"));

  click(*m_display, kHyundai);
  const std::string dialog = waitForWindow(*m_display, "Select Hyundai Excel Sheet");
  ASSERT_FALSE(dialog.empty()) << programLog();
  test::screenshot(*m_display, dialog, screenshotPath("file_dialog"));
  test::focusWindow(*m_display, dialog);
  const fs::path sheet = m_work.path() / "Hyundai_AUEC_March.xlsx";
  test::typeText(*m_display, sheet.string());
  test::pressKey(*m_display, "Return");
  answerBox("Process Status", "completion_message");

  // The two workbooks beside the sheet, read back by openpyxl.
  const std::string filled = (m_work.path() / "Hyundai_AUEC_March_Filled.xls").string();
  const std::string cubic = (m_work.path() / "Hyundai_AUEC_March_CubicValues.xls").string();
  ASSERT_TRUE(fs::exists(filled)) << programLog();
  ASSERT_TRUE(fs::exists(cubic));
  const std::string cells = test::runPython(
      "import openpyxl, sys\n"
      "f = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active  # Office Open XML despite .xls\n"
      "c = openpyxl.load_workbook(open(sys.argv[2], 'rb')).active\n"
      "print(f.max_row, c.max_row, f['A2'].value, f['C2'].value, f['G4'].value, f['S2'].value, c['A3'].value)\n",
      test::shellQuote(filled) + " " + test::shellQuote(cubic));
  EXPECT_EQ(cells, "19 18 CNSGH BUSAN 40Hc 2024-03-01 1850\n");

  // The HSUD sample has one destination the port table lacks.
  click(*m_display, kHsud);
  const std::string hsudDialog = waitForWindow(*m_display, "Select HSUD Excel Sheet");
  ASSERT_FALSE(hsudDialog.empty()) << programLog();
  test::focusWindow(*m_display, hsudDialog);
  test::typeText(*m_display, (m_work.path() / "HSUD_AU_Q2.xlsx").string());
  test::pressKey(*m_display, "Return");
  answerBox("Warning", "mismatch_warning");
  answerBox("Process Status", "hsud_completion_message");
  EXPECT_TRUE(fs::exists(m_work.path() / "HSUD_AU_Q2_Filled.xls")) << programLog();
  EXPECT_TRUE(fs::exists(m_work.path() / "HSUD_AU_Q2_CubicValues.xls"));

  // A cancelled dialog fails the run, and the window stays usable.
  click(*m_display, kHsud);
  const std::string cancelled = waitForWindow(*m_display, "Select HSUD Excel Sheet");
  ASSERT_FALSE(cancelled.empty()) << programLog();
  test::focusWindow(*m_display, cancelled);
  test::pressKey(*m_display, "Escape");
  answerBox("Error", "error_message");

  click(*m_display, kMainClose);
  expectExitZero();

  const nlohmann::json data = joblog();
  const std::string id = deviceId();
  const auto& logins = data["Login_Details"][id];
  ASSERT_EQ(logins.size(), 1u) << data.dump(2);
  EXPECT_EQ(logins.begin()->at("User"), kEmail);
  EXPECT_EQ(logins.begin()->dump().find(kPassword), std::string::npos);

  const auto& hyundai = data["Job_Details"]["Excel_Automation"]["Hyundai"][id];
  ASSERT_EQ(hyundai.size(), 1u) << data.dump(2);
  const auto& record = hyundai.begin()->at("Hyundai_AUEC_March");
  EXPECT_EQ(record.at("Status"), "Success");
  EXPECT_EQ(record.at("Number Of Lines"), 18);
  EXPECT_TRUE(record.at("Execution Time ").is_number_float());

  // Pushed in order, so the keys the database made sort as the runs ran.
  const auto& hsud = data["Job_Details"]["Excel_Automation"]["HSUD"][id];
  ASSERT_EQ(hsud.size(), 2u) << data.dump(2);
  const auto& converted = hsud.begin().value();
  EXPECT_EQ(converted.at("Status"), "Success");
  EXPECT_EQ(converted.at("File Name "), "HSUD_AU_Q2");
  EXPECT_EQ(converted.at("Number Of Lines Processed"), 16);
  EXPECT_EQ(converted.at("Location mismatches"), nlohmann::json({{"Port Of Loading", 0}, {"Port Of Destination", 2}}));
  EXPECT_EQ(std::next(hsud.begin()).value().at("Status"), "Fail");
}

// Without the mouse at all: the login window opens with the keyboard focus
// in the e-mail field, Tab goes on to the password field and the button,
// and Enter or Return on the focused button presses it.
TEST_P(DesktopUnder, TheKeyboardAloneLogsIn) {
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // what a user takes to start typing
  test::typeText(*m_display, kEmail);
  test::pressKey(*m_display, "Tab");
  test::typeText(*m_display, "wrong");
  test::pressKey(*m_display, "Tab");
  test::pressKey(*m_display, "KP_Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(*m_display, login, screenshotPath("login_button_focused_" + test::desktopName(GetParam())));
  EXPECT_TRUE(waitForWindow(*m_display, "ratedesk", std::chrono::milliseconds(200)).empty());
  EXPECT_FALSE(joblog().contains("Login_Details")) << programLog();

  test::pressKey(*m_display, "shift+Tab");
  test::pressKey(*m_display, "ctrl+a");
  test::typeText(*m_display, kPassword);
  test::pressKey(*m_display, "Tab");
  test::pressKey(*m_display, "Return");
  const std::string main = waitForWindow(*m_display, "ratedesk");
  ASSERT_FALSE(main.empty()) << programLog();
  click(*m_display, kMainClose);
  expectExitZero();

  const nlohmann::json data = joblog();
  const auto& logins = data["Login_Details"][deviceId()];
  ASSERT_EQ(logins.size(), 1u) << data.dump(2);
  EXPECT_EQ(logins.begin()->at("User"), kEmail);
}

// A picture of the screen as read from a binary PPM file.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Picture p;
  in >> magic >> p.width >> p.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || p.width <= 0 || p.height <= 0) return {};
  p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
  return in ? p : Picture{};
}

// Relative luminance as the contrast of text against its ground is measured.
double luminance(const unsigned char* rgb) {
  double l[3];
  for (int k = 0; k < 3; ++k) {
    const double c = rgb[k] / 255.0;
    l[k] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

double contrast(const unsigned char* a, const unsigned char* b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool isGreen(const unsigned char* rgb) { return rgb[0] < 40 && rgb[1] > 100 && rgb[1] < 160 && rgb[2] < 40; }

// Hovering a button shows its tooltip in the window's style: framed by the
// green 4 px border, its text readable against its ground.
TEST_P(DesktopUnder, TheTooltipIsFramedGreenAndReadable) {
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, kPassword);
  const std::string main = waitForWindow(*m_display, "ratedesk");
  ASSERT_FALSE(main.empty()) << programLog();
  test::focusWindow(*m_display, main);
  test::moveTo(*m_display, kAlarm.x, kAlarm.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // Qt waits 700 ms before it shows a tooltip
  const std::string shot = screenshotPath("tooltip_" + test::desktopName(GetParam()));
  test::screenshot(*m_display, "root", shot);
  const std::string ppm = m_logs.file("screen.ppm");
  test::screenshot(*m_display, "root", ppm);
  const Picture screen = readPpm(ppm);
  ASSERT_GT(screen.width, 0);

  // The green frame: the bounds of the green pixels, each side 4 px of green.
  int left = screen.width, right = -1, top = screen.height, bottom = -1;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (!isGreen(screen.at(x, y))) continue;
      left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  ASSERT_GE(right - left, 30) << "no green frame on the screen: " << shot;
  ASSERT_GE(bottom - top, 14) << shot;
  EXPECT_LT(std::abs((left + right) / 2 - kAlarm.x), 200) << "the frame is far from the pointer: " << shot;
  int frame = 0, green = 0;
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      if (x >= left + 4 && x <= right - 4 && y >= top + 4 && y <= bottom - 4) continue;
      ++frame;
      green += isGreen(screen.at(x, y));
    }
  }
  EXPECT_EQ(green, frame) << "the frame is not 4 px of green all round: " << shot;

  // Inside: the ground is its most frequent colour; the text the pixels
  // farthest from it, white on a dark ground.
  std::map<std::array<unsigned char, 3>, int> colours;
  for (int y = top + 4; y <= bottom - 4; ++y) {
    for (int x = left + 4; x <= right - 4; ++x) {
      const unsigned char* c = screen.at(x, y);
      ++colours[{c[0], c[1], c[2]}];
    }
  }
  ASSERT_FALSE(colours.empty());
  const auto ground = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  double best = 1;
  int textPixels = 0;
  for (const auto& [colour, count] : colours) {
    const double c = contrast(colour.data(), ground.data());
    best = std::max(best, c);
    if (c >= 3) textPixels += count;
  }
  EXPECT_GE(best, 7.0) << "the text does not stand out from its ground: " << shot;
  EXPECT_GE(textPixels, 20) << "no text inside the frame: " << shot;
  EXPECT_LT(luminance(ground.data()), 0.2) << "white text needs a dark ground: " << shot;
}

TEST_F(Desktop, ClosingTheLoginWindowAfterARejectedPressEndsWithStatusZero) {
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, "wrong");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  click(*m_display, kLoginClose);
  expectExitZero();
  EXPECT_TRUE(waitForWindow(*m_display, "ratedesk", std::chrono::milliseconds(200)).empty());
  EXPECT_FALSE(joblog().contains("Login_Details"));
}

TEST_F(Desktop, AMissingMainFormIsReportedAndEndsWithStatusZero) {
  fs::remove(m_work.path() / "UserInterface.ui");
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, kPassword);
  answerBox("ratedesk", "form_missing_message");
  expectExitZero();
  EXPECT_NE(programLog().find("cannot open the form file \"UserInterface.ui\""), std::string::npos);
  EXPECT_EQ(joblog()["Login_Details"][deviceId()].size(), 1u);
}

// The stand-in stops listening after the login and its record, so that the
// job's record meets a job log that cannot be reached.
class DesktopWithJobLogGone : public Desktop {
 protected:
  std::vector<std::string> standinFaults() const override { return {"--refuse-after", "2"}; }
};

// Under a window manager: the completion box names the workbooks and opens
// their folder; the record that cannot be pushed after it brings the error
// box, whose details grow the box; the failure record is not tried again.
TEST_F(DesktopWithJobLogGone, AFailedRecordAfterCompletionSaysWhatWasWritten) {
  if (!test::windowManagerPresent()) GTEST_SKIP() << "openbox or xprop is not installed";
  startWindowManager();
  startProgram();
  ASSERT_FALSE(logInToMain().empty());
  click(*m_display, kHome);
  click(*m_display, kExcelTemplate);
  click(*m_display, kHyundai);
  const std::string dialog = waitForWindow(*m_display, "Select Hyundai Excel Sheet");
  ASSERT_FALSE(dialog.empty()) << programLog();
  test::focusWindow(*m_display, dialog);
  test::typeText(*m_display, (m_work.path() / "Hyundai_AUEC_March.xlsx").string());
  test::pressKey(*m_display, "Return");

  // "Open Folder" (after OK, by Tab) asks the file manager for the sheet's folder.
  const std::string completion = waitForWindow(*m_display, "Process Status");
  ASSERT_FALSE(completion.empty()) << programLog();
  test::screenshot(*m_display, "root", screenshotPath("completion_written_files"));
  test::focusWindow(*m_display, completion);
  test::pressKey(*m_display, "Tab");
  test::pressKey(*m_display, "space");
  for (int i = 0; i < 100 && openedFolders().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(openedFolders(), "file://" + m_work.path().string() + "\n");
  EXPECT_FALSE(waitForWindow(*m_display, "Process Status", std::chrono::milliseconds(1)).empty());  // still open
  test::pressKey(*m_display, "shift+Tab");
  test::pressKey(*m_display, "Return");

  // The record meets no job log: "Show Details..." (after OK, by Tab) opens
  // the reason, and the box grows to show it.
  const std::string error = waitForWindow(*m_display, "Error");
  ASSERT_FALSE(error.empty()) << programLog();
  readDetailsAndClose(error, "error_details_after_completion");
  click(*m_display, kMainClose);
  expectExitZero();

  const std::string log = programLog();
  EXPECT_NE(log.find("the failure record of the Hyundai conversion run was not pushed: the job log could not be "
                     "reached a moment ago"),
            std::string::npos)
      << log;
  EXPECT_TRUE(fs::exists(m_work.path() / "Hyundai_AUEC_March_Filled.xls"));
  EXPECT_TRUE(fs::exists(m_work.path() / "Hyundai_AUEC_March_CubicValues.xls"));
  const nlohmann::json data = joblog();
  EXPECT_EQ(data["Login_Details"][deviceId()].size(), 1u) << data.dump(2);
  EXPECT_FALSE(data.contains("Job_Details")) << data.dump(2);
}

// A login service that is down is not a refused password: an error box says
// so, with the reason behind its details, and the window stays for another try.
TEST_F(Desktop, ALoginServiceThatIsDownSaysSo) {
  if (!test::windowManagerPresent()) GTEST_SKIP() << "openbox or xprop is not installed";
  startWindowManager();
  startProgram("http://127.0.0.1:" + std::to_string(test::closedPort()));
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, kPassword);
  const std::string error = waitForWindow(*m_display, "Error");
  ASSERT_FALSE(error.empty()) << "no error box for a service that is down\n" << programLog();
  readDetailsAndClose(error, "login_service_down");
  EXPECT_FALSE(waitForWindow(*m_display, "ratedesk - Log in", std::chrono::milliseconds(200)).empty());
  EXPECT_TRUE(waitForWindow(*m_display, "ratedesk", std::chrono::milliseconds(200)).empty());
  click(*m_display, kLoginClose);
  expectExitZero();
  EXPECT_NE(programLog().find("ratedesk: the login could not be checked: no answer from"), std::string::npos)
      << programLog();
  EXPECT_FALSE(joblog().contains("Login_Details"));
}

// Rate feeding into the stand-in rate entry screen, full screen behind the
// program: after a feed, and after one stopped at A6 by "1,200" (the five
// values before it landed, the error box tells so behind its details), the
// main window is in front again with the keyboard once the box is closed.
TEST_F(Desktop, AStoppedFeedSaysHowFarItGotAndTheMainWindowComesBack) {
  if (!test::windowManagerPresent()) GTEST_SKIP() << "openbox or xprop is not installed";
  startWindowManager();
  const std::string feed =
      test::saveColumnA((m_work.path() / "feed.xlsx").string(),
                        {Value::number(100), Value::number(200), Value::number(300), Value::number(400),
                         Value::number(500), Value::text("1,200"), Value::number(700)});
  test::LinePipe out;
  test::Process rateEntry(
      {RATEDESK_RUNTIME_DIR "/rate_entry_standin", m_logs.file("landed.txt")},
      test::ProcessSetup{.environment = test::qtEnvironment(*m_display, "detect_leaks=0"), .stdoutFd = out.writeEnd()});
  out.closeWriteEnd();
  ASSERT_EQ(out.readLine(std::chrono::seconds(15)), "ready");
  const std::string screen = test::activeWindow(*m_display);

  startProgram();
  const std::string main = logInToMain();
  ASSERT_FALSE(main.empty());
  click(*m_display, kHome);
  const auto feedSheet = [&](const std::string& sheet) {
    click(*m_display, kRateFeeding);
    const std::string dialog = waitForWindow(*m_display, "Select excel file");
    ASSERT_FALSE(dialog.empty()) << programLog();
    test::focusWindow(*m_display, dialog);
    test::typeText(*m_display, sheet);
    test::pressKey(*m_display, "Return");
  };
  const auto mainInFront = [&] {
    std::string active;
    for (int i = 0; i < 100 && (active = test::activeWindow(*m_display)) != main; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return active == main;
  };

  // Three values fed: the main window is back after "Process Completed".
  feedSheet(test::saveColumnA((m_work.path() / "three.xlsx").string(),
                              {Value::number(7), Value::number(8), Value::number(9)}));
  ASSERT_FALSE(waitForWindow(*m_display, "Process Status").empty()) << programLog();
  test::screenshot(*m_display, "root", screenshotPath("feed_completed"));
  answerBox("Process Status", "feed_completed_box");
  EXPECT_TRUE(mainInFront()) << "the main window is not in front after a feed";

  // The values before A6 land (over the three of the first run).
  feedSheet(feed);
  const std::string error = waitForWindow(*m_display, "Error");
  ASSERT_FALSE(error.empty()) << programLog();
  readDetailsAndClose(error, "feed_stopped");
  EXPECT_TRUE(mainInFront()) << "the main window is not in front after a stopped feed";

  test::focusWindow(*m_display, screen);
  test::pressKey(*m_display, "F12");
  ASSERT_EQ(rateEntry.waitExit(std::chrono::seconds(15)), 0);
  EXPECT_EQ(test::readFile(m_logs.file("landed.txt")), "row 1 100\nrow 2 200\nrow 3 300\nrow 4 400\nrow 5 500\n");
  click(*m_display, kMainClose);
  expectExitZero();
  EXPECT_NE(programLog().find("ratedesk: the rate feeding run failed: A6 holds \"1,200\", which is not a whole number"),
            std::string::npos)
      << programLog();
  const nlohmann::json data = joblog();
  const auto& feeding = data["Job_Details"]["CargoWise_Automation"][deviceId()];
  ASSERT_EQ(feeding.size(), 2u) << data.dump(2);
  EXPECT_EQ(feeding.begin()->at("Status"), "Successfull");
  EXPECT_EQ(std::next(feeding.begin())->at("Status"), "Fail");
}

}  // namespace
}  // namespace ratedesk

// The fixture of the desktop tests: the real ratedesk program on a virtual X
// display, bare or with a window manager, against the stand-in program.
#pragma once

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
#include "tests/support/window_spots.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::click;
using test::kAlarm;
using test::kEmailField;
using test::kExcelTemplate;
using test::kHome;
using test::kHsud;
using test::kHyundai;
using test::kLoginButton;
using test::kLoginClose;
using test::kMainClose;
using test::kPasswordField;
using test::kRateDifference;
using test::kRateFeeding;
using test::waitForWindow;

const std::string kEmail = "clerk@ratedesk.test";
const std::string kPassword = "Harbour-Crane-42";
const std::string kSecret = "joblog-secret-7f3a";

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
    for (const char* file :
         {"port_codes.xlsx", "Hyundai_AUEC_March.xlsx", "Hyundai_AUEC_April.xlsx", "HSUD_AU_Q2.xlsx"}) {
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

}  // namespace
}  // namespace ratedesk

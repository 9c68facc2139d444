// The Windows build of the desktop program under Wine, on a virtual display
// with openbox, against the stand-in server on this machine, driven by
// typing and clicking as a clerk would. Runs only when RATEDESK_WINDOWS_BUILD
// names the build (tests/support/wine_session.h).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"
#include "tests/support/window_spots.h"
#include "tests/wine/wine_session.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;
using test::click;
using test::waitForWindow;

const std::string kEmail = "clerk@ratedesk.test";
const std::string kPassword = "Harbour-Crane-42";
const std::string kSecret = "joblog-secret-7f3a";

// Wine's first start of a Qt program in a fresh prefix takes seconds; a
// window that has not come in this time will not come.
constexpr std::chrono::seconds kFirstWindow{120};
constexpr std::chrono::seconds kWindow{30};

std::string screenshotPath(const std::string& name) {
  const fs::path folder = fs::path(RATEDESK_BINARY_DIR) / "screenshots";
  fs::create_directories(folder);
  return (folder / ("wine_" + name + ".png")).string();
}

// "YYYY-MM-DD HH:MM:SS" with or without six digits of fraction.
bool isTimestamp(const nlohmann::json& value) {
  static const std::regex form(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d(\.\d{6})?)");
  return value.is_string() && std::regex_match(value.get<std::string>(), form);
}

std::set<std::string> keysOf(const nlohmann::json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

// A working folder with the forms, the icon and the port table of the
// package; the stand-in server; a display with openbox; Wine on it.
class WineDesktop : public testing::Test {
 protected:
  void SetUp() override {
    if (const std::string missing = test::windowsBuildMissing(); !missing.empty()) GTEST_SKIP() << missing;
    m_display.emplace(m_logs.file("xvfb.log"));
    ASSERT_FALSE(m_display->name().empty());
    m_manager.emplace(*m_display, m_logs.file("openbox.log"));
    ASSERT_TRUE(m_manager->running());
    // A US International keyboard: AltGr+i gives "\u00ed", AltGr+q "\u00e4".
    // Without the letters on its keys, xdotool would type each by remapping
    // one spare key, faster than Wine takes up the new mapping.
    test::setKeyboardLayout(*m_display, "us", "altgr-intl");
    m_wine.emplace(*m_display, m_logs.file("wine.log"));
    ASSERT_TRUE(m_wine->ready());

    // The package's own forms, icon and port table.
    for (const char* file : {"loginWindow.ui", "UserInterface.ui", "Tarvick.ico", "port_codes.xlsx"}) {
      fs::copy_file(m_wine->package() / file, m_work.path() / file);
    }

    m_standin.emplace(
        std::vector<std::string>{RATEDESK_RUNTIME_DIR "/ratedesk-standin", "--port-file", m_logs.file("port"), "--data",
                                 m_logs.file("joblog.json"), "--user", kEmail + ":" + kPassword, "--auth", kSecret},
        test::ProcessSetup{.logFile = m_logs.file("standin.log")});
    for (int i = 0; i < 200 && !fs::exists(m_logs.file("port")); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(fs::exists(m_logs.file("port"))) << test::readFile(m_logs.file("standin.log"));
    m_port = std::stoi(test::readFile(m_logs.file("port")));
  }

  // Starts ratedesk.exe in the working folder and logs in with the keyboard
  // alone, a wrong password first; gives the main window's id.
  std::string startAndLogIn() {
    const std::string base = "http://127.0.0.1:" + std::to_string(m_port);
    m_program.emplace(m_wine->command("ratedesk"),
                      test::ProcessSetup{.environment = m_wine->environment({"RATEDESK_LOGIN_URL=" + base,
                                                                             "RATEDESK_JOBLOG_URL=" + base + "/",
                                                                             "RATEDESK_JOBLOG_AUTH=" + kSecret}),
                                         .workingDir = m_work.path().string(),
                                         .logFile = m_logs.file("ratedesk.log")});
    const std::string login = waitForWindow(*m_display, "ratedesk - Log in", kFirstWindow);
    if (login.empty()) {
      ADD_FAILURE() << "no login window\n" << programLog();
      return "";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // what a clerk takes to start typing
    test::typeText(*m_display, kEmail);
    test::pressKey(*m_display, "Tab");
    test::typeText(*m_display, "wrong");
    test::pressKey(*m_display, "Return");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(waitForWindow(*m_display, "ratedesk", std::chrono::milliseconds(200)).empty());
    EXPECT_FALSE(joblog().contains("Login_Details")) << programLog();

    test::pressKey(*m_display, "ctrl+a");  // the focus stays in the password field
    test::typeText(*m_display, kPassword);
    test::pressKey(*m_display, "Tab");
    test::pressKey(*m_display, "Return");  // on the focused button
    const std::string main = waitForWindow(*m_display, "ratedesk", kWindow);
    if (main.empty()) ADD_FAILURE() << "no main window after the login\n" << programLog();
    return main;
  }

  // Home > Excel template > Hyundai rate sheet; the file chosen by typing
  // its Windows path into the dialog.
  void convertHyundai(const fs::path& sheet, const std::string& shot) {
    click(*m_display, test::kHyundai);
    const std::string dialog = waitForWindow(*m_display, "Select Hyundai Excel Sheet", kWindow);
    ASSERT_FALSE(dialog.empty()) << programLog();
    test::focusWindow(*m_display, dialog);
    typeName(test::windowsPath(sheet));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    test::screenshot(*m_display, dialog, screenshotPath(shot));
    test::pressKey(*m_display, "Return");
  }

  // Types a text as a clerk does on a US International keyboard: an
  // accented letter with AltGr held around its key. Typed by xdotool in one
  // go, AltGr pressed and let go right between the neighbouring keys, the
  // letters came under Wine without it or on the wrong key in 2 runs of 9;
  // held a moment before and after, they came right in every run.
  void typeName(const std::string& text) {
    static const std::map<std::string, std::string> kAltGrKeys = {{"\u00ed", "i"}, {"\u00e4", "q"}};
    std::string plain;
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t length = (static_cast<unsigned char>(text[i]) & 0xE0) == 0xC0 ? 2 : 1;
      const auto altGr = kAltGrKeys.find(text.substr(i, length));
      if (altGr == kAltGrKeys.end()) {
        plain += text.substr(i, length);
      } else {
        if (!plain.empty()) test::typeText(*m_display, plain);
        plain.clear();
        test::keyDown(*m_display, "ISO_Level3_Shift");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        test::pressKey(*m_display, altGr->second);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        test::keyUp(*m_display, "ISO_Level3_Shift");
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      i += length;
    }
    if (!plain.empty()) test::typeText(*m_display, plain);
  }

  // Answers the message box titled `title` with Return, after a screenshot.
  void answerBox(const std::string& title, const std::string& shot) {
    const std::string box = waitForWindow(*m_display, title, kWindow);
    if (box.empty()) test::screenshot(*m_display, "root", screenshotPath(shot + "_missing"));
    ASSERT_FALSE(box.empty()) << "no message box \"" << title << "\", the screen: " << screenshotPath(shot + "_missing")
                              << "\n"
                              << programLog();
    test::screenshot(*m_display, box, screenshotPath(shot));
    test::focusWindow(*m_display, box);
    test::pressKey(*m_display, "Return");
    for (int i = 0; i < 100 && !waitForWindow(*m_display, title, std::chrono::milliseconds(1)).empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(waitForWindow(*m_display, title, std::chrono::milliseconds(1)).empty())
        << "\"" << title << "\" stays open";
  }

  void closeAndExpectExitZero() {
    click(*m_display, test::kMainClose);
    const auto status = m_program->waitExit(std::chrono::seconds(30));
    ASSERT_TRUE(status.has_value()) << "ratedesk.exe did not end\n" << programLog();
    EXPECT_EQ(*status, 0) << programLog();
    const std::string log = programLog();
    EXPECT_EQ(log.find(kPassword), std::string::npos) << log;
    EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  }

  std::string programLog() { return test::readFile(m_logs.file("ratedesk.log")); }

  // The node at a path of the job log ("Job_Details/..."); {} when it is not there.
  static nlohmann::json node(const nlohmann::json& data, const std::string& path) {
    return data.value(nlohmann::json::json_pointer("/" + path), nlohmann::json::object());
  }

  nlohmann::json joblog() {
    if (!fs::exists(m_logs.file("joblog.json"))) return nlohmann::json::object();
    return nlohmann::json::parse(test::readFile(m_logs.file("joblog.json")));
  }

  // The one device id the job log holds the login under, with its record
  // checked; "" when there is not exactly one.
  std::string loggedInDevice(const nlohmann::json& data) {
    const nlohmann::json devices = node(data, "Login_Details");
    if (devices.size() != 1) {
      ADD_FAILURE() << data.dump(2);
      return "";
    }
    const std::string id = devices.begin().key();
    EXPECT_TRUE(std::regex_match(id, std::regex("0x[0-9a-f]{1,12}"))) << id;
    const nlohmann::json& logins = devices.begin().value();
    EXPECT_EQ(logins.size(), 1u) << data.dump(2);
    const nlohmann::json& login = logins.begin().value();
    EXPECT_EQ(keysOf(login), (std::set<std::string>{"login_time", "User"})) << login.dump();
    EXPECT_EQ(login.value("User", ""), kEmail);
    EXPECT_TRUE(isTimestamp(login.value("login_time", nlohmann::json()))) << login.dump();
    return id;
  }

  // The two workbooks of a Hyundai run of the sample sheet, read by openpyxl.
  void expectConvertedSample(const fs::path& filled, const fs::path& cubic) {
    ASSERT_TRUE(fs::exists(filled)) << filled << "\n" << programLog();
    ASSERT_TRUE(fs::exists(cubic)) << cubic;
    const std::string cells = test::runPython(
        "import openpyxl, sys\n"
        "f = openpyxl.load_workbook(open(sys.argv[1], 'rb')).active  # Office Open XML despite .xls\n"
        "c = openpyxl.load_workbook(open(sys.argv[2], 'rb')).active\n"
        "print(f.max_row, c.max_row, f['A2'].value, f['C2'].value, f['G4'].value, f['S2'].value, c['A3'].value)\n",
        test::shellQuote(filled.string()) + " " + test::shellQuote(cubic.string()));
    EXPECT_EQ(cells, "19 18 CNSGH BUSAN 40Hc 2024-03-01 1850\n");
  }

  test::ScratchDir m_work;
  test::ScratchDir m_logs;
  std::optional<test::VirtualDisplay> m_display;
  std::optional<test::WindowManager> m_manager;
  std::optional<test::Process> m_standin;
  std::optional<test::WineSession> m_wine;
  std::optional<test::Process> m_program;  // ended before Wine, the manager and the display
  int m_port = 0;
};

// A Hyundai sheet converted and recorded as on Linux; then a corrupt sheet,
// whose run fails with the error box and a failure record.
TEST_F(WineDesktop, AKeyboardLoginAConversionAndAFailedRunAreRecorded) {
  fs::copy_file(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"), m_work.path() / "Hyundai_AUEC_March.xlsx");
  {
    // Half a package: its central directory is gone.
    const std::string whole = test::readFile(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"));
    std::ofstream(m_work.path() / "Hyundai_Broken.xlsx", std::ios::binary) << whole.substr(0, whole.size() / 2);
  }
  const std::string main = startAndLogIn();
  ASSERT_FALSE(main.empty());
  click(*m_display, test::kHome);
  click(*m_display, test::kExcelTemplate);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(*m_display, main, screenshotPath("main_window"));

  convertHyundai(m_work.path() / "Hyundai_AUEC_March.xlsx", "file_dialog");
  answerBox("Process Status", "completion_message");
  expectConvertedSample(m_work.path() / "Hyundai_AUEC_March_Filled.xls",
                        m_work.path() / "Hyundai_AUEC_March_CubicValues.xls");

  convertHyundai(m_work.path() / "Hyundai_Broken.xlsx", "file_dialog_broken");
  answerBox("Error", "error_message");
  EXPECT_FALSE(fs::exists(m_work.path() / "Hyundai_Broken_Filled.xls"));
  EXPECT_FALSE(fs::exists(m_work.path() / "Hyundai_Broken_CubicValues.xls"));
  const std::string log = programLog();
  EXPECT_NE(log.find("the Hyundai conversion run failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Hyundai_Broken.xlsx"), std::string::npos) << "the reason names the file:\n" << log;

  closeAndExpectExitZero();

  const nlohmann::json data = joblog();
  const std::string id = loggedInDevice(data);
  ASSERT_FALSE(id.empty());
  const nlohmann::json runs = node(data, "Job_Details/Excel_Automation/Hyundai/" + id);
  ASSERT_EQ(runs.size(), 2u) << data.dump(2);
  // Pushed in order, so the keys the database made sort as the runs ran.
  const nlohmann::json& converted = runs.begin().value();
  ASSERT_EQ(keysOf(converted), std::set<std::string>{"Hyundai_AUEC_March"}) << converted.dump();
  const nlohmann::json& record = converted.at("Hyundai_AUEC_March");
  EXPECT_EQ(keysOf(record), (std::set<std::string>{"Status", "Process Started at", "Process Ended at",
                                                   "Execution Time ", "Number Of Lines"}))
      << record.dump();
  EXPECT_EQ(record.value("Status", ""), "Success");
  EXPECT_EQ(record.value("Number Of Lines", 0), 18);
  EXPECT_TRUE(record.at("Execution Time ").is_number_float());
  EXPECT_TRUE(isTimestamp(record.at("Process Started at")));
  EXPECT_TRUE(isTimestamp(record.at("Process Ended at")));

  const nlohmann::json& failed = std::next(runs.begin()).value();
  EXPECT_EQ(keysOf(failed), (std::set<std::string>{"Status", "Process Ended at", "Error"})) << failed.dump();
  EXPECT_EQ(failed.value("Status", ""), "Fail");
  EXPECT_EQ(failed.value("Error", ""), "Couldnt find the correct excel file ");
}

// A folder and a file named outside ASCII, typed into the file dialog: the
// outputs are saved beside the sheet under names made from its own, and the
// record is keyed by it.
TEST_F(WineDesktop, ASheetNamedOutsideAsciiIsConvertedBesideItself) {
  const fs::path folder = m_work.path() / "Tarifs 2027";
  fs::create_directory(folder);
  const fs::path sheet = folder / "Itaja\u00ed M\u00e4rz.xlsx";
  fs::copy_file(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"), sheet);
  const std::string main = startAndLogIn();
  ASSERT_FALSE(main.empty());
  click(*m_display, test::kHome);
  click(*m_display, test::kExcelTemplate);

  convertHyundai(sheet, "file_dialog_non_ascii");
  answerBox("Process Status", "completion_message_non_ascii");
  expectConvertedSample(folder / "Itaja\u00ed M\u00e4rz_Filled.xls", folder / "Itaja\u00ed M\u00e4rz_CubicValues.xls");
  EXPECT_EQ(test::filesIn(folder),
            (std::vector<std::string>{"Itaja\u00ed M\u00e4rz.xlsx", "Itaja\u00ed M\u00e4rz_CubicValues.xls",
                                      "Itaja\u00ed M\u00e4rz_Filled.xls"}));
  closeAndExpectExitZero();

  const nlohmann::json data = joblog();
  const std::string id = loggedInDevice(data);
  ASSERT_FALSE(id.empty());
  const nlohmann::json runs = node(data, "Job_Details/Excel_Automation/Hyundai/" + id);
  ASSERT_EQ(runs.size(), 1u) << data.dump(2);
  const nlohmann::json& converted = runs.begin().value();
  ASSERT_EQ(keysOf(converted), std::set<std::string>{"Itaja\u00ed M\u00e4rz"}) << converted.dump();
  EXPECT_EQ(converted.begin()->value("Status", ""), "Success");
  EXPECT_EQ(converted.begin()->value("Number Of Lines", 0), 18);
}

}  // namespace
}  // namespace ratedesk

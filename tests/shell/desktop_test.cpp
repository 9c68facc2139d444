// The real ratedesk program on a virtual X display, bare or with a window
// manager, against the stand-in program, driven by typing and clicking as a
// user would.
#include "tests/shell/desktop_fixture.h"

namespace ratedesk {
namespace {

// Every TEST_P below runs once on the bare display and once under openbox, with desktopName()
// supplying the ending of the test's name. The openbox run is skipped, not failed, where openbox
// or xprop is missing.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopUnder, testing::Values(test::Desktop::Bare, test::Desktop::WithWindowManager),
                         [](const auto& info) { return test::desktopName(info.param); });

// One session of the program from a refused login to its end. Its three runs (a Hyundai
// conversion, an HSUD conversion, a cancelled HSUD run) are checked on screen and on disk as they
// happen, and in the job log only after the program has ended. The counts expected there (one
// login, one Hyundai record, two HSUD records) depend on exactly these steps, so a run added here
// changes them.
TEST_P(DesktopUnder, LogInConvertHyundaiAndHsudSheetsAndCancelARun) {
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  test::screenshot(*m_display, login, screenshotPath("login_window"));
  logIn(login, "not-the-password");
  // A refusal is not checked by a window that appears, so there is nothing to poll for; the pause
  // gives the answer time to arrive before the picture and the look at the job log. The missing
  // "Login_Details" shows that a refused try leaves no record.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(*m_display, login, screenshotPath("login_rejected"));
  EXPECT_FALSE(joblog().contains("Login_Details"));

  logIn(login, kPassword);
  const std::string main = waitForWindow(*m_display, "ratedesk");
  ASSERT_FALSE(main.empty()) << programLog();
  // The conversion buttons are reached through Home and then the Excel template button. That page
  // stays open between runs, which is why the HSUD clicks further down need no way back to it.
  click(*m_display, kHome);
  click(*m_display, kExcelTemplate);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  test::screenshot(*m_display, main, screenshotPath("main_window"));

  click(*m_display, kHyundai);
  const std::string dialog = waitForWindow(*m_display, "Select Hyundai Excel Sheet");
  ASSERT_FALSE(dialog.empty()) << programLog();
  test::screenshot(*m_display, dialog, screenshotPath("file_dialog"));
  // On the bare display there is no window manager to hand the keyboard to a new dialog, so
  // without this the path could be typed into another window.
  test::focusWindow(*m_display, dialog);
  const fs::path sheet = m_work.path() / "Hyundai_AUEC_March.xlsx";
  test::typeText(*m_display, sheet.string());
  test::pressKey(*m_display, "Return");
  // answerBox() also waits, for about two seconds at least, until the box is gone, so that the
  // next click does not come while it is still up.
  answerBox("Process Status", "completion_message");

  // The two workbooks beside the sheet, read back by openpyxl.
  const std::string filled = (m_work.path() / "Hyundai_AUEC_March_Filled.xls").string();
  const std::string cubic = (m_work.path() / "Hyundai_AUEC_March_CubicValues.xls").string();
  ASSERT_TRUE(fs::exists(filled)) << programLog();
  ASSERT_TRUE(fs::exists(cubic));
  // The workbooks are passed as open files because openpyxl refuses a path ending in .xls,
  // whatever the file holds. The first two numbers are row counts: 19 in the filled workbook, one
  // more than the 18 lines the job record reports, and 18 in the cubic one. The newline that print
  // adds is part of the expected text.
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
  // The boxes are answered in the order they come: the mismatch warning first, then the completion
  // box. A run that gave no warning would fail here, after the wait for its title.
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

  // Read once the program has ended and can push nothing more.
  const nlohmann::json data = joblog();
  const std::string id = deviceId();
  const auto& logins = data["Login_Details"][id];
  ASSERT_EQ(logins.size(), 1u) << data.dump(2);
  // The record sits under a key that the database made and the test cannot know, so it is taken by
  // position; the size check before it makes sure there is one to take.
  EXPECT_EQ(logins.begin()->at("User"), kEmail);
  EXPECT_EQ(logins.begin()->dump().find(kPassword), std::string::npos);

  const auto& hyundai = data["Job_Details"]["Excel_Automation"]["Hyundai"][id];
  ASSERT_EQ(hyundai.size(), 1u) << data.dump(2);
  // A Hyundai record lies one level deeper, under the sheet's name without its extension, while an
  // HSUD record carries that name in a field. The space at the end of "Execution Time " and "File
  // Name " belongs to the key, and at() throws without it.
  const auto& record = hyundai.begin()->at("Hyundai_AUEC_March");
  EXPECT_EQ(record.at("Status"), "Success");
  EXPECT_EQ(record.at("Number Of Lines"), 18);
  // The time differs from run to run, so only its type is checked.
  EXPECT_TRUE(record.at("Execution Time ").is_number_float());

  // Pushed in order, so the keys the database made sort as the runs ran.
  const auto& hsud = data["Job_Details"]["Excel_Automation"]["HSUD"][id];
  // Two records: the converted sheet and the cancelled dialog. The JSON object keeps its keys
  // sorted, so begin() is the earlier run and the next one the cancelled run.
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
  // No focusWindow() call in this test: it would hide a login window that fails to take the
  // keyboard by itself, above all on the bare display.
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // what a user takes to start typing
  test::typeText(*m_display, kEmail);
  test::pressKey(*m_display, "Tab");
  test::typeText(*m_display, "wrong");
  test::pressKey(*m_display, "Tab");
  // The keypad's Enter is a different key from Return; the refused try uses this one and the
  // accepted try the other, so both are covered.
  test::pressKey(*m_display, "KP_Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  test::screenshot(*m_display, login, screenshotPath("login_button_focused_" + test::desktopName(GetParam())));
  // Titles are matched whole, so the login window still on the screen, "ratedesk - Log in", does
  // not count as "ratedesk". The short timeout keeps the expected absence from costing the default
  // wait.
  EXPECT_TRUE(waitForWindow(*m_display, "ratedesk", std::chrono::milliseconds(200)).empty());
  EXPECT_FALSE(joblog().contains("Login_Details")) << programLog();

  // The focus is still on the button after the refused press. One step back reaches the password
  // field, where ctrl+a selects "wrong" so that typing replaces it; the e-mail stays as typed.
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
  // Pixels lie row by row, three bytes each: in a picture 1366 wide, x = 2, y = 1 starts at byte
  // (1366 + 2) * 3 = 4104. Nothing is checked, so x and y must lie inside the picture. The pointer
  // is good only as long as rgb is not resized.
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// Takes only the binary form with 8-bit channels. A wrong header, a comment inside the header or
// too few pixel bytes all give an empty Picture, so a caller has to check width before using at().
Picture readPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Picture p;
  in >> magic >> p.width >> p.height >> maxValue;
  // Exactly one whitespace byte parts the header from the pixels. Skipping whitespace freely would
  // be wrong, as a first pixel byte of 10 or 32 would be swallowed too.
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
    // Undoes the sRGB curve, which is a straight line near black: a channel of 10 (0.0392) takes
    // the linear branch, 11 (0.0431) the power. The result runs from 0 for black to 1 for white.
    l[k] = c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  }
  return 0.2126 * l[0] + 0.7152 * l[1] + 0.0722 * l[2];
}

// The order of the two colours does not matter. Equal colours give 1, the least possible, and
// black against white gives 1.05 / 0.05 = 21.
double contrast(const unsigned char* a, const unsigned char* b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A range, not one exact colour: (0, 128, 0) passes, while a pixel blended with a light neighbour
// soon exceeds 40 in red or blue and fails.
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
  // Qt by default shows tooltips only for the active window, so the main window needs the focus
  // before the pointer arrives.
  test::focusWindow(*m_display, main);
  test::moveTo(*m_display, kAlarm.x, kAlarm.y);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // Qt waits 700 ms before it shows a tooltip
  const std::string shot = screenshotPath("tooltip_" + test::desktopName(GetParam()));
  test::screenshot(*m_display, "root", shot);
  const std::string ppm = m_logs.file("screen.ppm");
  // The screen once more as a PPM, whose plain bytes readPpm() can take without an image library.
  // The PNG is the one the failure messages name.
  test::screenshot(*m_display, "root", ppm);
  const Picture screen = readPpm(ppm);
  ASSERT_GT(screen.width, 0);

  // The green frame: the bounds of the green pixels, each side 4 px of green.
  int left = screen.width, right = -1, top = screen.height, bottom = -1;
  // The bounds start inside out, so the first green pixel sets all four. With no green at all,
  // right - left stays at -1 - 1366 = -1367 on a screen that wide, and the next assertion fails.
  // Green elsewhere on the screen would stretch the bounds, and the frame count below would then
  // fail.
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
      // Skips the inside. The bounds are inclusive: with left = 100 and right = 199, columns 104
      // to 195 are inside and four remain on each side. For a tooltip of 100 x 50 pixels that
      // leaves 5000 - 92 * 42 = 1136 frame pixels, every one of which must be green.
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
  // Also guards the next step, which dereferences the result of max_element and needs at least one
  // colour.
  ASSERT_FALSE(colours.empty());
  const auto ground = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                        return a.second < b.second;
                      })->first;
  double best = 1;
  int textPixels = 0;
  for (const auto& [colour, count] : colours) {
    const double c = contrast(colour.data(), ground.data());
    best = std::max(best, c);
    // The ground has contrast 1 with itself and is not counted. A limit of 3, lower than the 7
    // asked of the best colour, lets the softened edges of letters count as text.
    if (c >= 3) textPixels += count;
  }
  EXPECT_GE(best, 7.0) << "the text does not stand out from its ground: " << shot;
  EXPECT_GE(textPixels, 20) << "no text inside the frame: " << shot;
  // Contrast alone would also accept dark text on a light ground: black on white scores 21, but
  // its ground has luminance 1 and fails here.
  EXPECT_LT(luminance(ground.data()), 0.2) << "white text needs a dark ground: " << shot;
}

// The Rate Difference Finder's completion box opens the change report
// window, modal above it; closing the window leaves the box, and OK the job.
TEST_F(Desktop, TheRateDifferenceFinderOpensItsChangeReport) {
  if (!test::windowManagerPresent()) GTEST_SKIP() << "openbox or xprop is not installed";
  startWindowManager();
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, kPassword);
  const std::string main = waitForWindow(*m_display, "ratedesk");
  ASSERT_FALSE(main.empty()) << programLog();
  click(*m_display, kHome);
  click(*m_display, kRateDifference);
  // The old sheet is asked for first, then the new one. Waiting for each title keeps a path from
  // being typed into the wrong dialog.
  for (const char* issue : {"Select Old Excel File", "Select New Excel File"}) {
    const std::string dialog = waitForWindow(*m_display, issue);
    ASSERT_FALSE(dialog.empty()) << issue << "\n" << programLog();
    test::focusWindow(*m_display, dialog);
    const char* sheet =
        issue == std::string("Select Old Excel File") ? "Hyundai_AUEC_March.xlsx" : "Hyundai_AUEC_April.xlsx";
    test::typeText(*m_display, (m_work.path() / sheet).string());
    test::pressKey(*m_display, "Return");
  }
  const std::string box = waitForWindow(*m_display, "Process Status");
  ASSERT_FALSE(box.empty()) << programLog();
  test::screenshot(*m_display, box, screenshotPath("rate_difference_completion"));
  test::focusWindow(*m_display, box);
  // From OK past "Open Folder" to the box's own button.
  test::pressKey(*m_display, "Tab");
  test::pressKey(*m_display, "Tab");
  test::pressKey(*m_display, "space");
  const std::string report = waitForWindow(*m_display, "Changes route by route");
  ASSERT_FALSE(report.empty()) << programLog();
  EXPECT_EQ(openedFolders(), "");  // "Open Folder" was passed over, not pressed
  test::screenshot(*m_display, report, screenshotPath("rate_difference_change_report"));
  test::focusWindow(*m_display, report);
  test::pressKey(*m_display, "Escape");
  for (int i = 0; i < 100 && !waitForWindow(*m_display, "Changes route by route", std::chrono::milliseconds(1)).empty();
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(waitForWindow(*m_display, "Changes route by route", std::chrono::milliseconds(1)).empty());
  // Back at the box, its button still focused: Escape closes it, as OK does.
  test::focusWindow(*m_display, box);
  test::pressKey(*m_display, "Escape");
  for (int i = 0; i < 100 && !waitForWindow(*m_display, "Process Status", std::chrono::milliseconds(1)).empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The updated workbook and the job record below both bear the name of the old sheet, March, not
  // that of April.
  EXPECT_TRUE(fs::exists(m_work.path() / "Hyundai_AUEC_March_Filled_updated.xlsx")) << programLog();
  click(*m_display, kMainClose);
  expectExitZero();
  const nlohmann::json data = joblog();
  const auto& runs = data["Job_Details"]["Ratesheet_Updates"][deviceId()];
  ASSERT_EQ(runs.size(), 1u) << data.dump(2) << programLog();
  EXPECT_EQ(runs.begin()->at("Hyundai_AUEC_March").at("Status"), "Successfull");
}

// Leaving without having logged in is a normal end: status 0, no main window and no login record.
// The pause lets the refusal come back before the window is closed.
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
  // Removes the copy that SetUp() put into this test's own working folder, before the program
  // starts there; the login form stays, so logging in still works.
  fs::remove(m_work.path() / "UserInterface.ui");
  startProgram();
  const std::string login = waitForWindow(*m_display, "ratedesk - Log in");
  ASSERT_FALSE(login.empty()) << programLog();
  logIn(login, kPassword);
  // This message box has the same title as the main window, so the picture and the log text below
  // are what tell the two apart.
  answerBox("ratedesk", "form_missing_message");
  expectExitZero();
  EXPECT_NE(programLog().find("cannot open the form file \"UserInterface.ui\""), std::string::npos);
  // The login itself was accepted and recorded before the form was found missing. Had it left no
  // record, indexing this temporary, non-const object would give null values of size 0, a plain
  // failed check.
  EXPECT_EQ(joblog()["Login_Details"][deviceId()].size(), 1u);
}

}  // namespace
}  // namespace ratedesk

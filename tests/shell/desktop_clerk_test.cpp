// The real ratedesk program on a virtual X display, telling the clerk what
// happened: a record that could not be pushed after completion, a login
// service that is down, a feed stopped part-way.
#include "tests/shell/desktop_fixture.h"

namespace ratedesk {
namespace {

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

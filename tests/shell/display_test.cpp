// The desktop program without a display: one line on stderr and status 1,
// where Qt would abort (status 134, "could not connect to display"). The
// offscreen platform, which the tests use, still starts the program.
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/display_check.h"
#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

TEST(Display, ThePlatformIsTheArgumentsElseTheEnvironmentsElseX) {
  const struct {
    std::vector<std::string> args;
    const char* environment;
    std::string platform;
  } cases[] = {
      {{"ratedesk"}, nullptr, "xcb"},
      {{"ratedesk"}, "", "xcb"},
      {{"ratedesk"}, "offscreen", "offscreen"},
      {{"ratedesk"}, "xcb:nograb", "xcb"},
      {{"ratedesk", "-platform", "offscreen"}, "xcb", "offscreen"},
      {{"ratedesk", "--platform", "minimal:enable_fonts"}, nullptr, "minimal"},
      {{"ratedesk", "-platform"}, "wayland", "wayland"},  // no value: the option is not one
  };
  for (const auto& c : cases) EXPECT_EQ(qtPlatformName(c.args, c.environment), c.platform) << c.args.size();
}

std::string contents(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct ProgramRun {
  std::optional<int> status;
  std::string log;
};

// The real program with the environment changed ("NAME=VALUE", or "NAME="
// to remove NAME) and its arguments.
ProgramRun runProgram(const std::vector<std::string>& environment, const std::vector<std::string>& args,
                      std::chrono::milliseconds wait = std::chrono::seconds(20)) {
  test::ScratchDir dir;
  std::vector<std::string> argv = {std::string(RATEDESK_RUNTIME_DIR) + "/ratedesk"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string log = dir.file("ratedesk.log");
  ProgramRun run;
  {
    test::Process program(argv, {environment, RATEDESK_RUNTIME_DIR, log});
    run.status = program.waitExit(wait);
  }
  run.log = contents(log);
  return run;
}

TEST(Display, WithoutOneTheProgramSaysSoInOneLineAndEndsWithStatusOne) {
  const struct {
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"DISPLAY=", "QT_QPA_PLATFORM="},
       {},
       "ratedesk: no display: DISPLAY is not set, so no window can be shown (QT_QPA_PLATFORM=offscreen runs without "
       "one)\n"},
      {{"DISPLAY=", "QT_QPA_PLATFORM=xcb"},
       {},
       "ratedesk: no display: DISPLAY is not set, so no window can be shown (QT_QPA_PLATFORM=offscreen runs without "
       "one)\n"},
      {{"DISPLAY=:9876", "QT_QPA_PLATFORM=xcb"}, {}, "ratedesk: no display: the X display \":9876\" does not answer\n"},
      {{"DISPLAY=", "QT_QPA_PLATFORM=offscreen"},
       {"-platform", "xcb"},
       "ratedesk: no display: DISPLAY is not set, so no window can be shown (QT_QPA_PLATFORM=offscreen runs without "
       "one)\n"},
  };
  for (const auto& c : cases) {
    const ProgramRun run = runProgram(c.env, c.args);
    EXPECT_EQ(run.status, 1) << run.log;
    EXPECT_EQ(run.log, c.line);
  }
}

// The login window waits for the user: the program is still running when
// the test ends it. What it said by then names every missing setting, and
// never the secret.
TEST(Display, TheOffscreenPlatformStillStartsTheProgramAndNamesMissingSettings) {
  const std::string secret = "db-secret-93";
  const std::string loginMissing = "ratedesk: the setting RATEDESK_LOGIN_URL is not set: no login can be checked";
  const std::string jobLogMissing =
      "ratedesk: the setting RATEDESK_JOBLOG_URL is not set: no login or job run can be recorded";
  const struct {
    std::vector<std::string> settings;
    std::vector<std::string> said;
  } cases[] = {
      {{"RATEDESK_LOGIN_URL=", "RATEDESK_JOBLOG_URL="}, {loginMissing, jobLogMissing}},
      {{"RATEDESK_LOGIN_URL=http://127.0.0.1:9", "RATEDESK_JOBLOG_URL="}, {jobLogMissing}},
      {{"RATEDESK_LOGIN_URL=http://127.0.0.1:9", "RATEDESK_JOBLOG_URL=http://127.0.0.1:9/"}, {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> environment = {"DISPLAY=", "QT_QPA_PLATFORM=offscreen", "RATEDESK_JOBLOG_AUTH=" + secret};
    environment.insert(environment.end(), c.settings.begin(), c.settings.end());
    const ProgramRun run = runProgram(environment, {}, std::chrono::milliseconds(1500));
    EXPECT_FALSE(run.status.has_value()) << "ended with status " << run.status.value_or(-1) << ":\n" << run.log;
    std::vector<std::string> said;
    std::istringstream lines(run.log);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("setting") != std::string::npos) said.push_back(line);
    }
    EXPECT_EQ(said, c.said) << run.log;
    EXPECT_EQ(run.log.find(secret), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("no display"), std::string::npos) << run.log;
  }
}

}  // namespace
}  // namespace ratedesk

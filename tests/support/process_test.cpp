// The child processes of the desktop tests: how they start, and that they end
// with the test however the test ends.
#include <signal.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/desktop_session.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Whether the process runs; a zombie whose parent is gone has ended.
bool running(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
  const auto state = stat.rfind(") ");
  return state != std::string::npos && stat.compare(state + 2, 1, "Z") != 0;
}

// Whether the process ends within five seconds.
bool endsSoon(pid_t pid) {
  for (int i = 0; i < 500 && running(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return !running(pid);
}

// The first line a shell command prints on its stdout, started with `setup`.
std::string firstLine(const std::string& command, test::ProcessSetup setup = {}) {
  test::LinePipe out;
  setup.stdoutFd = out.writeEnd();
  test::Process shell({"/bin/sh", "-c", command}, setup);
  out.closeWriteEnd();
  return out.readLine(std::chrono::seconds(5));
}

TEST(Process, StartsWithTheGivenEnvironmentFolderAndDescriptors) {
  test::ScratchDir dir;
  ::setenv("RATEDESK_INHERITED", "kept", 1);
  ::setenv("RATEDESK_REMOVED", "seen", 1);
  EXPECT_EQ(firstLine("echo \"$RATEDESK_INHERITED ${RATEDESK_REMOVED-unset} $RATEDESK_GIVEN\"",
                      {.environment = {"RATEDESK_REMOVED=", "RATEDESK_GIVEN=a=b"}}),
            "kept unset a=b");
  EXPECT_EQ(firstLine("pwd", {.workingDir = dir.path().string()}), dir.path().string());

  test::LinePipe three;
  test::Process child({"/bin/sh", "-c", "echo to-three >&3; echo to-log; echo to-log-too >&2; exit 3"},
                      {.logFile = dir.file("log.txt"), .passFd = three.writeEnd()});
  three.closeWriteEnd();
  EXPECT_EQ(three.readLine(std::chrono::seconds(5)), "to-three");
  EXPECT_EQ(child.waitExit(std::chrono::seconds(5)), 3);
  EXPECT_EQ(test::readFile(dir.file("log.txt")), "to-log\nto-log-too\n");
}

TEST(Process, AProgramThatCannotStartFailsTheTest) {
  EXPECT_NONFATAL_FAILURE(test::Process(std::vector<std::string>{"/nonexistent/program"}),
                          "cannot start /nonexistent/program: No such file or directory");
  EXPECT_NONFATAL_FAILURE(test::Process(std::vector<std::string>{"/bin/true"}, {.workingDir = "/nonexistent/folder"}),
                          "cannot start /bin/true");
}

// The descriptors a process holds, in order: "0 1 2".
std::string descriptorsOf(pid_t pid) {
  std::set<int> fds;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    fds.insert(std::stoi(entry.path().filename().string()));
  }
  std::string out;
  for (const int fd : fds) out += (out.empty() ? "" : " ") + std::to_string(fd);
  return out;
}

TEST(Process, HoldsNoOtherDescriptorAndEndsWhenTheObjectDies) {
  // A pipe left open across exec, as a death test's is: the child must not
  // hold it, or whoever reads the pipe waits for the child too.
  int stray[2];
  ASSERT_EQ(::pipe(stray), 0);
  pid_t pid = -1;
  {
    test::Process child({"/bin/sleep", "60"});
    ASSERT_TRUE(child.started());
    pid = child.pid();
    // The loader opens and closes a few files of its own as the program starts.
    std::string held = descriptorsOf(pid);
    for (int i = 0; i < 200 && held != "0 1 2"; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      held = descriptorsOf(pid);
    }
    EXPECT_EQ(held, "0 1 2");
    EXPECT_FALSE(child.waitExit(std::chrono::milliseconds(50)).has_value());
  }
  EXPECT_FALSE(running(pid));
  ::close(stray[0]);
  ::close(stray[1]);
}

// A test process that aborts runs no destructor: the kernel ends the child.
TEST(ProcessDeathTest, EndsWhenTheTestProcessAborts) {
  test::ScratchDir dir;
  const std::string pidFile = dir.file("pid");
  EXPECT_EXIT(
      {
        test::Process child({"/bin/sleep", "60"});
        std::ofstream(pidFile) << child.pid() << std::flush;
        std::abort();
      },
      testing::KilledBySignal(SIGABRT), "");
  const std::string pid = test::readFile(pidFile);
  ASSERT_FALSE(pid.empty());
  EXPECT_TRUE(endsSoon(std::stoi(pid))) << "the child of an aborted test still runs";
}

}  // namespace
}  // namespace ratedesk

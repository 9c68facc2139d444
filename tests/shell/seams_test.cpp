// The seams a job reaches through the process: the desk, the input device,
// the job log and the login service, each installed for a scope.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "feeding/input_device.h"
#include "feeding/recording_input_device.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "shell/job_log.h"
#include "shell/login_service.h"

namespace ratedesk {
namespace {

// Each seam's current implementation: none until one is installed (its
// family's error), the innermost of nested installations, the outer one again
// once the inner is gone.
TEST(Seams, InstalledForAScopeAndRestoredAfter) {
  struct NullJobLog : JobLog {
    void push(const std::string&, const RecordText&) override {}
  };
  struct NullLoginService : LoginService {
    bool check(const std::string&, const std::string&) override { return false; }
  };
  ScriptedDesk desks[2];
  RecordingInputDevice devices[2] = {RecordingInputDevice({1366, 768}), RecordingInputDevice({1920, 1080})};
  NullJobLog logs[2];
  NullLoginService services[2];
  const auto check = [](auto current, auto& outer, auto& inner, auto missing, auto install) {
    EXPECT_THROW(current(), decltype(missing));
    {
      const auto a = install(outer);
      EXPECT_EQ(&current(), &outer);
      {
        const auto b = install(inner);
        EXPECT_EQ(&current(), &inner);
      }
      EXPECT_EQ(&current(), &outer);
    }
    EXPECT_THROW(current(), decltype(missing));
  };
  check([]() -> Desk& { return currentDesk(); }, desks[0], desks[1], DeskError(""),
        [](Desk& d) { return std::make_unique<ScopedDesk>(d); });
  check([]() -> InputDevice& { return currentInputDevice(); }, devices[0], devices[1], InputError(""),
        [](InputDevice& d) { return std::make_unique<ScopedInputDevice>(d); });
  check([]() -> JobLog& { return currentJobLog(); }, logs[0], logs[1], ServiceError(""),
        [](JobLog& l) { return std::make_unique<ScopedJobLog>(l); });
  check([]() -> LoginService& { return currentLoginService(); }, services[0], services[1], ServiceError(""),
        [](LoginService& l) { return std::make_unique<ScopedLoginService>(l); });
}

}  // namespace
}  // namespace ratedesk

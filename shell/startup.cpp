#include "shell/startup.h"

#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "feeding/input_device.h"
#include "sheets/desk/desk.h"
#include "sheets/desk/qt_desk.h"
#include "shell/application.h"
#include "shell/job_log.h"
#include "shell/login_service.h"
#include "shell/login_window.h"
#include "shell/main_window.h"

namespace ratedesk {

namespace {

void reportStartFailure(const std::string& reason) {
  std::cerr << "ratedesk: cannot go on: " << reason << '\n';
  try {
    currentDesk().error("ratedesk", "ratedesk cannot go on:\n" + reason);
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: the error message could not be shown: " << e.what() << '\n';
  }
}

}  // namespace

void startUp() {
  try {
    if (UI::execute()) Window::execute();
  } catch (const std::exception& e) {
    reportStartFailure(e.what());
  } catch (...) {
    reportStartFailure("an unknown failure");
  }
}

void auth() {
  QtDesk desk;
  ScopedDesk installedDesk(desk);
  FirebaseJobLog jobLog = FirebaseJobLog::fromEnvironment();
  ScopedJobLog installedLog(jobLog);
  HttpLoginService login = HttpLoginService::fromEnvironment();
  ScopedLoginService installedLogin(login);
  // Without a display for synthesised input, rate feeding fails on its own.
  std::unique_ptr<InputDevice> input;
  try {
    input = makeSystemInputDevice();
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: rate feeding cannot send input: " << e.what() << '\n';
  }
  std::optional<ScopedInputDevice> installedInput;
  if (input) installedInput.emplace(*input);
  startUp();
}

}  // namespace ratedesk

/*
 * Puts the desktop program together and runs it. auth() builds the Qt desk, the job log, the login
 * service and the input device, installs them, and calls startUp(), which opens the main window
 * only if the login gate returns true. The objects are locals of auth(), so they stay alive while
 * the windows run and go in reverse order afterwards. What startUp() catches goes to stderr and to
 * the installed desk.
 */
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
#include "shell/busy_cursor.h"
#include "shell/change_report_window.h"
#include "shell/job_log.h"
#include "shell/login_service.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/settings.h"

namespace ratedesk {

namespace {

void reportStartFailure(const std::string& reason) {
  std::cerr << "ratedesk: cannot go on: " << reason << '\n';
  // stderr already has the reason, so a box that throws a std::exception is only noted there.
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
  // Said at once, not only when the first login fails.
  for (const std::string& line : missingSettings()) std::cerr << "ratedesk: " << line << '\n';
  QtDesk desk;
  ScopedDesk installedDesk(desk);
  QtChangeReportView changeReports;
  ScopedChangeReportView installedChangeReports(changeReports);
  FirebaseJobLog jobLog = FirebaseJobLog::fromEnvironment();
  BusyJobLog busyJobLog(jobLog);
  ScopedJobLog installedLog(busyJobLog);
  HttpLoginService login = HttpLoginService::fromEnvironment();
  BusyLoginService busyLogin(login);
  ScopedLoginService installedLogin(busyLogin);
  // Without a display for synthesised input, rate feeding fails on its own.
  std::unique_ptr<InputDevice> input;
  try {
    input = makeSystemInputDevice();
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: rate feeding cannot send input: " << e.what() << '\n';
  }
  // Declared after the device, this is destroyed before it; without a device it stays empty.
  std::optional<ScopedInputDevice> installedInput;
  if (input) installedInput.emplace(*input);
  startUp();
}

}  // namespace ratedesk

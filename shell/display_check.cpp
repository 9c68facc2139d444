#include "shell/display_check.h"

#include <cstdlib>

#ifndef _WIN32
#include "feeding/x11_display.h"
#endif

namespace ratedesk {

namespace {

// The value of a Qt option ("-NAME VALUE" or "--NAME VALUE") in args.
std::optional<std::string> qtOption(const std::vector<std::string>& args, const std::string& name) {
  // Starts after the program's name and stops one short of the end, so an option without a value
  // after it counts as absent. The first match wins.
  for (std::size_t i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == "-" + name || args[i] == "--" + name) return args[i + 1];
  }
  return std::nullopt;
}

}  // namespace

std::string qtPlatformName(const std::vector<std::string>& args, const char* environment) {
  std::string platform = qtOption(args, "platform").value_or(environment != nullptr ? environment : "");
  // "xcb:option" becomes "xcb"; without a colon find gives npos and the whole name stays.
  platform = platform.substr(0, platform.find(':'));
  return platform.empty() ? "xcb" : platform;
}

std::optional<std::string> missingDisplay(const std::vector<std::string>& args) {
#ifdef _WIN32
  (void)args;
  return std::nullopt;
#else
  if (qtPlatformName(args, std::getenv("QT_QPA_PLATFORM")) != "xcb") return std::nullopt;
  const char* variable = std::getenv("DISPLAY");
  const std::string display = qtOption(args, "display").value_or(variable != nullptr ? variable : "");
  if (display.empty()) {
    return "no display: DISPLAY is not set, so no window can be shown (QT_QPA_PLATFORM=offscreen runs without one)";
  }
  const X11Display connection(XOpenDisplay(display.c_str()));
  if (!connection) return "no display: the X display \"" + display + "\" does not answer";
  return std::nullopt;
#endif
}

}  // namespace ratedesk

// Whether the desktop program can show a window at all, asked before the Qt
// application object is made: on the X platform Qt aborts the process when
// it finds no display, which would leave a core dump where one line of
// reason belongs.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ratedesk {

// The Qt platform the program would take: the name of its -platform
// argument (--platform too), else of QT_QPA_PLATFORM (environment, nullptr
// when unset), else "xcb", each without the options after a ":".
std::string qtPlatformName(const std::vector<std::string>& args, const char* environment);

// Why no window can be shown: on the X platform ("xcb"), DISPLAY (or a
// -display argument) unset or naming a display that does not answer.
// Nothing when a window can be shown or the platform is another (offscreen,
// wayland, ...). args are the command line, the program's name first.
std::optional<std::string> missingDisplay(const std::vector<std::string>& args);

}  // namespace ratedesk

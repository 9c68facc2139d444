// Start-up: the login gate, then, after an accepted login only, the main window.
#pragma once

namespace ratedesk {

// The gate and the main window through the installed desk, login service and
// job log. A window that cannot be built (a missing or incomplete form file)
// is reported on stderr and in an error box, and nothing more opens. Never
// throws.
void startUp();

// The desktop program: installs the Qt desk and the clients that the settings
// point at, then runs startUp(). The process then exits with status 0 (but
// without a display it ends at once, with status 1: see shell/display_check.h).
void auth();

}  // namespace ratedesk

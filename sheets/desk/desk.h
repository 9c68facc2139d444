// The Desk: the file dialog and the message boxes that jobs show.
//
// Jobs reach the Desk installed for the process; the desktop program installs
// the Qt desk, the CLI its own, tests a scripted one:
//   ScriptedDesk desk({"C:/Rates/March.xls"});
//   ScopedDesk installed(desk);
//   Excel_Hyunday();
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/errors.h"
#include "sheets/scoped_override.h"

namespace ratedesk {

// A button of a message box besides OK. Pressing it runs `run` while the box
// stays open (a window it opens must be modal to take input above the box);
// only OK closes the box. A failure that `run` throws is the box's to report,
// never the job's.
struct BoxAction {
  std::string label;
  std::function<void()> run;
};

class Desk {
 public:
  virtual ~Desk() = default;
  // A modal open-file dialog with filters "excel files" (*.xls, selected
  // first) and "all files" (*.*). Gives the chosen path with "/" between
  // folders, or "" when the user cancels. Throws DeskError when the dialog
  // cannot be shown.
  virtual std::string openFile(std::string_view title, std::string_view initialFolder) = 0;
  // Modal message boxes with one OK button.
  virtual void information(std::string_view title, std::string_view text) = 0;
  // The information box with an expandable detail text, as the warning below.
  virtual void information(std::string_view title, std::string_view text, std::string_view details) {
    static_cast<void>(details);
    information(title, text);
  }
  // The same with buttons of its own, in this order. A desk that offers no
  // buttons shows the box without them.
  virtual void information(std::string_view title, std::string_view text, std::string_view details,
                           const std::vector<BoxAction>& actions) {
    static_cast<void>(actions);
    information(title, text, details);
  }
  virtual void warning(std::string_view title, std::string_view text) = 0;
  // The warning box with an expandable detail text under its text. A desk
  // that shows no details shows the plain warning.
  virtual void warning(std::string_view title, std::string_view text, std::string_view details) {
    static_cast<void>(details);
    warning(title, text);
  }
  virtual void error(std::string_view title, std::string_view text) = 0;
};

// The desk installed for the process. Throws DeskError when none is.
Desk& currentDesk();

// Installs a desk for its lifetime and restores the previous one after.
class ScopedDesk : public SeamSlot<Desk, DeskError>::Scoped {
 public:
  explicit ScopedDesk(Desk& desk);
};

}  // namespace ratedesk

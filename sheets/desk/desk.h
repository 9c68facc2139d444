// The Desk: the file dialog and the message boxes that jobs show.
//
// Jobs reach the Desk installed for the process; the desktop program installs
// the Qt desk, the CLI its own, tests a scripted one:
//   ScriptedDesk desk({"C:/Rates/March.xls"});
//   ScopedDesk installed(desk);
//   Excel_Hyunday();
#pragma once

#include <string>
#include <string_view>

#include "sheets/errors.h"
#include "sheets/scoped_override.h"

namespace ratedesk {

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

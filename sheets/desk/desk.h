// The Desk: the file dialog and the message boxes that jobs show.
//
// Jobs reach the Desk installed for the process; the desktop program installs
// the Qt desk, the CLI its own, tests a scripted one:
//   ScriptedDesk desk({"C:/Rates/March.xls"});
//   ScopedDesk installed(desk);
//   Excel_Hyunday();
//
// A box may carry more than its title and text (BoxExtras): a detail text
// behind "Show Details...", the files a job wrote (listed, with a button that
// opens their folder) and buttons of its own, e.g. on a completion box:
//   desk.information("Process Status", "Process Completed",
//                    {.writtenFiles = {filled, cubicValues},
//                     .actions = {{"Change Report...", [&] { showChangeReport(report); }}}});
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

// What a message box shows besides its title and text; every part may stay empty.
struct BoxExtras {
  std::string details{};                    // the expandable detail text ("Show Details...")
  std::vector<std::string> writtenFiles{};  // paths a job wrote, "/" between folders, all in one folder
  std::vector<BoxAction> actions{};         // further buttons, in this order
};

enum class BoxKind { Information, Warning, Error };

class Desk {
 public:
  virtual ~Desk() = default;
  // A modal open-file dialog with filters "excel files" (*.xls, selected
  // first) and "all files" (*.*). Gives the chosen path with "/" between
  // folders, or "" when the user cancels. Throws DeskError when the dialog
  // cannot be shown.
  virtual std::string openFile(std::string_view title, std::string_view initialFolder) = 0;
  // A modal message box with an OK button and what the extras add; returns
  // when the user has closed it.
  virtual void message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) = 0;

  void information(std::string_view title, std::string_view text, const BoxExtras& extras = {}) {
    message(BoxKind::Information, title, text, extras);
  }
  void warning(std::string_view title, std::string_view text, const BoxExtras& extras = {}) {
    message(BoxKind::Warning, title, text, extras);
  }
  void error(std::string_view title, std::string_view text, const BoxExtras& extras = {}) {
    message(BoxKind::Error, title, text, extras);
  }
};

// The desk installed for the process. Throws DeskError when none is.
Desk& currentDesk();

// Installs a desk for its lifetime and restores the previous one after.
class ScopedDesk : public SeamSlot<Desk, DeskError>::Scoped {
 public:
  explicit ScopedDesk(Desk& desk);
};

}  // namespace ratedesk

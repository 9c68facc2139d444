// Where the Rate Difference Finder shows its change report: the desktop
// program installs its window (shell/change_report_window.h), so that the
// completion box offers "Change Report..."; the CLI and most tests install
// none, and the box offers nothing more.
//
//   QtChangeReportView view;
//   ScopedChangeReportView installed(view);
//   comp();  // its completion box opens the window when asked
#pragma once

#include <memory>
#include <string>

#include "compare/change_report.h"
#include "sheets/errors.h"
#include "sheets/scoped_override.h"

namespace ratedesk {

class ChangeReportView {
 public:
  virtual ~ChangeReportView() = default;
  // Shows the report of the issues at oldPath and newPath (as chosen) and
  // returns when the clerk has closed it: modal, above the box it opens from.
  virtual void show(const std::shared_ptr<const ChangeReport>& report, const std::string& oldPath,
                    const std::string& newPath) = 0;
};

// The view installed for the process; nullptr when none is.
ChangeReportView* installedChangeReportView();

// Installs a view for its lifetime and restores the previous one after.
class ScopedChangeReportView : public SeamSlot<ChangeReportView, DeskError>::Scoped {
 public:
  explicit ScopedChangeReportView(ChangeReportView& view);
};

}  // namespace ratedesk

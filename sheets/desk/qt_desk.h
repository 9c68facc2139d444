// The Desk of the desktop program: Qt file dialog and message boxes.
//
// Every file dialog gets its own hidden owner window carrying the icon
// "Tarvick.ico" from the working directory, placed at the centre of the
// screen. The dialog is Qt's own (not the platform's), so it looks the same
// everywhere and can be driven in tests. Needs a QApplication.
#pragma once

#include "sheets/desk/desk.h"

namespace ratedesk {

class QtDesk : public Desk {
 public:
  // Throws DeskError before any dialog when the icon cannot be loaded.
  std::string openFile(std::string_view title, std::string_view initialFolder) override;
  void information(std::string_view title, std::string_view text) override;
  void information(std::string_view title, std::string_view text, std::string_view details) override;
  // Each action a button that runs it and leaves the box open; a failure it
  // throws is shown in an "Error" box above.
  void information(std::string_view title, std::string_view text, std::string_view details,
                   const std::vector<BoxAction>& actions) override;
  void warning(std::string_view title, std::string_view text) override;
  // The details go into the box's expandable detail text.
  void warning(std::string_view title, std::string_view text, std::string_view details) override;
  void error(std::string_view title, std::string_view text) override;
};

}  // namespace ratedesk

// The Desk of the desktop program: Qt file dialog and message boxes.
//
// Every file dialog gets its own hidden owner window carrying the icon
// "Tarvick.ico" from the working directory, placed at the centre of the
// screen. The dialog is Qt's own (not the platform's), so it looks the same
// everywhere and can be driven in tests. Needs a QApplication.
//
// Message boxes are QMessageBoxes at least as wide as a window manager needs
// to show their whole title; their detail text can be made taller and wider
// by resizing the box, and wraps long paths after a "/" rather than inside a
// name. A box listing written files says where they are under its text and
// offers "Open Folder", which asks the folder opener and leaves the box open,
// as do the box's own buttons.
#pragma once

#include <functional>
#include <string>

#include "sheets/desk/desk.h"

namespace ratedesk {

// Opens a folder (a path with "/" between folders) in the system's file
// manager; false when it could not be asked to.
using FolderOpener = std::function<bool(const std::string& folder)>;

// QDesktopServices::openUrl of the folder's file URL.
bool openInFileManager(const std::string& folder);

class QtDesk : public Desk {
 public:
  explicit QtDesk(FolderOpener opener = openInFileManager);
  // Throws DeskError before any dialog when the icon cannot be loaded.
  std::string openFile(std::string_view title, std::string_view initialFolder) override;
  void message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) override;

 private:
  FolderOpener m_opener;
};

}  // namespace ratedesk

// A Desk for tests: answers file dialogs from a script, presses the buttons
// it is told to on the boxes that offer them, and records every dialog and
// message in order.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "sheets/desk/desk.h"

namespace ratedesk {

struct DeskEvent {
  enum class Kind { OpenFile, Information, Warning, Error };
  Kind kind;
  std::string title;
  std::string text;                       // the initial folder for OpenFile
  std::string details;                    // a box's detail text
  std::vector<std::string> writtenFiles;  // the files a box listed
  std::vector<std::string> actions;       // the labels of a box's own buttons
  bool operator==(const DeskEvent&) const = default;
};

class ScriptedDesk : public Desk {
 public:
  // Each file dialog takes the next answer; "" (or no answer left) cancels.
  explicit ScriptedDesk(std::vector<std::string> answers = {});

  std::string openFile(std::string_view title, std::string_view initialFolder) override;
  void message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) override;

  // The next box that offers a button of this label has it pressed once,
  // after the box is recorded.
  void pressWhenOffered(std::string label);

  const std::vector<DeskEvent>& events() const { return m_events; }
  // The events as lines "open TITLE @ FOLDER", "information TITLE: TEXT", ...
  // (the details, files and buttons are left out).
  std::vector<std::string> eventLines() const;

 private:
  std::deque<std::string> m_answers;
  std::vector<std::string> m_presses;
  std::vector<DeskEvent> m_events;
};

}  // namespace ratedesk

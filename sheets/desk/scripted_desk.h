// A Desk for tests: answers file dialogs from a script and records every
// dialog and message in order.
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
  std::string text;     // the initial folder for OpenFile
  std::string details;  // a warning's or an information box's detail text
  bool operator==(const DeskEvent&) const = default;
};

class ScriptedDesk : public Desk {
 public:
  // Each file dialog takes the next answer; "" (or no answer left) cancels.
  explicit ScriptedDesk(std::vector<std::string> answers = {});

  std::string openFile(std::string_view title, std::string_view initialFolder) override;
  void information(std::string_view title, std::string_view text) override;
  void information(std::string_view title, std::string_view text, std::string_view details) override;
  void warning(std::string_view title, std::string_view text) override;
  void warning(std::string_view title, std::string_view text, std::string_view details) override;
  void error(std::string_view title, std::string_view text) override;

  const std::vector<DeskEvent>& events() const { return m_events; }
  // The events as lines "open TITLE @ FOLDER", "information TITLE: TEXT", ...
  // (the details are left out).
  std::vector<std::string> eventLines() const;

 private:
  std::deque<std::string> m_answers;
  std::vector<DeskEvent> m_events;
};

}  // namespace ratedesk

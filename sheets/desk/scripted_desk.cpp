/*
 * Stands in for a user: file dialogs take their answers from a queue, and every call is appended
 * to one event list, so the order across dialogs and messages is kept. The overloads without
 * details forward to those with them, which leaves one place to record each kind.
 */
#include "sheets/desk/scripted_desk.h"

namespace ratedesk {

ScriptedDesk::ScriptedDesk(std::vector<std::string> answers) : m_answers(answers.begin(), answers.end()) {}

std::string ScriptedDesk::openFile(std::string_view title, std::string_view initialFolder) {
  // Recorded before the answer is looked up, so a cancelled dialog leaves an event too.
  m_events.push_back({DeskEvent::Kind::OpenFile, std::string(title), std::string(initialFolder), {}});
  if (m_answers.empty()) return {};
  std::string answer = std::move(m_answers.front());
  m_answers.pop_front();
  return answer;
}

// The event equals one recorded with empty details, so comparing events does not tell the two
// overloads apart.
void ScriptedDesk::information(std::string_view title, std::string_view text) { information(title, text, {}); }

void ScriptedDesk::information(std::string_view title, std::string_view text, std::string_view details) {
  m_events.push_back({DeskEvent::Kind::Information, std::string(title), std::string(text), std::string(details)});
}

void ScriptedDesk::warning(std::string_view title, std::string_view text) { warning(title, text, {}); }

void ScriptedDesk::warning(std::string_view title, std::string_view text, std::string_view details) {
  m_events.push_back({DeskEvent::Kind::Warning, std::string(title), std::string(text), std::string(details)});
}

void ScriptedDesk::error(std::string_view title, std::string_view text) {
  m_events.push_back({DeskEvent::Kind::Error, std::string(title), std::string(text), {}});
}

std::vector<std::string> ScriptedDesk::eventLines() const {
  std::vector<std::string> lines;
  for (const DeskEvent& e : m_events) {
    switch (e.kind) {
      // For OpenFile the text is the initial folder: title "Pick" and folder "C:/Rates" give "open
      // Pick @ C:/Rates".
      case DeskEvent::Kind::OpenFile: lines.push_back("open " + e.title + " @ " + e.text); break;
      case DeskEvent::Kind::Information: lines.push_back("information " + e.title + ": " + e.text); break;
      case DeskEvent::Kind::Warning: lines.push_back("warning " + e.title + ": " + e.text); break;
      case DeskEvent::Kind::Error: lines.push_back("error " + e.title + ": " + e.text); break;
    }
  }
  return lines;
}

}  // namespace ratedesk

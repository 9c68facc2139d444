#include "sheets/desk/scripted_desk.h"

#include <algorithm>

namespace ratedesk {

ScriptedDesk::ScriptedDesk(std::vector<std::string> answers) : m_answers(answers.begin(), answers.end()) {}

std::string ScriptedDesk::openFile(std::string_view title, std::string_view initialFolder) {
  m_events.push_back({DeskEvent::Kind::OpenFile, std::string(title), std::string(initialFolder), {}, {}, {}});
  if (m_answers.empty()) return {};
  std::string answer = std::move(m_answers.front());
  m_answers.pop_front();
  return answer;
}

void ScriptedDesk::message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) {
  DeskEvent event{
      DeskEvent::Kind::Information, std::string(title), std::string(text), extras.details, extras.writtenFiles, {}};
  if (kind == BoxKind::Warning) event.kind = DeskEvent::Kind::Warning;
  if (kind == BoxKind::Error) event.kind = DeskEvent::Kind::Error;
  for (const BoxAction& action : extras.actions) event.actions.push_back(action.label);
  m_events.push_back(std::move(event));
  for (const BoxAction& action : extras.actions) {
    const auto press = std::find(m_presses.begin(), m_presses.end(), action.label);
    if (press == m_presses.end()) continue;
    m_presses.erase(press);
    action.run();
  }
}

void ScriptedDesk::pressWhenOffered(std::string label) { m_presses.push_back(std::move(label)); }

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

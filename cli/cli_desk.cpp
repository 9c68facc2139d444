/*
 * Takes the next path off the front of a queue for each file dialog, so a job's dialogs must come
 * in the order of its paths, and sends message boxes to stderr.
 */
#include "cli/cli_desk.h"

#include <iostream>

namespace ratedesk {

CliDesk::CliDesk(std::vector<std::string> paths) : m_paths(paths.begin(), paths.end()) {}

std::string CliDesk::openFile(std::string_view, std::string_view) {
  if (m_paths.empty()) return {};  // as a cancelled dialog
  std::string path = std::move(m_paths.front());
  m_paths.pop_front();
  return path;
}

void CliDesk::message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) {
  std::cerr << title << ": " << text << '\n';
  if (kind == BoxKind::Error && !extras.details.empty()) std::cerr << extras.details << '\n';
}

}  // namespace ratedesk

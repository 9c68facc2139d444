/*
 * Hands out the command line's paths one per openFile call, from the front of a queue, and writes
 * message boxes to stderr, which keeps them out of the output a job prints to stdout.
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

void CliDesk::information(std::string_view title, std::string_view text) { std::cerr << title << ": " << text << '\n'; }

void CliDesk::warning(std::string_view title, std::string_view text) { std::cerr << title << ": " << text << '\n'; }

void CliDesk::error(std::string_view title, std::string_view text) { std::cerr << title << ": " << text << '\n'; }

}  // namespace ratedesk

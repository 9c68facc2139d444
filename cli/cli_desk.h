// The desk of ratedesk-cli: file dialogs are answered with the paths given on
// the command line, in order; every message box is printed to stderr as
// "TITLE: TEXT".
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "sheets/desk/desk.h"

namespace ratedesk {

class CliDesk : public Desk {
 public:
  explicit CliDesk(std::vector<std::string> paths);
  std::string openFile(std::string_view title, std::string_view initialFolder) override;
  void information(std::string_view title, std::string_view text) override;
  // Details are not printed: a warning reads "TITLE: TEXT" whatever it carries.
  using Desk::warning;
  void warning(std::string_view title, std::string_view text) override;
  void error(std::string_view title, std::string_view text) override;

 private:
  std::deque<std::string> m_paths;
};

}  // namespace ratedesk

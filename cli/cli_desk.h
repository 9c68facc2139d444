// The desk of ratedesk-cli: file dialogs are answered with the paths given on
// the command line, in order; every message box is printed to stderr as
// "TITLE: TEXT", an error box's details on the lines after it.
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
  // The details of information and warning boxes, their files and buttons
  // are not printed: such a box reads "TITLE: TEXT" whatever it carries.
  void message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) override;

 private:
  std::deque<std::string> m_paths;
};

}  // namespace ratedesk

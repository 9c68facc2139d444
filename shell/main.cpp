// ratedesk: the desktop program. It exits with status 0 on every path but
// one: without a display nothing can run, so it says so in one line and ends
// with status 1 (Qt itself would abort the process).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "sheets/platform/memory.h"
#include "shell/application.h"
#include "shell/display_check.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  ratedesk::fitAllocatorToLimit();
  const std::vector<std::string> args(argv, argv + argc);
  if (const auto problem = ratedesk::missingDisplay(args)) {
    std::cerr << "ratedesk: " << *problem << '\n';
    return 1;
  }
  try {
    ratedesk::ProcessApplication application(argc, argv);
    ratedesk::auth();
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "ratedesk: an unknown failure\n";
  }
  return 0;
}

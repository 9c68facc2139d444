// ratedesk: the desktop program. It exits with status 0 on every path.
#include <exception>
#include <iostream>

#include "shell/application.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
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

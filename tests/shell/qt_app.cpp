/*
 * Lazily builds one process-wide QApplication; argc and argv are static because Qt keeps
 * references to them.
 */
#include "tests/shell/qt_app.h"

namespace ratedesk::test {

QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "shell_test";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}

}  // namespace ratedesk::test

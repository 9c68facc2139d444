/*
 * Makes the QApplication at the first call of theApplication, from the arguments a
 * ProcessApplication left in the globals here, and destroys it in that object's destructor.
 */
#include "shell/application.h"

#include <QApplication>

namespace ratedesk {

namespace {
int* g_argc = nullptr;
char** g_argv = nullptr;
std::unique_ptr<QApplication> g_application;  // made here, destroyed by ProcessApplication

// Static, because QApplication keeps a reference to argc and uses argv for as long as it lives.
int g_bareArgc = 1;
char g_bareName[] = "ratedesk";
char* g_bareArgv[] = {g_bareName, nullptr};
}  // namespace

ProcessApplication::ProcessApplication(int& argc, char** argv) {
  g_argc = &argc;
  g_argv = argv;
}

ProcessApplication::~ProcessApplication() {
  // The application goes first, while the arguments it refers to are still remembered.
  g_application.reset();
  g_argc = nullptr;
  g_argv = nullptr;
}

QApplication& theApplication() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (g_argc != nullptr) {
    g_application = std::make_unique<QApplication>(*g_argc, g_argv);
  } else {
    g_application = std::make_unique<QApplication>(g_bareArgc, g_bareArgv);
  }
  return *g_application;
}

}  // namespace ratedesk

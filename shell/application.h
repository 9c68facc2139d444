// The process's one Qt application object.
#pragma once

#include <memory>

class QApplication;

namespace ratedesk {

// Remembers the process's command-line arguments for the application object
// and destroys that object, if it was made, when the process is done with it.
class ProcessApplication {
 public:
  ProcessApplication(int& argc, char** argv);
  ~ProcessApplication();
  ProcessApplication(const ProcessApplication&) = delete;
  ProcessApplication& operator=(const ProcessApplication&) = delete;
};

// The application object: the one that exists, else a new one made from the
// remembered arguments (or a bare program name when none were remembered).
QApplication& theApplication();

}  // namespace ratedesk

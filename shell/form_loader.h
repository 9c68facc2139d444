// Loading a Designer form file from the working directory into a window.
#pragma once

#include <QString>

#include <utility>
#include <vector>

class QMainWindow;
class QMetaObject;

namespace ratedesk {

// An object the form must hold: its name and the least class it must be.
struct FormObject {
  const char* name;
  const QMetaObject* kind;
};

// Builds the form file `fileName` (read from the working directory) into
// `window` itself, so that every widget is a descendant of the window, then
// checks that each required object is there and of its kind. Throws Failure
// naming the file and what is wrong: missing, unreadable, not a form, an
// object missing or of another kind.
void loadFormInto(QMainWindow& window, const QString& fileName, const std::vector<FormObject>& required);

}  // namespace ratedesk

#include "shell/form_loader.h"

#include <QBuffer>
#include <QByteArray>
#include <QMainWindow>
#include <QMetaObject>
#include <QUiLoader>

#include <cstdint>
#include <string>

#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"

// The button icons live in the program as a Qt resource; the forms name them
// by resource path.
static void initialiseIconResources() { Q_INIT_RESOURCE(icons); }

namespace ratedesk {

namespace {

// QUiLoader makes every widget itself; for the form's root main window it is
// handed the window being built instead, so the form fills that window.
class IntoWindowLoader : public QUiLoader {
 public:
  explicit IntoWindowLoader(QMainWindow& window) : m_window(window) {}

  QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override {
    if (!m_rootMade && parent == nullptr && className == QLatin1String("QMainWindow")) {
      m_rootMade = true;
      m_window.setObjectName(name);
      return &m_window;
    }
    return QUiLoader::createWidget(className, parent, name);
  }

  bool rootMade() const { return m_rootMade; }

 private:
  QMainWindow& m_window;
  bool m_rootMade = false;
};

std::string text(const QString& s) { return s.toStdString(); }

// Far more than any form of ours takes (a few dozen kilobytes).
constexpr std::uint64_t kMostFormBytes = std::uint64_t{16} << 20;

}  // namespace

void loadFormInto(QMainWindow& window, const QString& fileName, const std::vector<FormObject>& required) {
  initialiseIconResources();
  // Only a regular file is read: a FIFO of the form's name would hold the
  // start for ever. The checked file is the one read.
  QByteArray form;
  try {
    const RegularFile file(text(fileName));
    if (file.size() > kMostFormBytes) {
      throw OpenError("it holds more than the " + std::to_string(kMostFormBytes >> 20) + " MiB a form may have");
    }
    form.resize(static_cast<int>(file.size()));
    form.resize(static_cast<int>(file.readAt(0, static_cast<std::size_t>(form.size()), form.data())));
  } catch (const OpenError& e) {
    throw Failure("cannot open the form file \"" + text(fileName) + "\" in the working directory: " + e.what());
  }
  QBuffer file(&form);
  file.open(QIODevice::ReadOnly);
  IntoWindowLoader loader(window);
  QWidget* root = loader.load(&file, nullptr);
  if (root == nullptr) {
    throw Failure("the form file \"" + text(fileName) + "\" is not a readable form: " + text(loader.errorString()));
  }
  if (!loader.rootMade()) {
    // A form whose root is a plain widget becomes the window's central widget.
    window.setCentralWidget(root);
  }
  for (const FormObject& object : required) {
    QObject* found = window.findChild<QObject*>(QString::fromLatin1(object.name));
    if (found == nullptr) {
      throw Failure("the form file \"" + text(fileName) + "\" holds no object \"" + object.name + "\"");
    }
    if (!found->metaObject()->inherits(object.kind)) {
      throw Failure("in the form file \"" + text(fileName) + "\" the object \"" + object.name + "\" is a " +
                    found->metaObject()->className() + ", not a " + object.kind->className());
    }
  }
}

}  // namespace ratedesk

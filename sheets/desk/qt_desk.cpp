#include "sheets/desk/qt_desk.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <algorithm>
#include <exception>
#include <utility>

#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"

namespace ratedesk {

namespace {

constexpr const char* kIconFile = "Tarvick.ico";

// The length is passed along because a string_view need not end in a zero byte.
QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QIcon loadIcon() {
  // Only a regular file: a FIFO of the icon's name would hold the dialog for ever.
  try {
    // Opened only for the check: the object is gone at the end of the block, and the reader below
    // opens the file by its name.
    RegularFile checked(kIconFile);
  } catch (const OpenError& e) {
    throw DeskError(std::string("cannot load the dialog icon \"") + kIconFile +
                    "\" from the working directory: " + e.what());
  }
  QImageReader reader(QString::fromLatin1(kIconFile));
  if (!reader.canRead()) {
    throw DeskError(std::string("cannot load the dialog icon \"") + kIconFile +
                    "\" from the working directory: " + reader.errorString().toStdString());
  }
  QIcon icon;
  // An icon file can hold several sizes, and each one that decodes is added so that Qt can pick
  // the best fit. Images that fail to decode are skipped; only when none is left does the check
  // below throw.
  do {
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) throw DeskError(std::string("the dialog icon \"") + kIconFile + "\" holds no image");
  return icon;
}

// Room a window manager takes beside the title in the title bar: the icon
// and the buttons (openbox: icon, iconify, maximise, close), with padding.
constexpr int kTitleBarRoom = 130;
// The least height of the detail text, as QMessageBox gives it.
constexpr int kDetailsHeight = 100;
// The size a box takes at least when its details open, so that a path or
// two fit on a line: QMessageBox would keep the width of its text alone.
constexpr int kDetailsBoxWidth = 520;
constexpr int kDetailsExtraHeight = 80;

// A QMessageBox whose size QMessageBox fixes whenever its layout changes;
// once it shows details it may grow beyond that size.
class DeskBox : public QMessageBox {
 public:
  DeskBox(Icon icon, const QString& title, const QString& text) : QMessageBox(icon, title, text, QMessageBox::Ok) {
    // "Show Details..." fixes the size without a layout request; this runs
    // after it, the box's own handler being connected first.
    if (auto* buttons = findChild<QDialogButtonBox*>()) {
      connect(buttons, &QDialogButtonBox::clicked, this, [this] { loosen(); });
    }
  }

  // A spacer in its own row keeps the box wide enough for its whole title in
  // the window manager's bold title font (QMessageBox allows for a smaller one).
  void holdTitleWidth() {
    QFont font = QApplication::font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(windowTitle()) + kTitleBarRoom;
    if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
      grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                    grid->columnCount());
    }
  }

 protected:
  bool event(QEvent* e) override {
    // QMessageBox fixes its size again at every layout request: while the
    // details show, the size is the user's.
    if (e->type() == QEvent::LayoutRequest && m_detailsShown) return QDialog::event(e);
    const bool result = QMessageBox::event(e);
    if (e->type() == QEvent::LayoutRequest || e->type() == QEvent::Show) loosen();
    return result;
  }

 private:
  // While the detail text shows, the size QMessageBox fixed becomes the least
  // one, and the text takes what the box grows by.
  void loosen() {
    auto* details = findChild<QTextEdit*>();
    const bool shown = details != nullptr && details->isVisible();
    const bool opened = shown && !m_detailsShown;
    m_detailsShown = shown;
    if (!shown) {
      setSizeGripEnabled(false);
      return;
    }
    details->setMinimumHeight(kDetailsHeight);
    details->setMaximumHeight(QWIDGETSIZE_MAX);
    details->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    details->setWordWrapMode(QTextOption::WordWrap);  // a path breaks after a "/", not inside a name
    setMinimumSize(minimumSize().boundedTo(size()));
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    if (opened) {
      QSize grown(std::max(width(), kDetailsBoxWidth), height() + kDetailsExtraHeight);
      if (const QScreen* on = screen()) grown = grown.boundedTo(on->availableGeometry().size());
      // Grown about its centre, as it was placed.
      setGeometry(QRect(QPoint(x() - (grown.width() - width()) / 2, y()), grown));
    }
  }

  bool m_detailsShown = false;
};

// "Written in FOLDER:" and the files' names, one a line.
QString writtenText(const std::vector<std::string>& files) {
  QString text = QStringLiteral("Written in %1:")
                     .arg(QDir::toNativeSeparators(QFileInfo(QString::fromStdString(files.front())).absolutePath()));
  for (const std::string& file : files) text += QLatin1Char('\n') + QFileInfo(QString::fromStdString(file)).fileName();
  return text;
}

// A button that runs `press` and leaves the box open: QMessageBox closes on
// any button that keeps its own connection.
void addStayingButton(QMessageBox& box, const QString& label, std::function<void()> press) {
  QPushButton* button = box.addButton(label, QMessageBox::ActionRole);
  QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
  QObject::connect(button, &QAbstractButton::clicked, &box, [&box, press = std::move(press)] {
    try {
      press();
    } catch (const std::exception& e) {
      QMessageBox::warning(&box, box.windowTitle(), QString::fromUtf8(e.what()));
    }
  });
}

}  // namespace

bool openInFileManager(const std::string& folder) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder)));
}

QtDesk::QtDesk(FolderOpener opener) : m_opener(std::move(opener)) {}

std::string QtDesk::openFile(std::string_view title, std::string_view initialFolder) {
  // Loaded before any widget exists, so a failure leaves nothing on the screen.
  const QIcon icon = loadIcon();

  // Must be declared before the dialog, its child: locals are destroyed in reverse order, so the
  // dialog goes first. The other way round, the owner would delete a child that lives on the
  // stack.
  QWidget owner;
  owner.setObjectName(QStringLiteral("ratedeskDialogOwner"));
  owner.setWindowIcon(icon);
  owner.resize(1, 1);
  // Without a primary screen the owner keeps its default position.
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    owner.move(screen->availableGeometry().center());
  }
  owner.hide();

  QFileDialog dialog(&owner, qs(title), qs(initialFolder));
  dialog.setObjectName(QStringLiteral("ratedeskFileDialog"));
  dialog.setWindowIcon(icon);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  const QStringList filters = {QStringLiteral("excel files (*.xls)"), QStringLiteral("all files (*.*)")};
  dialog.setNameFilters(filters);
  dialog.selectNameFilter(filters.front());
  dialog.setWindowModality(Qt::ApplicationModal);
  if (dialog.exec() != QDialog::Accepted) return {};
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return {};
  return QDir::fromNativeSeparators(chosen.front()).toStdString();
}

void QtDesk::message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) {
  const QMessageBox::Icon icon = kind == BoxKind::Information ? QMessageBox::Information
                                 : kind == BoxKind::Warning   ? QMessageBox::Warning
                                                              : QMessageBox::Critical;
  DeskBox box(icon, qs(title), qs(text));
  box.setObjectName(QStringLiteral("ratedeskMessage"));
  if (!extras.details.empty()) box.setDetailedText(qs(extras.details));
  if (!extras.writtenFiles.empty()) {
    box.setInformativeText(writtenText(extras.writtenFiles));
    const std::string folder =
        QFileInfo(QString::fromStdString(extras.writtenFiles.front())).absolutePath().toStdString();
    addStayingButton(box, QStringLiteral("Open Folder"), [this, folder, &box] {
      if (!m_opener(folder)) {
        QMessageBox::warning(
            &box, box.windowTitle(),
            QStringLiteral("The folder %1 could not be opened.").arg(QDir::toNativeSeparators(qs(folder))));
      }
    });
  }
  for (const BoxAction& action : extras.actions) addStayingButton(box, qs(action.label), action.run);
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.holdTitleWidth();
  box.exec();
}

}  // namespace ratedesk

#include "sheets/desk/qt_desk.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include "sheets/errors.h"
#include "sheets/platform/regular_file.h"

namespace ratedesk {

namespace {

constexpr const char* kIconFile = "Tarvick.ico";

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

QIcon loadIcon() {
  // Only a regular file: a FIFO of the icon's name would hold the dialog for ever.
  try {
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
  do {
    const QImage image = reader.read();
    if (!image.isNull()) icon.addPixmap(QPixmap::fromImage(image));
  } while (reader.jumpToNextImage());
  if (icon.isNull()) throw DeskError(std::string("the dialog icon \"") + kIconFile + "\" holds no image");
  return icon;
}

void showBox(QMessageBox::Icon kind, std::string_view title, std::string_view text, std::string_view details = {}) {
  QMessageBox box(kind, qs(title), qs(text), QMessageBox::Ok);
  box.setObjectName(QStringLiteral("ratedeskMessage"));
  if (!details.empty()) box.setDetailedText(qs(details));
  box.exec();
}

}  // namespace

std::string QtDesk::openFile(std::string_view title, std::string_view initialFolder) {
  const QIcon icon = loadIcon();

  QWidget owner;
  owner.setObjectName(QStringLiteral("ratedeskDialogOwner"));
  owner.setWindowIcon(icon);
  owner.resize(1, 1);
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

void QtDesk::information(std::string_view title, std::string_view text) {
  showBox(QMessageBox::Information, title, text);
}

void QtDesk::information(std::string_view title, std::string_view text, std::string_view details) {
  showBox(QMessageBox::Information, title, text, details);
}

void QtDesk::warning(std::string_view title, std::string_view text) { showBox(QMessageBox::Warning, title, text); }

void QtDesk::warning(std::string_view title, std::string_view text, std::string_view details) {
  showBox(QMessageBox::Warning, title, text, details);
}

void QtDesk::error(std::string_view title, std::string_view text) { showBox(QMessageBox::Critical, title, text); }

}  // namespace ratedesk

// change_report_viewer OLD NEW: the change report window on two Hyundai
// issues, for the desktop tests, which drive it with xdotool.
//
// Once the window has been shown and placed, prints "ready", then a line
// "NAME X Y" a widget the tests press (the class boxes, the two buttons:
// the centre of each on the screen) and "end". When the window closes it
// prints "shown CLASS CLASS ..." (the class of every line the table shows,
// top down) and ends with status 0; status 2 when an issue cannot be read.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "carriers/hyundai.h"
#include "compare/change_report.h"
#include "sheets/workbook.h"
#include "shell/change_report_model.h"
#include "shell/change_report_window.h"

namespace {

void printCentre(const QWidget& widget) {
  const QPoint centre = widget.mapToGlobal(widget.rect().center());
  std::printf("%s %d %d\n", widget.objectName().toStdString().c_str(), centre.x(), centre.y());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: change_report_viewer OLD NEW\n");
    return 2;
  }
  QApplication application(argc, argv);
  std::shared_ptr<const ratedesk::ChangeReport> report;
  try {
    report = std::make_shared<const ratedesk::ChangeReport>(ratedesk::changeReport(
        ratedesk::convertHyundai(ratedesk::openFirstSheet(argv[1]), ratedesk::OriginCodes::AsRead).lines,
        ratedesk::convertHyundai(ratedesk::openFirstSheet(argv[2]), ratedesk::OriginCodes::AsRead).lines));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "change_report_viewer: %s\n", e.what());
    return 2;
  }
  ratedesk::ChangeReportWindow window(report, argv[1], argv[2]);
  window.move(40, 40);
  window.show();
  // Placed by then, under a window manager too.
  QTimer::singleShot(800, &window, [&window] {
    std::printf("ready\n");
    for (const QCheckBox* box : window.findChildren<QCheckBox*>()) printCentre(*box);
    for (const QPushButton* button : window.findChildren<QPushButton*>()) printCentre(*button);
    std::printf("end\n");
    std::fflush(stdout);
  });
  window.exec();

  const QAbstractItemModel& shown = *window.findChild<QTableView*>(QStringLiteral("changeReportTable"))->model();
  std::string classes = "shown";
  for (int row = 0; row < shown.rowCount(); ++row) {
    classes += " " + shown.index(row, ratedesk::ChangeReportModel::Class).data().toString().toStdString();
  }
  std::printf("%s\n", classes.c_str());
  return 0;
}

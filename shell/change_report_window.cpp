#include "shell/change_report_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <exception>
#include <utility>

#include "compare/change_report_book.h"
#include "sheets/desk/names.h"
#include "sheets/platform/regular_file.h"
#include "shell/change_report_model.h"

namespace ratedesk {

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<int>(text.size())); }

void showProblem(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Change report not saved"), text, QMessageBox::Ok, parent);
  box.setObjectName(QStringLiteral("changeReportMessage"));
  box.exec();
}

}  // namespace

ChangeReportWindow::ChangeReportWindow(std::shared_ptr<const ChangeReport> report, std::string oldPath,
                                       std::string newPath, QWidget* parent)
    : QDialog(parent),
      m_report(std::move(report)),
      m_oldPath(std::move(oldPath)),
      m_newPath(std::move(newPath)),
      m_model(std::make_unique<ChangeReportModel>(m_report)),
      m_filter(std::make_unique<ChangeReportFilter>()) {
  setObjectName(QStringLiteral("changeReportWindow"));
  setWindowTitle(QString::fromLatin1(kTitle));
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  setSizeGripEnabled(true);
  resize(1180, 620);

  auto* issues = new QLabel(QStringLiteral("Old issue: %1    New issue: %2").arg(qs(m_oldPath), qs(m_newPath)), this);
  issues->setObjectName(QStringLiteral("changeReportIssues"));
  issues->setTextInteractionFlags(Qt::TextSelectableByMouse);

  auto* classes = new QHBoxLayout;
  classes->addWidget(new QLabel(QStringLiteral("Show:"), this));
  for (std::size_t c = 0; c < kChangeClasses; ++c) {
    const auto change = static_cast<ChangeClass>(c);
    const QString name = qs(changeClassName(change));
    auto* box = new QCheckBox(QStringLiteral("%1 (%2)").arg(name).arg(m_report->counts[c]), this);
    box->setObjectName(QStringLiteral("changeClass_") + name);
    box->setChecked(true);
    connect(box, &QCheckBox::toggled, this, [this, change](bool on) {
      m_filter->setClassShown(change, on);
      updateShown();
    });
    m_classBoxes[c] = box;
    classes->addWidget(box);
  }
  classes->addStretch();
  m_shown = new QLabel(this);
  m_shown->setObjectName(QStringLiteral("changeReportShown"));
  classes->addWidget(m_shown);

  m_filter->setSourceModel(m_model.get());
  m_table = new QTableView(this);
  m_table->setObjectName(QStringLiteral("changeReportTable"));
  m_table->setModel(m_filter.get());
  m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_table->setWordWrap(false);
  m_table->verticalHeader()->hide();
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  m_table->horizontalHeader()->setStretchLastSection(true);
  // In the report's order until the clerk picks a column.
  m_table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  m_table->setSortingEnabled(true);
  m_table->resizeColumnsToContents();

  m_saved = new QLabel(this);
  m_saved->setObjectName(QStringLiteral("changeReportSaved"));
  m_saved->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* save = new QPushButton(QStringLiteral("Save as workbook..."), this);
  save->setObjectName(QStringLiteral("saveChangeReport"));
  save->setAutoDefault(false);
  connect(save, &QPushButton::clicked, this, &ChangeReportWindow::saveAsWorkbook);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  close->setObjectName(QStringLiteral("closeChangeReport"));
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(m_saved, 1);
  buttons->addWidget(save);
  buttons->addWidget(close);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(issues);
  layout->addLayout(classes);
  layout->addWidget(m_table, 1);
  layout->addLayout(buttons);
  updateShown();
}

ChangeReportWindow::~ChangeReportWindow() {
  // The view lets go of the filter before the filter goes.
  m_table->setModel(nullptr);
}

void ChangeReportWindow::updateShown() {
  m_shown->setText(QStringLiteral("%1 of %2 lines shown").arg(m_filter->rowCount()).arg(m_model->rowCount()));
}

void ChangeReportWindow::saveAsWorkbook() {
  const QString suggested = qs(pathStem(m_oldPath) + "_changes.xlsx");
  QFileDialog dialog(this, QStringLiteral("Save Change Report"), QFileInfo(suggested).absolutePath());
  dialog.setObjectName(QStringLiteral("changeReportSaveDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  // Asked below, once an issue's name has been refused.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("excel workbooks (*.xlsx)"), QStringLiteral("all files (*.*)")});
  dialog.setDefaultSuffix(QStringLiteral("xlsx"));
  dialog.selectFile(QFileInfo(suggested).fileName());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = dialog.selectedFiles().front();
  const std::string path = QDir::fromNativeSeparators(chosen).toStdString();
  if (!isOneOfTheIssues(path, m_oldPath, m_newPath) && QFileInfo::exists(chosen)) {
    QMessageBox ask(QMessageBox::Question, QStringLiteral("Save Change Report"),
                    QStringLiteral("%1 already exists. Replace it?").arg(chosen), QMessageBox::Yes | QMessageBox::No,
                    this);
    ask.setObjectName(QStringLiteral("changeReportMessage"));
    ask.setDefaultButton(QMessageBox::No);
    if (ask.exec() != QMessageBox::Yes) return;
  }
  saveTo(path);
}

bool ChangeReportWindow::saveTo(const std::string& path) {
  if (isOneOfTheIssues(path, m_oldPath, m_newPath)) {
    showProblem(this, QStringLiteral("%1 is one of the two issues the report compares, and a report is never "
                                     "written over them. Choose another name.")
                          .arg(qs(path)));
    return false;
  }
  try {
    changeReportBook(*m_report, fileName(m_oldPath), fileName(m_newPath)).save(path);
  } catch (const std::exception& e) {
    showProblem(this, qs(e.what()));
    return false;
  }
  m_saved->setText(QStringLiteral("Saved: ") + qs(path));
  return true;
}

void QtChangeReportView::show(const std::shared_ptr<const ChangeReport>& report, const std::string& oldPath,
                              const std::string& newPath) {
  ChangeReportWindow window(report, oldPath, newPath, QApplication::activeModalWidget());
  window.setWindowModality(Qt::ApplicationModal);
  window.exec();
}

}  // namespace ratedesk

#include "shell/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QLabel>

#include "shell/application.h"
#include "shell/button_keys.h"
#include "shell/form_loader.h"
#include "shell/job_run.h"

namespace ratedesk {

namespace {

// The constructor, execute() and initUI() use the objects they find without a null check, so each
// name they look up must be listed here with a fitting type. "emptyHint" is absent because
// updateHint() copes without it.
const std::vector<FormObject> kRequired = {
    {"pushButton", &QAbstractButton::staticMetaObject},
    {"Bexcel", &QAbstractButton::staticMetaObject},
    {"btnHyundai", &QAbstractButton::staticMetaObject},
    {"btnOOCL", &QAbstractButton::staticMetaObject},
    {"btnHSUD", &QAbstractButton::staticMetaObject},
    {"BNotify", &QAbstractButton::staticMetaObject},
    {"Bcargo", &QAbstractButton::staticMetaObject},
    {"Balarm", &QAbstractButton::staticMetaObject},
    {"Bmin", &QAbstractButton::staticMetaObject},
    {"Bclose", &QAbstractButton::staticMetaObject},
    {"frame_2", &QFrame::staticMetaObject},
    {"excelFrame", &QFrame::staticMetaObject},
};

// The tooltips, in the order they are set.
const std::pair<const char*, const char*> kTooltips[] = {
    {"pushButton", "Home"},
    {"Bexcel", "Cargowise Excel Template RPA"},
    {"btnHyundai", "Excel automation for Hyundai"},
    {"btnOOCL", "Excel automation for OOCL"},
    {"btnHSUD", "Excel automation for HSUD"},
    {"BNotify", "Rate Difference Finder RPA"},
    {"Bcargo", "Cargowise Rate Feeding RPA"},
    {"Balarm", "Notifications"},
    {"Bmin", "minimize"},
    {"Bclose", "close"},
};

}  // namespace

Window::Window() : QMainWindow(nullptr) {
  loadFormInto(*this, QStringLiteral("UserInterface.ui"), kRequired);
  setGeometry(1020, 100, 341, 501);
  // Without a frame there is no title bar, so the form's own Bmin and Bclose buttons minimize and
  // close the window.
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);
  m_frame2 = findChild<QFrame*>(QStringLiteral("frame_2"));
  m_excelFrame = findChild<QFrame*>(QStringLiteral("excelFrame"));
  // Hidden explicitly, so that showing the window later does not bring the frames up with it.
  m_frame2->hide();
  m_excelFrame->hide();
  // True means that frame_2 is hidden and the next press of Home shows it; it must match the
  // hide() above, or the first press would do nothing visible.
  val = true;
  initUI();
}

void Window::execute() {
  // Qt needs the application object before the first widget is constructed, so this call stays
  // ahead of the window.
  theApplication();
  Window window;
  window.show();
  // The keyboard starts at Home, also where no window manager gives the focus.
  window.findChild<QAbstractButton*>(QStringLiteral("pushButton"))->setFocus(Qt::OtherFocusReason);
  window.activateWindow();
  QApplication::exec();
}

void Window::initUI() {
  // Gives null for a name that is not in the form or not a button; a name added below or to
  // kTooltips therefore belongs in kRequired too.
  auto button = [this](const char* name) { return findChild<QAbstractButton*>(QString::fromLatin1(name)); };
  connect(button("Bexcel"), &QAbstractButton::clicked, this, &Window::Bshow);
  connect(button("pushButton"), &QAbstractButton::clicked, this, &Window::Bhome_click);
  connect(button("Bclose"), &QAbstractButton::clicked, this, &Window::Bclose_click);
  connect(button("Bmin"), &QAbstractButton::clicked, this, &Window::Bmin_click);
  connect(button("btnHyundai"), &QAbstractButton::clicked, this, &Window::Bxcel_click);
  connect(button("btnOOCL"), &QAbstractButton::clicked, this, &Window::Bxcel_oocl);
  connect(button("btnHSUD"), &QAbstractButton::clicked, this, &Window::Bexcel_hsud);
  connect(button("Bcargo"), &QAbstractButton::clicked, this, &Window::cargoWise);
  connect(button("BNotify"), &QAbstractButton::clicked, this, &Window::notify_click);

  // White text needs a dark ground: on the default light tooltip background
  // it cannot be read. Qt reads the border's width, style and colour in that
  // order only: "green solid 4px" would give a border of style none.
  setStyleSheet(
      QStringLiteral("QToolTip{color: white; background-color: #1d2b3a; border: 4px solid green; font: 8pt}"));
  for (const auto& [name, tip] : kTooltips) button(name)->setToolTip(QString::fromLatin1(tip));
  clickButtonsOnReturn(*this);
}

void Window::updateHint() {
  // The form's hint asks for Home; it stands only while no job button is shown.
  if (auto* hint = findChild<QLabel*>(QStringLiteral("emptyHint"))) {
    // isHidden() tells whether the frame itself was hidden, whereas isVisible() would also be
    // false while the whole window is not shown. With excelFrame open, a Home press that hides
    // frame_2 leaves the hint hidden.
    hint->setVisible(m_frame2->isHidden() && m_excelFrame->isHidden());
  }
}

// Each press flips frame_2 and val together: the first shows the frame and sets val to false, the
// second hides it and sets val back to true.
void Window::Bhome_click() {
  if (val) {
    m_frame2->show();
    val = false;
  } else {
    m_frame2->hide();
    val = true;
  }
  updateHint();
}

// Unlike Home this is no toggle: a second press leaves excelFrame open.
void Window::Bshow() {
  m_excelFrame->show();
  updateHint();
}

// The job runs inside the click handler, on the event loop's thread, and the handler returns only
// once the run has been recorded or its failure reported. The result can be ignored here because
// runJob() has already dealt with a failure. The other job handlers below work the same way.
void Window::Bxcel_click() { runHyundaiJob(); }

void Window::Bxcel_oocl() { runOoclJob(); }

void Window::Bexcel_hsud() { runHsudJob(); }

void Window::notify_click() { runRateDifferenceJob(); }

void Window::cargoWise() {
  runRateFeedingJob();
  // The feed clicked into the rate entry screen, which now lies over this
  // window; the clerk comes back to it, whichever way the run ended.
  raise();
  activateWindow();
}

void Window::Bmin_click() { showMinimized(); }

void Window::Bclose_click() { close(); }

}  // namespace ratedesk

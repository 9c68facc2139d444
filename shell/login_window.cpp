#include "shell/login_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <exception>
#include <iostream>

#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "shell/application.h"
#include "shell/button_keys.h"
#include "shell/device_id.h"
#include "shell/form_loader.h"
#include "shell/http_client.h"
#include "shell/job_log.h"
#include "shell/job_records.h"
#include "shell/login_service.h"
#include "shell/timestamp.h"

namespace ratedesk {

UI::UI() : QMainWindow(nullptr) {
  loadFormInto(*this, QStringLiteral("loginWindow.ui"),
               {{"email", &QLineEdit::staticMetaObject},
                {"password", &QLineEdit::staticMetaObject},
                {"pushButton", &QPushButton::staticMetaObject},
                {"cls", &QAbstractButton::staticMetaObject}});
  setGeometry(1020, 100, 341, 501);
  setWindowFlags(Qt::FramelessWindowHint);
  setAttribute(Qt::WA_TranslucentBackground);

  m_password = findChild<QLineEdit*>(QStringLiteral("password"));
  m_email = findChild<QLineEdit*>(QStringLiteral("email"));
  m_loginButton = findChild<QPushButton*>(QStringLiteral("pushButton"));

  auto* cls = findChild<QAbstractButton*>(QStringLiteral("cls"));
  connect(cls, &QAbstractButton::clicked, this, &UI::Btnclose);
  connect(m_loginButton, &QPushButton::clicked, this, &UI::clickedBtn);
  connect(m_loginButton, &QPushButton::clicked, this, &UI::button_clicked);

  m_loginButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  connectKeyboard();
  initUI();
  show();
  // Typing starts in the e-mail field, also where no window manager gives
  // the new window the keyboard focus.
  m_email->setFocus(Qt::OtherFocusReason);
  activateWindow();
}

bool UI::execute() {
  theApplication();
  UI window;
  window.show();
  QApplication::exec();
  return window.outcome();
}

void UI::connectKeyboard() {
  // Return in either field presses the login button through its clicked
  // signal, so that both press handlers run as they do for a mouse click.
  for (QLineEdit* field : {m_email, m_password}) {
    connect(field, &QLineEdit::returnPressed, m_loginButton, &QAbstractButton::click);
  }
  setTabOrder(m_email, m_password);
  setTabOrder(m_password, m_loginButton);
  clickButtonsOnReturn(*this);  // Return on the focused login button logs in
}

void UI::initUI() {
  m_message = new QLabel(QString(), this);
  m_message->setObjectName(QStringLiteral("loginMessage"));
  m_message->adjustSize();
}

void UI::clickedBtn() {
  const std::string password = m_password->text().toStdString();
  const std::string email = m_email->text().toStdString();
  m_unchecked.reset();
  try {
    m_outcome = currentLoginService().check(email, password);
  } catch (const std::exception& e) {
    // The outcome keeps its value; the message of button_clicked follows.
    std::cerr << "ratedesk: the login could not be checked: " << e.what() << '\n';
    m_unchecked = Unchecked{dynamic_cast<const NoAnswerError*>(&e) != nullptr, e.what()};
    return;
  }
  if (!m_outcome) return;
  try {
    currentJobLog().push(loginNodePath(deviceId()), RecordText(loginRecord(nowText(), email)));
  } catch (const std::exception& e) {
    // The login stands; only its record is missing from the job log.
    std::cerr << "ratedesk: the login record was not pushed: " << e.what() << '\n';
  }
  close();
}

void UI::button_clicked() {
  QFont font(QStringLiteral("Raleway-Medium.ttf"), 9);
  const char* text = !m_unchecked            ? "Invalid username or password"
                     : m_unchecked->noAnswer ? "The login service could not be reached"
                                             : "The login service gave an unexpected answer";
  m_message->setText(QString::fromLatin1(text));
  m_message->setFont(font);
  m_message->setStyleSheet(QStringLiteral("color: red"));
  repaint();
  m_message->move(65, 264);
  m_message->adjustSize();
  if (m_unchecked) showUnchecked(text);
}

void UI::showUnchecked(const char* text) {
  const std::string details = "The login could not be checked: " + withFullStop(m_unchecked->reason) +
                              "\n\nThe e-mail address and the password were not checked. Try again in a moment; if "
                              "it goes on, tell whoever looks after the login service.";
  try {
    currentDesk().error("Error", text, {.details = details});
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: the error message could not be shown: " << e.what() << '\n';
  }
}

void UI::Btnclose() { close(); }

}  // namespace ratedesk

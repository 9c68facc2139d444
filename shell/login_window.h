// The login window: the gate before the main window.
//
// Built from "loginWindow.ui" in the working directory. A press of the login
// button asks the installed login service; an accepted login is recorded in
// the job log under "Login_Details/<device id>/" and closes the window.
// It opens with the keyboard focus in the e-mail field. Return in the e-mail
// or password field presses the button, as do Return and Enter on the
// focused button; Tab goes from the e-mail field to the password field to
// the button and the close button. The busy cursor (busy_cursor.h) shows
// while the login is checked and recorded.
//
// A press the service refused shows "Invalid username or password" in red
// under the fields. A press it could not check says so instead ("The login
// service could not be reached", "... gave an unexpected answer") and shows
// the reason behind "Show Details..." of an error box through the Desk.
#pragma once

#include <QMainWindow>

#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ratedesk {

class UI : public QMainWindow {
 public:
  // Builds the window and shows it. Throws Failure when the form file is
  // missing or incomplete.
  UI();

  // Builds and shows the login window, runs the application's event loop
  // until the window closes, and gives the login outcome.
  static bool execute();

  // The login outcome: false until a login request is answered, then the
  // truth of the last answer's status.
  bool outcome() const { return m_outcome; }

 private:
  void connectKeyboard();
  void initUI();
  void clickedBtn();
  void button_clicked();
  void showUnchecked(const char* text);
  void Btnclose();

  // Why the last press could not be checked: no answer from the service
  // (or no setting to find it by), or an answer that says nothing.
  struct Unchecked {
    bool noAnswer;
    std::string reason;
  };

  QLineEdit* m_password = nullptr;
  QLineEdit* m_email = nullptr;
  QPushButton* m_loginButton = nullptr;
  QLabel* m_message = nullptr;
  bool m_outcome = false;
  std::optional<Unchecked> m_unchecked;  // nothing when the service answered
};

}  // namespace ratedesk

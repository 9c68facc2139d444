#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sheets/desk/scripted_desk.h"
#include "shell/busy_cursor.h"
#include "shell/device_id.h"
#include "shell/job_records.h"
#include "shell/login_service.h"
#include "shell/login_window.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/qt_app.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

// Rejected credentials and a failing service are both expected to show exactly this text, so the
// window does not tell the user which of the two happened.
const QString kMessage = QStringLiteral("Invalid username or password");

template <class W>
W* child(QWidget& w, const char* name) {
  // findChild() gives null unless a descendant has both this name and this type, so callers that
  // dereference the result at once rely on the form holding such an object.
  return w.findChild<W*>(QString::fromLatin1(name));
}

QLabel* messageLabel(UI& ui) { return child<QLabel>(ui, "loginMessage"); }

// Key strokes for ASCII text; QTest has no keys for other characters, which
// go in as an input method would put them.
void type(QLineEdit* edit, const QString& text) {
  // Without this a second login on the same window would append to the first, turning "wrong"
  // followed by "pw" into "wrongpw".
  edit->clear();
  for (const QChar c : text) {
    // In "pa ss&wörd" only the ö (U+00F6) takes the insert() branch. Both branches write at the
    // cursor, which stays at the end after clear(), so the characters keep their order.
    if (c.unicode() < 0x80) {
      QTest::keyClicks(edit, QString(c));
    } else {
      edit->insert(QString(c));
    }
  }
}

// Types into both fields as a user would and presses the login button.
void logIn(UI& ui, const QString& email, const QString& password) {
  type(child<QLineEdit>(ui, "email"), email);
  type(child<QLineEdit>(ui, "password"), password);
  // mouseClick() delivers press and release before it returns, so handlers connected directly to
  // the button have finished when the caller looks at the outcome.
  QTest::mouseClick(child<QPushButton>(ui, "pushButton"), Qt::LeftButton);
}

// The stand-in serving both services, with the real clients installed.
struct Services {
  explicit Services(standin::Options options = {}, HttpTimeouts timeouts = {})
      : jobLog(std::move(options)), login(jobLog.server().loginUrl(), timeouts), installedLogin(login) {}
  // The order of these members matters: login needs the URL of the running server, and
  // installedLogin refers to login. Destruction runs in reverse, so the installation ends before
  // the client goes, and the client before the server.
  test::StandInJobLog jobLog;
  HttpLoginService login;
  ScopedLoginService installedLogin;
};

// The cursor shape over the application, or nothing without an override.
std::optional<Qt::CursorShape> overrideShape() {
  // Qt keeps override cursors on a stack and returns the top one here, so an empty result after a
  // login proves that every cursor set was also restored.
  const QCursor* cursor = QApplication::overrideCursor();
  if (cursor == nullptr) return std::nullopt;
  return cursor->shape();
}

// A service that notes the cursor while it is asked, and fails when told.
struct NotingServices : LoginService, JobLog {
  bool fail = false;
  std::vector<std::optional<Qt::CursorShape>> seen;
  bool check(const std::string&, const std::string&) override { return note(); }
  void push(const std::string&, const RecordText&) override { note(); }
  bool note() {
    seen.push_back(overrideShape());
    if (fail) throw ServiceError("no answer");
    return true;
  }
};

TEST(LoginWindow, TheBusyCursorShowsWhileTheServicesAreAskedAndNeverAfter) {
  test::qtApp();
  for (const bool fail : {false, true}) {
    SCOPED_TRACE(fail ? "failing" : "answering");
    NotingServices services;
    services.fail = fail;
    // The same object stands behind both wrappers, which puts the login check and the push into
    // one list.
    BusyLoginService login(services);
    BusyJobLog jobLog(services);
    ScopedLoginService installedLogin(login);
    ScopedJobLog installedLog(jobLog);
    UI ui;
    logIn(ui, "clerk@example.com", "secret");
    // When failing, check() throws and no push follows, which leaves one entry; when answering,
    // the accepted check is followed by the push, which makes two. The parentheses select the
    // count-and-value constructor.
    const std::vector<std::optional<Qt::CursorShape>> busy(fail ? 1 : 2, Qt::WaitCursor);  // check, then push
    EXPECT_EQ(services.seen, busy);
    EXPECT_EQ(overrideShape(), std::nullopt);
  }
}

TEST(LoginWindow, BuiltFromItsFormAndShown) {
  test::qtApp();
  UI ui;
  EXPECT_TRUE(ui.isVisible());
  EXPECT_FALSE(ui.outcome());
  // The main window is expected to open at this same rectangle, so a change here has to be made in
  // both forms.
  EXPECT_EQ(ui.geometry(), QRect(1020, 100, 341, 501));
  EXPECT_TRUE(ui.windowFlags().testFlag(Qt::FramelessWindowHint));
  EXPECT_FALSE(ui.windowFlags().testFlag(Qt::WindowTitleHint));
  EXPECT_TRUE(ui.testAttribute(Qt::WA_TranslucentBackground));
  EXPECT_EQ(child<QLineEdit>(ui, "password")->echoMode(), QLineEdit::Password);
  auto* loginButton = child<QPushButton>(ui, "pushButton");
  EXPECT_EQ(loginButton->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  EXPECT_EQ(loginButton->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
  // Looked up by the base class, so the form may use whichever button type it likes for the close
  // button.
  ASSERT_NE(child<QAbstractButton>(ui, "cls"), nullptr);
  QLabel* label = messageLabel(ui);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->parentWidget(), &ui);  // outside the form
  EXPECT_TRUE(label->text().isEmpty());
  // The label exists from the start, empty and in the corner; a rejected press is what moves it to
  // its place over the form.
  EXPECT_EQ(label->pos(), QPoint(0, 0));
}

TEST(LoginWindow, TheStatusOfTheAnswerDecides) {
  test::qtApp();
  struct Case {
    const char* body;
    int httpStatus;
    bool loggedIn;
  };
  const Case cases[] = {
      {R"({"data":{"status":true}})", 200, true}, {R"({"data":{"status":1}})", 200, true},
      {R"({"data":{"status":"ok"}})", 200, true}, {R"({"data":{"status":true}})", 500, true},
      {R"({"data":{"status":0}})", 200, false},   {R"({"data":{"status":null}})", 200, false},
      {R"({"data":{"status":""}})", 200, false},  {R"({"data":{"status":false}})", 200, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    standin::Options options;
    options.loginAnswer = c.body;
    options.loginAnswerStatus = c.httpStatus;
    Services services(options);
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    UI ui;
    logIn(ui, "clerk@example.com", "secret");
    EXPECT_EQ(ui.outcome(), c.loggedIn);
    EXPECT_EQ(ui.isVisible(), !c.loggedIn);
    EXPECT_EQ(services.jobLog.server().node(loginNodePath(deviceId())).size(), c.loggedIn ? 1u : 0u);
    if (!c.loggedIn) {
      EXPECT_EQ(messageLabel(ui)->text(), kMessage);
    }
    EXPECT_TRUE(desk.events().empty());  // a refusal is said in the window alone
  }
}

TEST(LoginWindow, ARejectedPressThenAnAcceptedOne) {
  test::qtApp();
  standin::Options options;
  options.users = {{" clerk@example.com ", "pa ss&wörd"}};
  Services services(options);
  test::SteppingClock clock;
  UI ui;
  for (int press = 0; press < 2; ++press) {
    logIn(ui, " clerk@example.com ", "wrong");
    EXPECT_FALSE(ui.outcome());
    EXPECT_TRUE(ui.isVisible());
    QLabel* label = messageLabel(ui);
    EXPECT_EQ(label->text(), kMessage);
    EXPECT_EQ(label->pos(), QPoint(65, 264));
    EXPECT_EQ(label->size(), label->sizeHint());
    EXPECT_EQ(label->font().family(), "Raleway-Medium.ttf");
    EXPECT_EQ(label->font().pointSize(), 9);
    EXPECT_EQ(label->styleSheet(), "color: red");
    EXPECT_EQ(ui.findChildren<QLabel*>(QStringLiteral("loginMessage")).size(), 1);
  }
  EXPECT_TRUE(services.jobLog.server().pushes().empty());

  logIn(ui, " clerk@example.com ", QString::fromUtf8("pa ss&wörd"));
  EXPECT_TRUE(ui.outcome());
  EXPECT_FALSE(ui.isVisible());
  const auto pushes = services.jobLog.server().pushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_EQ(pushes[0].path, test::pushPath("Login_Details/" + deviceId() + "/"));
  EXPECT_EQ(pushes[0].body(), R"({"login_time":"2024-03-05 09:15:00","User":" clerk@example.com "})");

  const auto logins = services.jobLog.server().logins();
  ASSERT_EQ(logins.size(), 3u);
  for (const auto& seen : logins) {
    EXPECT_EQ(seen.fieldNames, (std::vector<std::string>{"email", "password"}));
    EXPECT_EQ(seen.email, " clerk@example.com ");
    EXPECT_EQ(seen.contentType, "application/x-www-form-urlencoded");
  }
}

TEST(LoginWindow, EmptyFieldsAreSentAsEmptyFields) {
  test::qtApp();
  standin::Options options;
  // A user with an empty name and password makes the server accept the blank form, so the test
  // passes only if the window sends it without a check of its own.
  options.users = {{"", ""}};
  Services services(options);
  UI ui;
  logIn(ui, "", "");
  EXPECT_TRUE(ui.outcome());
  ASSERT_EQ(services.jobLog.server().logins().size(), 1u);
  EXPECT_EQ(services.jobLog.server().logins()[0].fieldNames, (std::vector<std::string>{"email", "password"}));
}

// A press the service could not answer is not a refused password: the window
// says which it was, and an error box gives the reason behind its details.
TEST(LoginWindow, AFailingServiceLogsNobodyInAndNeverShowsThePassword) {
  test::qtApp();
  const std::string password = "hunter2-Secret";
  const QString unreachable = QStringLiteral("The login service could not be reached");
  const QString unexpected = QStringLiteral("The login service gave an unexpected answer");
  struct Case {
    const char* name;
    standin::Options options;
    std::string url;  // "" for the stand-in's own
    std::string reason;
    QString message;
    int totalMs = 300;  // the request's time-out: short for the stall
  };
  standin::Options nonsense;
  nonsense.loginFault = {standin::Fault::Nonsense, -1};
  standin::Options error500;
  error500.loginFault = {standin::Fault::Error500, -1};
  standin::Options stall;
  stall.loginFault = {standin::Fault::Stall, -1};
  stall.stallMs = 1500;
  standin::Options noStatus;
  noStatus.loginAnswer = R"({"data":{"user":"x"}})";
  // Answers that echo the request, form and password included.
  standin::Options echoPage;
  echoPage.loginFault = {standin::Fault::EchoPage, -1};
  standin::Options echoText;
  echoText.loginFault = {standin::Fault::EchoText, -1};
  standin::Options echoJson;
  echoJson.loginFault = {standin::Fault::EchoJson, -1};
  // An accepting answer padded to 3 MiB is read no further than 1 MiB.
  standin::Options huge;
  huge.loginFault = {standin::Fault::Huge, -1};
  // A redirect is not followed, whatever its body says.
  standin::Options redirect;
  redirect.loginAnswer = R"({"data":{"status":true}})";
  redirect.loginAnswerStatus = 302;
  const Case cases[] = {
      {"an echo in an HTTP 500 page", echoPage, "", "answered HTTP 500 (the login service's answer is not JSON)",
       unexpected},
      {"an echo as text", echoText, "", "the login service's answer is not JSON", unexpected},
      {"an echo in JSON", echoJson, "", "holds no \"data\" object", unexpected},
      {"an answer over 1 MiB", huge, "", "is larger than 1 MiB", unexpected, 10000},
      {"refused", {}, "http://127.0.0.1:" + std::to_string(test::closedPort()), "no answer from", unreachable},
      {"not JSON", nonsense, "", "is not JSON", unexpected},
      {"HTTP 500 without data", error500, "",
       "the login service answered HTTP 500 (the login service's answer holds no \"data\" object)", unexpected},
      {"no status", noStatus, "", "no \"data\".\"status\"", unexpected},
      {"a redirect", redirect, "", "answered HTTP 302, a redirect to nowhere, which is not followed", unexpected},
      {"stalled", stall, "", "no answer from", unreachable},
      {"no setting", {}, "-", "RATEDESK_LOGIN_URL is not set", unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInJobLog jobLog(c.options);
    const std::string url = c.url.empty() ? jobLog.server().loginUrl() : c.url == "-" ? "" : c.url;
    HttpLoginService login(url, {std::chrono::milliseconds(500), std::chrono::milliseconds(c.totalMs)});
    ScopedLoginService installed(login);
    ScriptedDesk desk;
    ScopedDesk installedDesk(desk);
    UI ui;
    testing::internal::CaptureStderr();
    logIn(ui, "clerk@example.com", QString::fromStdString(password));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ui.outcome());
    EXPECT_TRUE(ui.isVisible());
    EXPECT_EQ(messageLabel(ui)->text(), c.message);
    EXPECT_EQ(messageLabel(ui)->pos(), QPoint(65, 264));
    EXPECT_NE(stderrText.find(c.reason), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find(password), std::string::npos) << stderrText;
    EXPECT_TRUE(jobLog.server().pushes().empty());
    ASSERT_EQ(desk.eventLines(), std::vector<std::string>{"error Error: " + c.message.toStdString()});
    const std::string& details = desk.events()[0].details;
    EXPECT_NE(details.find(c.reason), std::string::npos) << details;
    EXPECT_NE(details.find("The e-mail address and the password were not checked."), std::string::npos) << details;
    EXPECT_EQ(details.find(password), std::string::npos) << details;
  }
  // The next press that the service refuses says so again.
  standin::Options options;
  options.users = {{"clerk@example.com", "pw"}};
  test::StandInJobLog jobLog(options);
  HttpLoginService down("http://127.0.0.1:" + std::to_string(test::closedPort()));
  HttpLoginService up(jobLog.server().loginUrl());
  UI ui;
  {
    ScopedLoginService installed(down);
    testing::internal::CaptureStderr();
    logIn(ui, "clerk@example.com", "wrong");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(messageLabel(ui)->text(), unreachable);
  }
  ScopedLoginService installed(up);
  logIn(ui, "clerk@example.com", "wrong");
  EXPECT_EQ(messageLabel(ui)->text(), kMessage);
}

TEST(LoginWindow, AnAcceptedLoginWhoseRecordIsLostStillOpensTheWay) {
  test::qtApp();
  standin::Options options;
  options.users = {{"clerk@example.com", "pw"}};
  // Only the job log fails; the login request is still answered normally. The lost record may cost
  // a line on stderr but must not keep the user out.
  options.jobLogFault = {standin::Fault::Error500, -1};
  Services services(options);
  UI ui;
  testing::internal::CaptureStderr();
  logIn(ui, "clerk@example.com", "pw");
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ui.outcome());
  EXPECT_FALSE(ui.isVisible());
  EXPECT_NE(stderrText.find("the login record was not pushed"), std::string::npos) << stderrText;
}

// The keyboard as a user without a mouse has it: Return in either field
// presses the button, so both handlers run (a rejected press shows the
// message, an accepted one logs in); Tab walks the fields to the button.
TEST(LoginWindow, ReturnInEitherFieldPressesTheButton) {
  test::qtApp();
  standin::Options options;
  options.users = {{"clerk@example.com", "pw"}};
  // Shared by both rounds of the loop, so the request and record counts at the end add up over the
  // two fields.
  Services services(options);
  for (const char* field : {"email", "password"}) {
    SCOPED_TRACE(field);
    UI ui;
    int clicks = 0;
    // Counting the clicked signal shows that the key goes through the button exactly once, and
    // does not merely reach the login handler by another way.
    QObject::connect(child<QPushButton>(ui, "pushButton"), &QPushButton::clicked, [&] { ++clicks; });
    type(child<QLineEdit>(ui, "email"), "clerk@example.com");
    type(child<QLineEdit>(ui, "password"), "wrong");
    QTest::keyClick(child<QLineEdit>(ui, field), Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(ui.outcome());
    EXPECT_EQ(messageLabel(ui)->text(), kMessage);

    // The same window is used again, which shows that a rejected press leaves the keyboard path
    // working.
    type(child<QLineEdit>(ui, "password"), "pw");
    QTest::keyClick(child<QLineEdit>(ui, field), Qt::Key_Enter);  // the keypad's Enter as well
    EXPECT_EQ(clicks, 2);
    EXPECT_TRUE(ui.outcome());
    EXPECT_FALSE(ui.isVisible());
  }
  // Two fields with one rejected and one accepted press each make four requests, of which the two
  // accepted ones leave records.
  EXPECT_EQ(services.jobLog.server().logins().size(), 4u);
  EXPECT_EQ(services.jobLog.server().node(loginNodePath(deviceId())).size(), 2u);
}

TEST(LoginWindow, OtherKeysInTheFieldsSendNothing) {
  test::qtApp();
  Services services;
  UI ui;
  // Typing without Return, Escape and an arrow key must neither send a request nor bring up the
  // message.
  QTest::keyClicks(child<QLineEdit>(ui, "password"), "pw");
  QTest::keyClick(child<QLineEdit>(ui, "password"), Qt::Key_Escape);
  QTest::keyClick(child<QLineEdit>(ui, "email"), Qt::Key_Down);
  EXPECT_TRUE(services.jobLog.server().logins().empty());
  EXPECT_TRUE(messageLabel(ui)->text().isEmpty());
}

TEST(LoginWindow, TabGoesFromTheEmailFieldToThePasswordFieldToTheButtonAndTheCloseButton) {
  test::qtApp();
  Services services;
  UI ui;
  ui.activateWindow();
  // Keyboard focus takes effect only in the active window, and activation may arrive later through
  // the event loop, so the test waits for it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&ui));
  child<QLineEdit>(ui, "email")->setFocus(Qt::OtherFocusReason);
  // The repeated "email" at the end checks that Tab wraps round from the close button to the first
  // field.
  const std::vector<QString> expected = {"email", "password", "pushButton", "cls", "email"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), expected[i]) << i;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  }
  EXPECT_TRUE(services.jobLog.server().logins().empty());  // focus alone presses nothing
}

TEST(StartUp, CloseBeforeAnyPressOpensNothing) {
  test::qtApp();
  Services services;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  bool mainWindowShown = false;
  // Both actions have to be registered before startUp(), as the test gets no other chance to act
  // while the windows are up.
  test::whenShown<UI>([](UI* ui) { child<QAbstractButton>(*ui, "cls")->click(); });
  test::whenShown<Window>([&](Window* w) {
    mainWindowShown = true;
    w->close();
  });
  startUp();
  EXPECT_FALSE(mainWindowShown);
  EXPECT_TRUE(services.jobLog.server().logins().empty());
  EXPECT_TRUE(services.jobLog.server().pushes().empty());
  // The desk records what is shown to the user, so an empty list means that closing the window
  // raised no error dialog either.
  EXPECT_TRUE(desk.eventLines().empty());
}

TEST(StartUp, RejectedThenAcceptedOpensTheMainWindowInTheLoginWindowsPlace) {
  test::qtApp();
  standin::Options options;
  options.users = {{"clerk@example.com", "pw"}};
  Services services(options);
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  QRect loginGeometry;
  QRect mainGeometry;
  test::whenShown<UI>([&](UI* ui) {
    // Copied while the window is up, since startUp() owns it and the test has no access to it
    // later.
    loginGeometry = ui->geometry();
    logIn(*ui, "clerk@example.com", "nope");
    logIn(*ui, "clerk@example.com", "pw");
  });
  test::whenShown<Window>([&](Window* w) {
    mainGeometry = w->geometry();
    // Closing the main window is what lets startUp() return.
    child<QAbstractButton>(*w, "Bclose")->click();
  });
  startUp();
  EXPECT_EQ(loginGeometry, QRect(1020, 100, 341, 501));
  EXPECT_EQ(mainGeometry, loginGeometry);
  // Both presses reach the server, but only the second leaves a record.
  EXPECT_EQ(services.jobLog.server().logins().size(), 2u);
  EXPECT_EQ(services.jobLog.server().node(loginNodePath(deviceId())).size(), 1u);
}

TEST(StartUp, AMissingFormIsReportedAndNothingOpens) {
  test::qtApp();
  Services services;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  test::ScratchDir dir;  // a working directory without the forms
  const auto previous = std::filesystem::current_path();
  // The forms are opened by a relative name, so an empty directory is enough to make them missing.
  // The directory belongs to the whole process and must be put back before another test builds a
  // window.
  std::filesystem::current_path(dir.path());
  testing::internal::CaptureStderr();
  startUp();
  const std::string stderrText = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(previous);
  EXPECT_NE(stderrText.find("cannot open the form file \"loginWindow.ui\""), std::string::npos) << stderrText;
  // The failure is reported twice, on stderr and as a single error on the desk, and both must name
  // the form file.
  ASSERT_EQ(desk.events().size(), 1u);
  EXPECT_EQ(desk.events()[0].kind, DeskEvent::Kind::Error);
  EXPECT_NE(desk.events()[0].text.find("loginWindow.ui"), std::string::npos);
}

}  // namespace
}  // namespace ratedesk

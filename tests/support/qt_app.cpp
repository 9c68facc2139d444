#include "tests/support/qt_app.h"

#include <QTimer>

#include <memory>

namespace ratedesk::test {

QApplication& qtApp() {
  static int argc = 1;
  static char name[] = "ratedesk_test";
  static char* argv[] = {name, nullptr};
  static QApplication application(argc, argv);
  return application;
}

void whenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeoutMs) {
  auto* timer = new QTimer(&qtApp());
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, find, act, waited, timeoutMs] {
    *waited += 10;
    // Stopped before act runs: act may open a dialog with an event loop of its own.
    if (QWidget* w = find()) {
      timer->stop();
      timer->deleteLater();
      act(w);
    } else if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

}  // namespace ratedesk::test

// The Qt application object of an in-process shell test, and a helper that
// acts on a window once the event loop shows it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ratedesk::test {

QApplication& qtApp();

// Calls act(w) once a visible top-level widget of type W is found, checking
// every 10 ms; gives up after timeoutMs.
template <class W>
void whenShown(std::function<void(W*)> act, int timeoutMs = 10000) {
  auto* timer = new QTimer(&qtApp());
  auto waited = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, act, waited, timeoutMs] {
    *waited += 10;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (auto* w = dynamic_cast<W*>(widget); w != nullptr && w->isVisible()) {
        timer->stop();
        timer->deleteLater();
        act(w);
        return;
      }
    }
    if (*waited > timeoutMs) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(10);
}

}  // namespace ratedesk::test

// The one Qt application object of an in-process Qt test, and helpers that
// act on a window once the event loop shows it.
#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>

namespace ratedesk::test {

// The process's QApplication, made on first use (the platform is the one
// QT_QPA_PLATFORM names: "offscreen" for these tests).
QApplication& qtApp();

// Calls act(w) once find() gives a widget, checking every 10 ms from the
// event loop; gives up after timeoutMs.
void whenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> act, int timeoutMs);

// Calls act(w) once a visible top-level widget of type W is shown.
template <class W>
void whenShown(std::function<void(W*)> act, int timeoutMs = 10000) {
  whenFound(
      []() -> QWidget* {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* w = dynamic_cast<W*>(widget); w != nullptr && w->isVisible()) return w;
        }
        return nullptr;
      },
      [act](QWidget* w) { act(static_cast<W*>(w)); }, timeoutMs);
}

// Calls act(w) once the active modal widget is a visible W (a dialog that
// runs its own event loop).
template <class W>
void whenModal(std::function<void(W*)> act, int timeoutMs = 10000) {
  whenFound(
      []() -> QWidget* {
        auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
        return w != nullptr && w->isVisible() ? w : nullptr;
      },
      [act](QWidget* w) { act(static_cast<W*>(w)); }, timeoutMs);
}

}  // namespace ratedesk::test

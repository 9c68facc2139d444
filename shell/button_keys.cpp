/*
 * Gives buttons a Return and Enter key through an event filter that sees each key press before the
 * button does.
 */
#include "shell/button_keys.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>

namespace ratedesk {

namespace {

class ClickOnReturn : public QObject {
 public:
  // The button is also the filter's parent, so Qt deletes the filter with it and nobody else has
  // to own it.
  explicit ClickOnReturn(QAbstractButton& button) : QObject(&button), m_button(button) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the number pad carries KeypadModifier, so that one is ignored; Ctrl+Return and the
    // like pass on to the button.
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier) {
      return false;
    }
    if (!key->isAutoRepeat()) m_button.click();  // a held key presses once
    // Repeats are swallowed too, so a held key reaches no other handler.
    return true;
  }

 private:
  QAbstractButton& m_button;
};

}  // namespace

void clickOnReturn(QAbstractButton& button) { button.installEventFilter(new ClickOnReturn(button)); }

void clickButtonsOnReturn(QWidget& window) {
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) clickOnReturn(*button);
}

}  // namespace ratedesk

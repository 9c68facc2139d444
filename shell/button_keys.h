// Keys for the buttons of the two windows, which are main windows and not
// dialogs, so Qt gives their buttons only Space.
#pragma once

class QAbstractButton;
class QWidget;

namespace ratedesk {

// Return and Enter on the focused button click it, as Space and the mouse do.
void clickOnReturn(QAbstractButton& button);

// clickOnReturn for every button of the window.
void clickButtonsOnReturn(QWidget& window);

}  // namespace ratedesk

#include "shell/busy_cursor.h"

#include <QApplication>
#include <QCursor>

namespace ratedesk {

BusyCursor::BusyCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  // The request that follows holds the thread: let what is pending (the new
  // cursor, the press's repaint) reach the screen first, but take no input,
  // which could start another request inside this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

BusyCursor::~BusyCursor() { QApplication::restoreOverrideCursor(); }

void BusyJobLog::push(const std::string& nodePath, const RecordText& record) {
  BusyCursor busy;
  m_inner.push(nodePath, record);
}

bool BusyLoginService::check(const std::string& email, const std::string& password) {
  BusyCursor busy;
  return m_inner.check(email, password);
}

}  // namespace ratedesk

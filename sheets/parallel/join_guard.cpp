/*
 * Keeps started threads in a vector until join() has asked them to end and waited for each; the
 * destructor takes the same path, so an earlier join() leaves it nothing to do.
 */
#include "sheets/parallel/join_guard.h"

#include <new>
#include <system_error>
#include <utility>

namespace ratedesk {

JoinGuard::JoinGuard(std::function<void()> stop) : m_stop(std::move(stop)) {}

JoinGuard::~JoinGuard() { join(); }

bool JoinGuard::start(std::function<void()> body) {
  try {
    // Room comes first, so a thread already running is never lost to a failed reallocation.
    m_threads.reserve(m_threads.size() + 1);
    m_threads.emplace_back(std::move(body));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void JoinGuard::join() {
  if (m_threads.empty()) return;
  if (m_stop) m_stop();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
}

}  // namespace ratedesk

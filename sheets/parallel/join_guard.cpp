#include "sheets/parallel/join_guard.h"

#include <atomic>
#include <new>
#include <system_error>
#include <utility>

namespace ratedesk {

namespace detail {
extern std::atomic<std::size_t> g_helpersStarted;
}

JoinGuard::JoinGuard(std::function<void()> stop) : m_stop(std::move(stop)) {}

JoinGuard::~JoinGuard() { join(); }

bool JoinGuard::start(std::function<void()> body) {
  try {
    m_threads.reserve(m_threads.size() + 1);
    m_threads.emplace_back(std::move(body));
  } catch (const std::system_error&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
  detail::g_helpersStarted.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void JoinGuard::join() {
  if (m_threads.empty()) return;
  if (m_stop) m_stop();
  for (std::thread& thread : m_threads) thread.join();
  m_threads.clear();
}

}  // namespace ratedesk

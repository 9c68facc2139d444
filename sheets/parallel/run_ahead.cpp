/*
 * Runs numbered steps on one helper, paced by two counters: the owner raises m_allowed through
 * allow(), the helper raises m_done after each step, and waitFor() sleeps until its step is
 * counted or the run has ended. One condition variable serves both directions.
 */
#include "sheets/parallel/run_ahead.h"

#include <algorithm>
#include <utility>

#include "sheets/parallel/thread_budget.h"

namespace ratedesk {

RunAhead::RunAhead(Step step) : m_step(std::move(step)) {
  if (helperThreads(1) > 0) m_guard.start([this] { run(); });
}

RunAhead::~RunAhead() { m_guard.join(); }

void RunAhead::stop() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
}

void RunAhead::allow(std::uint64_t steps) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (steps <= m_allowed) return;
    m_allowed = steps;
  }
  m_changed.notify_all();
}

bool RunAhead::waitFor(std::uint64_t k) {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_changed.wait(lock, [&] { return m_done > k || m_ended; });
  // Steps finished before a later one threw still count. If step 2 threw, m_done stays 2:
  // waitFor(1) answers true, waitFor(2) rethrows.
  if (m_done > k) return true;
  if (m_failure && m_done == k) std::rethrow_exception(m_failure);
  return false;
}

void RunAhead::run() {
  for (std::uint64_t k = 0;; ++k) {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_changed.wait(lock, [&] { return m_stop || m_allowed > k; });
      if (m_stop) return;
    }
    bool more = false;
    std::exception_ptr failure;
    try {
      // Run without the lock, so the owner can call allow() meanwhile.
      more = m_step(k);
    } catch (...) {
      failure = std::current_exception();
    }
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      if (failure) {
        m_failure = failure;
        m_ended = true;
      } else {
        m_done = k + 1;
        m_ended = !more;
      }
    }
    m_changed.notify_all();
    if (failure || !more) return;
  }
}

}  // namespace ratedesk

/*
 * Shares a task's parts out through one counter under a mutex: run publishes the task and wakes
 * the workers, claim gives a part to one thread, and finishPart records how it ended and wakes the
 * thread waiting in run. Those counters serve one task at a time, so calls of run must not
 * overlap.
 */
#include "sheets/xlsx/worker_team.h"

#include <exception>
#include <new>
#include <system_error>

namespace ratedesk {

WorkerTeam::WorkerTeam(std::size_t workers) {
  try {
    m_workers.reserve(workers);
    for (std::size_t k = 0; k < workers; ++k) m_workers.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer workers than asked: the parts are shared out among those started.
  } catch (const std::bad_alloc&) {
  }
}

WorkerTeam::~WorkerTeam() {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // Set under the mutex, so that a worker between testing its condition and falling asleep
    // cannot miss the wake-up.
    m_stop = true;
  }
  m_started.notify_all();
  for (std::thread& worker : m_workers) worker.join();
}

void WorkerTeam::run(std::size_t count, const std::function<void(std::size_t)>& part,
                     const std::function<bool(std::size_t, bool)>& ready) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_part = &part;
    m_count = count;
    m_next = 0;
    m_running = 0;
    m_ended.assign(count, 0);
  }
  m_started.notify_all();
  std::exception_ptr failure;
  for (std::size_t k = 0; k < count; ++k) {
    // Waiting for part k, the calling thread runs the next parts no worker
    // has taken.
    for (;;) {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (m_ended[k] != 0) break;
      std::size_t next = 0;
      if (claim(next)) {
        lock.unlock();
        finishPart(next, runPart(next));
        // The part just run may not be k: with part 0 still on a worker, this thread may run part
        // 1, then looks at 0 again.
        continue;
      }
      // No part is left to claim, so a worker has k and its finishPart ends this wait.
      m_finished.wait(lock, [&] { return m_ended[k] != 0; });
      break;
    }
    bool failed = false;
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      failed = m_ended[k] == 2;
    }
    bool more = false;
    try {
      more = ready(k, failed);
    } catch (...) {
      failure = std::current_exception();
    }
    if (!more) break;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  // Makes claim fail from here on; the caller's part function must outlive the parts still
  // running, hence the wait before m_part is cleared.
  m_next = m_count;  // no more parts start
  m_finished.wait(lock, [this] { return m_running == 0; });
  m_part = nullptr;
  lock.unlock();
  if (failure) std::rethrow_exception(failure);
}

bool WorkerTeam::claim(std::size_t& k) {
  if (m_part == nullptr || m_next >= m_count) return false;
  k = m_next++;
  ++m_running;
  return true;
}

bool WorkerTeam::runPart(std::size_t k) {
  try {
    (*m_part)(k);
    return true;
  } catch (...) {
    return false;
  }
}

void WorkerTeam::finishPart(std::size_t k, bool ran) {
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_ended[k] = ran ? 1 : 2;
    --m_running;
  }
  m_finished.notify_all();
}

void WorkerTeam::work() {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      m_started.wait(lock, [&] { return m_stop || (m_part != nullptr && m_next < m_count); });
      if (m_stop) return;
      // Cannot fail: the wait's condition still holds under the same lock.
      claim(k);
    }
    finishPart(k, runPart(k));
  }
}

}  // namespace ratedesk

/*
 * Shares the numbered parts of one task between waiting helpers and the calling thread, which
 * takes the results in order. run() publishes the task under m_mutex, claim() hands out the
 * numbers, runPart() files each end in a slot, and run() reads the slots in turn. m_claimable
 * wakes the helpers, m_ended the caller.
 */
#include "sheets/parallel/ordered_team.h"

#include <algorithm>

namespace ratedesk {

OrderedTeam::OrderedTeam(std::size_t helpers) {
  for (std::size_t k = 0; k < helpers; ++k) {
    if (!m_guard.start([this] { help(); })) break;  // fewer: the parts are shared among those started
  }
}

OrderedTeam::~OrderedTeam() { m_guard.join(); }

void OrderedTeam::stopHelpers() {
  {
    // Set under the mutex, so a helper that has just tested the flag and is about to sleep cannot
    // miss the wake-up.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_stop = true;
  }
  m_claimable.notify_all();
}

void OrderedTeam::run(std::size_t count, std::size_t inFlight, const Part& part, const Ready& ready, Caller caller) {
  const bool helps = caller == Caller::Helps || m_guard.threads() == 0;
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_part = &part;
    m_count = count;
    m_inFlight = std::max<std::size_t>(1, inFlight);
    m_next = 0;
    m_taken = 0;
    m_running = 0;
    // Fresh slots, so that a part number left by the previous task cannot pass for one of this
    // task's.
    m_slots.assign(std::min(m_inFlight, std::max<std::size_t>(1, count)), Slot{});
  }
  m_claimable.notify_all();
  std::exception_ptr readyFailure;
  for (std::size_t k = 0; k < count; ++k) {
    std::exception_ptr failure;
    {
      // Waiting for part k, the calling thread runs the next parts no helper
      // has taken.
      std::unique_lock<std::mutex> lock(m_mutex);
      Slot& slot = m_slots[k % m_slots.size()];
      while (slot.part != k) {
        std::size_t next = 0;
        if (helps && claim(next)) {
          lock.unlock();
          runPart(next);
          lock.lock();
          continue;
        }
        m_ended.wait(lock);
      }
      failure = std::move(slot.failure);
      slot.failure = nullptr;
    }
    bool more = false;
    try {
      more = ready(k, failure);
    } catch (...) {
      readyFailure = std::current_exception();
    }
    if (!more) break;
    bool bounded = false;  // whether a part waits for this result to be taken
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      // Worked out before m_taken moves, because afterwards the window looks open and the helpers
      // held back by it would not be woken. With m_inFlight 2 and nothing taken, claims stop at
      // m_next 2; taking part 0 lets part 2 start.
      bounded = m_next < m_count && m_next >= m_taken + m_inFlight;
      m_taken = k + 1;
    }
    if (bounded) m_claimable.notify_all();
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  // Parts still running call through m_part and may use what the caller owns, so they must end
  // before it is cleared and run() returns.
  m_next = m_count;  // no more parts start
  m_ended.wait(lock, [this] { return m_running == 0; });
  m_part = nullptr;
  lock.unlock();
  if (readyFailure) std::rethrow_exception(readyFailure);
}

bool OrderedTeam::claim(std::size_t& k) {
  if (m_part == nullptr || m_next >= m_count || m_next >= m_taken + m_inFlight) return false;
  k = m_next++;
  ++m_running;
  return true;
}

void OrderedTeam::runPart(std::size_t k) {
  std::exception_ptr failure;
  try {
    (*m_part)(k);
  } catch (...) {
    // Kept for ready(), since an exception leaving a helper's body would end the program.
    failure = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Slot& slot = m_slots[k % m_slots.size()];
    slot.part = k;
    slot.failure = std::move(failure);
    --m_running;
  }
  m_ended.notify_all();
}

void OrderedTeam::help() {
  for (;;) {
    std::size_t k = 0;
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      // The predicate both tests and takes under the lock, so two helpers woken together cannot
      // get the same part.
      m_claimable.wait(lock, [&] { return m_stop || claim(k); });
      if (m_stop) return;  // checked before claim: a part taken is always run
    }
    runPart(k);
  }
}

}  // namespace ratedesk

// The run-ahead helper: one helper thread that runs the steps of a task a
// few ahead of the thread that owns it, as far as the owner allows. A large
// .xlsx part is inflated a few blocks ahead of the scanner with one
// (sheets/xlsx/read_ahead.h).
//
//   RunAhead ahead([&](std::uint64_t k) { return makeBlock(k); });  // on the helper
//   if (!ahead.started()) ...                 // no helper: the owner makes the blocks itself
//   ahead.allow(2);                           // steps 0 and 1 may run
//   ahead.waitFor(0);                         // block 0 is made (or its failure comes out here)
//
// Contract:
// - step(k) runs on the helper for k = 0, 1, ... in turn, each once the
//   owner has allowed more than k steps; when it answers false or throws,
//   no later step runs. What step(k) wrote is seen by the owner once
//   waitFor(k) has returned true.
// - The helper starts only where the thread budget gives one
//   (helperThreads(1): none on one processor) and the system can start it;
//   started() tells, and without it no step ever runs.
// - allow, waitFor and the destructor are the owner's, called from one
//   thread. The destructor stops the helper (no step starts after it) and
//   joins it, the step running included; a RunAhead can be neither copied
//   nor moved.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

#include "sheets/parallel/join_guard.h"

namespace ratedesk {

class RunAhead {
 public:
  using Step = std::function<bool(std::uint64_t k)>;

  explicit RunAhead(Step step);
  ~RunAhead();

  bool started() const { return m_guard.threads() > 0; }
  // Lets the helper run the steps below `steps` (never fewer than allowed before).
  void allow(std::uint64_t steps);
  // Waits until step k has run: true once it has, false when no more steps
  // run before it (an earlier one answered false). Rethrows what step k
  // threw. k must have been allowed.
  bool waitFor(std::uint64_t k);

 private:
  void run();
  void stop();

  const Step m_step;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::uint64_t m_allowed = 0;
  std::uint64_t m_done = 0;      // steps that have run
  bool m_ended = false;          // a step answered false or threw: no more run
  std::exception_ptr m_failure;  // what the last step threw
  bool m_stop = false;
  JoinGuard m_guard{[this] { stop(); }};  // last: joined before the rest goes
};

}  // namespace ratedesk

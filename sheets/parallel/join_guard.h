// The join guard: the one owner of helper threads. Every helper thread of
// the program is started by a JoinGuard and joined by it, on every way out.
//
//   class Thing {                 // whatever the helpers use is declared first
//     ...
//     JoinGuard m_helpers{[this] { stopHelpers(); }};  // last: joined first
//   };
//
// Contract:
// - start() runs body on a new thread, or answers false when the system
//   gives none (the caller then does the work itself); a body must not let
//   an exception out (the program would end).
// - join() calls stop (on the joining thread) and then waits for every
//   thread started; the destructor joins too. stop tells the bodies
//   to end; they must end once it has run, whatever they wait for.
// - A JoinGuard can be neither copied nor moved, and so neither can a class
//   that holds one: a body holding `this` of its owner never sees its owner
//   move.
// - The guard itself is used by one thread, its owner's.
#pragma once

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace ratedesk {

class JoinGuard {
 public:
  // stop: what makes the bodies end (nothing for bodies that end by themselves).
  explicit JoinGuard(std::function<void()> stop = {});
  ~JoinGuard();
  JoinGuard(const JoinGuard&) = delete;
  JoinGuard& operator=(const JoinGuard&) = delete;

  // Starts body on a helper thread; false when none can be started.
  bool start(std::function<void()> body);
  // How many threads were started and are not joined yet.
  std::size_t threads() const { return m_threads.size(); }
  // stop(), then waits for every thread started. Does nothing without threads.
  void join();

 private:
  std::function<void()> m_stop;
  std::vector<std::thread> m_threads;
};

}  // namespace ratedesk

// An ordered team: helper threads that share out the parts of one task
// while the calling thread takes their results in order. The helpers are
// started once and wait between tasks; the rows of a large worksheet
// (sheets/xlsx/side_by_side.h) and the pieces of a long JSON array
// (sheets/text/json_pieces.h) are made by one.
//
//   OrderedTeam team(helperThreads(3));
//   team.run(count, inFlight,
//            [&](std::size_t k) { results[k % inFlight] = make(k); },      // on any thread
//            [&](std::size_t k, const std::exception_ptr& failure) {       // on this one, in order
//              if (failure) std::rethrow_exception(failure);
//              write(results[k % inFlight]);
//              return true;
//            });
//
// Contract of run():
// - part(k) runs once for each k below count, on a helper or on the calling
//   thread, which runs parts itself while the one whose result it needs next
//   is not done (with no helpers it runs every part, in turn; with
//   Caller::Takes only then).
// - ready(k, failure) runs on the calling thread for k = 0, 1, ... in turn,
//   each after part(k) has ended, with what part(k) let out (null when it
//   returned). What part(k) wrote is seen by ready(k) (the team's mutex
//   orders them).
// - At most inFlight parts (at least 1) run or wait to be taken at once:
//   part(k) starts only after ready(k - inFlight) has returned, so results
//   kept in inFlight slots, k in slot k % inFlight, are never written over
//   before they are taken.
// - Once ready answers false or throws, no more parts start; run returns,
//   or passes on what ready threw, only after the parts running have ended.
//   Parts must not touch what the caller frees after run returns.
// - One task at a time: run is called from one thread, never from a part.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

#include "sheets/parallel/join_guard.h"

namespace ratedesk {

class OrderedTeam {
 public:
  using Part = std::function<void(std::size_t k)>;
  using Ready = std::function<bool(std::size_t k, const std::exception_ptr& failure)>;

  // Starts up to `helpers` helper threads, as many as the system gives.
  explicit OrderedTeam(std::size_t helpers);
  ~OrderedTeam();

  std::size_t helpers() const { return m_guard.threads(); }

  // Whether the calling thread runs parts beside the helpers (Helps) or, where
  // taking a result is work enough (writing it out), only takes them (Takes;
  // with no helper it still runs every part itself).
  enum class Caller { Helps, Takes };
  void run(std::size_t count, std::size_t inFlight, const Part& part, const Ready& ready,
           Caller caller = Caller::Helps);

 private:
  struct Slot {
    std::size_t part = static_cast<std::size_t>(-1);  // the part that last ended here
    std::exception_ptr failure;
  };
  void help();
  // Takes the next part, when one may start (with the mutex held).
  bool claim(std::size_t& k);
  void runPart(std::size_t k);
  void stopHelpers();

  std::mutex m_mutex;
  std::condition_variable m_claimable;  // a part may be claimed, or the helpers stop
  std::condition_variable m_ended;      // a part ended
  const Part* m_part = nullptr;         // the task's, while it runs
  std::size_t m_count = 0;              // its parts
  std::size_t m_inFlight = 1;
  std::size_t m_next = 0;     // the first part no one has taken
  std::size_t m_taken = 0;    // parts whose results ready() has taken
  std::size_t m_running = 0;  // parts taken and not ended
  std::vector<Slot> m_slots;  // part k ends in slot k % inFlight
  bool m_stop = false;
  JoinGuard m_guard{[this] { stopHelpers(); }};  // last: joined before the rest goes
};

}  // namespace ratedesk

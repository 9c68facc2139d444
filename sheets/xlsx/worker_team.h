// Threads that share out the parts of one task while the calling thread
// takes their results in order: workers started once and kept waiting
// between tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace ratedesk {

class WorkerTeam {
 public:
  // Starts up to `workers` workers, as many as the system gives (with none,
  // the calling thread runs every part itself, in turn).
  explicit WorkerTeam(std::size_t workers);
  ~WorkerTeam();
  WorkerTeam(const WorkerTeam&) = delete;
  WorkerTeam& operator=(const WorkerTeam&) = delete;

  std::size_t workers() const { return m_workers.size(); }

  // Runs part(k) for k below count, each once, on the workers and on the
  // calling thread, which take the parts in order (the calling thread while
  // the part whose result it needs next is not done). ready(k) is called
  // on the calling thread for k = 0, 1, ... in turn, each once part k has
  // run, with whether part(k) let an exception out (which is swallowed).
  // Once ready answers false or throws, no more parts start; run returns,
  // or passes on what ready threw, after those running have ended.
  void run(std::size_t count, const std::function<void(std::size_t)>& part,
           const std::function<bool(std::size_t, bool failed)>& ready);

 private:
  void work();
  // Takes the next part, if one is left (with the mutex held).
  bool claim(std::size_t& k);
  // Whether part(k) returned (rather than letting an exception out).
  bool runPart(std::size_t k);
  void finishPart(std::size_t k, bool ran);

  std::mutex m_mutex;
  std::condition_variable m_started;
  std::condition_variable m_finished;
  const std::function<void(std::size_t)>* m_part = nullptr;
  std::size_t m_count = 0;    // this task's parts
  std::size_t m_next = 0;     // the first part no one has taken
  std::size_t m_running = 0;  // parts taken and not ended
  std::vector<char> m_ended;  // by part: 1 ended, 2 ended by an exception
  bool m_stop = false;
  std::vector<std::thread> m_workers;
};

}  // namespace ratedesk

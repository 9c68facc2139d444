// Wall-clock timing for the benchmarks.
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>

namespace ratedesk::bench {

// Seconds that work takes once.
inline double secondsOf(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best of several runs, to keep the machine's noise out.
inline double best(const std::function<void()>& work, int runs = 3) {
  double fastest = 1e300;
  for (int i = 0; i < runs; ++i) fastest = std::min(fastest, secondsOf(work));
  return fastest;
}

}  // namespace ratedesk::bench

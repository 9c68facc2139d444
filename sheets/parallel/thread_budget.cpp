/*
 * Turns the processors this process may use into a number of helper threads. RATEDESK_THREADS is
 * parsed once into a cap, budgetProcessors() applies it, and helperThreads() takes off the task's
 * own thread and the reserved ones.
 */
#include "sheets/parallel/thread_budget.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <string_view>

#include "sheets/platform/processors.h"

namespace ratedesk {

namespace {

// RATEDESK_THREADS, read once: the most processors the budget counts (0 for
// no limit), and why the setting is refused.
struct ThreadSetting {
  std::size_t most = 0;
  std::optional<std::string> problem;
};

ThreadSetting readThreadSetting() {
  ThreadSetting setting;
  const char* value = std::getenv("RATEDESK_THREADS");
  if (value == nullptr) return setting;
  const std::string_view text(value);
  std::size_t most = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), most);
  // The whole text must be the number: "4x" stops from_chars short of the end, while "-1" or a
  // value too large for size_t gives an error.
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || most == 0) {
    setting.most = 1;
    setting.problem = "RATEDESK_THREADS is \"" + std::string(text) +
                      "\", not a whole number of threads from 1 (1 reads and saves on one thread)";
  } else {
    setting.most = most;
  }
  return setting;
}

const ThreadSetting& threadSetting() {
  static const ThreadSetting setting = readThreadSetting();
  return setting;
}

}  // namespace

std::size_t budgetProcessors() {
  const std::size_t usable = usableProcessors();
  const std::size_t most = threadSetting().most;
  return most == 0 ? usable : std::min(usable, most);
}

std::size_t helperThreads(std::size_t most, std::size_t reserved) {
  const std::size_t processors = budgetProcessors();
  if (processors <= 1 || most == 0) return 0;
  // The comparison keeps the unsigned subtraction from wrapping. With 8 processors, 1 reserved and
  // most 4, free is 6 and is cut to 4; with 2 processors and 1 reserved, free is 0 and is raised
  // to 1.
  const std::size_t free = processors - 1 > reserved ? processors - 1 - reserved : 0;
  return std::clamp<std::size_t>(free, 1, most);
}

std::optional<std::string> threadSettingProblem() { return threadSetting().problem; }

}  // namespace ratedesk

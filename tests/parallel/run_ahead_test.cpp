// The run-ahead helper and the join guard: steps run in order and never past
// what the owner allowed, what a step threw comes out where the owner waits
// for that step, and a helper waiting for more is stopped and joined when
// its owner goes. The thread budget's policy: no helper on one processor.
#include "sheets/parallel/run_ahead.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "sheets/parallel/join_guard.h"
#include "sheets/parallel/thread_budget.h"

namespace ratedesk {
namespace {

TEST(RunAhead, RunsTheStepsInOrderAndNeverPastWhatIsAllowed) {
  std::atomic<std::uint64_t> allowed{0};
  // The helper's record of the steps it ran: slot n written before the count
  // passes it, so the owner reads a slot while the helper writes the next.
  std::array<std::uint64_t, 16> steps{};
  std::atomic<std::size_t> ran{0};
  RunAhead ahead([&](std::uint64_t k) {
    EXPECT_LT(k, allowed.load());
    const std::size_t n = ran.load(std::memory_order_relaxed);
    if (n < steps.size()) steps[n] = k;
    ran.store(n + 1, std::memory_order_release);
    return k < 9;  // ten steps
  });
  if (!ahead.started()) GTEST_SKIP() << "no helper thread on one processor";
  for (std::uint64_t k = 0; k < 10; ++k) {
    allowed.store(k + 2);
    ahead.allow(k + 2);
    ASSERT_TRUE(ahead.waitFor(k));
    ASSERT_GE(ran.load(std::memory_order_acquire), k + 1);
    EXPECT_EQ(steps[k], k);
  }
  EXPECT_FALSE(ahead.waitFor(10));  // step 9 answered false: no step 10
  EXPECT_EQ(ran.load(), 10u);
}

TEST(RunAhead, AStepsFailureComesOutWhereItsStepIsAwaited) {
  RunAhead ahead([](std::uint64_t k) {
    if (k == 3) throw std::runtime_error("damaged");
    return true;
  });
  if (!ahead.started()) GTEST_SKIP() << "no helper thread on one processor";
  ahead.allow(100);
  for (std::uint64_t k = 0; k < 3; ++k) EXPECT_TRUE(ahead.waitFor(k));
  EXPECT_THROW(ahead.waitFor(3), std::runtime_error);
  EXPECT_THROW(ahead.waitFor(3), std::runtime_error);  // the same, each time it is asked
}

TEST(RunAhead, IsStoppedAndJoinedWhenItsOwnerGoes) {
  std::atomic<int> ran{0};
  {
    RunAhead ahead([&](std::uint64_t) {
      ++ran;
      return true;
    });
    if (!ahead.started()) GTEST_SKIP() << "no helper thread on one processor";
    ahead.allow(3);
    ASSERT_TRUE(ahead.waitFor(2));
    // The helper now waits for more; the destructor must end that wait.
  }
  EXPECT_EQ(ran.load(), 3);
}

TEST(JoinGuard, StopsItsThreadsBeforeItJoinsThem) {
  std::atomic<bool> stop{false};
  std::atomic<int> ended{0};
  {
    JoinGuard guard([&] { stop.store(true); });
    for (int k = 0; k < 3; ++k) {
      ASSERT_TRUE(guard.start([&] {
        while (!stop.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
        ++ended;
      }));
    }
    EXPECT_EQ(guard.threads(), 3u);
    EXPECT_EQ(ended.load(), 0);
  }
  EXPECT_EQ(ended.load(), 3);
}

TEST(ThreadBudget, StartsNoHelperOnOneProcessorAndKeepsWithinTheProcessors) {
  const std::size_t processors = budgetProcessors();
  ASSERT_GE(processors, 1u);
  for (const std::size_t most : {std::size_t{1}, std::size_t{3}, std::size_t{64}}) {
    for (const std::size_t reserved : {std::size_t{0}, std::size_t{1}}) {
      const std::size_t helpers = helperThreads(most, reserved);
      if (processors == 1) {
        EXPECT_EQ(helpers, 0u);
      } else {
        EXPECT_GE(helpers, 1u);
        EXPECT_LE(helpers, most);
        EXPECT_LE(helpers, std::max<std::size_t>(1, processors - 1 - reserved));
      }
    }
  }
  EXPECT_EQ(helperThreads(0), 0u);
}

}  // namespace
}  // namespace ratedesk

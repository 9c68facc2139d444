// The ordered team: every part runs once, its result is taken in order on
// the calling thread, no part starts more than the in-flight bound ahead of
// the results taken, a part that throws is reported (not passed on), and a
// result that stops the task or throws ends it only once the parts running
// have ended.
#include "sheets/parallel/ordered_team.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace ratedesk {
namespace {

TEST(OrderedTeam, RunsEveryPartOnceAndTakesTheResultsInOrder) {
  for (const std::size_t workers : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(workers);
    OrderedTeam team(workers);
    EXPECT_EQ(team.helpers(), workers);
    for (int task = 0; task < 20; ++task) {
      const std::size_t count = 1 + static_cast<std::size_t>(task) % 9;
      std::vector<std::atomic<int>> runs(count);
      std::vector<std::size_t> taken;
      team.run(
          count, count, [&](std::size_t k) { runs[k].fetch_add(static_cast<int>(k) + 1); },
          [&](std::size_t k, const std::exception_ptr& failed) {
            EXPECT_FALSE(failed);
            // Part k has run by the time its result is taken.
            EXPECT_EQ(runs[k].load(), static_cast<int>(k) + 1);
            taken.push_back(k);
            return true;
          });
      for (std::size_t k = 0; k < count; ++k) EXPECT_EQ(runs[k].load(), static_cast<int>(k) + 1) << k;
      std::vector<std::size_t> inOrder(count);
      for (std::size_t k = 0; k < count; ++k) inOrder[k] = k;
      EXPECT_EQ(taken, inOrder);
    }
  }
}

TEST(OrderedTeam, APartThatThrowsIsReportedAndTheOthersStillRun) {
  OrderedTeam team(2);
  std::atomic<int> ran{0};
  std::vector<bool> failures;
  team.run(
      6, 6,
      [&](std::size_t k) {
        ++ran;
        if (k == 2) throw std::bad_alloc();
      },
      [&](std::size_t, const std::exception_ptr& failed) {
        failures.push_back(failed != nullptr);
        return true;
      });
  EXPECT_EQ(ran.load(), 6);
  EXPECT_EQ(failures, (std::vector<bool>{false, false, true, false, false, false}));
}

TEST(OrderedTeam, AResultThatStopsOrThrowsEndsTheTaskOnceThePartsRunningEnd) {
  OrderedTeam team(3);
  std::atomic<int> running{0};
  std::atomic<int> started{0};
  const auto part = [&](std::size_t) {
    ++started;
    ++running;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    --running;
  };
  std::vector<std::size_t> taken;
  team.run(40, 40, part, [&](std::size_t k, const std::exception_ptr&) {
    taken.push_back(k);
    return k < 1;
  });
  // None still running once run has returned, and none starting later.
  EXPECT_EQ(running.load(), 0);
  const int startedByThen = started.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(started.load(), startedByThen);
  EXPECT_EQ(taken, (std::vector<std::size_t>{0, 1}));

  EXPECT_THROW(team.run(40, 40, part,
                        [&](std::size_t k, const std::exception_ptr&) -> bool {
                          if (k == 3) throw std::runtime_error("budget");
                          return true;
                        }),
               std::runtime_error);
  EXPECT_EQ(running.load(), 0);
  const int startedThen = started.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(started.load(), startedThen);
  // The team serves the next task as before.
  std::atomic<int> ran{0};
  const auto count = [&](std::size_t) { ++ran; };
  team.run(5, 5, count, [](std::size_t, const std::exception_ptr&) { return true; });
  EXPECT_EQ(ran.load(), 5);
}

// Results kept in inFlight slots are never written over before they are
// taken: a part starts only once the result inFlight places before it has
// been taken, however far the helpers could run ahead of a slow taker.
TEST(OrderedTeam, NoPartStartsMoreThanTheBoundAheadOfTheResultsTaken) {
  for (const std::size_t inFlight : {std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
    SCOPED_TRACE(inFlight);
    OrderedTeam team(3);
    constexpr std::size_t kCount = 60;
    std::atomic<std::size_t> taken{0};
    std::vector<std::size_t> slots(inFlight, kCount);  // the part whose result each holds
    std::vector<std::size_t> order;
    team.run(
        kCount, inFlight,
        [&](std::size_t k) {
          // Parts below k - inFlight + 1 have been taken by now.
          const std::size_t takenThen = taken.load();
          EXPECT_LT(k, takenThen + inFlight) << k;
          slots[k % inFlight] = k;
        },
        [&](std::size_t k, const std::exception_ptr& failed) {
          EXPECT_FALSE(failed);
          EXPECT_EQ(slots[k % inFlight], k);  // not written over by a later part
          order.push_back(k);
          std::this_thread::sleep_for(std::chrono::microseconds(200));  // a slow taker
          taken.store(k + 1);
          return true;
        });
    ASSERT_EQ(order.size(), kCount);
    for (std::size_t k = 0; k < kCount; ++k) EXPECT_EQ(order[k], k);
  }
}

}  // namespace
}  // namespace ratedesk

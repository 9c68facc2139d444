// The Hyundai conversion and the Rate Difference Finder against their inputs
// and outputs.
//
// Generates realistic Hyundai sheets (.xlsx and .xls) with the generator
// beside this file, then times, in one run:
//   convert:  Excel_Hyunday() from dialog to completion message, against
//             reading the same sheet alone plus writing the same output cells
//             alone (target: the job at most 1.5 times read + write);
//   diff:     comp() on two issues, and its core (both conversions, the
//             comparison indexed by key, the updated books) against the same
//             core with the plain pairwise walk (their results must be equal),
//             at N and 2N routes to show that the time doubles.
// Usage: bench_hyundai [ROUTES] (default 20000; the small size is ROUTES / 10).
// Inputs are kept in ./hyundai_bench_data between runs.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/support/timing.h"
#include "carriers/hyundai.h"
#include "compare/rate_difference.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/workbook.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "hyundai_bench_data";

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_hyundai: %s\n", why.c_str());
  std::exit(1);
}

// The sheet of that many routes, issue "old" or "new", made once.
std::string sheetPath(std::size_t routes, const std::string& issue, const std::string& extension) {
  const fs::path path = kData / (issue + "_" + std::to_string(routes) + "." + extension);
  if (!fs::exists(path)) {
    fs::create_directories(kData);
    const std::string command = "/usr/bin/python3 '" RATEDESK_SOURCE_DIR "/bench/hyundai/make_hyundai_sheet.py' '" +
                                path.string() + "' " + std::to_string(routes) + " " + issue;
    if (std::system(command.c_str()) != 0) fail("the generator failed: " + command);
  }
  return path.string();
}

using bench::best;
using bench::secondsOf;

void benchConvert(std::size_t routes, const std::string& extension) {
  const std::string input = sheetPath(routes, "old", extension);
  const int runs = routes > 5000 ? 3 : 7;
  const fs::path out = kData / "out";
  fs::create_directories(out);
  const std::string chosen = (out / ("Rates." + extension)).string();
  fs::copy_file(input, chosen, fs::copy_options::overwrite_existing);

  long long lines = 0;
  const double job = best(
      [&] {
        ScriptedDesk desk({chosen});
        ScopedDesk installed(desk);
        lines = Excel_Hyunday().lines;
      },
      runs);
  Sheet sheet;
  const double read = best([&] { sheet = openFirstSheet(input); }, runs);
  // The core as the job runs it: the lines written into the two workbooks as they are made.
  RateBooks books;
  const double core = best(
      [&] {
        RateBookWriter writer(kHyundaiCubicLayout);
        convertHyundai(sheet, OriginCodes::Mapped, writer);
        books = std::move(writer).finish();
      },
      runs);
  const double write = best(
      [&] {
        books.filled.save((out / "write_Filled.xls").string());
        books.cubicValues.save((out / "write_CubicValues.xls").string());
      },
      runs);
  std::printf(
      "convert hyundai %-4s %6zu routes (%zu cells, %lld lines): job %.3f s, read %.3f s, write %.3f s, "
      "core %.3f s; job / (read + write) = %.2f (target <= 1.5)\n",
      extension.c_str(), routes, sheet.cellCount(), lines, job, read, write, core, job / (read + write));
}

struct DiffTimes {
  double job = 0;
  double core = 0;
  std::size_t differences = 0;
  Sheet oldSheet;
  Sheet newSheet;
};

DiffTimes benchDiff(std::size_t routes, const std::string& extension) {
  const std::string oldPath = sheetPath(routes, "old", extension);
  const std::string newPath = sheetPath(routes, "new", extension);
  const fs::path out = kData / "out";
  fs::create_directories(out);
  const std::string chosenOld = (out / ("Old." + extension)).string();
  fs::copy_file(oldPath, chosenOld, fs::copy_options::overwrite_existing);

  DiffTimes t;
  t.job = best(
      [&] {
        ScriptedDesk desk({chosenOld, newPath});
        ScopedDesk installed(desk);
        t.differences = comp().differences.size();
      },
      3);
  t.oldSheet = openFirstSheet(oldPath);
  t.newSheet = openFirstSheet(newPath);
  t.core = best([&] { findRateDifferences(t.oldSheet, t.newSheet); }, 5);
  std::printf("diff %-4s %6zu routes (%zu and %zu cells, %zu differences): job %.3f s, core %.4f s\n",
              extension.c_str(), routes, t.oldSheet.cellCount(), t.newSheet.cellCount(), t.differences, t.job, t.core);
  return t;
}

bool sameValue(const Value& a, const Value& b) { return a == b && a.kind() == b.kind(); }

bool sameBook(const OutputBook& a, const OutputBook& b) {
  if (a.rows() != b.rows()) return false;
  for (std::size_t row = 1; row <= a.rows(); ++row) {
    for (std::size_t col = 1;; ++col) {
      const auto x = a.find(row, col);
      const auto y = b.find(row, col);
      if (!x || !y) {
        if (x.has_value() != y.has_value()) return false;
        break;
      }
      if (!sameValue(x->value, y->value) || x->red != y->red) return false;
    }
  }
  return true;
}

// The values of each difference, in order.
std::vector<std::array<Value, 5>> valuesOf(const RateDifferenceList& differences) {
  std::vector<std::array<Value, 5>> out;
  differences.forEach([&](std::uint64_t, const DifferenceValues& d) {
    out.push_back({d.origin, d.destination, d.container, d.oldRate, d.newRate});
    return true;
  });
  return out;
}

bool sameResults(const RateDifferences& a, const RateDifferences& b) {
  const auto x = valuesOf(a.differences);
  const auto y = valuesOf(b.differences);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    for (std::size_t v = 0; v < 5; ++v) {
      if (!sameValue(x[i][v], y[i][v])) return false;
    }
  }
  return sameBook(a.filledUpdated, b.filledUpdated) && sameBook(a.cubicValuesUpdated, b.cubicValuesUpdated);
}

int run(int argc, char** argv) {
  const std::size_t routes = argc > 1 ? std::stoul(argv[1]) : 20000;
  for (const std::string extension : {"xlsx", "xls"}) {
    benchConvert(routes / 10, extension);
    benchConvert(routes, extension);
  }
  for (const std::string extension : {"xlsx", "xls"}) {
    const DiffTimes single = benchDiff(routes, extension);
    const DiffTimes twice = benchDiff(2 * routes, extension);
    std::printf("diff %-4s doubling the routes: job x %.2f, core x %.2f\n", extension.c_str(), twice.job / single.job,
                twice.core / single.core);
    if (extension == "xls") {
      RateDifferences indexed;
      RateDifferences pairwise;
      const double fast = secondsOf([&] { indexed = findRateDifferences(single.oldSheet, single.newSheet); });
      const double slow = secondsOf(
          [&] { pairwise = findRateDifferences(single.oldSheet, single.newSheet, compareRateLinesPairwise); });
      std::printf(
          "diff core at %zu routes: indexed %.4f s, pairwise walk %.3f s, pairwise / indexed = %.0f; "
          "results %s\n",
          routes, fast, slow, slow / fast, sameResults(indexed, pairwise) ? "equal" : "DIFFER");
      if (!sameResults(indexed, pairwise)) return 1;
    }
  }
  return 0;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  try {
    return ratedesk::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_hyundai: %s\n", e.what());
    return 1;
  }
}

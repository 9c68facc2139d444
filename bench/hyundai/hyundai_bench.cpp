// The Hyundai conversion and the Rate Difference Finder against their inputs
// and outputs.
//
// Generates realistic Hyundai sheets (.xlsx and .xls) with the generator
// beside this file, then times, in one run:
//   convert:  Excel_Hyunday() from dialog to completion message, against
//             reading the same sheet alone plus writing the same output cells
//             alone (target: the job at most 1.5 times read + write);
//   diff:     comp() on two issues, and its comparison indexed by key against
//             the plain pairwise walk on the same lines (their results must be
//             equal), at N and 2N routes to show that the time doubles.
// Usage: bench_hyundai [ROUTES] (default 20000; the small size is ROUTES / 10).
// Inputs are kept in ./hyundai_bench_data between runs.
#include <algorithm>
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
#include "carriers/hyundai_sheet_reader.h"
#include "compare/rate_comparison.h"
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
  const double job = best([&] {
    ScriptedDesk desk({chosen});
    ScopedDesk installed(desk);
    lines = Excel_Hyunday().lines;
  }, runs);
  Sheet sheet;
  const double read = best([&] { sheet = openFirstSheet(input); }, runs);
  HyundaiConversion conversion;
  const double core = best([&] { conversion = readHyundaiSheet(sheet, OriginCodes::Mapped); }, runs);
  const double write = best([&] {
    conversion.filled.save((out / "write_Filled.xls").string());
    conversion.cubicValues.save((out / "write_CubicValues.xls").string());
  }, runs);
  std::printf("convert hyundai %-4s %6zu routes (%zu cells, %lld lines): job %.3f s, read %.3f s, write %.3f s, "
              "core %.3f s; job / (read + write) = %.2f (target <= 1.5)\n",
              extension.c_str(), routes, sheet.cellCount(), lines, job, read, write, core, job / (read + write));
}

struct DiffTimes {
  double job = 0;
  double indexed = 0;
  std::size_t differences = 0;
  std::vector<RateLine> oldLines;
  std::vector<RateLine> newLines;
};

DiffTimes benchDiff(std::size_t routes, const std::string& extension) {
  const std::string oldPath = sheetPath(routes, "old", extension);
  const std::string newPath = sheetPath(routes, "new", extension);
  const fs::path out = kData / "out";
  fs::create_directories(out);
  const std::string chosenOld = (out / ("Old." + extension)).string();
  fs::copy_file(oldPath, chosenOld, fs::copy_options::overwrite_existing);

  DiffTimes t;
  t.job = best([&] {
    ScriptedDesk desk({chosenOld, newPath});
    ScopedDesk installed(desk);
    t.differences = comp().differences.size();
  }, 3);
  const HyundaiConversion oldIssue = readHyundaiSheet(openFirstSheet(oldPath), OriginCodes::AsRead);
  const HyundaiConversion newIssue = readHyundaiSheet(openFirstSheet(newPath), OriginCodes::AsRead);
  t.oldLines = rateLinesOf(oldIssue.filled, oldIssue.cubicValues, 3 * oldIssue.routes);
  t.newLines = rateLinesOf(newIssue.filled, newIssue.cubicValues, 3 * newIssue.routes);
  t.indexed = best([&] { compareRateLines(t.oldLines, t.newLines); }, 9);
  std::printf("diff %-4s %6zu routes (%zu old and %zu new lines, %zu differences): job %.3f s, indexed comparison "
              "%.4f s\n",
              extension.c_str(), routes, t.oldLines.size(), t.newLines.size(), t.differences, t.job, t.indexed);
  return t;
}

bool sameChanges(const RateChanges& a, const RateChanges& b) {
  if (a.differences.size() != b.differences.size() || a.changed != b.changed) return false;
  for (std::size_t i = 0; i < a.differences.size(); ++i) {
    const Difference& x = a.differences[i];
    const Difference& y = b.differences[i];
    if (!(x.origin == y.origin && x.container == y.container && x.oldRate == y.oldRate && x.newRate == y.newRate &&
          x.oldRate.kind() == y.oldRate.kind() && x.newRate.kind() == y.newRate.kind())) {
      return false;
    }
  }
  return true;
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
    std::printf("diff %-4s doubling the routes: job x %.2f, indexed comparison x %.2f\n", extension.c_str(),
                twice.job / single.job, twice.indexed / single.indexed);
    if (extension == "xls") {
      RateChanges indexed;
      RateChanges pairwise;
      const double fast = secondsOf([&] { indexed = compareRateLines(single.oldLines, single.newLines); });
      const double slow = secondsOf([&] { pairwise = compareRateLinesPairwise(single.oldLines, single.newLines); });
      std::printf("diff comparison at %zu routes: indexed %.4f s, pairwise walk %.3f s, pairwise / indexed = %.0f; "
                  "results %s\n",
                  routes, fast, slow, slow / fast, sameChanges(indexed, pairwise) ? "equal" : "DIFFER");
      if (!sameChanges(indexed, pairwise)) return 1;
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

// ratedesk-cli changes, the whole process, at 10,000, 20,000 and 40,000
// routes.
//
// The two issues come from the Hyundai benchmark's generator (origins on one
// to three routes with different via texts, sub-headings, text and empty
// rates; the new issue changes about one route in six and adds a few), kept
// in ./hyundai_bench_data as bench_hyundai keeps them. Times the process
// printing JSON, printing CSV and writing the workbook (--xlsx), each the best
// of three, how each grows when the issues double (target: at most 2.2
// times), and each process's peak memory (its maxrss) a route (targets: the
// JSON at most 2.5 KB, the workbook at most 6 KB). Exits 1 when a target is
// missed.
// Usage: bench_changes [ROUTES] (the smallest size; default 10000).
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "hyundai_bench_data";
constexpr double kMostGrowth = 2.2;
constexpr double kMostJsonKbPerRoute = 2.5;
constexpr double kMostWorkbookKbPerRoute = 6.0;

// The sheet of that many routes, issue "old" or "new", made once.
std::string sheetPath(std::size_t routes, const std::string& issue) {
  const fs::path path = kData / (issue + "_" + std::to_string(routes) + ".xlsx");
  if (!fs::exists(path)) {
    fs::create_directories(kData);
    const std::string command = "/usr/bin/python3 '" RATEDESK_SOURCE_DIR "/bench/hyundai/make_hyundai_sheet.py' '" +
                                path.string() + "' " + std::to_string(routes) + " " + issue;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("the generator failed: " + command);
  }
  return path.string();
}

struct Measured {
  double seconds = 1e300;  // the best of the runs
  double peakKb = 0;       // the highest maxrss of the runs
};

// The CLI with args, its output into /dev/null, the best of three runs.
Measured runCli(const std::vector<std::string>& args) {
  Measured m;
  for (int run = 0; run < 3; ++run) {
    const auto started = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      if (null < 0) ::_exit(127);
      ::dup2(null, 1);
      std::vector<char*> argv = {const_cast<char*>(RATEDESK_CLI)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(RATEDESK_CLI, argv.data());
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ratedesk-cli " + args[0] + " failed");
    m.seconds = std::min(m.seconds, took.count());
    m.peakKb = std::max(m.peakKb, static_cast<double>(usage.ru_maxrss));
  }
  return m;
}

int run(std::size_t base) {
  const char* const kForms[] = {"JSON", "CSV", "workbook"};
  Measured previous[3];
  bool withinTarget = true;
  const std::string book = (fs::temp_directory_path() / "ratedesk_bench_changes.xlsx").string();
  for (std::size_t routes = base; routes <= 4 * base; routes *= 2) {
    const std::string oldIssue = sheetPath(routes, "old");
    const std::string newIssue = sheetPath(routes, "new");
    const Measured now[3] = {runCli({"changes", oldIssue, newIssue}), runCli({"changes", "--csv", oldIssue, newIssue}),
                             runCli({"changes", oldIssue, newIssue, "--xlsx", book})};
    std::printf("changes %6zu routes:", routes);
    for (int f = 0; f < 3; ++f) {
      // KB (of 1,024 bytes, as maxrss counts them) a route.
      const double kbPerRoute = now[f].peakKb / static_cast<double>(routes);
      std::printf(" %s %.3f s", kForms[f], now[f].seconds);
      if (previous[f].peakKb > 0) {
        const double growth = now[f].seconds / previous[f].seconds;
        std::printf(" x%.2f", growth);
        withinTarget = withinTarget && growth <= kMostGrowth;
      }
      std::printf(" %.1f MB (%.2f KB a route)%s", now[f].peakKb / 1024.0, kbPerRoute, f < 2 ? ";" : "\n");
      if (f == 0) withinTarget = withinTarget && kbPerRoute <= kMostJsonKbPerRoute;
      if (f == 2) withinTarget = withinTarget && kbPerRoute <= kMostWorkbookKbPerRoute;
      previous[f] = now[f];
    }
  }
  std::printf(
      "targets: growth at most x%.1f for twice the routes, JSON at most %.1f KB a route, workbook at most "
      "%.1f KB: %s\n",
      kMostGrowth, kMostJsonKbPerRoute, kMostWorkbookKbPerRoute, withinTarget ? "met" : "MISSED");
  fs::remove(book);
  return withinTarget ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  const std::size_t base = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : 10000;
  try {
    return ratedesk::run(base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_changes: %s\n", e.what());
    return 1;
  }
}

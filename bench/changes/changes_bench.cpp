// ratedesk-cli changes, the whole process, at 10,000, 20,000 and 40,000
// routes.
//
// The two issues come from the Hyundai benchmark's generator (origins on one
// to three routes with different via texts, sub-headings, text and empty
// rates; the new issue changes about one route in six and adds a few), kept
// in ./hyundai_bench_data as bench_hyundai keeps them. Times the process
// printing JSON, printing CSV and writing the workbook (--xlsx), each the best
// of three, and how each grows when the issues double (target: at most 2.2
// times).
// Usage: bench_changes [ROUTES] (the smallest size; default 10000).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "bench/support/timing.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const fs::path kData = "hyundai_bench_data";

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

double timeCli(const std::string& arguments) {
  const std::string command = std::string(RATEDESK_CLI) + " " + arguments + " >/dev/null";
  return bench::best([&] {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  });
}

int run(std::size_t base) {
  double previousJson = 0.0;
  double previousCsv = 0.0;
  double previousBook = 0.0;
  bool withinTarget = true;
  const std::string book = (fs::temp_directory_path() / "ratedesk_bench_changes.xlsx").string();
  for (std::size_t routes = base; routes <= 4 * base; routes *= 2) {
    const std::string pair = "'" + sheetPath(routes, "old") + "' '" + sheetPath(routes, "new") + "'";
    const double json = timeCli("changes " + pair);
    const double csv = timeCli("changes --csv " + pair);
    const double workbook = timeCli("changes " + pair + " --xlsx '" + book + "'");
    std::printf("changes %6zu routes: JSON %.3f s, CSV %.3f s, workbook %.3f s", routes, json, csv, workbook);
    if (previousJson > 0.0) {
      std::printf("; x%.2f, x%.2f and x%.2f for twice the routes (target <= 2.2)", json / previousJson,
                  csv / previousCsv, workbook / previousBook);
      withinTarget =
          withinTarget && json / previousJson <= 2.2 && csv / previousCsv <= 2.2 && workbook / previousBook <= 2.2;
    }
    std::printf("\n");
    previousJson = json;
    previousCsv = csv;
    previousBook = workbook;
  }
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

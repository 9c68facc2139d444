// The OOCL job against reading its inputs plus writing its outputs.
//
// Generates a 5,000-row OOCL rate sheet ("SB Rates", origins merged over
// blocks of rows, multi-port origin texts, every destination key and some
// unknown ones) and a 2,000-row port table, then times
//   job:        Excel_OOCL() from dialog to completion message;
//   read+write: opening the sheet, its merged ranges and the port table, and
//               saving two workbooks holding the very cells the job writes.
// Prints both and their ratio (target: at most 1.5). Usage: bench_oocl [ROWS].
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/oocl/oocl_inputs.h"
#include "bench/support/timing.h"
#include "carriers/oocl.h"
#include "carriers/port_line.h"
#include "carriers/port_table.h"
#include "sheets/desk/names.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/workbook.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

using bench::best;
using bench::secondsOf;

int run(std::size_t dataRows) {
  const fs::path folder = fs::temp_directory_path() / ("ratedesk_bench_oocl_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string rates = (folder / "rates.xlsx").string();
  const std::string ports = (folder / "port_codes.xlsx").string();
  bench::writeOoclRateSheet(rates, dataRows);
  bench::writeOoclPortTable(ports);
  ScopedPortTablePath table(ports);

  ConversionSummary summary;
  const double job = best([&] {
    ScriptedDesk desk({rates});
    ScopedDesk installed(desk);
    summary = Excel_OOCL();
  });

  // The same cells, read and written without the job's own logic.
  const RateBooks cells = convertOocl(openFirstSheet(rates), loadPortTable(PortNames::Oocl), [&] {
                            return mergedRanges(rates, "SB Rates");
                          }).books();
  const OutputNames names = outputNames(JobKind::Oocl, (folder / "plain.xlsx").string());
  const double readWrite = best([&] {
    const Sheet sheet = openFirstSheet(rates);
    const auto merged = mergedRanges(rates, "SB Rates");
    const Sheet portSheet = openFirstSheet(ports);
    cells.filled.save(names.filled);
    cells.cubicValues.save(names.cubicValues);
    if (sheet.rows() == 0 || merged.empty() || portSheet.rows() == 0) std::abort();
  });

  // The conversion alone, on inputs already read.
  const Sheet sheet = openFirstSheet(rates);
  const auto merged = mergedRanges(rates, "SB Rates");
  const PortTable portTable = loadPortTable(PortNames::Oocl);
  const double core = best([&] {
    RateBookWriter writer(kPortCubicLayout);
    convertOocl(
        sheet, portTable, [&] { return merged; }, writer);
    std::move(writer).finish();
  });

  const double ratio = job / readWrite;
  std::printf("oocl: %zu data rows, %lld rate lines (%lld POL, %lld POD mismatches)\n", dataRows,
              3 * (summary.lines + 3), summary.polMismatches, summary.podMismatches);
  std::printf("oocl: job %.1f ms, read+write %.1f ms, ratio %.2f (target <= 1.5); conversion alone %.1f ms\n",
              job * 1e3, readWrite * 1e3, ratio, core * 1e3);
  fs::remove_all(folder);
  return ratio <= 1.5 ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  const std::size_t rows = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : 5000;
  try {
    return ratedesk::run(rows);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_oocl: %s\n", e.what());
    return 1;
  }
}

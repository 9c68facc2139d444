// The HSUD job against reading its inputs plus writing its outputs.
//
// Generates a 5,000-row HSUD rate sheet (POL cells of one to three port
// names, POD cells of one to four, with region prefixes, remarks in brackets,
// line breaks and now and then a name the table lacks) and a 2,000-row port
// table, then times
//   job:        Excel_HSUD_Dizazid() from dialog to completion message;
//   read+write: opening the sheet and the port table, and saving two
//               workbooks holding the very cells the job writes;
// each the best of five runs taken in turns. Prints both and their ratio
// (target: at most 1.5). Usage: bench_hsud [ROWS].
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

#include "bench/hsud/hsud_inputs.h"
#include "bench/support/timing.h"
#include "carriers/hsud.h"
#include "carriers/port_line.h"
#include "carriers/port_table.h"
#include "sheets/desk/names.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "sheets/workbook.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

using bench::best;
using bench::secondsOf;

int run(std::size_t dataRows) {
  const fs::path folder = fs::temp_directory_path() / ("ratedesk_bench_hsud_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string rates = (folder / "rates.xlsx").string();
  const std::string ports = (folder / "port_codes.xlsx").string();
  bench::writeHsudRateSheet(rates, dataRows);
  bench::writeHsudPortTable(ports);
  ScopedPortTablePath table(ports);

  // The cells the job writes, for the plain read and write below.
  ConversionSummary summary;
  const HsudConversion conversion = convertHsud(openFirstSheet(rates), loadPortTable(PortNames::Hsud));
  const RateBooks cells = conversion.books();
  const OutputNames names = outputNames(JobKind::Hsud, (folder / "plain.xlsx").string());

  // Best of several runs of each, taken in turns so that a busy moment of the
  // machine falls on both alike.
  double job = 1e300;
  double readWrite = 1e300;
  for (int round = 0; round < 5; ++round) {
    job = std::min(job, secondsOf([&] {
                     ScriptedDesk desk({rates});
                     ScopedDesk installed(desk);
                     summary = Excel_HSUD_Dizazid();
                   }));
    // The same cells, read and written without the job's own logic.
    readWrite = std::min(readWrite, secondsOf([&] {
                           const Sheet sheet = openFirstSheet(rates);
                           const Sheet portSheet = openFirstSheet(ports);
                           cells.filled.save(names.filled);
                           cells.cubicValues.save(names.cubicValues);
                           if (sheet.rows() == 0 || portSheet.rows() == 0) std::abort();
                         }));
  }
  if (conversion.lineCount != summary.lines) throw SheetError("the job and the conversion wrote different line counts");

  // The conversion alone, on inputs already read.
  const Sheet sheet = openFirstSheet(rates);
  const PortTable portTable = loadPortTable(PortNames::Hsud);
  const double core = best([&] {
    RateBookWriter writer(kPortCubicLayout);
    convertHsud(sheet, portTable, writer);
    std::move(writer).finish();
  });

  const double ratio = job / readWrite;
  std::printf("hsud: %zu data rows, %lld rate lines (%lld POL, %lld POD mismatches)\n", dataRows, summary.lines,
              summary.polMismatches, summary.podMismatches);
  std::printf("hsud: job %.1f ms, read+write %.1f ms, ratio %.2f (target <= 1.5); conversion alone %.1f ms\n",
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
    std::fprintf(stderr, "bench_hsud: %s\n", e.what());
    return 1;
  }
}

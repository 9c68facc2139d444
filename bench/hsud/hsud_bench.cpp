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

#include "bench/support/timing.h"
#include "carriers/hsud.h"
#include "carriers/port_table.h"
#include "sheets/errors.h"
#include "sheets/desk/names.h"
#include "sheets/output_book.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/workbook.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kOrigins = {"Busan", "Kobe", "Shanghai", "Ningbo", "Xiamen", "Shekou", "Hong Kong",
                                           "Kaohsiung", "Qingdao", "Tianjin", "Dalian", "Singapore", "Port Klang",
                                           "Laem Chabang", "Haiphong", "Yokohama"};
const std::vector<std::string> kDestinations = {"Sydney", "Melbourne", "Brisbane", "Fremantle", "Adelaide",
                                                "Auckland", "Lyttelton", "Napier", "Tauranga", "Wellington",
                                                "Noumea", "Suva"};

// Port table columns, counted from 1.
constexpr std::size_t kCode = 1;  // A
constexpr std::size_t kName = 5;  // E

void writePortTable(const std::string& path) {
  OutputBook table;
  table.set(1, kCode, Value::text("Code"));
  table.set(1, kName, Value::text("Port Name"));
  // Filler rows first, so that the names the sheet uses lie deep in the table.
  std::size_t row = 2;
  for (; row < 1972; ++row) {
    table.set(row, kCode, Value::text("XX" + std::to_string(row)));
    table.set(row, 2, Value::text("Country " + std::to_string(row % 90)));
    table.set(row, kName, Value::text("Port Number " + std::to_string(row) + ", Region " + std::to_string(row % 40)));
  }
  std::size_t code = 0;
  for (const auto* ports : {&kOrigins, &kDestinations}) {
    for (const std::string& port : *ports) {
      table.set(row, kCode, Value::text("PC" + std::to_string(++code)));
      table.set(row++, kName, Value::text(port + ", " + std::to_string(code)));
    }
  }
  table.save(path);
}

// A port text of `count` names from `ports`, starting at `first`.
std::string portText(const std::vector<std::string>& ports, std::size_t first, std::size_t count) {
  std::string text;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0) text += k % 2 == 1 ? ", " : ",\n";
    text += ports[(first + k) % ports.size()];
  }
  return text;
}

// Sheet columns, counted from 1 (the job reads H, M, R, S and AD).
constexpr std::size_t kPol = 8;
constexpr std::size_t kPod = 13;
constexpr std::size_t kSize = 18;
constexpr std::size_t kType = 19;
constexpr std::size_t kRate = 30;

void writeRateSheet(const std::string& path, std::size_t dataRows) {
  OutputBook sheet;
  sheet.set(1, 1, Value::text("HSUD RATE AGREEMENT - ASIA TO OCEANIA"));
  sheet.set(3, 2, Value::text("Agr. Eff. Date"));
  sheet.set(3, 3, Value::number(45352.0));
  sheet.set(4, 3, Value::number(45382.0));
  const std::vector<std::pair<std::size_t, std::string>> header = {
      {1, "No."}, {2, "Service"}, {kPol, "POL"}, {kPod, "POD"}, {kSize, "Size"}, {kType, "Type"},
      {22, "T/Time"}, {kRate, "Rate"}, {31, "Remarks"}};
  for (const auto& [col, text] : header) sheet.set(7, col, Value::text(text));
  sheet.set(8, kRate, Value::text("USD/box"));
  const std::size_t first = 10;  // three rows below the label
  for (std::size_t i = 0; i < dataRows; ++i) {
    const std::size_t row = first + i;
    std::string pol = portText(kOrigins, i, 1 + i % 3);
    if (i % 4 == 1) pol = "North Asia: " + pol;
    if (i % 29 == 0) pol += ", Atlantis";  // a POL mismatch
    std::string pod = portText(kDestinations, i * 7, 1 + (i / 3) % 4);
    if (i % 5 == 2) pod += " (via Singapore)";
    if (i % 31 == 0) pod = "Lemuria, " + pod;  // a POD mismatch
    sheet.set(row, 1, Value::number(static_cast<double>(i + 1)));
    sheet.set(row, 2, Value::text(i % 2 == 0 ? "AAX" : "NZX"));
    sheet.set(row, kPol, Value::text(pol));
    sheet.set(row, kPod, Value::text(pod));
    if (i % 3 == 0) {
      sheet.set(row, kSize, Value::number(40.0));
      sheet.set(row, kType, Value::text("HC"));
    } else {
      sheet.set(row, kSize, Value::text(i % 3 == 1 ? "20" : "40"));
      sheet.set(row, kType, Value::text("GP"));
    }
    sheet.set(row, 22, Value::number(static_cast<double>(12 + i % 20)));
    sheet.set(row, kRate, Value::number(950.5 + static_cast<double>(i % 700)));
    if (i % 10 == 0) sheet.set(row, 31, Value::text("Subject to GRI and PSS"));
  }
  sheet.save(path);
}

using bench::best;
using bench::secondsOf;

int run(std::size_t dataRows) {
  const fs::path folder = fs::temp_directory_path() / ("ratedesk_bench_hsud_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string rates = (folder / "rates.xlsx").string();
  const std::string ports = (folder / "port_codes.xlsx").string();
  writeRateSheet(rates, dataRows);
  writePortTable(ports);
  ScopedPortTablePath table(ports);

  // The cells the job writes, for the plain read and write below.
  ConversionSummary summary;
  const HsudConversion cells = convertHsud(openFirstSheet(rates), loadPortTable(PortNames::Hsud));
  const OutputNames names = outputNames(OutputJob::Hsud, (folder / "plain.xlsx").string());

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
  if (cells.lines != summary.lines) throw SheetError("the job and the conversion wrote different line counts");

  // The conversion alone, on inputs already read.
  const Sheet sheet = openFirstSheet(rates);
  const PortTable portTable = loadPortTable(PortNames::Hsud);
  const double core = best([&] { convertHsud(sheet, portTable); });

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

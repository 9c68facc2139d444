// ratedesk-cli ports and convert on HSUD sheets whose every row names a port
// that the port table lacks, in three shapes:
//   look-alikes: N names, each a table name with two letters swapped, a
//                letter changed or a letter dropped, against a 2,000-row
//                table (N = 12,500, 25,000, 50,000);
//   long names:  40 names of about 200 letters (a long table name with two
//                letters swapped) against tables of R rows, one in 25 of them
//                long (R = 12,500, 25,000, 50,000);
//   both:        N look-alikes against an N-row table (N = 5,000, 10,000,
//                20,000).
// Times the whole processes
//   ports:   ratedesk-cli ports hsud (reading, conversion in memory, the
//            suggestions for every missing name, the JSON);
//   convert: ratedesk-cli convert hsud on the same sheet (which lists the
//            same names with their suggestions for its warning's details);
// each the best of three, and prints how each grows when the shape doubles
// (target: at most 2.2 times, each well under a second).
// Usage: bench_ports [SCALE] (default 1: the sizes above; 0.25 for a quick run).
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/timing.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kSyllables = {"KA", "RO", "LI", "NA", "BA", "TE", "MU", "SO", "PE", "DI",
                                             "GA", "VO", "ZU", "HE", "QI", "FA", "NO", "WU", "YA", "XE"};
const std::vector<std::string> kSecondWords = {"BAY", "PORT", "CITY", "HARBOUR", "TERMINAL", "POINT", "NEW", ""};

// A made-up word for a number, of its base-20 digits as syllables: distinct
// numbers give distinct words.
std::string word(std::size_t n) {
  std::string out;
  do {
    out += kSyllables[n % kSyllables.size()];
    n /= kSyllables.size();
  } while (n > 0);
  return out;
}

// Table row n's name: one word of four or five syllables, now and then a
// second word; every 25th row of a table with long names has about 200
// letters in 20 words.
std::string portName(std::size_t n, bool longNames) {
  if (longNames && n % 25 == 0) {
    std::string name;
    for (std::size_t w = 0; w < 20; ++w) name += (w == 0 ? "" : " ") + word(500000 + n * 20 + w);
    return name;
  }
  const std::string& second = kSecondWords[(n / 7) % kSecondWords.size()];
  const std::string first = word(8000 + n) + (n % 3 == 0 ? "LI" : "");
  return second.empty() ? first : first + " " + second;
}

// Variant v of a name: two letters swapped, one changed or one dropped, at a
// place that moves with v (never the first letter, so that a clerk's reading
// of the name's start holds).
std::string lookAlike(std::string name, std::size_t v) {
  const std::size_t at = 1 + (v / 3) % (name.size() - 2);
  switch (v % 3) {
    case 0: std::swap(name[at], name[at + 1]); break;
    case 1: name[at] = name[at] == 'X' ? 'Y' : 'X'; break;
    default: name.erase(at, 1);
  }
  return name;
}

void writeTable(const std::string& path, std::size_t rows, bool longNames) {
  OutputBook table;
  table.set(1, 1, Value::text("Code"));
  table.set(1, 5, Value::text("Port Name"));
  for (std::size_t n = 0; n < rows; ++n) {
    table.set(n + 2, 1, Value::text("XX" + std::to_string(n)));
    table.set(n + 2, 5, Value::text(portName(n, longNames) + ", COUNTRY " + std::to_string(n % 60)));
  }
  table.save(path);
}

// A short name of the table, for the names a row finds.
std::string foundName(std::size_t n, std::size_t tableRows) {
  n %= tableRows;
  return portName(n % 25 == 0 ? (n + 1) % tableRows : n, true);
}

// One sheet row a missing name, and a found destination: one rate line.
void writeSheet(const std::string& path, const std::vector<std::string>& missing, std::size_t tableRows) {
  OutputBook sheet;
  sheet.set(3, 2, Value::text("Agr. Eff. Date"));
  sheet.set(3, 3, Value::number(45352.0));
  sheet.set(4, 3, Value::number(45382.0));
  sheet.set(7, 8, Value::text("POL"));
  sheet.set(7, 13, Value::text("POD"));
  for (std::size_t i = 0; i < missing.size(); ++i) {
    const std::size_t row = 10 + i;
    sheet.set(row, 8, Value::text(missing[i] + "("));
    sheet.set(row, 13, Value::text(foundName(i * 13, tableRows) + "("));
    sheet.set(row, 18, Value::text("40"));
    sheet.set(row, 19, Value::text("HC"));
    sheet.set(row, 30, Value::number(900.0 + static_cast<double>(i % 500)));
  }
  sheet.save(path);
}

double timeCli(const std::string& arguments) {
  const std::string command = std::string(RATEDESK_CLI) + " " + arguments + " >/dev/null 2>&1";
  return bench::best([&] {
    if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  });
}

struct Size {
  std::size_t names;
  std::size_t tableRows;
};

struct Shape {
  const char* name;
  bool longNames;
  std::vector<Size> sizes;
};

bool runShape(const fs::path& folder, const Shape& shape) {
  double previousPorts = 0.0;
  double previousConvert = 0.0;
  bool withinTarget = true;
  for (const Size& size : shape.sizes) {
    const std::string table = (folder / "port_codes.xlsx").string();
    writeTable(table, size.tableRows, shape.longNames);
    std::vector<std::string> missing;
    for (std::size_t i = 0; i < size.names; ++i) {
      // Long names: the long rows, one after another; else any row.
      const std::size_t row = shape.longNames ? 25 * (i % (size.tableRows / 25)) : i % size.tableRows;
      missing.push_back(
          lookAlike(portName(row, shape.longNames), i / (shape.longNames ? size.tableRows / 25 : size.tableRows)));
    }
    const std::string sheet = (folder / "rates.xlsx").string();
    writeSheet(sheet, missing, size.tableRows);
    const std::string tail = sheet + " --port-codes " + table;
    const double ports = timeCli("ports hsud " + tail);
    const double convert = timeCli("convert hsud " + tail);
    std::printf("%s: %zu names, %zu-row table: ports %.3f s, convert %.3f s", shape.name, size.names, size.tableRows,
                ports, convert);
    if (previousPorts > 0.0) {
      std::printf(", x%.2f and x%.2f for twice the size (target <= 2.2)", ports / previousPorts,
                  convert / previousConvert);
      withinTarget = withinTarget && ports / previousPorts <= 2.2 && convert / previousConvert <= 2.2;
    }
    std::printf("\n");
    previousPorts = ports;
    previousConvert = convert;
  }
  return withinTarget;
}

int run(double scale) {
  const fs::path folder = fs::temp_directory_path() / ("ratedesk_bench_ports_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const auto scaled = [&](std::size_t n) { return static_cast<std::size_t>(static_cast<double>(n) * scale); };
  const std::vector<Shape> shapes = {
      {"look-alikes", false, {{scaled(12500), 2000}, {scaled(25000), 2000}, {scaled(50000), 2000}}},
      {"long names", true, {{40, scaled(12500)}, {40, scaled(25000)}, {40, scaled(50000)}}},
      {"both", false, {{scaled(5000), scaled(5000)}, {scaled(10000), scaled(10000)}, {scaled(20000), scaled(20000)}}},
  };
  bool withinTarget = true;
  for (const Shape& shape : shapes) withinTarget = runShape(folder, shape) && withinTarget;
  fs::remove_all(folder);
  return withinTarget ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  const double scale = argc > 1 ? std::strtod(argv[1], nullptr) : 1.0;
  try {
    return ratedesk::run(scale > 0.0 ? scale : 1.0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_ports: %s\n", e.what());
    return 1;
  }
}

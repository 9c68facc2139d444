// ratedesk-cli ports against ratedesk-cli convert on HSUD sheets whose every
// row names a port the table lacks.
//
// Generates a 2,000-row port table of made-up names and HSUD sheets of N, 2N
// and 4N rows (default N = 2,000); each row's second loading port is a name
// the table lacks: a table name with a letter changed, in lower case with
// other spacing, in full-width letters, with a word added, or a name like
// none of them (all but the lower-case ones different on every row). Times
// the whole processes
//   ports:   ratedesk-cli ports hsud (reading, conversion in memory, the
//            suggestions for every missing name, the JSON);
//   convert: ratedesk-cli convert hsud on the same sheet;
// each the best of three, and prints how ports grows when the sheet doubles
// (target: at most 2.2 times) and its time against convert's.
// Usage: bench_ports [N].
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/support/timing.h"
#include "sheets/output_book.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTableRows = 2000;
const std::vector<std::string> kSyllables = {"KA", "RO", "LI", "NA", "BA", "TE", "MU", "SO", "PE", "DI",
                                             "GA", "VO", "ZU", "HE", "QI", "FA", "NO", "WU", "YA", "XE"};
const std::vector<std::string> kSecondWords = {"BAY", "PORT", "CITY", "HARBOUR", "TERMINAL", "POINT", "NEW", ""};

// A made-up port name for a number: two to four syllables and now and then a
// second word.
std::string portName(std::size_t n) {
  std::string name;
  std::size_t k = n;
  const std::size_t syllables = 2 + n % 3;
  for (std::size_t s = 0; s < syllables; ++s) {
    name += kSyllables[k % kSyllables.size()];
    k /= kSyllables.size();
  }
  const std::string& second = kSecondWords[(n / 7) % kSecondWords.size()];
  return second.empty() ? name : name + " " + second;
}

std::string fullWidth(const std::string& ascii) {
  std::string out;
  for (const char c : ascii) {
    if (c == ' ') {
      out += "\xE3\x80\x80";
      continue;
    }
    const unsigned cp = 0xFEE0u + static_cast<unsigned char>(c);  // U+FF01..U+FF5E
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// A name the table lacks, different for every row.
std::string missingName(std::size_t row) {
  const std::string meant = portName((row * 7919) % kTableRows);
  const std::string tag = std::to_string(row);
  switch (row % 5) {
    case 0: {  // a letter changed, a number added to keep it apart
      std::string typo = meant;
      typo[1] = typo[1] == 'X' ? 'Y' : 'X';
      return typo + " " + tag;
    }
    case 1: {  // in lower case with doubled spaces
      std::string lower = " ";
      for (const char c : meant) {
        if (c == ' ') lower += ' ';
        lower += static_cast<char>(c == ' ' ? ' ' : c - 'A' + 'a');
      }
      return lower;
    }
    case 2:
      return fullWidth(meant) + tag;
    case 3:
      return meant + " TERMINAL " + tag;
    default:
      return "ATLANTIS " + tag;
  }
}

void writeTable(const std::string& path) {
  OutputBook table;
  table.set(1, 1, Value::text("Code"));
  table.set(1, 5, Value::text("Port Name"));
  for (std::size_t n = 0; n < kTableRows; ++n) {
    table.set(n + 2, 1, Value::text("XX" + std::to_string(n)));
    table.set(n + 2, 5, Value::text(portName(n) + ", COUNTRY " + std::to_string(n % 60)));
  }
  table.save(path);
}

void writeSheet(const std::string& path, std::size_t rows) {
  OutputBook sheet;
  sheet.set(3, 2, Value::text("Agr. Eff. Date"));
  sheet.set(3, 3, Value::number(45352.0));
  sheet.set(4, 3, Value::number(45382.0));
  sheet.set(7, 8, Value::text("POL"));
  sheet.set(7, 13, Value::text("POD"));
  for (std::size_t i = 0; i < rows; ++i) {
    const std::size_t row = 10 + i;
    sheet.set(row, 8, Value::text(portName(i % kTableRows) + ", " + missingName(i) + "("));
    sheet.set(row, 13, Value::text(portName((i * 13) % kTableRows) + ", " + portName((i * 17) % kTableRows)));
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

int run(std::size_t base) {
  const fs::path folder = fs::temp_directory_path() / ("ratedesk_bench_ports_" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string table = (folder / "port_codes.xlsx").string();
  writeTable(table);
  double previous = 0.0;
  bool withinTarget = true;
  for (std::size_t rows = base; rows <= 4 * base; rows *= 2) {
    const std::string sheet = (folder / ("rates_" + std::to_string(rows) + ".xlsx")).string();
    writeSheet(sheet, rows);
    const std::string tail = sheet + " --port-codes " + table;
    const double ports = timeCli("ports hsud " + tail);
    const double convert = timeCli("convert hsud " + tail);
    std::printf("ports: %zu rows, each naming a port that the %zu-row table lacks: ports %.3f s, convert %.3f s",
                rows, kTableRows, ports, convert);
    if (previous > 0.0) {
      std::printf(", ports x%.2f for twice the rows (target <= 2.2)", ports / previous);
      withinTarget = withinTarget && ports / previous <= 2.2;
    }
    std::printf("\n");
    previous = ports;
  }
  fs::remove_all(folder);
  return withinTarget ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  const std::size_t base = argc > 1 ? static_cast<std::size_t>(std::strtoul(argv[1], nullptr, 10)) : 2000;
  try {
    return ratedesk::run(base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_ports: %s\n", e.what());
    return 1;
  }
}

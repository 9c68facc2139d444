// Benchmark of the .xlsx reader on a generated 100,000 x 30 workbook (half
// shared strings, half numbers): cells per second, the ratio of its time to
// the inflate floor (`unzip -p` of the sheet part into /dev/null), and peak
// RSS against the uncompressed sheet XML, all measured in one run. Prints a
// Markdown table for the README.
//
//   bench_xlsx [--rows N] [--keep DIR]
//
// The reading runs in a child process (this program with --read FILE), so
// that its peak RSS is the reader's alone, not the generator's.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <iostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <zip.h>

#include "sheets/errors.h"
#include "sheets/xlsx_reader.h"

extern char** environ;

namespace {

constexpr int kCols = 30;
constexpr int kDistinctStrings = 100000;
constexpr int kRepeats = 3;

std::string colLetters(int col) {
  std::string letters;
  for (int n = col + 1; n > 0; n = (n - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  return letters;
}

// Even columns hold shared strings, odd ones numbers with up to 17 digits.
std::string sheetXml(int rows) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><dimension ref=\"A1:" +
      colLetters(kCols - 1) + std::to_string(rows) + "\"/><sheetData>";
  std::vector<std::string> letters;
  for (int c = 0; c < kCols; ++c) letters.push_back(colLetters(c));
  char number[32];
  for (int r = 0; r < rows; ++r) {
    const std::string rowText = std::to_string(r + 1);
    xml += "<row r=\"" + rowText + "\">";
    for (int c = 0; c < kCols; ++c) {
      xml += "<c r=\"" + letters[c] + rowText + "\"";
      if (c % 2 == 0) {
        xml += " t=\"s\"><v>" + std::to_string((r * kCols + c) / 2 % kDistinctStrings) + "</v></c>";
      } else {
        const double value = r * 1.25 + c / 7.0;
        const auto end = std::to_chars(number, number + sizeof number, value).ptr;
        xml += "><v>";
        xml.append(number, end);
        xml += "</v></c>";
      }
    }
    xml += "</row>";
  }
  return xml + "</sheetData></worksheet>";
}

std::string sharedStringsXml() {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">";
  for (int i = 0; i < kDistinctStrings; ++i) xml += "<si><t>Port of call " + std::to_string(i) + "</t></si>";
  return xml + "</sst>";
}

void writeWorkbook(const std::string& path, int rows) {
  const std::string rels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
      "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
      "Target=\"xl/workbook.xml\"/></Relationships>";
  const std::string workbook =
      "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Rates\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
  const std::string workbookRels =
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
      "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
      "Target=\"sharedStrings.xml\"/></Relationships>";
  const std::string strings = sharedStringsXml();
  const std::string sheet = sheetXml(rows);
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (archive == nullptr) throw std::runtime_error("cannot create " + path);
  const std::pair<const char*, const std::string*> parts[] = {{"_rels/.rels", &rels},
                                                               {"xl/workbook.xml", &workbook},
                                                               {"xl/_rels/workbook.xml.rels", &workbookRels},
                                                               {"xl/sharedStrings.xml", &strings},
                                                               {"xl/worksheets/sheet1.xml", &sheet}};
  for (const auto& [name, data] : parts) {
    zip_source_t* source = zip_source_buffer(archive, data->data(), data->size(), 0);
    if (source == nullptr || zip_file_add(archive, name, source, 0) < 0) throw std::runtime_error("cannot add part");
  }
  if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + path);
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak RSS of this process in kB, from /proc (VmHWM); rusage would count
// the parent's memory too, since the kernel keeps it across exec.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

// Child: reads the workbook kRepeats times; prints "cells best_seconds
// peak_rss_kb".
int readMode(const std::string& path) {
  double best = 1e300;
  std::size_t cells = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ratedesk::Sheet sheet = ratedesk::readXlsxFirstSheet(path);
    best = std::min(best, secondsSince(start));
    cells = sheet.cellCount();
  }
  std::printf("%zu %.6f %ld\n", cells, best, peakRssKb());
  return 0;
}

struct ChildResult {
  std::string out;
  double seconds = 0.0;
};

// Runs argv with stdout into a pipe; gives its output and its time.
ChildResult runChild(const std::vector<std::string>& args, bool discardOutput) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (discardOutput) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  }
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start " + args[0]);
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  ChildResult result;
  char buf[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) result.out.append(buf, static_cast<std::size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.seconds = secondsSince(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(args[0] + " failed");
  return result;
}

std::uint64_t sheetXmlSize(const std::string& path) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  zip_stat_t st;
  zip_stat_init(&st);
  zip_stat(archive, "xl/worksheets/sheet1.xml", 0, &st);
  zip_discard(archive);
  return st.size;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--read") return readMode(argv[2]);
    int rows = 100000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (std::string(argv[i]) == "--rows") rows = std::atoi(argv[i + 1]);
      if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    }
    const std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("ratedesk_bench_xlsx_" + std::to_string(::getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench.xlsx").string();
    writeWorkbook(path, rows);
    const double xmlMb = static_cast<double>(sheetXmlSize(path)) / 1e6;

    double floor = 1e300;
    for (int i = 0; i < kRepeats; ++i) {
      floor = std::min(floor, runChild({"unzip", "-p", path, "xl/worksheets/sheet1.xml"}, true).seconds);
    }
    const ChildResult reader = runChild({argv[0], "--read", path}, false);
    std::size_t cells = 0;
    double seconds = 0.0;
    long rssKb = 0;
    if (std::sscanf(reader.out.c_str(), "%zu %lf %ld", &cells, &seconds, &rssKb) != 3) {
      throw std::runtime_error("no figures");
    }
    if (keep.empty()) std::filesystem::remove_all(dir);

    const double rssMb = static_cast<double>(rssKb) * 1024.0 / 1e6;
    std::printf(".xlsx reader: %d x %d cells (half shared strings, half numbers), sheet XML %.1f MB, best of %d\n\n",
                rows, kCols, xmlMb, kRepeats);
    std::printf("| measure | result | target |\n|---|---|---|\n");
    std::printf("| cells per second | %.2f million (%zu cells in %.3f s) | at least 2 million |\n",
                static_cast<double>(cells) / seconds / 1e6, cells, seconds);
    std::printf("| time / inflate floor (`unzip -p` of the sheet) | %.2f (%.3f s / %.3f s) | at most 2.5 |\n",
                seconds / floor, seconds, floor);
    std::printf("| peak RSS / sheet XML | %.2f (%.1f MB / %.1f MB) | at most 1 |\n", rssMb / xmlMb, rssMb, xmlMb);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_xlsx: %s\n", e.what());
    return 1;
  }
}

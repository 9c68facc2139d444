// Benchmark of the .xls reader on a generated 60,000 x 30 workbook: a third
// of the cells shared strings (LABELSST), a third doubles (NUMBER), a third
// hundredths (RK), as a rate sheet mixes ports and rates. Prints cells per
// second and peak RSS against the file's size as a Markdown table for the
// README.
//
//   bench_xls [--rows N] [--keep DIR]
//
// The reading runs in a child process (this program with --read FILE), so
// that its peak RSS is the reader's alone, not the generator's. The child
// reports its own VmHWM: the ru_maxrss that wait4() gives a spawned child
// also counts the parent's memory before the exec.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sheets/xls/xls_reader.h"
#include "tests/xls/xls_builder.h"

extern char** environ;

namespace {

using ratedesk::test::Bytes;
using ratedesk::test::putF64;
using ratedesk::test::putU16;
using ratedesk::test::putU32;

constexpr int kCols = 30;
constexpr int kDistinctStrings = 2000;
constexpr int kRepeats = 3;

void putHeader(Bytes& out, std::uint16_t type, std::uint16_t length, int row, int col) {
  putU16(out, type);
  putU16(out, length);
  putU16(out, static_cast<std::uint16_t>(row));
  putU16(out, static_cast<std::uint16_t>(col));
  putU16(out, 15);
}

std::vector<std::uint8_t> makeWorkbook(int rows) {
  // The shared strings, in SST and CONTINUE records of at most 8224 bytes.
  Bytes strings;
  for (int i = 0; i < kDistinctStrings; ++i) {
    const std::string text = "Port of call " + std::to_string(i);
    putU16(strings, static_cast<std::uint16_t>(text.size()));
    strings.push_back(0);
    strings.insert(strings.end(), text.begin(), text.end());
  }
  Bytes globals;
  Bytes first;
  putU32(first, static_cast<std::uint32_t>(rows) * (kCols / 3));
  putU32(first, kDistinctStrings);
  std::size_t at = 0;
  // Each string is short, so cutting between strings keeps records under 8224 bytes.
  for (bool sst = true; at < strings.size(); sst = false) {
    std::size_t end = at;
    while (end < strings.size()) {
      const std::size_t next = end + 3 + strings[end];
      if (next - at + (sst ? 8 : 0) > 8224) break;
      end = next;
    }
    Bytes data = sst ? first : Bytes{};
    data.insert(data.end(), strings.begin() + static_cast<std::ptrdiff_t>(at),
                strings.begin() + static_cast<std::ptrdiff_t>(end));
    ratedesk::test::append(globals, ratedesk::test::biffRecord(sst ? 0x00FC : 0x003C, data));
    at = end;
  }

  Bytes sheet;
  Bytes dimensions;
  putU32(dimensions, 0);
  putU32(dimensions, static_cast<std::uint32_t>(rows));
  putU16(dimensions, 0);
  putU16(dimensions, kCols);
  putU16(dimensions, 0);
  ratedesk::test::append(sheet, ratedesk::test::biffRecord(0x0200, dimensions));
  sheet.reserve(static_cast<std::size_t>(rows) * kCols * 16);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (c % 3 == 0) {
        putHeader(sheet, 0x00FD, 10, r, c);
        putU32(sheet, static_cast<std::uint32_t>((r * kCols + c) % kDistinctStrings));
      } else if (c % 3 == 1) {
        putHeader(sheet, 0x0203, 14, r, c);
        putF64(sheet, r * 1.25 + c / 7.0);
      } else {
        putHeader(sheet, 0x027E, 10, r, c);
        putU32(sheet, (static_cast<std::uint32_t>(r * 100 + c) << 2) | 3);  // hundredths
      }
    }
  }
  const Bytes stream = ratedesk::test::workbookStream(globals, {{0, 0, sheet}});
  return ratedesk::test::compoundFile({{"Workbook", stream}}).bytes;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The peak resident memory of this process since its exec, in KiB.
long peakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  throw std::runtime_error("no VmHWM in /proc/self/status");
}

// Child: reads the workbook kRepeats times; prints "cells best_seconds peak_kib".
int readMode(const std::string& path) {
  double best = 1e300;
  std::size_t cells = 0;
  for (int i = 0; i < kRepeats; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const ratedesk::Sheet sheet = ratedesk::readXlsFirstSheet(path);
    best = std::min(best, secondsSince(start));
    cells = sheet.cellCount();
  }
  std::printf("%zu %.6f %ld\n", cells, best, peakRssKb());
  return 0;
}

// Runs this program with --read FILE; gives its output.
std::string runReader(const std::string& self, const std::string& path) {
  std::vector<std::string> args = {self, "--read", path};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  if (posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    throw std::runtime_error("cannot start the reader");
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the reader failed");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::string(argv[1]) == "--read") return readMode(argv[2]);
    int rows = 60000;
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (std::string(argv[i]) == "--rows") rows = std::atoi(argv[i + 1]);
      if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    }
    if (rows < 1 || rows > 65536) throw std::runtime_error("--rows must lie between 1 and 65536");
    const std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("ratedesk_bench_xls_" + std::to_string(::getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "bench.xls").string();
    {
      const std::vector<std::uint8_t> file = makeWorkbook(rows);
      std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()),
                                                  static_cast<std::streamsize>(file.size()));
    }
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    const std::string out = runReader(std::filesystem::canonical("/proc/self/exe").string(), path);
    std::size_t cells = 0;
    double seconds = 0.0;
    long maxRssKb = 0;
    if (std::sscanf(out.c_str(), "%zu %lf %ld", &cells, &seconds, &maxRssKb) != 3) {
      throw std::runtime_error("no figures");
    }
    if (keep.empty()) std::filesystem::remove_all(dir);

    const double rssMb = static_cast<double>(maxRssKb) * 1024.0 / 1e6;
    std::printf(".xls reader: %d x %d cells (a third each shared strings, doubles, RK hundredths), file %.1f MB, "
                "best of %d\n\n",
                rows, kCols, fileMb, kRepeats);
    std::printf("| measure | result | target |\n|---|---|---|\n");
    std::printf("| cells per second | %.2f million (%zu cells in %.3f s) | at least 5 million |\n",
                static_cast<double>(cells) / seconds / 1e6, cells, seconds);
    std::printf("| peak RSS / file size | %.2f (%.1f MB / %.1f MB) | at most 2 |\n", rssMb / fileMb, rssMb, fileMb);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_xls: %s\n", e.what());
    return 1;
  }
}

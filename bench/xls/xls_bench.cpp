// Benchmark of the .xls reader against its floor, on generated workbooks of
// 30 columns: a third of the cells shared strings (LABELSST; half of them
// distinct texts, port names and longer remarks), a third doubles (NUMBER), a
// third hundredths (RK), as a rate sheet mixes ports, remarks and rates.
//
//   bench_xls [--rows N] [--keep DIR]
//
// Without --rows, three sizes, each twice the one before. For each, whole
// processes, best of 5: the floor, a bare walk of the workbook stream's BIFF
// records that counts the same cells (this program with --walk FILE), and the
// read into a sheet (this program with --read FILE), and `ratedesk-cli dump`
// of the file into /dev/null (started by this program with --dump FILE).
// Prints the times, the read's and the dump's ratios to the walk (targets: at
// most 3 and 12), the read's growth per doubling, the reading process's peak
// RSS against the file's size (its own VmHWM: the ru_maxrss that wait4()
// gives a spawned child also counts the parent's memory before the exec) and
// the dump's peak RSS (the maxrss of a process forked from a small one) as a
// Markdown table for the README.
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
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sheets/xls/biff_records.h"
#include "sheets/xls/compound_file.h"
#include "sheets/xls/xls_reader.h"
#include "tests/xls/xls_builder.h"

extern char** environ;

namespace {

using ratedesk::test::Bytes;
using ratedesk::test::putF64;
using ratedesk::test::putU16;
using ratedesk::test::putU32;
namespace record = ratedesk::biff::record;

constexpr int kCols = 30;
constexpr int kRuns = 5;

void putHeader(Bytes& out, std::uint16_t type, std::uint16_t length, int row, int col) {
  putU16(out, type);
  putU16(out, length);
  putU16(out, static_cast<std::uint16_t>(row));
  putU16(out, static_cast<std::uint16_t>(col));
  putU16(out, 15);
}

std::string textOf(int i) {
  if (i % 7 == 0) return "Subject to GRI of USD " + std::to_string(i % 500) + " per container from 1 March";
  return "Port of call " + std::to_string(i);
}

// The shared strings in an SST record and CONTINUE records of at most 8224
// bytes, cut between strings.
Bytes sstRecords(int count, int uses) {
  Bytes strings;
  for (int i = 0; i < count; ++i) {
    const std::string text = textOf(i);
    putU16(strings, static_cast<std::uint16_t>(text.size()));
    strings.push_back(0);
    strings.insert(strings.end(), text.begin(), text.end());
  }
  Bytes first;
  putU32(first, static_cast<std::uint32_t>(uses));
  putU32(first, static_cast<std::uint32_t>(count));
  Bytes records;
  std::size_t at = 0;
  for (bool sst = true; at < strings.size(); sst = false) {
    std::size_t end = at;
    while (end < strings.size()) {
      const std::size_t next = end + 3 + (strings[end] | (strings[end + 1] << 8));
      if (next - at + (sst ? 8 : 0) > 8224) break;
      end = next;
    }
    Bytes data = sst ? first : Bytes{};
    data.insert(data.end(), strings.begin() + static_cast<std::ptrdiff_t>(at),
                strings.begin() + static_cast<std::ptrdiff_t>(end));
    ratedesk::test::append(records, ratedesk::test::biffRecord(sst ? 0x00FC : 0x003C, data));
    at = end;
  }
  return records;
}

std::vector<std::uint8_t> makeWorkbook(int rows) {
  const int uses = rows * (kCols / 3);
  const int distinct = uses / 2;
  Bytes sheet;
  Bytes dimensions;
  putU32(dimensions, 0);
  putU32(dimensions, static_cast<std::uint32_t>(rows));
  putU16(dimensions, 0);
  putU16(dimensions, kCols);
  putU16(dimensions, 0);
  ratedesk::test::append(sheet, ratedesk::test::biffRecord(record::kDimensions, dimensions));
  sheet.reserve(static_cast<std::size_t>(rows) * kCols * 16);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < kCols; ++c) {
      if (c % 3 == 0) {
        putHeader(sheet, record::kLabelSst, 10, r, c);
        putU32(sheet, static_cast<std::uint32_t>((r * kCols + c) / 3 % distinct));
      } else if (c % 3 == 1) {
        putHeader(sheet, record::kNumber, 14, r, c);
        putF64(sheet, r * 1.25 + c / 7.0);
      } else {
        putHeader(sheet, record::kRk, 10, r, c);
        putU32(sheet, (static_cast<std::uint32_t>(r * 100 + c) << 2) | 3);  // hundredths
      }
    }
  }
  const Bytes stream = ratedesk::test::workbookStream(sstRecords(distinct, uses), {{0, 0, sheet}});
  return ratedesk::test::compoundFile({{"Workbook", stream}}).bytes;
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

// The floor: every record of the first worksheet visited once, its cells
// counted by their record type, no value decoded, nothing kept.
std::size_t walkCells(const std::string& path) {
  const ratedesk::FileSource file(path);
  const ratedesk::CompoundFile compound(file);
  const ratedesk::CompoundStream stream = compound.openStream({"Workbook", "Book"});
  ratedesk::biff::RecordReader records(stream);
  ratedesk::biff::Record r;
  std::size_t cells = 0;
  int depth = 0;
  while (records.next(r)) {
    if (r.type == record::kBof) ++depth;
    if (r.type == record::kEof && --depth == 0 && cells > 0) break;
    switch (r.type) {
      case record::kLabelSst:
      case record::kNumber:
      case record::kRk:
      case record::kLabel:
      case record::kBoolErr:
      case record::kFormula: ++cells; break;
      case record::kMulRk: cells += (r.data.size() - 6) / 6; break;
      default: break;
    }
  }
  return cells;
}

// The dump child: runs `ratedesk-cli dump FILE` (beside this program), its
// JSON into /dev/null, from this small fresh process, so that the dump's
// maxrss is its own (a child spawned by the benchmark's main process would
// inherit that process's high-water mark, its generated workbooks among
// it); prints "0 peak_kib seconds", the time from the fork to the exit.
int dumpChild(const std::string& path) {
  const std::string cli = (std::filesystem::canonical("/proc/self/exe").parent_path() / "ratedesk-cli").string();
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("cannot fork");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(null, 1) < 0) ::_exit(127);
    ::execl(cli.c_str(), cli.c_str(), "dump", path.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("ratedesk-cli dump failed");
  std::printf("0 %ld %.6f\n", usage.ru_maxrss, seconds);
  return 0;
}

// Child: reads or walks the file once; prints "cells peak_kib".
int childMode(const std::string& mode, const std::string& path) {
  if (mode == "--dump") return dumpChild(path);
  const std::size_t cells = mode == "--walk" ? walkCells(path) : ratedesk::readXlsFirstSheet(path).cellCount();
  std::printf("%zu %ld\n", cells, peakRssKb());
  return 0;
}

struct ChildRun {
  double seconds = 1e300;  // the best wall time of the whole process
  std::size_t cells = 0;
  long peakKb = 0;
};

// Runs the program with `mode FILE` kRuns times and reads its figures; a
// time it prints (the dump child's) is taken for the whole process's.
ChildRun runChild(const std::string& program, const std::string& mode, const std::string& path) {
  ChildRun best;
  for (int run = 0; run < kRuns; ++run) {
    std::vector<std::string> args = {program, mode, path};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("cannot start the child");
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buf[256];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the child " + mode + " failed");
    ChildRun this_run;
    if (std::sscanf(out.c_str(), "%zu %ld %lf", &this_run.cells, &this_run.peakKb, &seconds) < 2) {
      throw std::runtime_error("no figures from " + mode);
    }
    this_run.seconds = seconds;
    if (seconds < best.seconds) best = this_run;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 &&
        (std::string(argv[1]) == "--read" || std::string(argv[1]) == "--walk" || std::string(argv[1]) == "--dump")) {
      return childMode(argv[1], argv[2]);
    }
    std::vector<int> sizes = {16384, 32768, 65536};
    std::string keep;
    for (int i = 1; i + 1 < argc; i += 2) {
      if (std::string(argv[i]) == "--rows") sizes = {std::atoi(argv[i + 1])};
      if (std::string(argv[i]) == "--keep") keep = argv[i + 1];
    }
    if (sizes.front() < 1 || sizes.front() > 65536) throw std::runtime_error("--rows must lie between 1 and 65536");
    const std::filesystem::path dir =
        keep.empty() ? std::filesystem::temp_directory_path() / ("ratedesk_bench_xls_" + std::to_string(::getpid()))
                     : std::filesystem::path(keep);
    std::filesystem::create_directories(dir);
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();

    std::printf(
        ".xls reader: %d columns (a third each shared strings, doubles, RK hundredths), whole processes, "
        "best of %d\n\n",
        kCols, kRuns);
    std::printf(
        "| rows | cells | file MB | record walk s | read s | read / walk (target at most 3) | "
        "read growth per doubling | peak RSS MB | RSS / file (target at most 2) | dump s | "
        "dump / walk (target at most 12) | dump peak MB |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    double previous = 0;
    for (const int rows : sizes) {
      const std::string path = (dir / ("bench_" + std::to_string(rows) + ".xls")).string();
      {
        const std::vector<std::uint8_t> file = makeWorkbook(rows);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
      }
      const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
      const ChildRun walk = runChild(self, "--walk", path);
      const ChildRun read = runChild(self, "--read", path);
      const ChildRun dump = runChild(self, "--dump", path);
      if (walk.cells != read.cells) throw std::runtime_error("the walk and the read count different cells");
      const double rssMb = static_cast<double>(read.peakKb) * 1024.0 / 1e6;
      char growth[16] = "";
      if (previous > 0) std::snprintf(growth, sizeof growth, "x%.2f", read.seconds / previous);
      std::printf("| %d | %zu | %.1f | %.3f | %.3f | %.2f | %s | %.1f | %.2f | %.3f | %.1f | %.1f |\n", rows,
                  read.cells, fileMb, walk.seconds, read.seconds, read.seconds / walk.seconds, growth, rssMb,
                  rssMb / fileMb, dump.seconds, dump.seconds / walk.seconds,
                  static_cast<double>(dump.peakKb) * 1024.0 / 1e6);
      std::fflush(stdout);
      previous = read.seconds;
    }
    if (keep.empty()) std::filesystem::remove_all(dir);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_xls: %s\n", e.what());
    return 1;
  }
}

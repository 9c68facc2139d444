// Whole jobs as a user runs them, at three sizes N, 2N and 4N:
//   CLI:      the ratedesk-cli process from start to exit, its output written
//             to a file;
//   desktop:  the desktop job run (runJob with the scripted desk, in a
//             process of its own: bench_job_run) from the press to the record
//             pushed to the local stand-in over HTTP on 127.0.0.1.
// Each time is the best of several runs; beside it the growth per doubling
// (target at most 2.2) and the peak memory of the process (its maxrss, the
// high-water mark of its resident memory).
//
// usage: bench_jobs [--only JOB,...] [--runs R] [--data DIR] [--JOB N ...]
//   JOB: hyundai, diff, oocl, hsud, feed, dump (ratedesk-cli dump of the
//   Hyundai sheets, the CLI alone); --JOB N sets its smallest size
//   (defaults 10000 routes, 10000 routes, 5000 rows, 5000 rows, 20000
//   values, 10000 routes). Inputs are generated once into DIR (default ./jobs_bench_data):
//   Hyundai sheets by bench/hyundai/make_hyundai_sheet.py, OOCL and HSUD
//   sheets and port tables by the generators of their benchmarks, rate
//   feeding sheets of whole numbers and number texts. Exits 1 when a growth
//   exceeds the target.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/hsud/hsud_inputs.h"
#include "bench/oocl/oocl_inputs.h"
#include "bench/support/server_process.h"
#include "sheets/writing/output_book.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

constexpr double kMostGrowth = 2.2;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_jobs: %s\n", why.c_str());
  std::exit(2);
}

// What a finished child process gave.
struct Finished {
  double seconds = 0;  // from fork to exit
  double peakMb = 0;   // its maxrss
  int status = -1;     // its exit status, -1 when killed
  std::string output;  // its stdout, when asked for
};

// Runs program with args, stdout into outFile ("" for a pipe read back),
// stderr into errFile, and waits for it.
Finished runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& outFile,
                    const std::string& errFile) {
  int pipeFds[2] = {-1, -1};
  if (outFile.empty() && ::pipe(pipeFds) != 0) fail("no pipe");
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) fail("cannot fork");
  if (child == 0) {
    const int out = outFile.empty() ? pipeFds[1] : ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (pipeFds[0] >= 0) ::close(pipeFds[0]);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  Finished done;
  if (outFile.empty()) {
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
      done.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  done.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  done.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return done;
}

struct Programs {
  std::string cli;
  std::string jobRun;
  std::string standIn;
};

Programs programsBesideThis() {
  const fs::path bin = fs::read_symlink("/proc/self/exe").parent_path();
  Programs p{(bin / "ratedesk-cli").string(), (bin / "bench_job_run").string(), (bin / "ratedesk-standin").string()};
  for (const std::string& program : {p.cli, p.jobRun, p.standIn}) {
    if (!fs::exists(program)) fail(program + " is missing: build the benchmarks and ratedesk-cli first");
  }
  return p;
}

// The inputs, generated into the data folder when missing.
class Inputs {
 public:
  explicit Inputs(fs::path folder) : m_folder(std::move(folder)) { fs::create_directories(m_folder); }

  const fs::path& folder() const { return m_folder; }

  std::string hyundai(std::size_t routes, const std::string& issue) {
    return made(issue + "_" + std::to_string(routes) + ".xlsx", [&](const std::string& path) {
      const std::string command = "/usr/bin/python3 '" RATEDESK_SOURCE_DIR "/bench/hyundai/make_hyundai_sheet.py' '" +
                                  path + "' " + std::to_string(routes) + " " + issue;
      if (std::system(command.c_str()) != 0) fail("the generator failed: " + command);
    });
  }
  std::string ooclSheet(std::size_t rows) {
    return made("oocl_" + std::to_string(rows) + ".xlsx",
                [&](const std::string& p) { bench::writeOoclRateSheet(p, rows); });
  }
  std::string ooclPorts() {
    return made("oocl_port_codes.xlsx", [](const std::string& p) { bench::writeOoclPortTable(p); });
  }
  std::string hsudSheet(std::size_t rows) {
    return made("hsud_" + std::to_string(rows) + ".xlsx",
                [&](const std::string& p) { bench::writeHsudRateSheet(p, rows); });
  }
  std::string hsudPorts() {
    return made("hsud_port_codes.xlsx", [](const std::string& p) { bench::writeHsudPortTable(p); });
  }
  // Column A: whole numbers, numbers with cents (typed truncated) and, one in
  // ten, whole numbers as text.
  std::string feedSheet(std::size_t values) {
    return made("feed_" + std::to_string(values) + ".xlsx", [&](const std::string& p) {
      OutputBook book;
      for (std::size_t r = 1; r <= values; ++r) {
        const double rate = 800.0 + static_cast<double>((r * 37) % 1500);
        if (r % 10 == 0) {
          book.set(r, 1, Value::text(" " + std::to_string(static_cast<long long>(rate)) + " "));
        } else {
          book.set(r, 1, Value::number(r % 3 == 0 ? rate + 0.99 : rate));
        }
      }
      book.save(p);
    });
  }

 private:
  std::string made(const std::string& name, const std::function<void(const std::string&)>& make) {
    const fs::path path = m_folder / name;
    if (!fs::exists(path)) {
      std::fprintf(stderr, "bench_jobs: generating %s\n", name.c_str());
      make(path.string());
    }
    return path.string();
  }
  fs::path m_folder;
};

struct Run {
  std::vector<std::string> cliArgs;
  std::vector<std::string> desktopArgs;  // after KIND and the job-log URL
};

struct Job {
  std::string key;
  std::string title;
  std::string unit;
  std::size_t smallest;
  std::function<Run(Inputs&, std::size_t)> inputs;
  bool desktop = true;  // whether the desktop program runs it too
};

std::vector<Job> jobs() {
  return {
      {"hyundai", "Hyundai conversion", "routes", 10000,
       [](Inputs& in, std::size_t n) {
         const std::string sheet = in.hyundai(n, "old");
         return Run{{"convert", "hyundai", sheet}, {sheet}};
       }},
      {"diff", "Rate Difference Finder", "routes", 10000,
       [](Inputs& in, std::size_t n) {
         const std::string oldSheet = in.hyundai(n, "old");
         const std::string newSheet = in.hyundai(n, "new");
         return Run{{"diff", oldSheet, newSheet}, {oldSheet, newSheet}};
       }},
      {"oocl", "OOCL conversion", "rows", 5000,
       [](Inputs& in, std::size_t n) {
         const std::string sheet = in.ooclSheet(n);
         const std::string ports = in.ooclPorts();
         return Run{{"convert", "oocl", sheet, "--port-codes", ports}, {sheet, "--port-codes", ports}};
       }},
      {"hsud", "HSUD conversion", "rows", 5000,
       [](Inputs& in, std::size_t n) {
         const std::string sheet = in.hsudSheet(n);
         const std::string ports = in.hsudPorts();
         return Run{{"convert", "hsud", sheet, "--port-codes", ports}, {sheet, "--port-codes", ports}};
       }},
      {"feed", "rate feeding (dry run)", "values", 20000,
       [](Inputs& in, std::size_t n) {
         const std::string sheet = in.feedSheet(n);
         return Run{{"feed", sheet, "--screen", "1366x768", "--dry-run"}, {sheet}};
       }},
      // ratedesk-cli dump of the Hyundai sheets: the reader and the JSON
      // writer alone; the desktop program has no such job.
      {"dump", "dump (Hyundai sheet)", "routes", 10000,
       [](Inputs& in, std::size_t n) {
         const std::string sheet = in.hyundai(n, "old");
         return Run{{"dump", sheet}, {}};
       },
       false},
  };
}

struct Measured {
  double seconds = 1e300;
  double peakMb = 0;
};

// The best time of `runs` runs and the highest peak memory among them.
Measured measure(int runs, const std::function<Finished()>& once, const std::string& what) {
  Measured m;
  for (int i = 0; i < runs; ++i) {
    const Finished done = once();
    if (done.status != 0) fail(what + " failed (exit status " + std::to_string(done.status) + ")");
    m.seconds = std::min(m.seconds, done.seconds);
    m.peakMb = std::max(m.peakMb, done.peakMb);
  }
  return m;
}

std::string growth(const std::vector<Measured>& series, std::size_t i, bool& over) {
  if (i == 0) return "    -";
  const double g = series[i].seconds / series[i - 1].seconds;
  over = over || g > kMostGrowth;
  char text[16];
  std::snprintf(text, sizeof text, "x%.2f", g);
  return text;
}

int run(int argc, char** argv) {
  std::vector<Job> all = jobs();
  std::vector<std::string> only;
  int runs = 3;
  fs::path data = "jobs_bench_data";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--only" && hasValue) {
      std::stringstream list(argv[++i]);
      for (std::string key; std::getline(list, key, ',');) only.push_back(key);
    } else if (arg == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--data" && hasValue) {
      data = argv[++i];
    } else if (arg.starts_with("--") && hasValue &&
               std::any_of(all.begin(), all.end(), [&](const Job& j) { return arg == "--" + j.key; })) {
      for (Job& j : all) {
        if (arg == "--" + j.key) j.smallest = std::strtoul(argv[i + 1], nullptr, 10);
      }
      ++i;
    } else {
      fail("unknown option " + arg + " (see the comment at the top of bench/jobs/jobs_bench.cpp)");
    }
  }
  const Programs programs = programsBesideThis();
  Inputs inputs(data);
  const fs::path out = data / "out";
  fs::create_directories(out);
  const std::string errors = (out / "stderr.txt").string();

  std::printf("%u cores; best of %d runs; peak memory is the process's maxrss\n", std::thread::hardware_concurrency(),
              runs);
  std::printf("%-24s %8s %-6s | %9s %6s %8s | %9s %6s %8s\n", "job", "size", "", "CLI s", "growth", "peak MB",
              "desktop s", "growth", "peak MB");
  bool over = false;
  for (const Job& job : all) {
    if (!only.empty() && std::find(only.begin(), only.end(), job.key) == only.end()) continue;
    std::vector<Measured> cli;
    std::vector<Measured> desktop;
    for (std::size_t k = 0; k < 3; ++k) {
      const std::size_t n = job.smallest << k;
      const Run r = job.inputs(inputs, n);
      const std::string printed = (out / (job.key + "_" + std::to_string(n) + ".out")).string();
      cli.push_back(measure(
          runs, [&] { return runProcess(programs.cli, r.cliArgs, printed, errors); }, "ratedesk-cli " + job.key));
      std::printf("%-24s %8zu %-6s | %9.3f %6s %8.1f |", k == 0 ? job.title.c_str() : "", n, job.unit.c_str(),
                  cli[k].seconds, growth(cli, k, over).c_str(), cli[k].peakMb);
      if (!job.desktop) {
        std::printf(" %9s %6s %8s\n", "-", "", "");
        std::fflush(stdout);
        continue;
      }
      const bench::ServerProcess standIn = bench::ServerProcess::standIn(programs.standIn, out);
      std::vector<std::string> args = {job.key, standIn.url()};
      args.insert(args.end(), r.desktopArgs.begin(), r.desktopArgs.end());
      desktop.push_back(measure(
          runs,
          [&] {
            Finished done = runProcess(programs.jobRun, args, "", errors);
            if (done.status == 0) done.seconds = std::strtod(done.output.c_str(), nullptr);  // the run, not the process
            return done;
          },
          "the desktop run of " + job.key));
      std::printf(" %9.3f %6s %8.1f\n", desktop[k].seconds, growth(desktop, k, over).c_str(), desktop[k].peakMb);
      std::fflush(stdout);
    }
  }
  std::printf("growth per doubling %s the target of at most %.1f\n", over ? "EXCEEDS" : "within", kMostGrowth);
  return over ? 1 : 0;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  try {
    return ratedesk::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_jobs: %s\n", e.what());
    return 2;
  }
}

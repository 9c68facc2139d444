// bench_job_run: one desktop job run, as the main window runs it, for
// bench_jobs: runJob with the scripted desk answering the file dialogs, the
// record built and pushed to the job log at JOBLOG_URL (the local stand-in).
//
// usage: bench_job_run KIND JOBLOG_URL FILE [FILE2] [--port-codes PATH]
//   KIND: hyundai, diff (FILE old, FILE2 new), oocl, hsud, feed (dry: the
//   input events are recorded, on a 1366 x 768 screen)
// Prints the seconds the run took, from the press to the pushed record, and
// exits 0 when the record was pushed.
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "carriers/port_table.h"
#include "feeding/input_device.h"
#include "feeding/recording_input_device.h"
#include "sheets/desk/scripted_desk.h"
#include "shell/job_log.h"
#include "shell/job_run.h"

namespace ratedesk {
namespace {

int usage() {
  std::fprintf(stderr,
               "usage: bench_job_run hyundai|diff|oocl|hsud|feed JOBLOG_URL FILE [FILE2] [--port-codes PATH]\n");
  return 2;
}

int run(const std::vector<std::string>& args) {
  if (args.size() < 3) return usage();
  const std::string& kind = args[0];
  std::vector<std::string> files;
  std::optional<ScopedPortTablePath> table;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--port-codes" && i + 1 < args.size()) {
      table.emplace(args[++i]);
    } else {
      files.push_back(args[i]);
    }
  }
  ScriptedDesk desk(files);
  ScopedDesk installedDesk(desk);
  FirebaseJobLog log({args[1], "", HttpTimeouts{}});
  ScopedJobLog installedLog(log);
  RecordingInputDevice device({1366, 768});
  ScopedInputDevice installedDevice(device);

  const auto started = std::chrono::steady_clock::now();
  bool pushed = false;
  if (kind == "hyundai") {
    pushed = runHyundaiJob();
  } else if (kind == "diff") {
    pushed = runRateDifferenceJob();
  } else if (kind == "oocl") {
    pushed = runOoclJob();
  } else if (kind == "hsud") {
    pushed = runHsudJob();
  } else if (kind == "feed") {
    pushed = runRateFeedingJob();
  } else {
    return usage();
  }
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  std::printf("%.6f\n", took.count());
  return pushed ? 0 : 1;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  try {
    return ratedesk::run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_job_run: %s\n", e.what());
    return 1;
  }
}

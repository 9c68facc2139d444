// How ratedesk-cli runs a job: its file dialogs answered with the paths given
// on the command line, its result printed to stdout as one JSON object, its
// failure as "ratedesk-cli: REASON" on stderr.
#pragma once

#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ratedesk::cli {

// Runs the job and gives the object to print of its result.
using JobResult = std::function<nlohmann::ordered_json()>;

// Installs a CliDesk answering the file dialogs with paths, in order, runs
// the job and prints its object on one line (invalid UTF-8, as in a file
// name, replaced): kExitOk. A Failure is printed by jobFailed: kExitFailed.
int runAndPrint(const std::vector<std::string>& paths, const JobResult& job);

// Runs a job that writes its result to the stream itself (a CSV table, or
// JSON written a line at a time), with the same desk and the same failure.
using JobOutput = std::function<void(std::ostream& out)>;
int runAndWrite(const std::vector<std::string>& paths, const JobOutput& job);

// Standard output as every command writes it: std::cout's buffer while this
// lives, writing through stdio and keeping the reason of the first write or
// flush that failed (a full disk, a closed stdout), so that output that was
// not written is never taken for success.
class CheckedStdout : public std::streambuf {
 public:
  CheckedStdout();
  ~CheckedStdout() override;
  CheckedStdout(const CheckedStdout&) = delete;
  CheckedStdout& operator=(const CheckedStdout&) = delete;

  // Flushes everything written; the reason it was not all written, or "".
  std::string unwritten();

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void fail();
  std::streambuf* m_previous;
  bool m_failed = false;
  int m_error = 0;  // errno of the first failure, when the system gave one
};

}  // namespace ratedesk::cli

// How ratedesk-cli runs a job: its file dialogs answered with the paths given
// on the command line, its result printed to stdout as one JSON object, its
// failure as "ratedesk-cli: REASON" on stderr.
#pragma once

#include <functional>
#include <ostream>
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

}  // namespace ratedesk::cli

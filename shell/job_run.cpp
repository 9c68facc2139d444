#include "shell/job_run.h"

#include <exception>
#include <iostream>

#include "sheets/desk/desk.h"
#include "shell/device_id.h"
#include "shell/job_log.h"
#include "shell/timestamp.h"

namespace ratedesk {

namespace {

const char* kindName(JobKind kind) {
  switch (kind) {
    case JobKind::Hyundai:
      return "Hyundai conversion";
    case JobKind::Oocl:
      return "OOCL conversion";
    case JobKind::Hsud:
      return "HSUD conversion";
    case JobKind::RateDifference:
      return "Rate Difference Finder";
    case JobKind::RateFeeding:
      return "rate feeding";
  }
  return "job";
}

// The failure path: one failure record, then the one error message. Nothing
// here may end the program.
void failRun(JobKind kind, const std::string& nodePath, const std::string& reason) {
  std::cerr << "ratedesk: the " << kindName(kind) << " run failed: " << reason << '\n';
  try {
    currentJobLog().push(nodePath, failureRecord(kind, nowText()));
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: the failure record of the " << kindName(kind) << " run was not pushed: " << e.what()
              << '\n';
  }
  try {
    currentDesk().error("Error", "Invalid Excel File");
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: the error message could not be shown: " << e.what() << '\n';
  }
}

template <class Summary, class Build>
JobStep step(const std::function<Summary()>& job, Build build) {
  return [&job, build]() -> RecordBuilder {
    Summary summary = job();
    return [summary = std::move(summary), build](const std::string& start, const std::string& end) {
      return build(start, end, summary);
    };
  };
}

}  // namespace

bool runJob(JobKind kind, const JobStep& job) {
  const std::string nodePath = jobNodePath(kind, deviceId());
  try {
    const std::string start = nowText();
    const RecordBuilder build = job();
    const std::string end = nowText();
    currentJobLog().push(nodePath, build(start, end));
    return true;
  } catch (const std::exception& e) {
    failRun(kind, nodePath, e.what());
  } catch (...) {
    failRun(kind, nodePath, "an unknown failure");
  }
  return false;
}

bool runHyundaiJob(const std::function<HyundaiSummary()>& job) {
  return runJob(JobKind::Hyundai, step(job, hyundaiRecord));
}

bool runOoclJob(const std::function<ConversionSummary()>& job) {
  return runJob(JobKind::Oocl, step(job, conversionRecord));
}

bool runHsudJob(const std::function<ConversionSummary()>& job) {
  return runJob(JobKind::Hsud, step(job, conversionRecord));
}

bool runRateDifferenceJob(const std::function<DiffSummary()>& job) {
  return runJob(JobKind::RateDifference, step(job, rateDifferenceRecord));
}

bool runRateFeedingJob(const std::function<long long()>& job) {
  return runJob(JobKind::RateFeeding, step(job, rateFeedingRecord));
}

}  // namespace ratedesk

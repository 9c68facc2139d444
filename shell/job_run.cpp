#include "shell/job_run.h"

#include <exception>
#include <iostream>
#include <new>

#include "sheets/desk/desk.h"
#include "sheets/platform/memory.h"
#include "shell/device_id.h"
#include "shell/job_log.h"
#include "shell/timestamp.h"

namespace ratedesk {

namespace {

const char* kindName(JobKind kind) {
  switch (kind) {
    case JobKind::Hyundai: return "Hyundai conversion";
    case JobKind::Oocl: return "OOCL conversion";
    case JobKind::Hsud: return "HSUD conversion";
    case JobKind::RateDifference: return "Rate Difference Finder";
    case JobKind::RateFeeding: return "rate feeding";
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

}  // namespace

template <class Summary>
bool runJob(JobKind kind, const std::function<Summary()>& job, const RecordMaker<Summary>& record) {
  const std::string nodePath = jobNodePath(kind, deviceId());
  try {
    const std::string start = nowText();
    const Summary summary = job();
    const std::string end = nowText();
    currentJobLog().push(nodePath, record(start, end, summary));
    return true;
  } catch (const std::bad_alloc&) {
    failRun(kind, nodePath, "it ran out of memory: it needs " + outOfMemoryReason());
  } catch (const std::exception& e) {
    failRun(kind, nodePath, e.what());
  } catch (...) {
    failRun(kind, nodePath, "an unknown failure");
  }
  return false;
}

template bool runJob(JobKind, const std::function<HyundaiSummary()>&, const RecordMaker<HyundaiSummary>&);
template bool runJob(JobKind, const std::function<ConversionSummary()>&, const RecordMaker<ConversionSummary>&);
template bool runJob(JobKind, const std::function<DiffSummary()>&, const RecordMaker<DiffSummary>&);
template bool runJob(JobKind, const std::function<long long()>&, const RecordMaker<long long>&);

bool runHyundaiJob(const std::function<HyundaiSummary()>& job) {
  return runJob<HyundaiSummary>(JobKind::Hyundai, job, hyundaiRecord);
}

bool runOoclJob(const std::function<ConversionSummary()>& job) {
  return runJob<ConversionSummary>(JobKind::Oocl, job, conversionRecord);
}

bool runHsudJob(const std::function<ConversionSummary()>& job) {
  return runJob<ConversionSummary>(JobKind::Hsud, job, conversionRecord);
}

bool runRateDifferenceJob(const std::function<DiffSummary()>& job) {
  return runJob<DiffSummary>(JobKind::RateDifference, job, rateDifferenceRecord);
}

bool runRateFeedingJob(const std::function<long long()>& job) {
  return runJob<long long>(JobKind::RateFeeding, job, rateFeedingRecord);
}

}  // namespace ratedesk

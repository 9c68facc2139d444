#include "shell/job_run.h"

#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <vector>

#include "sheets/desk/desk.h"
#include "sheets/desk/messages.h"
#include "sheets/platform/memory.h"
#include "shell/device_id.h"
#include "shell/http_client.h"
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

// The desk installed for the process; null when none is.
Desk* installedDesk() {
  try {
    return &currentDesk();
  } catch (const DeskError&) {
    return nullptr;
  }
}

// The desk of one run: another desk, noting the files that the job's boxes
// list as written.
class NotingDesk : public Desk {
 public:
  NotingDesk(Desk& inner, std::vector<std::string>& written) : m_inner(inner), m_written(written) {}
  std::string openFile(std::string_view title, std::string_view initialFolder) override {
    return m_inner.openFile(title, initialFolder);
  }
  void message(BoxKind kind, std::string_view title, std::string_view text, const BoxExtras& extras) override {
    m_written.insert(m_written.end(), extras.writtenFiles.begin(), extras.writtenFiles.end());
    m_inner.message(kind, title, text, extras);
  }

 private:
  Desk& m_inner;
  std::vector<std::string>& m_written;
};

// What went wrong in a run, as stderr and the error box's details tell it.
struct RunFailure {
  std::string reason;   // the failure's own words, for stderr
  std::string context;  // what it left behind (Failure::context)
  bool saving = false;  // a workbook could not be saved
  // The job log could not be reached a moment ago: a failure record pushed
  // now would wait as long again and fail all the same.
  bool jobLogUnreachable = false;
};

RunFailure failureOf(std::exception_ptr caught) {
  try {
    std::rethrow_exception(caught);
  } catch (const std::bad_alloc&) {
    return {"it ran out of memory: it needs " + outOfMemoryReason(), {}, false, false};
  } catch (const NoAnswerError& e) {
    return {e.what(), e.context(), false, e.serverUnreachable()};
  } catch (const SaveError& e) {
    return {e.what(), e.context(), true, false};
  } catch (const Failure& e) {
    return {e.what(), e.context(), false, false};
  } catch (const std::exception& e) {
    return {e.what(), {}, false, false};
  } catch (...) {
    return {"an unknown failure", {}, false, false};
  }
}

// The details of a run whose job function failed.
std::string jobFailedDetails(JobKind kind, const RunFailure& f) {
  std::string text = "The " + std::string(kindName(kind)) + " stopped: " + withFullStop(f.reason);
  if (!f.context.empty()) text += "\n" + f.context;
  if (f.saving)
    text += "\nIf a workbook of that name is open in another program, close it there and run the job again.";
  return text;
}

// The details of a run whose job had finished when its record could not be
// made or pushed.
std::string recordFailedDetails(JobKind kind, const RunFailure& f, const std::vector<std::string>& written) {
  std::string text = "The " + std::string(kindName(kind)) + " finished";
  if (written.empty()) {
    text += ".";
  } else {
    text += " and wrote:";
    for (const std::string& file : written) text += "\n" + file;
    text += "\nThese workbooks stay as they were written.";
  }
  text += f.jobLogUnreachable ? "\n\nThe job log could not be reached to record the run: "
                              : "\n\nThe run could not be recorded in the job log: ";
  return text + withFullStop(f.reason);
}

// The failure path: one failure record (unless the job log was just found
// unreachable), then the one error message with the reason in its details.
// Nothing here may end the program.
void failRun(JobKind kind, const std::string& nodePath, const RunFailure& failure, const std::string& details) {
  const std::string time = nowText();
  std::cerr << "ratedesk: the " << kindName(kind) << " run failed: " << failure.reason << '\n';
  std::string recorded;
  if (failure.jobLogUnreachable) {
    std::cerr << "ratedesk: the failure record of the " << kindName(kind)
              << " run was not pushed: the job log could not be reached a moment ago\n";
    recorded = "The failure is not recorded in the job log either.";
  } else {
    try {
      currentJobLog().push(nodePath, RecordText(failureRecord(kind, time)));
      recorded = "The failure is recorded in the job log.";
    } catch (const std::exception& e) {
      std::cerr << "ratedesk: the failure record of the " << kindName(kind) << " run was not pushed: " << e.what()
                << '\n';
      recorded = "The failure could not be recorded in the job log either: " + withFullStop(e.what());
    }
  }
  try {
    currentDesk().error("Error", "Invalid Excel File", {.details = details + "\n\n" + recorded});
  } catch (const std::exception& e) {
    std::cerr << "ratedesk: the error message could not be shown: " << e.what() << '\n';
  }
}

}  // namespace

template <class Summary>
bool runJob(JobKind kind, const std::function<Summary()>& job, const RecordMaker<Summary>& record) {
  const std::string nodePath = jobNodePath(kind, deviceId());
  std::vector<std::string> written;  // the files the job said it wrote
  std::optional<Summary> summary;
  std::string start;
  std::string end;
  try {
    std::optional<NotingDesk> noting;
    std::optional<ScopedDesk> installed;
    if (Desk* outer = installedDesk()) installed.emplace(noting.emplace(*outer, written));
    start = nowText();
    summary.emplace(job());
    end = nowText();
  } catch (...) {
    const RunFailure failure = failureOf(std::current_exception());
    failRun(kind, nodePath, failure, jobFailedDetails(kind, failure));
    return false;
  }
  try {
    currentJobLog().push(nodePath, record(start, end, *summary));
    return true;
  } catch (...) {
    const RunFailure failure = failureOf(std::current_exception());
    failRun(kind, nodePath, failure, recordFailedDetails(kind, failure, written));
  }
  return false;
}

// The template's body is visible only in this source file, so callers elsewhere link to these
// instantiations. A new summary type needs its own line; OOCL and HSUD share the one for
// ConversionSummary.
template bool runJob(JobKind, const std::function<HyundaiSummary()>&, const RecordMaker<HyundaiSummary>&);
template bool runJob(JobKind, const std::function<ConversionSummary()>&, const RecordMaker<ConversionSummary>&);
template bool runJob(JobKind, const std::function<DiffSummary()>&, const RecordMaker<DiffSummary>&);
template bool runJob(JobKind, const std::function<long long()>&, const RecordMaker<long long>&);

namespace {

// The record maker of a small record, assembled as a tree and then written.
template <class Summary, class Tree>
RecordMaker<Summary> fromTree(Tree tree) {
  return [tree](const std::string& start, const std::string& end, const Summary& summary) {
    return RecordText(tree(start, end, summary));
  };
}

}  // namespace

bool runHyundaiJob(const std::function<HyundaiSummary()>& job) {
  return runJob<HyundaiSummary>(JobKind::Hyundai, job, fromTree<HyundaiSummary>(hyundaiRecord));
}

bool runOoclJob(const std::function<ConversionSummary()>& job) {
  return runJob<ConversionSummary>(JobKind::Oocl, job, fromTree<ConversionSummary>(conversionRecord));
}

bool runHsudJob(const std::function<ConversionSummary()>& job) {
  return runJob<ConversionSummary>(JobKind::Hsud, job, fromTree<ConversionSummary>(conversionRecord));
}

bool runRateDifferenceJob(const std::function<DiffSummary()>& job) {
  return runJob<DiffSummary>(JobKind::RateDifference, job, rateDifferenceRecord);
}

bool runRateFeedingJob(const std::function<long long()>& job) {
  return runJob<long long>(JobKind::RateFeeding, job, fromTree<long long>(rateFeedingRecord));
}

}  // namespace ratedesk

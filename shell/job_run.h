// Job runs: one job function called, its summary turned into a record and
// pushed to the job log; any failure takes the failure path (a failure record
// pushed, then "Error" / "Invalid Excel File" shown through the Desk).
//
// The job is a parameter so that tests can run every kind with a job of their
// own; the main window passes the real job functions (the defaults).
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

#include "carriers/conversion_summary.h"
#include "carriers/hsud.h"
#include "carriers/hyundai.h"
#include "carriers/oocl.h"
#include "compare/rate_difference.h"
#include "feeding/rate_feeding.h"
#include "shell/job_records.h"

namespace ratedesk {

// Builds the record to push from the start and end times of a run.
using RecordBuilder = std::function<nlohmann::ordered_json(const std::string& start, const std::string& end)>;

// The job step of a run: calls the job function and gives the builder of its
// success record; throws whatever the job throws.
using JobStep = std::function<RecordBuilder()>;

// The procedure shared by all kinds: device id and node, start time, job, end
// time, record, push. True when the success record was pushed; false after the
// failure path, which never throws (a failure record that cannot be pushed is
// reported on stderr).
bool runJob(JobKind kind, const JobStep& job);

bool runHyundaiJob(const std::function<HyundaiSummary()>& job = Excel_Hyunday);
bool runOoclJob(const std::function<ConversionSummary()>& job = Excel_OOCL);
bool runHsudJob(const std::function<ConversionSummary()>& job = Excel_HSUD_Dizazid);
bool runRateDifferenceJob(const std::function<DiffSummary()>& job = comp);
bool runRateFeedingJob(const std::function<long long()>& job = CargoWiseRPA);

}  // namespace ratedesk

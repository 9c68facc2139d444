// Job runs: one job function called, its summary turned into a record and
// pushed to the job log; any failure takes the failure path (a failure record
// pushed, then "Error" / "Invalid Excel File" shown through the Desk).
//
// The job is a parameter so that tests can run every kind with a job of their
// own; the main window passes the real job functions (the defaults).
#pragma once

#include <functional>
#include <string>

#include "carriers/conversion_summary.h"
#include "carriers/hsud.h"
#include "carriers/hyundai.h"
#include "carriers/oocl.h"
#include "compare/rate_difference.h"
#include "feeding/rate_feeding.h"
#include "shell/job_records.h"
#include "shell/record_text.h"

namespace ratedesk {

// Makes the success record of a run, its text written, from its start and
// end times and the summary its job function returned (shell/job_records.h).
template <class Summary>
using RecordMaker = std::function<RecordText(const std::string& start, const std::string& end, const Summary& summary)>;

// The procedure shared by all kinds: device id and node, start time, job, end
// time, record, push. True when the success record was pushed; false after the
// failure path, which never throws (a failure record that cannot be pushed is
// reported on stderr). Made for the summaries of the five job functions.
template <class Summary>
bool runJob(JobKind kind, const std::function<Summary()>& job, const RecordMaker<Summary>& record);

bool runHyundaiJob(const std::function<HyundaiSummary()>& job = Excel_Hyunday);
bool runOoclJob(const std::function<ConversionSummary()>& job = Excel_OOCL);
bool runHsudJob(const std::function<ConversionSummary()>& job = Excel_HSUD_Dizazid);
bool runRateDifferenceJob(const std::function<DiffSummary()>& job = comp);
bool runRateFeedingJob(const std::function<long long()>& job = CargoWiseRPA);

}  // namespace ratedesk

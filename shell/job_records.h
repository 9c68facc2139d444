// The records of the job log and the node paths they go to.
//
// Keys are exact texts, trailing blanks included; counts are JSON integers,
// elapsed seconds JSON numbers, times timestamp texts.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

#include "carriers/conversion_summary.h"
#include "carriers/hyundai.h"
#include "compare/rate_difference.h"
#include "sheets/job_kind.h"
#include "shell/record_text.h"

namespace ratedesk {

// "Job_Details/Excel_Automation/Hyundai/<device id>/" and so on.
std::string jobNodePath(JobKind kind, const std::string& deviceId);
// "Login_Details/<device id>/".
std::string loginNodePath(const std::string& deviceId);

// A key the database accepts: "$", "#", "[", "]" and control characters
// (which it forbids in keys) percent-encoded as "%24", "%23", "%5B", "%5D",
// "%0A" ...; every other character unchanged.
std::string databaseKey(std::string_view text);

// The success records, wrapped where the job kind is: the Hyundai record
// under the last component of the path stem, the Rate Difference Finder's
// under the old file name up to its first "." (databaseKey of it; "%2E", the
// encoded ".", for a name that starts with one).
nlohmann::ordered_json hyundaiRecord(const std::string& start, const std::string& end, const HyundaiSummary& s);
nlohmann::ordered_json conversionRecord(const std::string& start, const std::string& end, const ConversionSummary& s);
// The largest record pushed: a Realtime Database takes at most 256 MB in one
// REST write.
inline constexpr std::uint64_t kMaxRecordBytes = 256'000'000;
// The Rate Difference Finder's record, its "Updates" many megabytes at times,
// written as one walk of the comparison finds the differences (no tree).
// Throws ServiceError as soon as the text grows longer than
// kMaxRecordBytes, and dump()'s type_error for a text that is not UTF-8
// (shell/record_text.h).
RecordText rateDifferenceRecord(const std::string& start, const std::string& end, const DiffSummary& s);
nlohmann::ordered_json rateFeedingRecord(const std::string& start, const std::string& end, long long valueCount);

// The failure record of a job kind at the failure time.
nlohmann::ordered_json failureRecord(JobKind kind, const std::string& time);

// {"login_time": time, "User": email}; never the password.
nlohmann::ordered_json loginRecord(const std::string& time, const std::string& email);

}  // namespace ratedesk

#include "shell/job_records.h"

#include <cstdio>

#include "compare/difference_json.h"
#include "sheets/desk/names.h"
#include "sheets/errors.h"

namespace ratedesk {

using nlohmann::ordered_json;

namespace {

// The record under the stem of the path's file name (its name up to the
// first "."), as a key the database accepts. A name that starts with "."
// (".xls", ".hidden.xlsx") has an empty stem, and the database refuses an
// empty key, which would record a successful job as a failure: the key is
// then the name's first character, that ".", percent-encoded.
std::string wrappingKey(std::string_view path) {
  const std::string stem = fileNameStem(path);
  return stem.empty() ? std::string("%2E") : databaseKey(stem);
}

ordered_json wrapped(std::string_view path, ordered_json record) {
  ordered_json out = ordered_json::object();
  out[wrappingKey(path)] = std::move(record);
  return out;
}

void writeText(JsonWriter& json, std::string_view text) {
  requireUtf8(text);
  json.string(text);
}

}  // namespace

std::string jobNodePath(JobKind kind, const std::string& deviceId) {
  switch (kind) {
    case JobKind::Hyundai: return "Job_Details/Excel_Automation/Hyundai/" + deviceId + "/";
    case JobKind::Oocl: return "Job_Details/Excel_Automation/OOCL/" + deviceId + "/";
    case JobKind::Hsud: return "Job_Details/Excel_Automation/HSUD/" + deviceId + "/";
    case JobKind::RateDifference: return "Job_Details/Ratesheet_Updates/" + deviceId + "/";
    case JobKind::RateFeeding: return "Job_Details/CargoWise_Automation/" + deviceId + "/";
  }
  return {};
}

std::string loginNodePath(const std::string& deviceId) { return "Login_Details/" + deviceId + "/"; }

std::string databaseKey(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || c == '$' || c == '#' || c == '[' || c == ']') {
      char escape[4];
      std::snprintf(escape, sizeof escape, "%%%02X", c);
      out += escape;
    } else {
      out += ch;
    }
  }
  return out;
}

ordered_json hyundaiRecord(const std::string& start, const std::string& end, const HyundaiSummary& s) {
  ordered_json record;
  record["Status"] = "Success";
  record["Process Started at"] = start;
  record["Process Ended at"] = end;
  record["Execution Time "] = s.elapsedSeconds;
  record["Number Of Lines"] = s.lines;
  return wrapped(s.pathStem, std::move(record));
}

ordered_json conversionRecord(const std::string& start, const std::string& end, const ConversionSummary& s) {
  ordered_json record;
  record["Status"] = "Success";
  record["Process Started at"] = start;
  record["Process Ended at"] = end;
  record["File Name "] = s.fileName;
  record["Number Of Lines Processed"] = s.lines;
  ordered_json mismatches;
  mismatches["Port Of Loading"] = s.polMismatches;
  mismatches["Port Of Destination"] = s.podMismatches;
  record["Location mismatches"] = std::move(mismatches);
  return record;
}

RecordText rateDifferenceRecord(const std::string& start, const std::string& end, const DiffSummary& s) {
  // {key: {"Start", "End", "Status", "Updates": {"1": {...}, ...}}}, written
  // as the walk finds the differences, in the order dump() would check them.
  RecordWriter out;
  JsonWriter& json = out.json();
  json.beginObject();
  const std::string key = wrappingKey(s.oldFileName);
  requireUtf8(key);
  json.key(key);
  json.beginObject();
  json.key("Start");
  writeText(json, start);
  json.key("End");
  writeText(json, end);
  json.key("Status");
  json.string("Successfull");
  json.key("Updates");
  writeDifferencesJson(json, s.differences, requireUtf8, [&] { return out.written() <= kMaxRecordBytes; });
  json.endObject();
  json.endObject();
  if (out.written() > kMaxRecordBytes) {
    throw ServiceError("the record of the " + std::to_string(s.differences.size()) +
                       " rate differences would take more than " + std::to_string(kMaxRecordBytes / 1000000) +
                       " MB, more than the job log accepts in one write; it is not sent");
  }
  return out.finish();
}

ordered_json rateFeedingRecord(const std::string& start, const std::string& end, long long valueCount) {
  ordered_json record;
  record["Status"] = "Successfull";
  record["Start"] = start;
  record["End"] = end;
  record["Lines processed"] = valueCount + 3;
  return record;
}

ordered_json failureRecord(JobKind kind, const std::string& time) {
  ordered_json record;
  record["Status"] = "Fail";
  if (kind == JobKind::RateFeeding) {
    record["End"] = time;
  } else {
    record["Process Ended at"] = time;
    record["Error"] = "Couldnt find the correct excel file ";
  }
  return record;
}

ordered_json loginRecord(const std::string& time, const std::string& email) {
  ordered_json record;
  record["login_time"] = time;
  record["User"] = email;
  return record;
}

}  // namespace ratedesk

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "feeding/recording_input_device.h"
#include "sheets/desk/messages.h"
#include "sheets/desk/scripted_desk.h"
#include "sheets/errors.h"
#include "shell/device_id.h"
#include "shell/http_client.h"
#include "shell/job_log.h"
#include "shell/job_run.h"
#include "shell/login_service.h"
#include "tests/compare/difference_text.h"
#include "tests/shell/shell_test_support.h"
#include "tests/support/echo_encoders.h"
#include "tests/support/test_support.h"

namespace ratedesk {
namespace {

using test::pushPath;

const std::string kStart = "2024-03-05 09:15:00";
const std::string kEnd = "2024-03-05 09:15:01.500000";
// Every failed run ends with this same box, whether the sheet, the job or the database was at
// fault. The actual reason goes only to stderr, which is why many tests capture it.
const std::vector<std::string> kErrorBox = {"error Error: Invalid Excel File"};

// Since it returns void, a lambda that only calls it needs an explicit return type, such as "->
// HyundaiSummary", to match the job signature the run function expects.
[[noreturn]] void failJob() { throw SheetError("no cell \"POL\" in the sheet"); }

// The reason of "ratedesk: the KIND run failed: REASON" on stderr.
std::string stderrReason(const std::string& stderrText, const std::string& kind) {
  const std::string lead = "ratedesk: the " + kind + " run failed: ";
  const std::size_t at = stderrText.find(lead);
  if (at == std::string::npos) return "(no reason on stderr)";
  const std::size_t from = at + lead.size();
  return stderrText.substr(from, stderrText.find('\n', from) - from);
}

// Serves both the success and the failure table. Nothing ties kind to the run function called
// inside run, so a new case must name the matching pair or the path check fails.
struct RunCase {
  const char* name;
  JobKind kind;
  std::function<bool()> run;  // the job run with a job that gives a fixed summary
  std::string body;           // the exact JSON text the database receives
};

// Gives the lines of a comparison the same destination, which appears as "AUEC" in the expected
// records, so that origin and container alone tell them apart.
RateLine rateLine(const std::string& origin, const char* container, Value rate) {
  return test::rateLine(Value::text(origin), Value::text(container), std::move(rate));
}

// The bodies are compared as exact text, so the order of the keys, the trailing spaces in some of
// them and the spelling "Successfull" are all part of what is checked.
std::vector<RunCase> successCases() {
  // One rate changes from 1000 to 1200.5, the other from the text "TBA" to 1900. Numbers reach the
  // record as JSON numbers with a fraction (1000.0) and text stays a string. The case's lambdas
  // capture this local by copy because they run after the function has returned.
  DiffSummary twoChanges;
  twoChanges.differences = RateDifferenceList(
      {rateLine("CNSHA", "20Gp", Value::number(1000)), rateLine("CNNGB", "40Hc", Value::text("TBA"))},
      {rateLine("CNSHA", "20Gp", Value::number(1200.5)), rateLine("CNNGB", "40Hc", Value::number(1900))});
  // Only the part before the first dot becomes the key, so "Rates.Jan.xlsx" is wrapped under
  // "Rates".
  twoChanges.oldFileName = "Rates.Jan.xlsx";
  return {
      {"Hyundai, wrapped under the file name up to its first dot", JobKind::Hyundai,
       [] { return runHyundaiJob([] {
              // The dot in the folder "Rates.2020" must not cut the key short: the folders are
              // dropped first, then the name is cut, which leaves "Rates".
              return HyundaiSummary{1.23457, "C:/Rates.2020/Rates", 81};
            }); },
       R"({"Rates":{"Status":"Success","Process Started at":"2024-03-05 09:15:00",)"
       R"("Process Ended at":"2024-03-05 09:15:01.500000","Execution Time ":1.23457,"Number Of Lines":81}})"},
      {"Hyundai, forbidden key characters percent-encoded", JobKind::Hyundai,
       [] { return runHyundaiJob([] {
              // In the key, "$" becomes %24, "[" %5B, "]" %5D and "#" %23, so "#3" reads "%233",
              // while spaces stay as they are. The negative line count is recorded unchanged.
              return HyundaiSummary{0.0, "/srv/Q1 $ [v2] #3", -54};
            }); },
       R"({"Q1 %24 %5Bv2%5D %233":{"Status":"Success","Process Started at":"2024-03-05 09:15:00",)"
       R"("Process Ended at":"2024-03-05 09:15:01.500000","Execution Time ":0.0,"Number Of Lines":-54}})"},
      {"OOCL", JobKind::Oocl, [] { return runOoclJob([] {
                                     // The last two numbers are the mismatches of the loading port
                                     // and of the destination port. Here only the first is nonzero
                                     // and in the HSUD case only the second, so swapping them
                                     // would show.
                                     return ConversionSummary{"SB_March", 120, 2, 0};
                                   }); },
       R"({"Status":"Success","Process Started at":"2024-03-05 09:15:00","Process Ended at":"2024-03-05 09:15:01.500000",)"
       R"("File Name ":"SB_March","Number Of Lines Processed":120,)"
       R"("Location mismatches":{"Port Of Loading":2,"Port Of Destination":0}})"},
      {"HSUD", JobKind::Hsud, [] { return runHsudJob([] {
                                     return ConversionSummary{"HSUD Q2", 7, 0, 3};
                                   }); },
       R"({"Status":"Success","Process Started at":"2024-03-05 09:15:00","Process Ended at":"2024-03-05 09:15:01.500000",)"
       R"("File Name ":"HSUD Q2","Number Of Lines Processed":7,)"
       R"("Location mismatches":{"Port Of Loading":0,"Port Of Destination":3}})"},
      {"Rate Difference Finder, two changes", JobKind::RateDifference,
       [twoChanges] { return runRateDifferenceJob([twoChanges] { return twoChanges; }); },
       R"({"Rates":{"Start":"2024-03-05 09:15:00","End":"2024-03-05 09:15:01.500000","Status":"Successfull",)"
       R"("Updates":{"1":{"Origin":"CNSHA","Destination":"AUEC","Cubic_Value":"20Gp","Old_Rate":1000.0,"New_Rate":1200.5},)"
       R"("2":{"Origin":"CNNGB","Destination":"AUEC","Cubic_Value":"40Hc","Old_Rate":"TBA","New_Rate":1900.0}}}})"},
      {"Rate Difference Finder, nothing changed, a name without a dot", JobKind::RateDifference,
       [] { return runRateDifferenceJob([] {
              return DiffSummary{{}, "March"};
            }); },
       R"({"March":{"Start":"2024-03-05 09:15:00","End":"2024-03-05 09:15:01.500000","Status":"Successfull",)"
       R"("Updates":{}}})"},
      {"rate feeding, three values only", JobKind::RateFeeding, [] { return runRateFeedingJob([] { return 0LL; }); },
       R"({"Status":"Successfull","Start":"2024-03-05 09:15:00","End":"2024-03-05 09:15:01.500000",)"
       R"("Lines processed":3})"},
  };
}

TEST(JobRun, EachKindPushesItsSuccessRecordToItsNode) {
  for (const RunCase& c : successCases()) {
    SCOPED_TRACE(c.name);
    test::StandInJobLog jobLog;
    test::SteppingClock clock;
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    EXPECT_TRUE(c.run());
    const auto pushes = jobLog.server().pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].path, pushPath(jobNodePath(c.kind, deviceId())));
    EXPECT_EQ(pushes[0].body(), c.body);
    EXPECT_TRUE(pushes[0].stored);
    EXPECT_TRUE(desk.eventLines().empty());  // a successful run shows nothing of its own
  }
}

TEST(JobRun, EachKindTakesTheFailurePathToItsOwnNode) {
  const std::string conversionFailure =
      R"({"Status":"Fail","Process Ended at":"2024-03-05 09:15:01.500000","Error":"Couldnt find the correct excel file "})";
  const RunCase cases[] = {
      {"Hyundai", JobKind::Hyundai, [] { return runHyundaiJob([]() -> HyundaiSummary { failJob(); }); },
       conversionFailure},
      {"OOCL", JobKind::Oocl, [] { return runOoclJob([]() -> ConversionSummary { failJob(); }); }, conversionFailure},
      {"HSUD", JobKind::Hsud, [] { return runHsudJob([]() -> ConversionSummary { failJob(); }); }, conversionFailure},
      {"Rate Difference Finder", JobKind::RateDifference,
       [] { return runRateDifferenceJob([]() -> DiffSummary { failJob(); }); }, conversionFailure},
      {"rate feeding", JobKind::RateFeeding, [] { return runRateFeedingJob([]() -> long long { failJob(); }); },
       R"({"Status":"Fail","End":"2024-03-05 09:15:01.500000"})"},
      {"an exception from outside the family", JobKind::Oocl,
       [] { return runOoclJob([]() -> ConversionSummary { throw 42; }); }, conversionFailure},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInJobLog jobLog;
    test::SteppingClock clock;
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    EXPECT_FALSE(c.run());
    const auto pushes = jobLog.server().pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].path, pushPath(jobNodePath(c.kind, deviceId())));
    EXPECT_EQ(pushes[0].body(), c.body);
    EXPECT_EQ(desk.eventLines(), kErrorBox);
  }
}

// A stopped job's box says why, in the words stderr has, and what it left:
// how far a feed got, and that the failure is recorded.
TEST(JobRun, TheErrorBoxTellsWhyTheJobStopped) {
  test::ScratchDir dir;
  const std::string feed = test::saveColumnA(
      dir.file("feed.xlsx"), {Value::number(100), Value::number(200), Value::number(300), Value::text(" 400 "),
                              Value::number(500), Value::text("1,200"), Value::number(700)});
  struct Case {
    const char* name;
    std::string answer;  // of the file dialog; "" cancels it
    std::function<bool()> run;
    std::string details;
  };
  const Case cases[] = {
      {"a sheet without its label", "", [] { return runHsudJob([]() -> ConversionSummary { failJob(); }); },
       "The HSUD conversion stopped: no cell \"POL\" in the sheet.\n\nThe failure is recorded in the job log."},
      {"a cancelled dialog", "", [] { return runRateDifferenceJob(); },
       "The Rate Difference Finder stopped: no file was chosen.\n\nThe failure is recorded in the job log."},
      {"a feed stopped at A6", feed, [] { return runRateFeedingJob(); },
       "The rate feeding stopped: A6 holds \"1,200\", which is not a whole number.\n5 values (A1 to A5) were typed "
       "into the rate entry screen before the feed stopped at A6; they stay there.\n\nThe failure is recorded in the "
       "job log."},
      {"an input device that fails", "",
       [] { return runRateFeedingJob([]() -> long long { throw InputError("no X display"); }); },
       "The rate feeding stopped: no X display.\n\nThe failure is recorded in the job log."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::StandInJobLog jobLog;
    ScriptedDesk desk({c.answer});
    ScopedDesk installed(desk);
    RecordingInputDevice device({1366, 768});
    ScopedInputDevice installedDevice(device);
    EXPECT_FALSE(c.run());
    ASSERT_FALSE(desk.events().empty());
    EXPECT_EQ(desk.eventLines().back(), kErrorBox[0]);
    EXPECT_EQ(desk.events().back().details, c.details);
  }
}

// A job log that takes the connection and never answers: the success record
// waits out its time-out, and the failure record is not sent after it to
// wait as long again.
TEST(JobRun, AJobLogThatNeverAnswersIsWaitedForOnce) {
  test::SilentServer silent;
  FirebaseJobLog log({silent.url(), "", {std::chrono::milliseconds(500), std::chrono::milliseconds(300)}});
  ScopedJobLog installedLog(log);
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runOoclJob([] { return ConversionSummary{"SB", 1, 0, 0}; }));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(silent.takeConnections(), 1);
  EXPECT_EQ(desk.eventLines(), kErrorBox);
  EXPECT_EQ(desk.events().back().details,
            "The OOCL conversion finished.\n\nThe job log could not be reached to record "
            "the run: " +
                stderrReason(stderrText, "OOCL conversion") +
                ".\n\nThe failure is not recorded in the job log either.");
  EXPECT_NE(stderrText.find("timed out"), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find("the failure record of the OOCL conversion run was not pushed: the job log could not be "
                            "reached a moment ago"),
            std::string::npos)
      << stderrText;

  // A job that fails by itself still tries its failure record, once.
  EXPECT_FALSE(runOoclJob([]() -> ConversionSummary { failJob(); }));
  EXPECT_EQ(silent.takeConnections(), 1);
}

// A job that writes a workbook and shows the completion message, as a real one does.
HyundaiSummary jobThatWrites(const std::string& path) {
  std::ofstream(path) << "written";
  showCompletion(currentDesk(), {.writtenFiles = {path}});
  return {0.5, "/x/Rates", 3};
}

TEST(JobRun, ASuccessRecordTheDatabaseRefusesBecomesAFailureRecord) {
  test::ScratchDir dir;
  const std::string written = dir.file("Rates_Filled.xls");
  standin::Options options;
  options.jobLogFault = {standin::Fault::Error500, 1};
  test::StandInJobLog jobLog(options);
  test::SteppingClock clock;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runHyundaiJob([&] { return jobThatWrites(written); }));
  const std::string stderrText = testing::internal::GetCapturedStderr();

  EXPECT_EQ(desk.eventLines(),
            (std::vector<std::string>{"information Process Status: Process Completed", kErrorBox[0]}));
  // The box's details: what was written, why the run is not recorded, in
  // the words stderr has.
  EXPECT_EQ(desk.events().back().details,
            "The Hyundai conversion finished and wrote:\n" + written +
                "\nThese workbooks stay as they were written.\n\nThe run could not be recorded in the job log: " +
                stderrReason(stderrText, "Hyundai conversion") + ".\n\nThe failure is recorded in the job log.");
  EXPECT_TRUE(std::filesystem::exists(written));
  const auto node = jobLog.server().node(jobNodePath(JobKind::Hyundai, deviceId()));
  ASSERT_EQ(node.size(), 1u);
  EXPECT_EQ(
      node.begin()->dump(),
      R"({"Status":"Fail","Process Ended at":"2024-03-05 09:15:03","Error":"Couldnt find the correct excel file "})");
  EXPECT_NE(stderrText.find("HTTP 500"), std::string::npos) << stderrText;
}

// Reporting a failure may itself fail. The run must then still return false, show its one error
// box and leave a line on stderr, without throwing or hanging.
TEST(JobRun, AFailureRecordThatCannotBePushedEndsNothing) {
  struct Fault {
    const char* name;
    standin::Options options;
    int port;  // 0: the stand-in's own
    HttpTimeouts timeouts;
  };
  standin::Options error500;
  // With -1 in place of a count the fault applies to every request, so the failure record is
  // refused as well as the success record.
  error500.jobLogFault = {standin::Fault::Error500, -1};
  standin::Options nonsense;
  nonsense.jobLogFault = {standin::Fault::Nonsense, -1};
  standin::Options stall;
  stall.jobLogFault = {standin::Fault::Stall, -1};
  stall.stallMs = 1500;
  const HttpTimeouts quick{std::chrono::milliseconds(500), std::chrono::milliseconds(300)};
  const Fault faults[] = {
      {"HTTP 500", error500, 0, quick},
      {"an answer that is not JSON", nonsense, 0, quick},
      {"a stalled database", stall, 0, quick},
      {"a refused connection", {}, test::closedPort(), quick},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.name);
    // The server is started for the refused connection too, although nothing is sent to it, so
    // that the check of its empty node works for every case.
    standin::Server server(f.options);
    server.start();
    const std::string base = f.port == 0 ? server.jobLogUrl() : "http://127.0.0.1:" + std::to_string(f.port) + "/";
    // Built by hand instead of through StandInJobLog because the address and the timeouts vary
    // here. The address must end in "/", as the node path is appended to it directly.
    FirebaseJobLog log({base, "", f.timeouts});
    ScopedJobLog installedLog(log);
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    const auto started = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    // Both the success record and the failure record fail to reach the database.
    EXPECT_FALSE(runOoclJob([] { return ConversionSummary{"SB", 1, 0, 0}; }));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    // Two pushes that each waited out the 1500 ms stall would take 3 seconds, so this bound is met
    // only if the timeouts cut them short.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(desk.eventLines(), kErrorBox);
    EXPECT_NE(stderrText.find("failure record of the OOCL conversion run was not pushed"), std::string::npos)
        << stderrText;
    EXPECT_TRUE(server.node("Job_Details").is_null());
  }
}

// The recorded number is the job's return value plus 3: 2 becomes 5 and 5 becomes 8. Each push
// adds a child of its own instead of replacing the last one, and the comparison relies on the
// children coming back in the order they were pushed.
TEST(JobRun, TwoRunsLeaveTwoChildren) {
  test::StandInJobLog jobLog;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  EXPECT_TRUE(runRateFeedingJob([] { return 2LL; }));
  EXPECT_TRUE(runRateFeedingJob([] { return 5LL; }));
  const auto node = jobLog.server().node(jobNodePath(JobKind::RateFeeding, deviceId()));
  ASSERT_EQ(node.size(), 2u);
  std::vector<long long> lines;
  for (const auto& record : node) lines.push_back(record.at("Lines processed"));
  EXPECT_EQ(lines, (std::vector<long long>{5, 8}));
}

TEST(JobRun, TheDatabaseSecretGoesAlongAndIsNeverShown) {
  const std::string secret = "db-secret&token=x y";
  standin::Options options;
  options.auth = secret;
  {
    test::StandInJobLog jobLog(options, secret);
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    EXPECT_TRUE(runRateFeedingJob([] { return 1LL; }));
  }
  test::StandInJobLog wrongSecret(options, "not-the-secret");
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runRateFeedingJob([] { return 1LL; }));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderrText.find("HTTP 401"), std::string::npos) << stderrText;
  EXPECT_EQ(stderrText.find("not-the-secret"), std::string::npos) << stderrText;
  EXPECT_EQ(desk.eventLines(), kErrorBox);
  EXPECT_NE(desk.events().back().details.find("HTTP 401"), std::string::npos) << desk.events().back().details;
  EXPECT_EQ(desk.events().back().details.find("not-the-secret"), std::string::npos) << desk.events().back().details;
}

using test::base64;
using test::eachByte;
using test::escaped;
using test::mimeLines;
using test::percentEncoded;

// Answers that echo the request back hold the secret of its query: the
// reason gives their status, type and length, never any part of them,
// whatever the kind of failure and however the echo is encoded.
TEST(JobRun, AnAnswerEchoingTheRequestNeverShowsTheSecret) {
  const std::string secret = "Db/Se+cr=t&7~f";
  const std::vector<std::string> forms = {secret,
                                          percentEncoded(secret),
                                          "Db/Se+cr=t\\u00267~f",
                                          "Db/Se\\u002Bcr=t\\u00267~f",
                                          eachByte(secret, "&#%u;"),
                                          base64(secret, false, false),
                                          "auth=",
                                          "POST /Job_Details"};
  struct Encoding {
    const char* name;
    std::function<std::string(const std::string&)> encode;
  };
  const Encoding encodings[] = {
      {"as it arrived", {}},
      {"every character as \\u", [](const std::string& t) { return eachByte(t, "\\u%04x"); }},
      {"as Go escapes JSON",
       [](const std::string& t) {
         return escaped(t, {{'&', "\\u0026"}, {'<', "\\u003c"}, {'>', "\\u003e"}});
       }},
      {"as .NET escapes JSON",
       [](const std::string& t) {
         return escaped(t, {{'&', "\\u0026"}, {'+', "\\u002B"}, {'\'', "\\u0027"}});
       }},
      {"HTML decimal references", [](const std::string& t) { return eachByte(t, "&#%u;"); }},
      {"HTML named references",
       [](const std::string& t) {
         return escaped(t, {{'&', "&amp;"}, {'/', "&sol;"}, {'+', "&plus;"}, {'=', "&equals;"}});
       }},
      {"percent-encoded twice", [](const std::string& t) { return percentEncoded(percentEncoded(t)); }},
      {"base64", [](const std::string& t) { return base64(t); }},
      {"base64url, one byte in", [](const std::string& t) { return base64("x" + t, true, false); }},
      {"base64 in MIME lines, two bytes in", [](const std::string& t) { return mimeLines(base64("xy" + t)); }},
      {"hex", [](const std::string& t) { return eachByte(t, "%02x"); }},
  };
  struct Case {
    const char* name;
    standin::Fault fault;
    std::string type;
  };
  const Case cases[] = {
      {"an HTTP 500 page", standin::Fault::EchoPage, "(HTTP 500, text/html, "},
      {"a text", standin::Fault::EchoText, "(HTTP 200, text/plain, "},
      {"a JSON object without \"name\"", standin::Fault::EchoJson, "(HTTP 200, application/json; charset=utf-8, "},
  };
  for (const Encoding& encoding : encodings) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + encoding.name);
      standin::Options options;
      options.auth = secret;
      options.jobLogFault = {c.fault, -1};
      options.echoEncoding = encoding.encode;
      test::StandInJobLog jobLog(options, secret);
      ScriptedDesk desk;
      ScopedDesk installed(desk);
      testing::internal::CaptureStderr();
      EXPECT_FALSE(runHyundaiJob([] { return HyundaiSummary{1.0, "/srv/Rates", 3}; }));
      const std::string stderrText = testing::internal::GetCapturedStderr();
      EXPECT_EQ(desk.eventLines(), kErrorBox);
      const std::size_t reason = stderrText.find(c.type);
      ASSERT_NE(reason, std::string::npos) << stderrText;
      const std::string notQuoted = " bytes, not quoted: it echoes a secret of the request)\n";
      EXPECT_EQ(stderrText.substr(stderrText.find(" bytes", reason), notQuoted.size()), notQuoted) << stderrText;
      const std::string& details = desk.events().back().details;
      EXPECT_NE(details.find(c.type), std::string::npos) << details;
      for (const std::string& form : forms) {
        EXPECT_EQ(stderrText.find(form), std::string::npos) << form << "\n" << stderrText;
        EXPECT_EQ(details.find(form), std::string::npos) << form << "\n" << details;
      }
      // Both the success and the failure record reached the stand-in, secret and all.
      ASSERT_EQ(jobLog.server().pushes().size(), 2u);
    }
  }
}

// A failed push without an echo quotes the start of the answer, with its
// status, type and length, for whoever supports the clerk.
TEST(JobRun, AnAnswerWithoutTheSecretIsQuotedWithItsStatusTypeAndLength) {
  standin::Options options;
  options.jobLogFault = {standin::Fault::Error500, -1};
  test::StandInJobLog jobLog(options, "Db/Se+cr=t&7~f");
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runOoclJob([] { return ConversionSummary{"SB", 1, 0, 0}; }));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderrText.find(".json did not store the record (HTTP 500, application/json; charset=utf-8, 35 bytes: "
                            "{\"error\":\"stand-in internal error\"})\n"),
            std::string::npos)
      << stderrText;
}

// An answer of 3 MiB is cut off at 1 MiB and fails the push, even one that
// names a stored record.
TEST(JobRun, AnAnswerOverOneMebibyteFailsThePush) {
  standin::Options options;
  options.jobLogFault = {standin::Fault::Huge, -1};
  test::StandInJobLog jobLog(options);
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runOoclJob([] { return ConversionSummary{"SB", 1, 0, 0}; }));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_EQ(desk.eventLines(), kErrorBox);
  // The message names the full request address: the base, the node path and the ".json" that the
  // Firebase REST interface expects.
  EXPECT_NE(stderrText.find("OOCL conversion run failed: the answer from " + jobLog.server().jobLogUrl() +
                            jobNodePath(JobKind::Oocl, deviceId()) + ".json is larger than 1 MiB"),
            std::string::npos)
      << stderrText;
  // The failure record gets the same oversized answer, so stderr holds a second complaint about
  // that push.
  EXPECT_NE(stderrText.find("was not pushed: the answer from"), std::string::npos) << stderrText;
}

// A job log takes at most 256 MB in one write: a record of more differences
// is refused as soon as its text passes that, and the run takes the failure
// path.
TEST(JobRun, ARateDifferenceRecordTooLargeForOneWriteIsRefused) {
  // One old line of a 100,000-character origin against 2,600 new lines of
  // its key whose rates alternate: 2,600 differences of 100 KB each.
  const std::string origin(100000, 'O');
  RateLines newLines;
  for (int b = 0; b < 2600; ++b) newLines.push_back(rateLine(origin, "20Gp", Value::number(b % 2 ? 1200 : 1100)));
  DiffSummary summary;
  summary.differences = RateDifferenceList({rateLine(origin, "20Gp", Value::number(1000))}, newLines);
  summary.oldFileName = "Rates.xlsx";
  ASSERT_EQ(summary.differences.size(), 2600u);
  test::StandInJobLog jobLog;
  ScriptedDesk desk;
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runRateDifferenceJob([&] { return summary; }));
  const std::string stderrText = testing::internal::GetCapturedStderr();
  EXPECT_NE(stderrText.find("the Rate Difference Finder run failed: the record of the 2600 rate differences would "
                            "take more than 256 MB, more than the job log accepts in one write"),
            std::string::npos)
      << stderrText;
  EXPECT_EQ(desk.eventLines(), kErrorBox);
  const std::vector<standin::Push> pushes = jobLog.server().pushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_NE(pushes[0].body().find(R"("Status":"Fail")"), std::string::npos) << pushes[0].body().substr(0, 200);
}

TEST(JobRun, AMissingOrMalformedSettingTakesTheFailurePath) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "the setting RATEDESK_JOBLOG_URL is not set"},
      {"http://127.0.0.1:9", "RATEDESK_JOBLOG_URL must end in \"/\""},
      {"ftp://127.0.0.1:9/", "no answer from ftp://127.0.0.1:9/"},
  };
  for (const auto& [base, reason] : cases) {
    // Building the log with a bad address does not throw. The address is first judged when a
    // record is pushed, that is after the job has run, so a wrong setting appears as a failed run.
    FirebaseJobLog log({base, "", {}});
    ScopedJobLog installedLog(log);
    ScriptedDesk desk;
    ScopedDesk installed(desk);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(runHsudJob([] { return ConversionSummary{}; }));
    const std::string stderrText = testing::internal::GetCapturedStderr();
    EXPECT_NE(stderrText.find(reason), std::string::npos) << stderrText;
    EXPECT_EQ(desk.eventLines(), kErrorBox);
  }
}

// The real job functions, through a desk whose file dialog is cancelled: each
// fails and records its failure on its own node.
TEST(JobRun, RealJobsWithACancelledDialogFailOnTheirOwnNodes) {
  const std::pair<JobKind, std::function<bool()>> cases[] = {
      {JobKind::Hyundai, [] { return runHyundaiJob(); }},
      {JobKind::Oocl, [] { return runOoclJob(); }},
      {JobKind::Hsud, [] { return runHsudJob(); }},
      {JobKind::RateDifference, [] { return runRateDifferenceJob(); }},
      {JobKind::RateFeeding, [] { return runRateFeedingJob(); }},
  };
  for (const auto& [kind, run] : cases) {
    test::StandInJobLog jobLog;
    ScriptedDesk desk;  // no answers: every dialog is cancelled
    ScopedDesk installed(desk);
    EXPECT_FALSE(run());
    const auto pushes = jobLog.server().pushes();
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].path, pushPath(jobNodePath(kind, deviceId())));
    EXPECT_EQ(nlohmann::json::parse(pushes[0].body()).at("Status"), "Fail");
    ASSERT_FALSE(desk.eventLines().empty());
    EXPECT_EQ(desk.eventLines().back(), kErrorBox[0]);
  }
}

// The sample Hyundai sheet copied into dir under `name`.
std::string sampleSheet(const test::ScratchDir& dir, const std::string& name) {
  // The jobs write their workbooks beside the sheet, so each test works on a copy in its own
  // folder. The content stays xlsx even under a name ending in ".xls". copy_file throws if the
  // target exists, so a name can be used once per folder.
  const std::string path = dir.file(name);
  std::filesystem::copy_file(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"), path);
  return path;
}

nlohmann::json onlyRecord(const standin::Server& server, JobKind kind) {
  const auto node = server.node(jobNodePath(kind, deviceId()));
  // An ASSERT cannot be used in a function that returns a value. An empty node therefore gives a
  // null JSON value, which the caller's checks then report, instead of reading past the end.
  EXPECT_EQ(node.size(), 1u) << node.dump();
  return node.empty() ? nlohmann::json() : nlohmann::json(node.begin().value());
}

TEST(JobRunOfRealJobs, HyundaiOnRatesJanIsWrappedUnderRates) {
  test::ScratchDir dir;
  const auto folder = dir.path() / "Rates.2024";  // dots in folders do not change the key
  std::filesystem::create_directory(folder);
  // The name is cut at its first dot for the output too, so "Rates.Jan.xls" gives
  // "Rates_Filled.xls" in the same folder.
  const std::string sheet = (folder / "Rates.Jan.xls").generic_string();
  std::filesystem::copy_file(test::sourcePath("samples/Hyundai_AUEC_March.xlsx"), sheet);
  test::StandInJobLog jobLog;
  ScriptedDesk desk({sheet});
  ScopedDesk installed(desk);
  EXPECT_TRUE(runHyundaiJob());
  const auto record = onlyRecord(jobLog.server(), JobKind::Hyundai);
  // The record is const, and reading a missing key of a const nlohmann object with [] is
  // undefined, so the key must be confirmed before the lines below use it.
  ASSERT_TRUE(record.contains("Rates")) << record.dump();
  EXPECT_EQ(record["Rates"]["Status"], "Success");
  EXPECT_EQ(record["Rates"]["Number Of Lines"], 18);
  EXPECT_EQ(desk.eventLines(), (std::vector<std::string>{"open Select Hyundai Excel Sheet @ /",
                                                         "information Process Status: Process Completed"}));
  EXPECT_TRUE(std::filesystem::exists(folder / "Rates_Filled.xls"));
}

TEST(JobRunOfRealJobs, ASheetWhoseNameStartsWithADotIsWrappedUnderTheEncodedDot) {
  // Its stem is empty, a key the database refuses: the successful run was
  // recorded as a failure.
  test::ScratchDir dir;
  test::StandInJobLog jobLog;
  {
    ScriptedDesk desk({sampleSheet(dir, ".xls")});
    ScopedDesk installed(desk);
    EXPECT_TRUE(runHyundaiJob());
  }
  const auto hyundai = onlyRecord(jobLog.server(), JobKind::Hyundai);
  ASSERT_TRUE(hyundai.contains("%2E")) << hyundai.dump();
  EXPECT_EQ(hyundai["%2E"]["Status"], "Success");
  {
    // The first answer is the old sheet, whose name gives the key. ".hidden.xlsx" has nothing
    // before its first dot, just like ".xls", so it ends up under the same "%2E", the code of the
    // dot.
    ScriptedDesk desk({sampleSheet(dir, ".hidden.xlsx"), sampleSheet(dir, "Rates.Feb.xlsx")});
    ScopedDesk installed(desk);
    EXPECT_TRUE(runRateDifferenceJob());
  }
  const auto difference = onlyRecord(jobLog.server(), JobKind::RateDifference);
  ASSERT_TRUE(difference.contains("%2E")) << difference.dump();
  EXPECT_EQ(difference["%2E"]["Status"], "Successfull");
}

TEST(JobRunOfRealJobs, HyundaiWhosePushFailsKeepsItsWorkbooks) {
  test::ScratchDir dir;
  const std::string sheet = sampleSheet(dir, "March.xlsx");
  standin::Options options;
  options.jobLogFault = {standin::Fault::Error500, 1};
  test::StandInJobLog jobLog(options);
  ScriptedDesk desk({sheet});
  ScopedDesk installed(desk);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(runHyundaiJob());
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(desk.eventLines(),
            (std::vector<std::string>{"open Select Hyundai Excel Sheet @ /",
                                      "information Process Status: Process Completed", kErrorBox[0]}));
  EXPECT_TRUE(std::filesystem::exists(dir.file("March_Filled.xls")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("March_CubicValues.xls")));
  EXPECT_EQ(onlyRecord(jobLog.server(), JobKind::Hyundai)["Status"], "Fail");
  EXPECT_TRUE(desk.events().back().details.starts_with("The Hyundai conversion finished and wrote:\n" +
                                                       dir.file("March_Filled.xls") + "\n" +
                                                       dir.file("March_CubicValues.xls") + "\n"))
      << desk.events().back().details;
}

TEST(JobRunOfRealJobs, RateDifferenceOfASheetWithItselfIsWrappedUnderTheOldName) {
  test::ScratchDir dir;
  const std::string oldSheet = sampleSheet(dir, "Rates.Jan.xlsx");
  const std::string newSheet = sampleSheet(dir, "Rates.Feb.xlsx");
  test::StandInJobLog jobLog;
  ScriptedDesk desk({oldSheet, newSheet});
  ScopedDesk installed(desk);
  EXPECT_TRUE(runRateDifferenceJob());
  const auto record = onlyRecord(jobLog.server(), JobKind::RateDifference);
  ASSERT_TRUE(record.contains("Rates")) << record.dump();
  EXPECT_EQ(record["Rates"]["Status"], "Successfull");
  // With no changes "Updates" is still there as an empty object, neither null nor left out.
  EXPECT_EQ(record["Rates"]["Updates"], nlohmann::json::object());
}

// Together with the fixed summaries above this pins the meaning of the real job's return value: it
// leaves out three of the values fed, so a column of three returns 0 and is recorded as 3.
TEST(JobRunOfRealJobs, RateFeedingOfThreeValuesRecordsThree) {
  test::ScratchDir dir;
  test::saveColumnA(dir.file("feed.xlsx"), {Value::number(100), Value::number(200), Value::number(300)});
  test::StandInJobLog jobLog;
  ScriptedDesk desk({dir.file("feed.xlsx")});
  ScopedDesk installed(desk);
  RecordingInputDevice device({1366, 768});
  // The feeding job needs an installed device, since currentInputDevice() throws InputError
  // without one. This one keeps the events, so the last check can tell that values really were
  // fed.
  ScopedInputDevice installedDevice(device);
  EXPECT_TRUE(runRateFeedingJob());
  const auto record = onlyRecord(jobLog.server(), JobKind::RateFeeding);
  EXPECT_EQ(record["Status"], "Successfull");
  EXPECT_EQ(record["Lines processed"], 3);
  EXPECT_FALSE(device.events().empty());
}

}  // namespace
}  // namespace ratedesk

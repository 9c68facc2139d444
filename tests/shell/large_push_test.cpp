#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "shell/job_log.h"
#include "shell/job_records.h"
#include "shell/record_text.h"
#include "tests/standin/standin_server.h"

namespace ratedesk {
namespace {

// A Rate Difference Finder record of about `bytes`, differences of a few
// kinds of value, written as the record maker writes one.
RecordText largeRecord(std::uint64_t bytes) {
  RecordWriter out;
  JsonWriter& json = out.json();
  json.beginObject();
  json.key("Rates");
  json.beginObject();
  json.key("Updates");
  json.beginObject();
  for (std::uint64_t i = 1; out.written() < bytes; ++i) {
    json.key(std::to_string(i));
    json.beginObject();
    json.key("Origin");
    json.string(i % 7 == 0 ? "Itaja\xc3\xad \"SC\"" : "CNSHA");
    json.key("Old_Rate");
    json.number(800.0 + static_cast<double>(i % 1000) * 0.25);
    json.key("New_Rate");
    json.number(static_cast<std::int64_t>(i));
    json.endObject();
  }
  json.endObject();
  json.endObject();
  json.endObject();
  return out.finish();
}

// The push of the largest record the job log takes in one write, over
// loopback to the stand-in: it arrives whole, byte for byte, and the
// stand-in parses and stores it. About 1.5 s here (most of it the
// stand-in's parse); under AddressSanitizer ten times that and a gigabyte
// more of shadow memory, so the sanitised build leaves it out: the same
// code sends every small record there.
TEST(JobLogPush, TheLargestRecordArrivesWhole) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "a quarter of a gigabyte sent and parsed under the sanitiser";
#endif
  const RecordText record = largeRecord(kMaxRecordBytes - 1000);
  ASSERT_GT(record.size(), kMaxRecordBytes - 1000);
  ASSERT_LE(record.size(), kMaxRecordBytes);
  standin::Server server({});
  server.start();
  FirebaseJobLog log({server.jobLogUrl(), "", HttpTimeouts{std::chrono::seconds(5), std::chrono::seconds(60)}});
  const std::string node = "Job_Details/Ratesheet_Updates/0x1a/";
  log.push(node, record);
  const auto pushes = server.pushes();
  ASSERT_EQ(pushes.size(), 1u);
  EXPECT_TRUE(pushes[0].stored);
  EXPECT_EQ(pushes[0].bytes, record.size());
  ASSERT_TRUE(pushes[0].text);
  EXPECT_TRUE(pushes[0].body() == record.view());  // not EXPECT_EQ: it would print both
}

}  // namespace
}  // namespace ratedesk

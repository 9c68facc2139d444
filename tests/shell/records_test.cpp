#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compare/difference_json.h"
#include "sheets/desk/names.h"
#include "sheets/errors.h"
#include "shell/device_id.h"
#include "shell/job_records.h"
#include "shell/login_service.h"
#include "shell/record_text.h"
#include "shell/timestamp.h"
#include "tests/compare/difference_text.h"
#include "tests/shell/shell_test_support.h"

namespace ratedesk {
namespace {

TEST(DeviceId, TextIsLowerCaseHexWithoutLeadingZeros) {
  // The first address has 00 as its top byte, so its text has ten digits instead of twelve. Zero
  // still keeps one digit.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0x001A2B3C4D5EULL, "0x1a2b3c4d5e"},
      {0xF0DEF1C2A3B4ULL, "0xf0def1c2a3b4"},
      {0x000000000001ULL, "0x1"},
      {0, "0x0"},
  };
  for (const auto& [address, text] : cases) EXPECT_EQ(deviceIdText(address), text);
}

TEST(DeviceId, CardsUpFirstThenDownThenVirtualOnesUniversalBeforeLocal) {
  // The two low bits of the first byte decide the kind of address: 0x01 marks multicast and 0x02 a
  // locally assigned one. So 0x02, 0x06 and 0x7A are local, 0x00 and 0x3C universal, and 0x01
  // multicast.
  const HardwareAddress zero{0, 0, 0, 0, 0, 0};
  const HardwareAddress universal{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
  const HardwareAddress universal2{0x3C, 0x52, 0x82, 0x01, 0x02, 0x03};
  const HardwareAddress local{0x02, 0x42, 0xAC, 0x11, 0x00, 0x02};  // a container's bridge
  const HardwareAddress local2{0x06, 0x00, 0x00, 0x00, 0x00, 0x01};
  const HardwareAddress ifb{0x7A, 0x1C, 0x9D, 0x40, 0x22, 0x31};  // random at every boot
  const HardwareAddress multicast{0x01, 0x00, 0x5E, 0x00, 0x00, 0x01};
  // name, address, up, backed by a device
  const NetworkInterface lo{"lo", zero, true, false};
  const NetworkInterface eth0{"eth0", universal, true, true};
  const NetworkInterface eth0Local{"eth0", local2, true, true};  // a virtual machine's card
  const NetworkInterface eth1Down{"eth1", universal2, false, true};
  const NetworkInterface wlanDown{"wlan0", universal2, false, true};
  const NetworkInterface ifb0{"ifb0", ifb, false, false};
  const NetworkInterface docker0{"docker0", local, true, false};
  const NetworkInterface vethUniversal{"veth1", universal2, true, false};
  const NetworkInterface dummy{"dummy0", universal, false, false};
  const NetworkInterface mcast{"odd0", multicast, true, true};
  struct Case {
    std::vector<NetworkInterface> interfaces;
    std::optional<std::uint64_t> chosen;
    const char* why;
  };
  // Interfaces are listed in the order the system would give them, which decides only between
  // equals. In the third row eth0 wins with a local address over eth1 with a universal one,
  // because being up outranks the kind of address.
  const Case cases[] = {
      {{lo, ifb0, eth0Local}, 0x060000000001ULL, "a live card with a local address before a virtual one down"},
      {{lo, docker0, ifb0, eth0}, 0x001A2B3C4D5EULL, "the card, not the bridge before it"},
      {{eth1Down, eth0Local}, 0x060000000001ULL, "a card up before a card down, whatever its address"},
      {{eth1Down, wlanDown}, 0x3C5282010203ULL, "cards down in the system's order"},
      {{eth0Local, eth0}, 0x001A2B3C4D5EULL, "universal before local among cards up"},
      {{vethUniversal, docker0, ifb0}, 0x3C5282010203ULL, "virtual ones up, universal first"},
      {{ifb0, docker0}, 0x0242AC110002ULL, "a virtual one up before one down"},
      {{ifb0, dummy}, 0x001A2B3C4D5EULL, "virtual ones down, universal first"},
      {{lo, mcast, ifb0}, 0x7A1C9D402231ULL, "zero and multicast addresses never"},
      {{lo, mcast}, std::nullopt, "none fits"},
      {{}, std::nullopt, "no interfaces"},
  };
  for (const Case& c : cases) EXPECT_EQ(chooseAddress(c.interfaces), c.chosen) << c.why;
}

TEST(DeviceId, StandInIsStableAndCarriesTheMulticastBit) {
  const std::uint64_t a = standInAddress("4c4c4544-0042-3510-8051-b4c04f4e3332");
  EXPECT_EQ(a, standInAddress("4c4c4544-0042-3510-8051-b4c04f4e3332"));
  EXPECT_NE(a, standInAddress("another machine"));
  for (const char* identity : {"", "x", "4c4c4544-0042-3510-8051-b4c04f4e3332"}) {
    const std::uint64_t address = standInAddress(identity);
    EXPECT_EQ(address >> 48, 0u) << identity;
    EXPECT_EQ((address >> 40) & 0x01, 1u) << identity;
  }
  // The id depends on the machine running the test, so just its prefix and its stability between
  // calls can be checked.
  const std::string id = deviceId();
  EXPECT_EQ(id.rfind("0x", 0), 0u);
  EXPECT_EQ(id, deviceId());
}

TEST(Timestamp, LocalTimeWithMicrosecondsUnlessZero) {
  test::useUtc();
  using std::chrono::microseconds;
  using std::chrono::seconds;
  // The fraction appears only when it is not zero and is padded to six digits, so 7 microseconds
  // become .000007. The 1999 row would show a fraction wrongly rounded up, as it would roll over
  // into the year 2000.
  const std::pair<TimePoint, const char*> cases[] = {
      {TimePoint(seconds(1709630100)), "2024-03-05 09:15:00"},
      {TimePoint(seconds(1709630100) + microseconds(250000)), "2024-03-05 09:15:00.250000"},
      {TimePoint(seconds(1709630100) + microseconds(7)), "2024-03-05 09:15:00.000007"},
      {TimePoint(seconds(946684799) + microseconds(999999)), "1999-12-31 23:59:59.999999"},
      {TimePoint(seconds(0)), "1970-01-01 00:00:00"},
  };
  for (const auto& [t, text] : cases) EXPECT_EQ(timestampText(t), text);
  // A POSIX TZ string counts hours west of Greenwich, so -10 means UTC plus ten and 09:15 reads as
  // 19:15.
  setenv("TZ", "AEST-10", 1);  // ten hours east, as in Sydney
  tzset();
  EXPECT_EQ(timestampText(TimePoint(seconds(1709630100))), "2024-03-05 19:15:00");
  // Without this, later tests in the same process would read their times ten hours ahead.
  test::useUtc();
}

TEST(JobRecords, KeysTheDatabaseForbidsArePercentEncoded) {
  // A forbidden byte becomes a percent sign and two upper-case hex digits: $ is 0x24 and gives
  // %24. The percent sign itself is left alone, as are spaces, parentheses and the bytes of
  // non-ASCII UTF-8 letters.
  const std::pair<std::string, std::string> cases[] = {
      {"Rates", "Rates"},
      {"March 2024 (v2)", "March 2024 (v2)"},
      {"Q1$", "Q1%24"},
      {"#3 [draft]", "%233 %5Bdraft%5D"},
      {"tab\there\x7f", "tab%09here%7F"},
      {"50%", "50%"},
      {"Ünïcode", "Ünïcode"},
  };
  for (const auto& [text, key] : cases) EXPECT_EQ(databaseKey(text), key) << text;
}

TEST(JobRecords, NodePaths) {
  // Node paths have no leading slash but do end in one. The three automation kinds share a parent
  // folder, while the two rate kinds have folders of their own directly under Job_Details.
  const std::pair<JobKind, const char*> cases[] = {
      {JobKind::Hyundai, "Job_Details/Excel_Automation/Hyundai/0x1a/"},
      {JobKind::Oocl, "Job_Details/Excel_Automation/OOCL/0x1a/"},
      {JobKind::Hsud, "Job_Details/Excel_Automation/HSUD/0x1a/"},
      {JobKind::RateDifference, "Job_Details/Ratesheet_Updates/0x1a/"},
      {JobKind::RateFeeding, "Job_Details/CargoWise_Automation/0x1a/"},
  };
  for (const auto& [kind, path] : cases) EXPECT_EQ(jobNodePath(kind, "0x1a"), path);
  EXPECT_EQ(loginNodePath("0x1a"), "Login_Details/0x1a/");
  // The text is compared exactly, so login_time must come before User, and the spaces around the
  // address must survive untrimmed.
  EXPECT_EQ(loginRecord("2024-03-05 09:15:00", " clerk@example.com ").dump(),
            R"({"login_time":"2024-03-05 09:15:00","User":" clerk@example.com "})");
}

// The Rate Difference Finder's record as it was assembled before it was
// written straight into the push: a tree, dumped whole.
nlohmann::ordered_json rateDifferenceTree(const DiffSummary& s) {
  nlohmann::ordered_json record;
  record["Start"] = "2024-03-05 09:15:00";
  record["End"] = "2024-03-05 09:15:01.500000";
  record["Status"] = "Successfull";
  record["Updates"] = differencesJson(s.differences);
  nlohmann::ordered_json wrapped;
  wrapped[databaseKey(fileNameStem(s.oldFileName))] = std::move(record);
  return wrapped;
}

DiffSummary summaryOf(const std::string& origin, const std::string& oldFileName) {
  using test::rateLine;
  DiffSummary s;
  s.differences =
      RateDifferenceList({rateLine(Value::text("CNSHA"), Value::text("20Gp"), Value::number(1000)),
                          rateLine(Value::text(origin), Value::text("40Hc"), Value::text("ON REQUEST")),
                          rateLine(Value::text("KRPUS \"Busan\"\t"), Value::text("40Gp"), Value::number(0.1))},
                         {rateLine(Value::text("CNSHA"), Value::text("20Gp"), Value::number(1e-7)),
                          rateLine(Value::text(origin), Value::text("40Hc"), Value::number(1234.56)),
                          rateLine(Value::text("KRPUS \"Busan\"\t"), Value::text("40Gp"), Value::boolean(true))});
  s.oldFileName = oldFileName;
  return s;
}

// What a record's text is, or the words of the failure that made it.
template <class Make>
std::string outcome(const Make& make) {
  try {
    return make();
  } catch (const nlohmann::json::exception& e) {
    return std::string("failed: ") + e.what();
  }
}

// A text that is not UTF-8 fails a record as nlohmann's dump() failed it,
// the same exception in the same words, whether it stands in a key or a
// value, in a small record or among the differences; any other text gives
// the very bytes dump() gave.
TEST(JobRecords, ATextThatIsNotUtf8FailsTheRecordAsDumpDid) {
  const std::pair<std::string, bool> texts[] = {
      {"\xff", false},                       // no lead byte
      {"ab\xc3\x28", false},                 // a lead byte without its continuation
      {"caf\xc3", false},                    // cut off at the end
      {"\xc0\xaf", false},                   // overlong
      {"\xed\xa0\x80", false},               // a surrogate
      {"\xf4\x90\x80\x80", false},           // past U+10FFFF
      {"Itaja\xc3\xad \xe2\x82\xac", true},  // UTF-8
      {"", true},
  };
  for (const auto& [text, utf8] : texts) {
    SCOPED_TRACE(testing::PrintToString(text));
    const auto tree = [](const nlohmann::ordered_json& record) { return outcome([&] { return record.dump(); }); };
    const auto written = [](const nlohmann::ordered_json& record) {
      return outcome([&] { return std::string(RecordText(record).view()); });
    };
    const nlohmann::ordered_json login = loginRecord("2024-03-05 09:15:00", text);
    EXPECT_EQ(written(login), tree(login));
    EXPECT_EQ(written(login).starts_with("failed: [json.exception.type_error.316] "), !utf8) << written(login);
    const nlohmann::ordered_json keyed = hyundaiRecord("s", "e", HyundaiSummary{1.5, "/in/" + text + "x", 3});
    EXPECT_EQ(written(keyed), tree(keyed));
    for (const DiffSummary& s : {summaryOf(text, "Rates.xlsx"), summaryOf("CNNGB", text + "x.xlsx")}) {
      EXPECT_EQ(
          outcome([&] {
            return std::string(rateDifferenceRecord("2024-03-05 09:15:00", "2024-03-05 09:15:01.500000", s).view());
          }),
          tree(rateDifferenceTree(s)));
    }
  }
  EXPECT_NE(outcome([] { return std::string(RecordText(loginRecord("t", "\xff")).view()); }).find("type_error.316"),
            std::string::npos);
}

// requireUtf8 refuses exactly the texts dump() refuses: every byte alone,
// every pair led by a byte past ASCII, and the texts of three and four bytes
// whose lead takes them past the two-byte forms, with the continuation
// bytes at the edges of their ranges.
TEST(JobRecords, RequireUtf8RefusesWhatDumpRefuses) {
  const auto dumps = [](const std::string& text) {
    try {
      (void)nlohmann::ordered_json(text).dump();
      return true;
    } catch (const nlohmann::json::type_error&) {
      return false;
    }
  };
  const auto checks = [](const std::string& text) {
    try {
      requireUtf8(text);
      return true;
    } catch (const nlohmann::json::type_error&) {
      return false;
    }
  };
  std::vector<std::string> texts;
  for (int a = 0; a < 256; ++a) {
    texts.push_back(std::string(1, static_cast<char>(a)));
    for (int b = 0; a >= 0x80 && b < 256; ++b) texts.push_back({static_cast<char>(a), static_cast<char>(b)});
  }
  const int edges[] = {0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0};
  for (int a = 0xE0; a < 0x100; ++a) {
    for (const int b : edges) {
      for (const int c : edges) {
        texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c)});
        for (const int d : edges) {
          texts.push_back({static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)});
        }
      }
    }
  }
  std::size_t refused = 0;
  for (const std::string& text : texts) {
    const bool dumped = dumps(text);
    ASSERT_EQ(checks(text), dumped) << testing::PrintToString(text);
    refused += dumped ? 0 : 1;
  }
  EXPECT_GT(refused, texts.size() / 2);
}

TEST(LoginAnswer, TruthOfTheStatus) {
  // A status counts as true by its content, not its type: non-zero numbers and non-empty strings,
  // arrays and objects are true. So "no" and [0] are true, while null, 0.0, "" and {} are false.
  const std::pair<const char*, bool> cases[] = {
      {R"({"data":{"status":true}})", true},    {R"({"data":{"status":false}})", false},
      {R"({"data":{"status":1}})", true},       {R"({"data":{"status":-2.5}})", true},
      {R"({"data":{"status":0}})", false},      {R"({"data":{"status":0.0}})", false},
      {R"({"data":{"status":null}})", false},   {R"({"data":{"status":""}})", false},
      {R"({"data":{"status":"no"}})", true},    {R"({"data":{"status":[]}})", false},
      {R"({"data":{"status":[0]}})", true},     {R"({"data":{"status":{}}})", false},
      {R"({"data":{"status":{"a":0}}})", true}, {R"({"data":{"status":true},"message":"x"})", true},
  };
  for (const auto& [body, truth] : cases) EXPECT_EQ(loginAnswerStatus(body), truth) << body;
}

TEST(LoginAnswer, AnswersWithoutAStatusFail) {
  // A status that is absent must throw, unlike a null one, which is merely false. The status has
  // to sit in an object under "data" in a top-level object; an array at either level is refused.
  for (const char* body : {"", "<html>", R"({"status":true})", R"({"data":true})", R"({"data":{}})",
                           R"({"data":[{"status":true}]})", R"([{"data":{"status":true}}])", "null"}) {
    EXPECT_THROW(loginAnswerStatus(body), ServiceError) << body;
  }
}

}  // namespace
}  // namespace ratedesk

#include <httplib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/standin/json_check.h"
#include "tests/standin/ordered_parse.h"
#include "tests/standin/standin_server.h"
#include "tests/support/test_support.h"

namespace ratedesk::standin {
namespace {

using nlohmann::ordered_json;

// Makes a new client for the one request. The result is false when no answer came at all, so
// callers assert on it before they read the status or body. The base URL has no closing slash, so
// path must begin with one.
httplib::Result post(Server& server, const std::string& path, const std::string& body,
                     const std::string& type = "application/json") {
  httplib::Client client(server.loginUrl());
  return client.Post(path.c_str(), body, type.c_str());
}

TEST(StandIn, FormFieldsKeepTheirOrderAndDecode) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  // Splitting has to come before decoding: in "x+y%26z" the "+" becomes a space and %26 an "&"
  // that belongs to the value, giving "x y&z". A name without "=" gets an empty value, and broken
  // escapes such as %zz or a cut-off %4 stay as they are.
  const std::pair<std::string, Fields> cases[] = {
      {"email=a%40b.com&password=x+y%26z", {{"email", "a@b.com"}, {"password", "x y&z"}}},
      {"password=&email=", {{"password", ""}, {"email", ""}}},
      {"email", {{"email", ""}}},
      {"", {}},
      {"a=%zz&b=%4", {{"a", "%zz"}, {"b", "%4"}}},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(parseForm(body), expected) << body;
}

TEST(StandIn, KeysTheDatabaseRefuses) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"Rates": {"Status": "Success"}})", true},
      {R"({"Execution Time ": 1.5})", true},
      {R"({"a.b": 1})", false},
      {R"({"a$b": 1})", false},
      {R"({"#": 1})", false},
      {R"({"[x]": 1})", false},
      {R"({"a/b": 1})", false},
      {R"({"": 1})", false},
      {"{\"a\\u0001\": 1}", false},
      {R"({"ok": [{"b]": 1}]})", false},
      {R"({"Rates%24": 1})", true},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(validKeys(ordered_json::parse(text)), valid) << text;
}

TEST(StandIn, ParsesInOrderAsNlohmannDoes) {
  std::string wide = "{";
  // The 40 entries use 30 names, so k0 to k9 come twice: k0 is first 0 and later 30. Each entry
  // ends in a comma, which the "last" member then makes valid.
  for (int i = 0; i < 40; ++i) wide += "\"k" + std::to_string(i % 30) + "\": " + std::to_string(i) + ",";
  wide += "\"last\": {\"k1\": [1, 2.5, -3, 1e300, \"x\", null, true, {}, []]}}";
  const std::string cases[] = {
      R"({"b": 1, "a": {"d": [1, {"c": "x"}], "c": null}, "e": false})",
      R"({"a": 1, "b": 2, "a": 3})",  // a key given twice in a small object
      wide,                           // ... and in one large enough for an index
      R"([1, 2.0, "3", {"x": [], "y": {}}])",
      R"("text")",
      "42",
      "-0.0",
      "18446744073709551615",
      R"({"\u00e9t\u00e9": "caf\u00e9"})",
  };
  for (const std::string& text : cases) {
    const ordered_json ours = parseInOrder(text);
    const ordered_json theirs = ordered_json::parse(text);
    EXPECT_EQ(ours, theirs) << text;
    // The dumps are compared too because nlohmann's equality takes 2 and 2.0, or 0.0 and -0.0, as
    // equal; their texts differ.
    EXPECT_EQ(ours.dump(), theirs.dump()) << text;
  }
  // Errors must come back as a discarded value, not as an exception. 1e400 is well-formed but too
  // large for a double, and counts as an error as well.
  for (const std::string text : {"{", R"({"a": })", "[1,]", "nonsense", "", R"({"a": 1} x)", "1e400"}) {
    EXPECT_TRUE(parseInOrder(text).is_discarded()) << text;
  }
}

// nlohmann's verdict on a text, as the stand-in gave it when it parsed every
// body into a tree.
TextCheck treeVerdict(const std::string& text) {
  // Keys are looked at only once the whole text has parsed, so a bad key followed by broken JSON
  // gives NotJson. The one-pass check meets the bad key first and must still reach the same
  // verdict.
  const ordered_json value = parseInOrder(text);
  if (value.is_discarded()) return TextCheck::NotJson;
  return validKeys(value) ? TextCheck::Valid : TextCheck::BadKey;
}

// The one-pass check gives nlohmann's verdict: on texts at the edges of
// JSON and of UTF-8, and on thousands of texts each a few bytes away from
// one of them (of 20,000 here about a thousand valid, a thousand with a
// bad key, the rest no JSON).
TEST(StandIn, TheBodyCheckGivesNlohmannsVerdict) {
  // Several of these mix good and bad elements in one text, where a single bad one decides the
  // verdict. The 309 nines, for example, are digits only but exceed the largest double, about
  // 1.8e308, so they fail as 1e309 does.
  const std::vector<std::string> texts = {
      R"({"a": [1, -0.5e+3, 1E2, 0, -0, true, false, null, "x"], "b": {}, "c": [], "d": {"e": ""}})",
      "{\"\\u00e9\\ud83d\\ude00\\\"\\\\\\/\\b\\f\\n\\r\\t\": \"\\u0000\"}",
      "\xEF\xBB\xBF {\"bom\": 1}",
      "\xEF\xBB{}",
      " \t\r\n[ 1 , 2 ] \n",
      "{\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\": \"\xed\x9f\xbf\xf4\x8f\xbf\xbf\"}",
      "[\"\xc3\x28\", \"\xe0\x80\xaf\", \"\xed\xa0\x80\", \"\xf4\x90\x80\x80\", \"\xc0\xaf\", \"\xff\"]",
      "[\"\\ud800\", \"\\udc00\", \"\\ud800\\u0041\", \"\\uD83D\\uDE00\", \"\\u12\"]",
      "[1e308, 1.7976931348623157e308, 1e309, -1e400, 1e-400, 18446744073709551616]",
      "[" + std::string(309, '9') + ", " + std::string(400, '1') + "]",
      R"([01, 1., .5, +1, 1e, 1e+, --1, 0x1])",
      R"({"a": 1, "a": 2} {"b": 3})",
      R"({"ok": 1, "a.b": 2})",
      R"({"a$b": {}, "#": 1})",
      R"({"x": [{"y]": 1}]})",
      R"({"\u002e": 1})",
      R"({"\u0001": 1})",
      R"({"": 1})",
      "{\"" + std::string(768, 'k') + "\": 1, \"" + std::string(769, 'k') + "\": 2}",
      R"({"bad key.": 1, "then": not json})",
      "{\"a\":\"tab\there\"}",
      "[\"\x7f\"]",
      "",
      "   ",
      "nul",
      R"(["unterminated)",
      R"({"a" 1})",
      R"({"a":1,})",
      R"([1,])",
      R"({,})",
      R"([[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]])",
      R"([[[[[1]]]])",
  };
  for (const std::string& text : texts) EXPECT_EQ(checkText(text), treeVerdict(text)) << text;
  // Bytes that JSON and UTF-8 turn on, put in, taken out and changed at
  // random places.
  const std::string alphabet =
      "{}[]:,\"\\/ \t\n0123456789.-+eEu.$#abtrnfl\x1f\x7f\x80\xbf\xc2\xc3\xe0\xed\xef\xf0\xf4\xff";
  // The fixed seed and the plain remainders give the same texts on every run, so a failure can be
  // repeated. The alphabet has no zero byte, since the verdicts differ there on purpose, as tested
  // below.
  std::mt19937 random(20240305);
  std::size_t differed = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = texts[random() % texts.size()];
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      // The position may be one past the end, where an insertion appends; erasing or changing
      // there does nothing. The + 1 also keeps the remainder defined for the empty text.
      const std::size_t at = random() % (text.size() + 1);
      const char byte = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(at, 1, byte); break;
        case 1:
          if (at < text.size()) text.erase(at, 1);
          break;
        default:
          if (at < text.size()) text[at] = byte;
      }
    }
    // Every difference is counted but only the first five are printed, to keep a broken check from
    // flooding the log. PrintToString escapes the unprintable bytes.
    if (checkText(text) != treeVerdict(text) && ++differed <= 5) ADD_FAILURE() << testing::PrintToString(text);
  }
  EXPECT_EQ(differed, 0u);
  // One verdict differs on purpose: nlohmann reads a zero byte outside a
  // string as the end of the text and takes what came before it, which
  // would store the bytes after it too; the stand-in refuses such a text.
  for (const std::string& text : {std::string("7\0x", 3), std::string("{}\0", 3)}) {
    // The explicit length 3 keeps the zero byte and what follows it in the string; a plain literal
    // would end at the zero.
    EXPECT_EQ(treeVerdict(text), TextCheck::Valid);
    EXPECT_EQ(checkText(text), TextCheck::NotJson);
  }
}

TEST(StandIn, PushIdsSortInPushOrder) {
  PushIds ids;
  std::vector<std::string> made;
  // Many pushes in one millisecond, then later ones: the order must hold throughout.
  for (int i = 0; i < 200; ++i) made.push_back(ids.next(1700000000000));
  for (long long t = 1700000000001; t < 1700000000050; ++t) made.push_back(ids.next(t));
  EXPECT_TRUE(std::is_sorted(made.begin(), made.end()));
  // is_sorted accepts equal neighbours, so duplicates are ruled out separately.
  EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
  for (const std::string& id : made) ASSERT_EQ(id.size(), 20u);
  // The first eight characters depend on the time alone, so a fixed millisecond gives a fixed
  // prefix.
  EXPECT_EQ(made.front().substr(0, 8), "-NjEtLV-");
}

TEST(StandIn, PushStoresUnderTheNodeAndSurvivesARestart) {
  test::ScratchDir dir;
  Options options;
  options.dataFile = dir.file("db.json");
  std::string firstId;
  {
    Server server(options);
    server.start();
    auto res = post(server, "/Job_Details/Excel_Automation/Hyundai/0x1a/.json", R"({"Status":"Fail"})");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    const auto answer = ordered_json::parse(res->body);
    firstId = answer.at("name");
    EXPECT_EQ(server.node("Job_Details/Excel_Automation/Hyundai/0x1a/").dump(),
              "{\"" + firstId + "\":{\"Status\":\"Fail\"}}");
  }
  Server again(options);
  again.start();
  // This path ends in "0x1a.json" where the first push used "0x1a/.json"; both must name the same
  // node, or the size below would not be 2.
  ASSERT_TRUE(post(again, "/Job_Details/Excel_Automation/Hyundai/0x1a.json", R"({"Status":"Success"})"));
  const auto node = again.node("Job_Details/Excel_Automation/Hyundai/0x1a/");
  ASSERT_EQ(node.size(), 2u);
  // The record from before the restart must still come first, under the id it was given then.
  EXPECT_EQ(node.begin().key(), firstId);

  httplib::Client client(again.loginUrl());
  auto read = client.Get("/Job_Details/Excel_Automation/Hyundai/0x1a/.json");
  ASSERT_TRUE(read);
  EXPECT_EQ(ordered_json::parse(read->body), node);
  auto missing = client.Get("/Login_Details/.json");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->body, "null");
}

// Gives the body whatever the status. The fallback text is not JSON, so a lost connection cannot
// pass for a stored value or for null.
std::string got(Server& server, const std::string& path) {
  httplib::Client client(server.loginUrl());
  auto res = client.Get(path.c_str());
  return res ? res->body : "(no answer)";
}

// Records are kept as the texts they arrived as: read back whole or at any
// depth inside them; a push inside an earlier record splits it, one on a
// value that is no object replaces it; all of it survives the data file.
TEST(StandIn, RecordsAreKeptAsTheirTexts) {
  test::ScratchDir dir;
  Options options;
  options.dataFile = dir.file("db.json");
  // Uneven spacing, an escaped letter, 1000.0 and a repeated key would all change if the record
  // were parsed and written out again, so reading it back unchanged shows that the text itself was
  // kept.
  const std::string record =
      R"({"Rates":{"Updates":{"1":{"Origin":"Itaja\u00ed","Old_Rate":1000.0}}}, "n": 5, "k":1, "k":[2]})";
  std::string id;
  ordered_json stored;
  {
    Server server(options);
    server.start();
    auto res = post(server, "/a/b/.json", record);
    ASSERT_TRUE(res);
    id = ordered_json::parse(res->body).at("name");
    const std::string at = "/a/b/" + id;
    EXPECT_EQ(got(server, at + "/.json"), record);
    EXPECT_EQ(got(server, at + "/Rates/Updates/1/Origin.json"), R"("Itaja\u00ed")");
    EXPECT_EQ(got(server, at + "/n.json"), "5");
    EXPECT_EQ(got(server, at + "/k.json"), "[2]");  // the last of a key given twice, as nlohmann reads it
    EXPECT_EQ(got(server, at + "/Rates/none.json"), "null");
    EXPECT_EQ(got(server, "/a/c.json"), "null");
    ASSERT_TRUE(post(server, at + "/Rates/.json", R"({"y":2})"));
    ASSERT_TRUE(post(server, at + "/n/.json", R"({"x":1})"));
    stored = server.node("a/b/" + id);
    // The three members are Rates, n and k; the repeated k counts once.
    ASSERT_EQ(stored.size(), 3u) << stored.dump();
    EXPECT_EQ(stored["Rates"]["Updates"], ordered_json::parse(R"({"1":{"Origin":"Itaja\u00ed","Old_Rate":1000.0}})"));
    ASSERT_EQ(stored["Rates"].size(), 2u);
    // The pushed child's id is not known here, so it is reached by position: second, after
    // Updates.
    EXPECT_EQ((++stored["Rates"].begin()).value(), ordered_json::parse(R"({"y":2})"));
    ASSERT_TRUE(stored["n"].is_object());
    EXPECT_EQ(stored["n"].begin().value(), ordered_json::parse(R"({"x":1})"));
    EXPECT_EQ(stored["k"], ordered_json::parse("[2]"));
  }
  Server again(options);
  again.start();
  EXPECT_EQ(again.node("a/b/" + id), stored);
  EXPECT_EQ(ordered_json::parse(got(again, "/.json")), again.data());
}

// The push log keeps a stored record's body (its own text) and, of one not
// stored, a small body only.
TEST(StandIn, ThePushLogKeepsTheBodiesOfStoredRecordsOnly) {
  Server server({});
  server.start();
  // With kKeptBodyBytes at 1,048,576, this valid array has 1,048,579 bytes and the broken text
  // 1,048,577, so both lie over the limit and only being stored decides which body is kept.
  const std::string large = "[" + std::string(kKeptBodyBytes, ' ') + "1]";
  const std::string notJson = std::string(kKeptBodyBytes, ' ') + "x";
  for (const std::string* body : {&large, &notJson}) ASSERT_TRUE(post(server, "/a/.json", *body));
  ASSERT_TRUE(post(server, "/a/.json", "nonsense"));
  const auto pushes = server.pushes();
  ASSERT_EQ(pushes.size(), 3u);
  EXPECT_TRUE(pushes[0].stored);
  // A plain comparison, since EXPECT_EQ would print both megabyte strings on a failure.
  EXPECT_TRUE(pushes[0].body() == large);
  EXPECT_FALSE(pushes[1].stored);
  EXPECT_FALSE(pushes[1].text);
  EXPECT_EQ(pushes[1].bytes, notJson.size());
  EXPECT_FALSE(pushes[2].stored);
  EXPECT_EQ(pushes[2].body(), "nonsense");
  EXPECT_EQ(server.node("a").size(), 1u);
}

TEST(StandIn, RefusesWhatTheDatabaseRefuses) {
  Options options;
  options.auth = "s3cret";
  Server server(options);
  server.start();
  struct Case {
    std::string path;
    std::string body;
    int status;
  };
  // Each refused row differs from the accepted first row in one thing, so its status can be put
  // down to that. Only the first may leave a record, which the size check at the end confirms.
  const Case cases[] = {
      {"/Login_Details/0x1/.json?auth=s3cret", R"({"User":"a"})", 200},
      {"/Login_Details/0x1/.json", R"({"User":"a"})", 401},
      {"/Login_Details/0x1/.json?auth=wrong", R"({"User":"a"})", 401},
      {"/Login_Details/0x1/?auth=s3cret", R"({"User":"a"})", 404},
      {"/Login_Details/0x1/.json?auth=s3cret", "not json", 400},
      {"/Login_Details/0x1/.json?auth=s3cret", R"({"a$":1})", 400},
  };
  for (const Case& c : cases) {
    auto res = post(server, c.path, c.body);
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path << " " << c.body;
  }
  EXPECT_EQ(server.node("Login_Details/0x1/").size(), 1u);
}

TEST(StandIn, LoginChecksTheUsersAndKeepsNoPassword) {
  Options options;
  // The space and "&" in the password make the login succeed only if the form is decoded before it
  // is compared.
  options.users = {{"clerk@example.com", "pa ss&word"}};
  Server server(options);
  server.start();
  const std::pair<std::string, std::string> cases[] = {
      {"email=clerk%40example.com&password=pa+ss%26word", R"({"data":{"status":true}})"},
      {"email=clerk%40example.com&password=pass",
       R"({"data":{"status":false},"message":"Invalid e-mail or password"})"},
      {"email=&password=", R"({"data":{"status":false},"message":"Invalid e-mail or password"})"},
  };
  for (const auto& [form, answer] : cases) {
    auto res = post(server, "/api/v1/users/test", form, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, answer) << form;
  }
  const auto logins = server.logins();
  // Failed logins are recorded as well, hence three.
  ASSERT_EQ(logins.size(), 3u);
  EXPECT_EQ(logins[0].email, "clerk@example.com");
  EXPECT_EQ(logins[0].fieldNames, (std::vector<std::string>{"email", "password"}));
  EXPECT_EQ(logins[0].contentType, "application/x-www-form-urlencoded");
}

TEST(StandIn, RefusesConnectionsAfterItsLimit) {
  Options options;
  options.refuseAfter = 1;
  Server server(options);
  server.start();
  auto first = post(server, "/a/.json", "{}");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  // The client is reused, but cpp-httplib opens a new connection for each request unless
  // keep-alive is turned on, so each Post tests whether the port still listens.
  httplib::Client client(server.loginUrl());
  client.set_connection_timeout(std::chrono::seconds(2));
  bool refused = false;
  for (int i = 0; i < 50 && !refused; ++i) {  // the listener closes just after the answer
    refused = !client.Post("/a/.json", "{}", "application/json");
    if (!refused) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace ratedesk::standin

// What a reason quotes of a text from a server: nothing of one that echoes
// a secret of the request, in any form a standard encoder gives it; the
// start of any other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <utility>

#include "shell/http_client.h"
#include "tests/support/echo_encoders.h"

namespace ratedesk {
namespace {

using test::base64;
using test::eachByte;
using test::mimeLines;
using test::percentEncoded;

std::string jsonString(const std::string& text) { return nlohmann::json(text).dump(); }

// The job log's secret, as a database secret or token may be, in every form
// a standard encoder gives it, whole, in part or layer on layer: no reason
// quotes any part of a text that holds one; it says so instead.
TEST(QuotedAnswer, NeverQuotesATextThatEchoesTheSecretInAnyForm) {
  const std::string secret = "Db/Se+cr=t&7~f";
  const std::string blanks = "db-Secret&token=x y/\"<>";
  const std::string rest = "0123456789 and the rest of the page that follows the secret";
  const struct {
    const char* form;
    std::string secret;
    std::string text;
  } cases[] = {
      {"as written", secret, "bad token " + secret},
      {"JSON, every character as \\u", secret, "{\"error\":\"" + eachByte(secret, "\\u%04X") + "\"}"},
      {"JSON, every character as \\u in lower case", secret, eachByte(secret, "\\u%04x")},
      {"JSON as Go writes it", secret, "{\"auth_token\": \"Db/Se+cr=t\\u00267~f\"}"},
      {"JSON as .NET writes it", secret, "{\"token\":\"Db/Se\\u002Bcr=t\\u00267~f\"}"},
      {"JSON with \\/", secret, "{\"token\":\"Db\\/Se+cr=t&7~f\"}"},
      {"JSON, part of it as \\u", secret, "\\u0044\\u0062/Se+cr=t&\\u0037~f"},
      {"JavaScript's \\x and \\u{}", secret, "Db/Se\\x2Bcr\\u{3D}t&7~f"},
      {"a quoted \"auth\" pair of another token", secret, "{\"auth\": \"another-token\"}"},
      {"an \"auth\" key in capitals", secret, "{'Auth' : 'x'}"},
      {"an auth= parameter of another token", secret, "GET /x.json?AUTH=other-token&print=pretty"},
      {"an auth= parameter percent-encoded", secret, "url=%2Fx.json%3Fauth%3Dother"},
      {"HTML decimal references", secret, "<pre>" + eachByte(secret, "&#%u;") + "</pre>"},
      {"HTML decimal references with zeros, without \";\"", secret, eachByte(secret, "&#%04u")},
      {"HTML hex references", secret, eachByte(secret, "&#x%X;")},
      {"HTML hex references in lower case", secret, eachByte(secret, "&#x%02x;")},
      {"HTML named references", secret, "Db&sol;Se&plus;cr&equals;t&amp;7~f"},
      {"HTML as most escape it", secret, "Db/Se+cr=t&amp;7~f"},
      {"percent-encoded", secret, percentEncoded(secret)},
      {"percent-encoded in lower case", secret, percentEncoded(secret, "%%%02x")},
      {"percent-encoded twice", secret, percentEncoded(percentEncoded(secret))},
      {"percent-encoded three times", secret, percentEncoded(percentEncoded(percentEncoded(secret)))},
      {"percent-encoded, then in JSON", secret, jsonString("x=" + percentEncoded(secret))},
      {"JSON, then HTML references", secret, eachByte(jsonString(secret), "&#%u;")},
      {"percent-encoded, then as \\u", secret, eachByte(percentEncoded(secret), "\\u%04X")},
      {"a form field, a blank as +", blanks, "token=db-Secret%26token%3Dx+y%2F%22%3C%3E"},
      {"HTML, a blank and quotes", blanks, "db-Secret&amp;token=x y/&quot;&lt;&gt;"},
      {"quoted-printable", secret, "Db/Se+cr=3Dt&7~f"},
      {"base64", secret, base64(secret)},
      {"base64, one byte in", secret, base64("x" + secret + rest)},
      {"base64, two bytes in", secret, base64("xy" + secret)},
      {"base64url without padding", secret, base64("x" + secret, true, false)},
      {"base64 in JSON", secret, jsonString(base64("xy" + secret))},
      {"base64 percent-encoded", secret, percentEncoded(base64(secret + rest))},
      {"base64 in MIME lines", secret, mimeLines(base64(std::string(50, '-') + secret + rest + rest))},
      {"hex", secret, eachByte(secret, "%02x")},
      {"hex in capitals", secret, eachByte(secret, "%02X")},
      {"past the 160-byte excerpt", secret, std::string(155, '-') + secret},
      {"made by the excerpt's blank for a line end", "a b", "x a\rb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quotedAnswer(c.text, {"", c.secret}), "(not quoted: it echoes a secret of the request)") << c.form;
  }
}

// A text that echoes no secret is quoted for the reader of the reason: its
// start, one line, controls escaped.
TEST(QuotedAnswer, QuotesTheStartOfATextWithoutASecret) {
  const std::string secret = "Db/Se+cr=t&7~f";
  const std::pair<std::string, std::string> cases[] = {
      {"{\"error\" : \"Permission denied\"}", "{\"error\" : \"Permission denied\"}"},
      {"Unauthorized request.", "Unauthorized request."},
      {"a near miss: Db/Se+cr=t&8~f " + base64("Db/Se+cr=t&8~f"), "a near miss: Db/Se+cr=t&8~f RGIvU2UrY3I9dCY4fmY="},
      {std::string(200, '-'), std::string(160, '-') + "..."},
      {std::string(159, '-') + "\xC3\xA9", std::string(159, '-') + "..."},
      {"line one\r\nline two\x1b[2J", "line one  line two\\x1B[2J"},
  };
  for (const auto& [text, quoted] : cases) EXPECT_EQ(quotedAnswer(text, {secret}), quoted) << text;
}

}  // namespace
}  // namespace ratedesk

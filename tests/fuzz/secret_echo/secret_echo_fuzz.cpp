// Secrets in echoed answers. The first byte gives the secret's length (1 to
// 32), the secret follows, then the text around it, cut in two by the next
// byte. Whatever the text, the check stops and its excerpt is one line of a
// bounded length that never holds the secret; the text with the secret
// inside, written whole by any of the encoders a server applies (as written,
// percent-encoded, base64 or base64url at any offset, JSON by nlohmann,
// every character as \u or an HTML reference), always echoes it (in base64,
// one of one byte only where a digit of it is its own).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sheets/text/utf8_text.h"
#include "shell/http_client.h"
#include "shell/secret_echo.h"
#include "tests/fuzz/support/fuzz_check.h"
#include "tests/support/echo_encoders.h"

namespace {

using ratedesk::fuzz::check;

// Every character (code point) of a valid UTF-8 text in the printf format.
std::string eachCharacter(const std::string& text, const char* format) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char buf[24];
    std::snprintf(buf, sizeof buf, format, static_cast<unsigned>(ratedesk::nextCodePoint(text, i)));
    out += buf;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t length = 1 + data[0] % 32;
  if (size < 2 + length) return 0;
  const std::string secret(reinterpret_cast<const char*>(data) + 1, length);
  const std::size_t cut = data[1 + length];
  const std::string around(reinterpret_cast<const char*>(data) + 2 + length, size - 2 - length);
  const std::vector<std::string> secrets = {secret};

  const std::string quoted = ratedesk::quotedAnswer(around, secrets);
  check(quoted.size() <= 4 * 160 + 3, "an excerpt stays short");
  check(quoted.find('\n') == std::string::npos, "an excerpt stays one line");
  check(quoted.find(secret) == std::string::npos || quoted == "(not quoted: it echoes a secret of the request)",
        "an excerpt never holds the secret");

  const std::size_t at = std::min(cut, around.size());
  const std::string text = around.substr(0, at) + secret + around.substr(at);
  if (text.size() > 8192) return 0;  // far inside what is searched, even base64 and percent-encoded
  check(ratedesk::echoesSecret(text, secrets), "the secret as written is found");
  check(ratedesk::echoesSecret(ratedesk::test::percentEncoded(text), secrets), "percent-encoded");
  check(ratedesk::echoesSecret(ratedesk::test::percentEncoded(ratedesk::test::percentEncoded(text)), secrets),
        "percent-encoded twice");
  // A one-byte secret at the second byte of a base64 group shares both its
  // digits with its neighbours: no digit is its own.
  for (const std::string prefix : {"", "x", "xy"}) {
    if (secret.size() == 1 && (prefix.size() + at) % 3 == 1) continue;
    check(ratedesk::echoesSecret(ratedesk::test::base64(prefix + text), secrets), "base64 at every offset");
    check(ratedesk::echoesSecret(ratedesk::test::base64(prefix + text, true, false), secrets), "base64url");
  }
  if (ratedesk::validUtf8Prefix(text) == text.size()) {
    check(ratedesk::echoesSecret(nlohmann::json(text).dump(), secrets), "JSON");
    check(ratedesk::echoesSecret(eachCharacter(text, "\\u{%X}"), secrets), "every character as \\u{}");
    check(ratedesk::echoesSecret(eachCharacter(text, "&#%u;"), secrets), "every character as &#N;");
    check(ratedesk::echoesSecret(eachCharacter(text, "&#x%x;"), secrets), "every character as &#xH;");
  }
  return 0;
}

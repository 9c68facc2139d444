#include "shell/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "sheets/errors.h"
#include "sheets/text/json_writer.h"
#include "sheets/text/shown_text.h"
#include "shell/secret_echo.h"

namespace ratedesk {

namespace {

// The static runs curl_global_init once, even with several threads calling, and keeps its result:
// after a failure every later request throws as well.
void initialiseCurlOnce() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) throw ServiceError(std::string("cannot initialise libcurl: ") + curl_easy_strerror(code));
}

// The answer as it arrives, up to kMaxAnswerBytes: a longer one stops the
// transfer (libcurl fails it with a write error), so memory stays flat
// whatever the server sends.
struct AnswerSink {
  std::string* body;
  bool tooLong = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* target) {
  auto* sink = static_cast<AnswerSink*>(target);
  const size_t n = size * count;
  // Compared with the room left, not by adding to the size, so nothing can overflow. The body
  // never passes the limit, so the subtraction cannot wrap, and an answer of exactly
  // kMaxAnswerBytes still fits.
  if (n > kMaxAnswerBytes - sink->body->size()) {
    sink->tooLong = true;
    // Returning fewer bytes than were offered is how a write callback tells libcurl to stop;
    // tooLong lets httpPost tell this from other write errors.
    return 0;
  }
  sink->body->append(data, n);
  return n;
}

constexpr char kHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

// Works byte by byte, so a UTF-8 character gives one escape for each of its bytes. With kHex and
// "+" as the blank, "a b/c" becomes "a+b%2Fc".
std::string percentEncoded(std::string_view text, const char* hex, const char* blank) {
  std::string out;
  for (const char ch : text) {
    // Unsigned, so that the shift below gives an index from 0 to 15 for bytes above 0x7F too.
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += ch;
    } else if (c == ' ') {
      out += blank;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    }
  }
  return out;
}

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// The forms a secret takes in an answer that echoes the request: as sent in
// the URL or a form, decoded again, or quoted in JSON or HTML. Longest first,
// so that no form is left half replaced by a shorter one inside it.
std::vector<std::string> secretForms(const std::string& secret) {
  JsonWriter quoted;
  quoted.string(secret);
  const std::string json(quoted.text().substr(1, quoted.text().size() - 2));
  std::string slashed;
  for (const char c : json) slashed += c == '/' ? std::string("\\/") : std::string(1, c);
  std::vector<std::string> forms = {secret,
                                    percentEncoded(secret, kHex, "%20"),
                                    percentEncoded(secret, kLowerHex, "%20"),
                                    percentEncoded(secret, kHex, "+"),
                                    percentEncoded(secret, kLowerHex, "+"),
                                    json,
                                    slashed,
                                    htmlEscaped(secret)};
  std::sort(forms.begin(), forms.end(), [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
  return forms;
}

// The search goes on behind the replacement, so text just put in is never matched again. `what`
// must not be empty: it would match at every position and the loop would not end, which is why
// scrubSecrets skips empty secrets.
void replaceAll(std::string& text, const std::string& what, std::string_view by) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + by.size())) {
    text.replace(at, what.size(), by);
  }
}

// Besides blanks and control characters, these are the separators and quotes of URLs, JSON and
// HTML, so the text around a value survives its replacement.
bool endsParameter(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte <= 0x20 || byte == 0x7F || std::string_view("&#;,\"'<>()\\").find(c) != std::string_view::npos;
}

// Every "auth=" value (any case) replaced, whichever secret it holds.
void scrubAuthParameters(std::string& text) {
  constexpr std::string_view kName = "auth=";
  std::size_t at = 0;
  // In "x?Auth=abc&y=1" the name matches at 2, the value runs from 7 up to the "&" at 10, and the
  // result is "x?Auth=***&y=1".
  while (at + kName.size() <= text.size()) {
    std::size_t i = 0;
    while (i < kName.size() && std::tolower(static_cast<unsigned char>(text[at + i])) == kName[i]) ++i;
    if (i < kName.size()) {
      ++at;
      continue;
    }
    const std::size_t start = at + kName.size();
    std::size_t end = start;
    while (end < text.size() && !endsParameter(text[end])) ++end;
    if (end > start) text.replace(start, end - start, "***");
    // Goes on from the value's start, past the name, so each match moves forward even when the
    // value is empty.
    at = start;
  }
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpAnswer httpPost(const std::string& url, const std::string& shownUrl, std::string_view body,
                    const std::string& contentType, const HttpTimeouts& timeouts,
                    const std::vector<std::string>& secrets) {
  initialiseCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) throw ServiceError("cannot start an HTTP request to " + shownUrl);
  const std::string header = "Content-Type: " + contentType;
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, header.c_str()));

  HttpAnswer answer;
  char errorText[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_POST, 1L);
  curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts.connect.count()));
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts.total.count()));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  AnswerSink sink{&answer.body};
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, appendBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

  const CURLcode code = curl_easy_perform(c);
  if (sink.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
    throw ServiceError("the answer from " + shownUrl + " is larger than 1 MiB, more than any answer of the service");
  }
  if (code != CURLE_OK) {
    const std::string reason = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    const bool unreachable = code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT ||
                             code == CURLE_COULDNT_RESOLVE_HOST || code == CURLE_COULDNT_RESOLVE_PROXY;
    throw NoAnswerError("no answer from " + shownUrl + ": " + quotedAnswer(reason, secrets), unreachable);
  }
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer.status);
  const char* answerType = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &answerType) == CURLE_OK && answerType != nullptr) {
    answer.contentType = answerType;
  }
  const char* redirect = nullptr;
  if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &redirect) == CURLE_OK && redirect != nullptr) {
    answer.redirect = redirect;
  }
  return answer;
}

std::string urlEncode(const std::string& text) { return percentEncoded(text, kHex, "%20"); }

std::string scrubSecrets(std::string_view text, const std::vector<std::string>& secrets) {
  std::string out(text);
  for (const std::string& secret : secrets) {
    if (secret.empty()) continue;
    for (const std::string& form : secretForms(secret)) replaceAll(out, form, "***");
  }
  // Runs last and needs no list, so it also covers an "auth=" value that the caller did not name.
  scrubAuthParameters(out);
  return out;
}

namespace {

constexpr std::string_view kNotQuoted = "not quoted: it echoes a secret of the request";

// At most `most` bytes of the text, cut between characters, on one line.
std::string excerpt(std::string_view text, std::size_t most) {
  std::string out(text.substr(0, most + 1));
  const bool cut = out.size() > most;
  if (cut) {
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80) --end;  // a whole character
    out.resize(end);
  }
  for (char& c : out) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  return escapedControls(out) + (cut ? "..." : "");
}

// The excerpt, or nothing when the text or the excerpt itself (its blanks
// for line ends, its escapes) holds a secret.
std::optional<std::string> safeExcerpt(std::string_view text, std::size_t most,
                                       const std::vector<std::string>& secrets) {
  if (echoesSecret(text, secrets)) return std::nullopt;
  std::string out = excerpt(text, most);
  if (echoesSecret(out, secrets)) return std::nullopt;
  return out;
}

}  // namespace

std::string quotedAnswer(std::string_view text, const std::vector<std::string>& secrets) {
  return safeExcerpt(text, 160, secrets).value_or("(" + std::string(kNotQuoted) + ")");
}

std::string describedAnswer(const HttpAnswer& answer, const std::vector<std::string>& secrets) {
  std::string out = "HTTP " + std::to_string(answer.status) + ", ";
  if (answer.contentType.empty()) {
    out += "no content type";
  } else {
    out += safeExcerpt(answer.contentType, 80, secrets).value_or("a content type not quoted");
  }
  out += ", " + std::to_string(answer.body.size()) + (answer.body.size() == 1 ? " byte" : " bytes");
  if (answer.body.empty()) return out;
  const std::optional<std::string> body = safeExcerpt(answer.body, 160, secrets);
  return out + (body ? ": " + *body : ", " + std::string(kNotQuoted));
}

}  // namespace ratedesk

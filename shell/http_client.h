// Blocking HTTP POST over libcurl, for the login service and the job log.
//
// Requests wait for their answer on the calling thread, within a connect and
// a total time-out. Only http and https are spoken; redirects are not followed;
// TLS certificates are verified.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "sheets/errors.h"

namespace ratedesk {

struct HttpTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds total{30000};
};

struct HttpAnswer {
  long status = 0;          // the HTTP status code
  std::string contentType;  // as the server named it; "" when it named none
  std::string body;
  std::string redirect;  // where a 3xx answer sends the request (not followed); "" for none
};

// No HTTP answer arrived. serverUnreachable() is true when the server could
// not be reached at all (the connection was refused, the name did not
// resolve, the time-out passed): a second request to it now would only wait
// as long again.
class NoAnswerError : public ServiceError {
 public:
  NoAnswerError(const std::string& reason, bool serverUnreachable)
      : ServiceError(reason), m_serverUnreachable(serverUnreachable) {}
  bool serverUnreachable() const { return m_serverUnreachable; }

 private:
  bool m_serverUnreachable;
};

// The longest answer taken: a push is answered with a few dozen bytes, a
// login with a few hundred, so anything near this is no answer of theirs.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{1} << 20;

// POSTs body with the given content type to url and gives the answer, whatever
// its status code. `shownUrl` stands for the URL in messages, so that a secret
// in the query never reaches one; a reason quotes a transport error as
// quotedAnswer does. Throws NoAnswerError when no answer arrives (refused,
// unresolvable, timed out, cut off, not http or https) and ServiceError when
// it is longer than kMaxAnswerBytes (read no further than that).
HttpAnswer httpPost(const std::string& url, const std::string& shownUrl, std::string_view body,
                    const std::string& contentType, const HttpTimeouts& timeouts,
                    const std::vector<std::string>& secrets = {});

// The text with each secret, as written, percent-encoded (either case of
// hex digits, a blank as "%20" or "+") or JSON-escaped, and the value of
// every "auth=" parameter replaced by "***". Empty secrets are skipped. For
// the URLs the program builds itself; text from a server is quoted by
// quotedAnswer.
std::string scrubSecrets(std::string_view text, const std::vector<std::string>& secrets);

// A short excerpt of a text from a server for a message: at most its first
// 160 bytes, cut between characters, with control characters escaped, so
// that it stays one line. None at all when the text echoes a secret or names
// an "auth" value in any encoding (echoesSecret): then "(not quoted: it
// echoes a secret of the request)".
std::string quotedAnswer(std::string_view text, const std::vector<std::string>& secrets);

// An answer for a message: "HTTP 500, text/html, 1234 bytes: " and its
// excerpt (quotedAnswer), or ", not quoted: it echoes a secret of the
// request" in its place. The content type is quoted the same way.
std::string describedAnswer(const HttpAnswer& answer, const std::vector<std::string>& secrets);

// Percent-encodes text for a URL query or a form field (RFC 3986 unreserved
// characters stay).
std::string urlEncode(const std::string& text);

}  // namespace ratedesk

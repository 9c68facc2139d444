// Blocking HTTP POST over libcurl, for the login service and the job log.
//
// Requests wait for their answer on the calling thread, within a connect and
// a total time-out. Only http and https are spoken; redirects are not followed;
// TLS certificates are verified.
#pragma once

#include <chrono>
#include <string>

namespace ratedesk {

struct HttpTimeouts {
  std::chrono::milliseconds connect{10000};
  std::chrono::milliseconds total{30000};
};

struct HttpAnswer {
  long status = 0;  // the HTTP status code
  std::string body;
};

// POSTs body with the given content type to url and gives the answer, whatever
// its status code. `shownUrl` stands for the URL in messages, so that a secret
// in the query never reaches one. Throws ServiceError when no answer arrives
// (refused, unresolvable, timed out, cut off, not http or https).
HttpAnswer httpPost(const std::string& url, const std::string& shownUrl, const std::string& body,
                    const std::string& contentType, const HttpTimeouts& timeouts);

// Percent-encodes text for a URL query or a form field (RFC 3986 unreserved
// characters stay).
std::string urlEncode(const std::string& text);

}  // namespace ratedesk

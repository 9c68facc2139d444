// The login service: checks an e-mail address and a password.
//
// The login window asks the service installed for the process; the desktop
// program installs the HTTP client, tests point it at a local stand-in.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "sheets/errors.h"
#include "sheets/scoped_override.h"
#include "shell/http_client.h"

namespace ratedesk {

class LoginService {
 public:
  virtual ~LoginService() = default;
  // True when the service accepts the pair. Throws ServiceError when it gives
  // no usable answer. The password never appears in a message.
  virtual bool check(const std::string& email, const std::string& password) = 0;
};

// The service installed for the process. Throws ServiceError when none is.
LoginService& currentLoginService();

// Installs a login service for its lifetime and restores the previous one after.
class ScopedLoginService : public SeamSlot<LoginService, ServiceError>::Scoped {
 public:
  explicit ScopedLoginService(LoginService& service);
};

// The truth of an answer's status: true for JSON true, a number other than 0,
// a non-empty text, array or object; false for false, null, 0 and the empty
// ones.
bool statusIsTrue(const nlohmann::json& status);

// The truth of an answer body's "data"."status". Throws ServiceError when the
// body is not JSON or lacks an object "data" holding "status".
bool loginAnswerStatus(const std::string& body);

// The form POST of "email" then "password" to base URL + "/api/v1/users/test".
// Past redirects, the HTTP status of the answer is not looked at: the body
// alone decides.
class HttpLoginService : public LoginService {
 public:
  explicit HttpLoginService(std::string baseUrl, HttpTimeouts timeouts = {});
  // The base URL from RATEDESK_LOGIN_URL ("" when it is unset).
  static HttpLoginService fromEnvironment();

  // Throws NoAnswerError when there is no base URL or no answer, and
  // ServiceError for a redirect (3xx, never followed: whatever it says is
  // not the service's) or an answer without status (whose reason leads with
  // the HTTP status when it is not a 2xx one).
  bool check(const std::string& email, const std::string& password) override;

 private:
  std::string m_baseUrl;
  HttpTimeouts m_timeouts;
};

}  // namespace ratedesk

#include "shell/login_service.h"

#include <utility>

#include "sheets/errors.h"
#include "sheets/text/shown_text.h"
#include "shell/settings.h"

namespace ratedesk {

namespace {
SeamSlot<LoginService, ServiceError> g_loginService("no login service is installed");
// Starts with the slash that joins it to the base URL, so the base is given without one at its
// end.
constexpr const char* kLoginPath = "/api/v1/users/test";
}  // namespace

LoginService& currentLoginService() { return g_loginService.current(); }

ScopedLoginService::ScopedLoginService(LoginService& service) : Scoped(g_loginService, service) {}

// Texts are judged by length alone, so "false" and "0" count as true, while the number 0 and ""
// count as false.
bool statusIsTrue(const nlohmann::json& status) {
  switch (status.type()) {
    case nlohmann::json::value_t::boolean: return status.get<bool>();
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return status.get<double>() != 0.0;
    case nlohmann::json::value_t::string: return !status.get_ref<const std::string&>().empty();
    case nlohmann::json::value_t::array:
    case nlohmann::json::value_t::object: return !status.empty();
    default: return false;  // null (and nothing else can come out of parsing)
  }
}

bool loginAnswerStatus(const std::string& body) {
  const auto answer = nlohmann::json::parse(body, nullptr, false);
  if (answer.is_discarded()) throw ServiceError("the login service's answer is not JSON");
  // The order of the tests matters: on a const JSON object, operator[] requires the key to exist,
  // so contains() has to come before each lookup.
  if (!answer.is_object() || !answer.contains("data") || !answer["data"].is_object()) {
    throw ServiceError("the login service's answer holds no \"data\" object");
  }
  const auto& data = answer["data"];
  if (!data.contains("status")) throw ServiceError("the login service's answer holds no \"data\".\"status\"");
  return statusIsTrue(data["status"]);
}

HttpLoginService::HttpLoginService(std::string baseUrl, HttpTimeouts timeouts)
    : m_baseUrl(std::move(baseUrl)), m_timeouts(timeouts) {}

HttpLoginService HttpLoginService::fromEnvironment() { return HttpLoginService(setting(kLoginUrlSetting)); }

bool HttpLoginService::check(const std::string& email, const std::string& password) {
  if (m_baseUrl.empty()) {
    throw NoAnswerError(
        std::string("the login service cannot be reached: the setting ") + kLoginUrlSetting + " is not set", false);
  }
  const std::string url = m_baseUrl + kLoginPath;
  const std::string form = "email=" + urlEncode(email) + "&password=" + urlEncode(password);
  const std::string shownUrl = escapedControls(scrubSecrets(url, {}));
  const HttpAnswer answer = httpPost(url, shownUrl, form, "application/x-www-form-urlencoded", m_timeouts, {password});
  // An answer from wherever a redirect points is not the service's verdict.
  if (answer.status >= 300 && answer.status < 400) {
    throw ServiceError("the login service answered HTTP " + std::to_string(answer.status) + ", a redirect to " +
                       (answer.redirect.empty() ? std::string("nowhere") : quotedAnswer(answer.redirect, {password})) +
                       ", which is not followed");
  }
  try {
    return loginAnswerStatus(answer.body);
  } catch (const ServiceError& e) {
    // The body alone decides; when it cannot, an error status is the likelier
    // cause, and what the reader of the message needs first.
    if (answer.status >= 200 && answer.status < 300) throw;
    throw ServiceError("the login service answered HTTP " + std::to_string(answer.status) + " (" + e.what() + ")");
  }
}

}  // namespace ratedesk

// The program's settings: environment variables, read once at start-up by
// the job log's and the login service's fromEnvironment.
//
//   RATEDESK_LOGIN_URL    login service base URL (scheme and host, no trailing "/")
//   RATEDESK_JOBLOG_URL   job-log database root, ending in "/"
//   RATEDESK_JOBLOG_AUTH  optional database secret or token; never logged or shown
#pragma once

#include <string>
#include <vector>

namespace ratedesk {

inline constexpr const char* kLoginUrlSetting = "RATEDESK_LOGIN_URL";
inline constexpr const char* kJobLogUrlSetting = "RATEDESK_JOBLOG_URL";
inline constexpr const char* kJobLogAuthSetting = "RATEDESK_JOBLOG_AUTH";

// The value of a setting; "" when it is unset.
std::string setting(const char* name);

// One line for each setting that the program needs and that is unset,
// naming the setting and what fails without it (never a value), e.g.
// "the setting RATEDESK_LOGIN_URL is not set: no login can be checked".
std::vector<std::string> missingSettings();

}  // namespace ratedesk

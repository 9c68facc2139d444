#include "shell/job_log.h"

#include <nlohmann/json.hpp>

#include <utility>

#include "sheets/errors.h"
#include "sheets/text/shown_text.h"
#include "shell/settings.h"

namespace ratedesk {

namespace {

SeamSlot<JobLog, ServiceError> g_jobLog("no job log is installed");

}  // namespace

JobLog& currentJobLog() { return g_jobLog.current(); }

ScopedJobLog::ScopedJobLog(JobLog& log) : Scoped(g_jobLog, log) {}

FirebaseJobLog::FirebaseJobLog(JobLogSettings settings) : m_settings(std::move(settings)) {}

FirebaseJobLog FirebaseJobLog::fromEnvironment() {
  return FirebaseJobLog({setting(kJobLogUrlSetting), setting(kJobLogAuthSetting), HttpTimeouts{}});
}

void FirebaseJobLog::push(const std::string& nodePath, const RecordText& record) {
  const std::string& base = m_settings.baseUrl;
  if (base.empty()) {
    throw ServiceError(std::string("the job log cannot be reached: the setting ") + kJobLogUrlSetting + " is not set");
  }
  if (base.back() != '/') {
    throw ServiceError(std::string("the job log cannot be reached: the setting ") + kJobLogUrlSetting +
                       " must end in \"/\"");
  }
  std::string url = base + nodePath + ".json";
  const std::vector<std::string> secrets = {m_settings.auth};
  const std::string shownUrl = escapedControls(scrubSecrets(url, secrets));
  if (!m_settings.auth.empty()) url += "?auth=" + urlEncode(m_settings.auth);

  const HttpAnswer answer = httpPost(url, shownUrl, record.view(), "application/json", m_settings.timeouts, secrets);

  const auto json = nlohmann::json::parse(answer.body, nullptr, false);
  const bool stored = answer.status == 200 && json.is_object() && json.contains("name");
  if (!stored) {
    throw ServiceError("the job log at " + shownUrl + " did not store the record (" + describedAnswer(answer, secrets) +
                       ")");
  }
}

}  // namespace ratedesk

// The job log: records pushed under node paths of a Firebase Realtime Database.
//
// Job runs and the login gate push through the job log installed for the
// process; the desktop program installs the Realtime Database client, tests
// the same client pointed at a local stand-in:
//   FirebaseJobLog log({"http://127.0.0.1:8123/", ""});
//   ScopedJobLog installed(log);
#pragma once

#include <string>

#include "sheets/errors.h"
#include "sheets/scoped_override.h"
#include "shell/http_client.h"
#include "shell/record_text.h"

namespace ratedesk {

class JobLog {
 public:
  virtual ~JobLog() = default;
  // Stores the record, its text written (shell/record_text.h), as a new
  // child of the node at nodePath (which ends in "/"). Throws ServiceError
  // when the record was not stored.
  virtual void push(const std::string& nodePath, const RecordText& record) = 0;
};

// The job log installed for the process. Throws ServiceError when none is.
JobLog& currentJobLog();

// Installs a job log for its lifetime and restores the previous one after.
class ScopedJobLog : public SeamSlot<JobLog, ServiceError>::Scoped {
 public:
  explicit ScopedJobLog(JobLog& log);
};

struct JobLogSettings {
  std::string baseUrl;  // the database root, ending in "/"; "" when not set
  std::string auth;     // the REST "auth" parameter; "" sends none
  HttpTimeouts timeouts;
};

// The Realtime Database REST push: POST of the record's text, as it was
// written, to base URL + node path + ".json" (with "?auth=..." when a secret
// is set). A push counts only when the database answers HTTP 200 with a
// JSON object holding "name".
class FirebaseJobLog : public JobLog {
 public:
  explicit FirebaseJobLog(JobLogSettings settings);
  // Settings from RATEDESK_JOBLOG_URL and RATEDESK_JOBLOG_AUTH.
  static FirebaseJobLog fromEnvironment();

  // Throws ServiceError: no base URL, one not ending in "/", no answer, or an
  // answer that is not a stored push. Messages never hold the secret.
  void push(const std::string& nodePath, const RecordText& record) override;

 private:
  JobLogSettings m_settings;
};

}  // namespace ratedesk

// The busy cursor while the program waits on the login service or the job
// log: their requests block the user-interface thread, so without it the
// window would only freeze.
#pragma once

#include "shell/job_log.h"
#include "shell/login_service.h"

namespace ratedesk {

// Shows the wait cursor over every window of the application for its
// lifetime, on screen before the constructor returns.
class BusyCursor {
 public:
  BusyCursor();
  ~BusyCursor();
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

// A job log that shows the busy cursor around each push of another.
class BusyJobLog : public JobLog {
 public:
  explicit BusyJobLog(JobLog& inner) : m_inner(inner) {}
  void push(const std::string& nodePath, const RecordText& record) override;

 private:
  JobLog& m_inner;
};

// A login service that shows the busy cursor around each check of another.
class BusyLoginService : public LoginService {
 public:
  explicit BusyLoginService(LoginService& inner) : m_inner(inner) {}
  bool check(const std::string& email, const std::string& password) override;

 private:
  LoginService& m_inner;
};

}  // namespace ratedesk

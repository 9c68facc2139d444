// What the shell's tests share: a stand-in over real HTTP with the job-log
// client pointed at it, a clock that steps, and the local time zone fixed.
#pragma once

#include <chrono>
#include <string>

#include "shell/job_log.h"
#include "shell/timestamp.h"
#include "tests/standin/standin_server.h"

namespace ratedesk::test {

// Fixes the local time zone to UTC for this process, so that timestamp
// texts do not depend on the machine.
void useUtc();

// A clock reading 2024-03-05 09:15:00 first and 1.5 s later at each reading.
class SteppingClock {
 public:
  SteppingClock();

 private:
  TimePoint m_next;
  ScopedClock m_installed;
};

// The stand-in on an ephemeral port with the real job-log client installed
// against it (short time-outs, so that stall tests stay quick).
class StandInJobLog {
 public:
  explicit StandInJobLog(standin::Options options = {}, std::string auth = "");

  standin::Server& server() { return m_server; }
  FirebaseJobLog& log() { return m_log; }

 private:
  standin::Server m_server;
  FirebaseJobLog m_log;
  ScopedJobLog m_installed;
};

// The stand-in's request path of a push to a node: "/" + node + ".json".
std::string pushPath(const std::string& nodePath);

// A port on 127.0.0.1 that nobody listens on (bound, then closed).
int closedPort();

// A server on 127.0.0.1 that takes connections and never answers: the
// system completes each connection, and nothing ever reads from it.
class SilentServer {
 public:
  SilentServer();  // fails the test when it cannot listen
  ~SilentServer();
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // "http://127.0.0.1:PORT/".
  std::string url() const;
  // The connections made to it since the last call.
  int takeConnections();

 private:
  int m_fd = -1;
  int m_port = 0;
};

}  // namespace ratedesk::test

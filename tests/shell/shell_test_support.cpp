#include "tests/shell/shell_test_support.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <utility>

namespace ratedesk::test {

namespace {

TimePoint marchFifth() {
  // 2024-03-05 09:15:00 UTC
  return TimePoint(std::chrono::seconds(1709630100));
}

// Lets the initialiser list start the server before jobLogUrl() is read, as the port is known only
// after start().
standin::Server& started(standin::Server& server) {
  server.start();
  return server;
}

}  // namespace

void useUtc() {
  setenv("TZ", "UTC0", 1);
  tzset();
}

SteppingClock::SteppingClock()
    : m_next(marchFifth()), m_installed([this] {
        const TimePoint now = m_next;
        m_next += std::chrono::milliseconds(1500);
        return now;
      }) {
  useUtc();
}

StandInJobLog::StandInJobLog(standin::Options options, std::string auth)
    : m_server(std::move(options)),
      m_log({started(m_server).jobLogUrl(), std::move(auth),
             HttpTimeouts{std::chrono::milliseconds(2000), std::chrono::milliseconds(3000)}}),
      m_installed(m_log) {}

std::string pushPath(const std::string& nodePath) { return "/" + nodePath + ".json"; }

int closedPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel pick a free port; getsockname then tells which.
  address.sin_port = 0;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

SilentServer::SilentServer() : m_fd(socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool listening =
      m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 16) == 0 &&
      getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 && fcntl(m_fd, F_SETFL, O_NONBLOCK) == 0;
  EXPECT_TRUE(listening) << "cannot listen on 127.0.0.1";
  m_port = ntohs(address.sin_port);
}

SilentServer::~SilentServer() {
  takeConnections();
  if (m_fd >= 0) close(m_fd);
}

std::string SilentServer::url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

int SilentServer::takeConnections() {
  // Connections wait in the listening queue until accepted, also those the
  // client has given up on since.
  int count = 0;
  for (int fd; (fd = accept(m_fd, nullptr, nullptr)) >= 0; ++count) close(fd);
  return count;
}

}  // namespace ratedesk::test

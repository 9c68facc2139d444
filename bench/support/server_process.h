// A server process that a benchmark starts on 127.0.0.1: stopped (SIGTERM)
// and reaped when its owner goes. The benchmarks that start one run on
// Linux only.
//
//   ServerProcess standIn = ServerProcess::standIn(program, folder);
//   push(standIn.url() + "Job_Details/...");
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace ratedesk::bench {

class ServerProcess {
 public:
  // A child the caller forked, serving at url.
  ServerProcess(pid_t pid, std::string url) : m_pid(pid), m_url(std::move(url)) {}
  ~ServerProcess() { stop(); }
  ServerProcess(ServerProcess&& other) noexcept
      : m_pid(std::exchange(other.m_pid, -1)), m_url(std::move(other.m_url)) {}
  ServerProcess& operator=(ServerProcess&&) = delete;
  ServerProcess(const ServerProcess&) = delete;
  ServerProcess& operator=(const ServerProcess&) = delete;

  // The local stand-in of the job log (ratedesk-standin) on a port of its
  // choosing, its output dropped: a fresh one for each measurement, so that
  // the records it keeps do not pile up. Throws std::runtime_error when it
  // does not tell its port within 10 s.
  static ServerProcess standIn(const std::string& program, const std::filesystem::path& folder) {
    const std::string portFile = (folder / "standin.port").string();
    std::filesystem::remove(portFile);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("cannot fork");
    if (pid == 0) {
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, 1);
      ::dup2(null, 2);
      ::execl(program.c_str(), program.c_str(), "--port", "0", "--port-file", portFile.c_str(), nullptr);
      ::_exit(127);
    }
    ServerProcess server(pid, "");
    for (int i = 0; i < 1000 && server.m_url.empty(); ++i) {
      std::ifstream in(portFile);
      std::string port;
      if (in >> port && !port.empty()) server.m_url = "http://127.0.0.1:" + port + "/";
      if (server.m_url.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (server.m_url.empty()) throw std::runtime_error("the stand-in did not start: " + program);
    return server;
  }

  const std::string& url() const { return m_url; }

 private:
  void stop() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  pid_t m_pid = -1;
  std::string m_url;
};

}  // namespace ratedesk::bench

// The job log's push of a large record over loopback, against the curl
// program sending the same bytes to the same server.
//
// For each size (default 50, 100 and 200 MB) a Rate Difference Finder record
// of that many bytes is made (the "Updates" of generated differences) and
// saved to a file; then, each the best of several runs:
//   write: the record's text written, as the job's record maker writes it;
//   push:  FirebaseJobLog::push of that text, from the call to its return
//          (the answer read and checked);
//   curl:  the curl process, from start to exit, sending the saved file
//          (curl -s --data-binary @FILE -H "Content-Type: application/json").
// Two servers on 127.0.0.1, each a process of its own: a bare HTTP server
// of this program's that reads each body whole and drops it (the transfer
// alone), and ratedesk-standin, which checks and stores each record (started
// afresh for each size). Beside each time: the growth per size doubled; then
// (write + push) / curl, the record's push as the program makes it against
// curl's (target at most 2).
//
// usage: bench_push [--sizes MB,...] [--runs R] [--data DIR]
//   DIR (default ./push_bench_data) keeps the saved records.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/server_process.h"
#include "bench/support/timing.h"
#include "sheets/text/json_writer.h"
#include "shell/job_log.h"
#include "shell/record_text.h"

namespace ratedesk {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bench_push: %s\n", why.c_str());
  std::exit(2);
}

// The bare server: each connection's request head read, "100 Continue"
// sent when it is expected, Content-Length bytes read in 1 MiB pieces and
// dropped, and a push's answer sent.
[[noreturn]] void serveAndDrop(int listening) {
  std::vector<char> buffer(std::size_t{1} << 20);
  for (;;) {
    const int c = ::accept(listening, nullptr, nullptr);
    if (c < 0) continue;
    std::string head;
    std::size_t headEnd = std::string::npos;
    while (headEnd == std::string::npos) {
      const ssize_t n = ::recv(c, buffer.data(), 65536, 0);
      if (n <= 0) break;
      head.append(buffer.data(), static_cast<std::size_t>(n));
      headEnd = head.find("\r\n\r\n");
    }
    if (headEnd == std::string::npos) {
      ::close(c);
      continue;
    }
    std::string lower = head.substr(0, headEnd);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    std::uint64_t length = 0;
    if (const std::size_t at = lower.find("\r\ncontent-length:"); at != std::string::npos) {
      length = std::strtoull(lower.c_str() + at + 17, nullptr, 10);
    }
    if (lower.find("\r\nexpect: 100-continue") != std::string::npos) {
      static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
      ::send(c, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
    }
    std::uint64_t got = head.size() - (headEnd + 4);
    while (got < length) {
      const ssize_t n = ::recv(c, buffer.data(), std::min<std::uint64_t>(buffer.size(), length - got), 0);
      if (n <= 0) break;
      got += static_cast<std::uint64_t>(n);
    }
    const std::string body = got == length ? R"({"name":"-bench"})" : R"({"error":"cut off"})";
    const std::string answer = std::string(got == length ? "HTTP/1.1 200 OK" : "HTTP/1.1 400 Bad Request") +
                               "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                               "\r\nConnection: close\r\n\r\n" + body;
    ::send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
    ::close(c);
  }
}

// The bare server of this program, on a port of its own.
bench::ServerProcess bareServer() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    fail("cannot listen on 127.0.0.1");
  }
  const pid_t pid = ::fork();
  if (pid < 0) fail("cannot fork");
  if (pid == 0) serveAndDrop(fd);
  ::close(fd);
  return {pid, "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/"};
}

// The record of a Rate Difference Finder run with differences enough for
// about `bytes` of text, as the record maker writes it.
RecordText makeRecord(std::uint64_t bytes) {
  RecordWriter out;
  JsonWriter& json = out.json();
  json.beginObject();
  json.key("Rates");
  json.beginObject();
  json.key("Start");
  json.string("2024-03-05 09:15:00");
  json.key("End");
  json.string("2024-03-05 09:15:04.250000");
  json.key("Status");
  json.string("Successfull");
  json.key("Updates");
  json.beginObject();
  static const char* kContainers[] = {"20Gp", "40Gp", "40Hc"};
  static const char* kDestinations[] = {"AUEC", "AUSYD", "AUMEL"};
  for (std::uint64_t i = 0; out.written() < bytes; ++i) {
    json.key(std::to_string(i + 1));
    json.beginObject();
    json.key("Origin");
    const char origin[] = {'C', 'N', static_cast<char>('A' + i % 26), static_cast<char>('A' + i / 26 % 26),
                           static_cast<char>('A' + i / 676 % 26)};
    json.string(std::string_view(origin, sizeof origin));
    json.key("Destination");
    json.string(kDestinations[i / 3 % 3]);
    json.key("Cubic_Value");
    json.string(kContainers[i % 3]);
    json.key("Old_Rate");
    if (i % 97 == 0) {
      json.string("ON REQUEST");
    } else {
      json.number(800.0 + 25.0 * static_cast<double>(i % 48));
    }
    json.key("New_Rate");
    json.number(825.0 + 25.0 * static_cast<double>(i % 48) + (i % 5 == 0 ? 0.5 : 0.0));
    json.endObject();
  }
  json.endObject();
  json.endObject();
  json.endObject();
  return out.finish();
}

// The curl process sending file to url; its seconds from start to exit.
double curlSeconds(const std::string& file, const std::string& url) {
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) fail("cannot fork");
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    const std::string data = "@" + file;
    ::execlp("curl", "curl", "-s", "-S", "-f", "--data-binary", data.c_str(), "-H", "Content-Type: application/json",
             url.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fail("curl failed (exit status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
         "; is the curl program installed?)");
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

struct Row {
  double mb = 0;
  double write = 0;
  double push = 0;
  double curl = 0;
};

std::string growth(const std::vector<Row>& rows, double Row::*field) {
  if (rows.size() < 2) return "    -";
  char text[16];
  std::snprintf(text, sizeof text, "x%.2f", rows.back().*field / rows[rows.size() - 2].*field);
  return text;
}

int run(int argc, char** argv) {
  std::vector<std::uint64_t> sizes = {50, 100, 200};
  int runs = 3;
  fs::path data = "push_bench_data";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--sizes" && hasValue) {
      sizes.clear();
      std::stringstream list(argv[++i]);
      for (std::string mb; std::getline(list, mb, ',');) sizes.push_back(std::strtoull(mb.c_str(), nullptr, 10));
    } else if (arg == "--runs" && hasValue) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--data" && hasValue) {
      data = argv[++i];
    } else {
      fail("unknown option " + arg + " (see the comment at the top of bench/push/push_bench.cpp)");
    }
  }
  fs::create_directories(data);
  const std::string standIn = (fs::read_symlink("/proc/self/exe").parent_path() / "ratedesk-standin").string();
  if (!fs::exists(standIn)) fail(standIn + " is missing: build it first");

  std::printf("%u cores; best of %d runs; ratio (write + push) / curl: target at most 2\n",
              std::thread::hardware_concurrency(), runs);
  std::printf("%-10s %8s | %8s %6s | %8s %6s | %8s %6s | %6s\n", "server", "MB", "write s", "growth", "push s",
              "growth", "curl s", "growth", "ratio");
  bool over = false;
  for (const bool bare : {true, false}) {
    std::vector<Row> rows;
    for (const std::uint64_t mb : sizes) {
      Row row;
      RecordText record;
      row.write = bench::best([&] { record = makeRecord(mb * 1'000'000); }, runs);
      row.mb = static_cast<double>(record.view().size()) / 1e6;
      const std::string file = (data / ("record_" + std::to_string(mb) + ".json")).string();
      if (!fs::exists(file) || fs::file_size(file) != record.view().size()) {
        std::ofstream(file, std::ios::binary)
            .write(record.view().data(), static_cast<std::streamsize>(record.view().size()));
      }
      const bench::ServerProcess server = bare ? bareServer() : bench::ServerProcess::standIn(standIn, data);
      FirebaseJobLog log({server.url(), "", HttpTimeouts{std::chrono::seconds(10), std::chrono::seconds(120)}});
      const std::string url = server.url() + "Job_Details/Ratesheet_Updates/0xbench/.json";
      row.push = 1e300;
      row.curl = 1e300;
      for (int r = 0; r < runs; ++r) {  // in turns, so that both see the same machine
        row.push =
            std::min(row.push, bench::secondsOf([&] { log.push("Job_Details/Ratesheet_Updates/0xbench/", record); }));
        row.curl = std::min(row.curl, curlSeconds(file, url));
      }
      rows.push_back(row);
      const double ratio = (row.write + row.push) / row.curl;
      over = over || ratio > 2.0;
      std::printf("%-10s %8.1f | %8.3f %6s | %8.3f %6s | %8.3f %6s | %6.2f\n", bare ? "bare" : "stand-in", row.mb,
                  row.write, growth(rows, &Row::write).c_str(), row.push, growth(rows, &Row::push).c_str(), row.curl,
                  growth(rows, &Row::curl).c_str(), ratio);
      std::fflush(stdout);
    }
  }
  std::printf("(write + push) / curl %s the target of at most 2\n", over ? "EXCEEDS" : "within");
  return over ? 1 : 0;
}

}  // namespace
}  // namespace ratedesk

int main(int argc, char** argv) {
  try {
    return ratedesk::run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_push: %s\n", e.what());
    return 2;
  }
}

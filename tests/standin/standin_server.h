// A local stand-in for the two services outside the program, for development
// and tests: the login service and the part of the Firebase Realtime
// Database REST interface that the job log uses.
//
//   POST /api/v1/users/test   form "email", "password": {"data": {"status": true|false}}
//   POST /<node path>.json    push: stores the JSON body as a new child under a
//                             time-ordered push id, answers {"name": id}
//   GET  /<node path>.json    the node's value, or null
//
// It serves 127.0.0.1 only. Faults (stall, HTTP 500, nonsense, an answer that
// echoes the request, an answer of many megabytes, refusal) can be switched
// on for fault tests.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ratedesk::standin {

// The echoes answer with the request as it arrived (request line with its
// query, the query decoded, the body), as error pages of proxies and
// frameworks do: EchoPage as an HTTP 500 HTML page, EchoText as an HTTP 200
// text, EchoJson as an HTTP 200 JSON object {"error": ...}. Huge answers HTTP
// 200 with a JSON object padded to hugeBytes, that would be a stored push or
// an accepted login but for its size.
enum class Fault { None, Stall, Error500, Nonsense, EchoPage, EchoText, EchoJson, Huge };

// A fault for the first `count` requests of one service (every request when
// count is negative).
struct FaultRule {
  Fault fault = Fault::None;
  int count = -1;
};

struct Options {
  std::vector<std::pair<std::string, std::string>> users;  // e-mail, password
  std::string auth;                                        // the "auth" secret the database wants; "" for none
  std::string dataFile;                                    // where the database is kept; "" for memory only
  std::optional<std::string> loginAnswer;                  // a fixed body for every login
  int loginAnswerStatus = 200;                             // its HTTP status
  FaultRule loginFault;
  FaultRule jobLogFault;
  int stallMs = 2000;                            // how long a stalled request waits before its answer
  std::size_t hugeBytes = std::size_t{3} << 20;  // the size of a Huge answer
  int refuseAfter = -1;                          // stop listening after this many requests (refusing later ones)
  // How the echoes encode the request they echo (as a framework's error
  // page escapes what it shows); unset, it stands as it arrived.
  std::function<std::string(const std::string& request)> echoEncoding;
};

// A push as it arrived: the request path and the body, unparsed. The body
// is the stored record's own text (shared with it, never copied), and of a
// push that was not stored it is kept only up to kKeptBodyBytes: three
// pushes of large records take the records' bytes, no more.
inline constexpr std::size_t kKeptBodyBytes = std::size_t{1} << 20;
struct Push {
  std::string path;
  std::shared_ptr<const std::string> text;  // the body; null when it was not kept
  std::uint64_t bytes = 0;                  // the body's length
  bool stored = false;
  // The body, "" when it was not kept.
  const std::string& body() const;
};

// A login request as it arrived, without the password.
struct LoginRequest {
  std::vector<std::string> fieldNames;  // in the order sent
  std::string email;
  std::string contentType;
};

// Parses "a=1&b=x+y" into name, value pairs in order (percent and "+" decoded).
std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body);

// A Firebase-style push id: 8 characters of milliseconds since 1970 and 12
// random ones, so that ids sort in push order.
class PushIds {
 public:
  std::string next(long long millis);

 private:
  long long m_lastMillis = -1;
  int m_last[12] = {};
};

// True when every key in value is one the database accepts (not empty, none of
// ". $ # [ ] /", no control character).
bool validKeys(const nlohmann::ordered_json& value);

class Server {
 public:
  explicit Server(Options options);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:port (0 for an ephemeral port) and serves on a thread of
  // its own. Gives the port. Throws std::runtime_error when it cannot bind.
  int start(int port = 0);
  // Binds and serves on the calling thread until stop(). Calls ready(port)
  // once listening. Gives false when it cannot bind.
  bool run(int port, const std::function<void(int)>& ready);
  void stop();

  // "http://127.0.0.1:PORT/" (the job-log base URL) and without the "/" (the
  // login service's base URL).
  std::string jobLogUrl() const;
  std::string loginUrl() const;

  nlohmann::ordered_json data() const;
  // The value at a node path such as "Login_Details/0x1a/"; null when absent.
  nlohmann::ordered_json node(const std::string& path) const;
  std::vector<Push> pushes() const;
  std::vector<LoginRequest> logins() const;

 private:
  void joinStopper();
  struct Impl;
  std::unique_ptr<Impl> m;
};

}  // namespace ratedesk::standin

#include "tests/standin/standin_server.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/standin/ordered_parse.h"
#include "tests/standin/record_store.h"

namespace ratedesk::standin {

using nlohmann::ordered_json;

namespace {

// The 64 characters stand in ascending ASCII order, so ids compare as texts the way their digits
// compare as numbers.
constexpr const char* kPushChars = "-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr const char* kLoginPath = "/api/v1/users/test";

// Gives -1 for a character that is no hex digit, which formDecode uses to leave a broken escape as
// it is.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes a form text: "a%40b+c" becomes "a@b c". A percent sign without two hex digits after it
// is copied, so "50%" stays "50%".
std::string formDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// "/a/b//c/.json" -> {"a", "b", "c"}; nothing when the path does not end in ".json".
std::optional<std::vector<std::string>> nodeSegments(const std::string& path) {
  // A path of just "/.json" passes this check and yields an empty list, which stands for the root
  // of the database.
  const std::string suffix = ".json";
  if (path.size() < suffix.size() || path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return std::nullopt;
  }
  std::vector<std::string> segments;
  std::string current;
  for (const char c : path.substr(0, path.size() - suffix.size())) {
    if (c == '/') {
      if (!current.empty()) segments.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) segments.push_back(current);
  return segments;
}

// Lets tests name a node without the suffix, yet split it by the same rules as a request path. The
// suffix is added here, so the fallback value is not needed in practice.
std::vector<std::string> splitPath(const std::string& nodePath) {
  return nodeSegments("/" + nodePath + ".json").value_or(std::vector<std::string>{});
}

void sendJson(httplib::Response& res, int status, const ordered_json& body) {
  res.status = status;
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parseForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t start = 0;
  // The last field sets start to size + 1, which ends the loop. A body ending in "&" gets one more
  // round with an empty field, which is skipped.
  while (start <= body.size() && !body.empty()) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string field = body.substr(start, end - start);
    // Splitting comes before decoding, so an encoded "&" or "=" stays inside its value: "p=1%262"
    // gives "1&2". Only the first "=" separates, and a field without one gets an empty value.
    const std::size_t eq = field.find('=');
    if (!field.empty()) {
      fields.emplace_back(formDecode(field.substr(0, eq)),
                          eq == std::string::npos ? std::string() : formDecode(field.substr(eq + 1)));
    }
    start = end + 1;
  }
  return fields;
}

const std::string& Push::body() const {
  static const std::string kNone;
  return text ? *text : kNone;
}

// Makes an id of 20 characters: eight for the time, then twelve random ones. It changes the
// remembered time and digits without locking, so push() calls it while holding the server's lock.
std::string PushIds::next(long long millis) {
  static thread_local std::mt19937 random{std::random_device{}()};
  const bool sameMillis = millis == m_lastMillis;
  m_lastMillis = millis;
  std::string id(20, '-');
  long long t = millis;
  // Writes the time in base 64 from the right, padding with "-", the digit zero. 65 is 1 * 64 + 1
  // and gives "------00", since "0" is the digit one.
  for (int i = 7; i >= 0; --i) {
    id[static_cast<std::size_t>(i)] = kPushChars[t % 64];
    t /= 64;
  }
  if (!sameMillis) {
    for (int& r : m_last) r = static_cast<int>(random() % 64);
  } else {
    // Same millisecond: the random part counts up, so the ids keep their order.
    int i = 11;
    // Adds one with carry: trailing digits of 63 become 0 and the digit before them goes up, so 5,
    // 63 turns into 6, 0.
    for (; i >= 0 && m_last[i] == 63; --i) m_last[i] = 0;
    if (i >= 0) ++m_last[i];
  }
  for (int i = 0; i < 12; ++i) id[static_cast<std::size_t>(8 + i)] = kPushChars[m_last[i]];
  return id;
}

bool validKeys(const ordered_json& value) {
  if (value.is_array()) {
    for (const auto& item : value) {
      if (!validKeys(item)) return false;
    }
    return true;
  }
  if (!value.is_object()) return true;
  for (const auto& [key, item] : value.items()) {
    if (!validKey(key) || !validKeys(item)) return false;
  }
  return true;
}

struct Server::Impl {
  Options options;
  httplib::Server http;
  int port = 0;
  // Runs the accept loop after start(); stays empty under run(), which uses the caller's thread.
  std::thread listener;
  // Stops the server once the request limit is reached; joined by joinStopper().
  std::thread stopper;
  // Set by whoever stops the server first, so that at most one stopper thread is created.
  std::atomic<bool> stopping{false};

  mutable std::mutex lock;  // guards everything below
  RecordStore data;
  PushIds ids;
  std::vector<Push> pushes;
  std::vector<LoginRequest> logins;
  int requests = 0;
  int loginFaults = 0;
  int jobLogFaults = 0;

  explicit Impl(Options o) : options(std::move(o)) {
    if (!options.dataFile.empty() && std::filesystem::exists(options.dataFile)) {
      std::ifstream in(options.dataFile, std::ios::binary);
      try {
        data = RecordStore(std::string(std::istreambuf_iterator<char>(in), {}));
      } catch (const std::runtime_error&) {
        throw std::runtime_error("the data file " + options.dataFile + " holds no JSON object");
      }
    }
    routes();
  }

  // Counts a request; past refuseAfter the stand-in stops listening.
  void countRequest() {
    std::lock_guard<std::mutex> guard(lock);
    ++requests;
    // With a limit of 3 the third request starts the stop, and its handler still goes on to an
    // answer because the stopping happens on another thread. A negative limit means none.
    if (options.refuseAfter >= 0 && requests >= options.refuseAfter && !stopping.exchange(true)) {
      stopper = std::thread([this] { http.stop(); });
    }
  }

  // The fault for this request of a service, if one applies.
  Fault faultFor(const FaultRule& rule, int& used) {
    std::lock_guard<std::mutex> guard(lock);
    // A negative count applies the fault without limit. With a count of 2 the first two requests
    // get it and the third is answered normally.
    if (rule.fault == Fault::None || (rule.count >= 0 && used >= rule.count)) return Fault::None;
    ++used;
    return rule.fault;
  }

  // Answers a fault; false when there is none.
  bool answerFault(Fault fault, const httplib::Request& req, const std::string& body, httplib::Response& res) {
    switch (fault) {
      case Fault::None: return false;
      case Fault::Stall:
        std::this_thread::sleep_for(std::chrono::milliseconds(options.stallMs));
        sendJson(res, 504, {{"error", "stand-in stalled"}});
        return true;
      case Fault::Error500: sendJson(res, 500, {{"error", "stand-in internal error"}}); return true;
      case Fault::Nonsense:
        res.status = 200;
        res.set_content("<html><body>stand-in nonsense</body></html>", "text/html");
        return true;
      case Fault::EchoPage:
        res.status = 500;
        res.set_content("<html><body><h1>Bad request</h1><pre>" + echo(req, body) + "</pre></body></html>",
                        "text/html");
        return true;
      case Fault::EchoText:
        res.status = 200;
        res.set_content(echo(req, body), "text/plain");
        return true;
      case Fault::EchoJson: sendJson(res, 200, {{"error", echo(req, body)}}); return true;
      case Fault::Huge:
        sendJson(res, 200,
                 {{"name", "-Huge"}, {"data", {{"status", true}}}, {"padding", std::string(options.hugeBytes, 'x')}});
        return true;
    }
    return false;
  }

  std::string echo(const httplib::Request& req, const std::string& body) const {
    std::string text = req.method + " " + req.target + " " + req.version + "\n";
    for (const auto& [name, value] : req.params) text += "param " + name + ": " + value + "\n";
    text += body;
    return options.echoEncoding ? options.echoEncoding(text) : text;
  }

  void save() const {
    if (options.dataFile.empty()) return;
    const std::string temporary = options.dataFile + ".tmp";
    {
      std::ofstream out(temporary, std::ios::trunc | std::ios::binary);
      data.write(out, true);
      out << '\n';
    }
    std::filesystem::rename(temporary, options.dataFile);
  }

  void login(const httplib::Request& req, const std::string& body, httplib::Response& res) {
    countRequest();
    if (answerFault(faultFor(options.loginFault, loginFaults), req, body, res)) return;
    LoginRequest seen;
    seen.contentType = req.get_header_value("Content-Type");
    std::string password;
    for (const auto& [name, value] : parseForm(body)) {
      seen.fieldNames.push_back(name);
      if (name == "email") seen.email = value;
      if (name == "password") password = value;
    }
    {
      std::lock_guard<std::mutex> guard(lock);
      logins.push_back(seen);
    }
    if (options.loginAnswer) {
      res.status = options.loginAnswerStatus;
      res.set_content(*options.loginAnswer, "application/json");
      return;
    }
    for (const auto& [email, userPassword] : options.users) {
      if (email == seen.email && userPassword == password) {
        sendJson(res, 200, {{"data", {{"status", true}}}});
        return;
      }
    }
    sendJson(res, 401, {{"data", {{"status", false}}}, {"message", "Invalid e-mail or password"}});
  }

  // An empty auth option leaves the database open. On false the 401 has already been written, so
  // the caller just returns.
  bool authorised(const httplib::Request& req, httplib::Response& res) {
    if (options.auth.empty() || req.get_param_value("auth") == options.auth) return true;
    sendJson(res, 401, {{"error", "Permission denied"}});
    return false;
  }

  // A push: the body checked once as it stands (a record of many megabytes
  // is never built into a tree) and stored as it arrived.
  void push(const httplib::Request& req, std::shared_ptr<const std::string> body, httplib::Response& res) {
    countRequest();
    const auto segments = nodeSegments(req.path);
    if (!segments) return sendJson(res, 404, {{"error", "the path must end in .json"}});
    if (!authorised(req, res)) return;
    std::size_t logged = 0;
    {
      std::lock_guard<std::mutex> guard(lock);
      logged = pushes.size();
      pushes.push_back({req.path, body, body->size(), false});
    }
    // Only what is stored keeps its body beyond a small one.
    const auto unstored = [&] {
      std::lock_guard<std::mutex> guard(lock);
      if (body->size() > kKeptBodyBytes) pushes[logged].text.reset();
    };
    if (answerFault(faultFor(options.jobLogFault, jobLogFaults), req, *body, res)) return unstored();
    const TextCheck check = checkText(*body);
    if (check != TextCheck::Valid) {
      unstored();
      return sendJson(
          res, 400,
          {{"error", check == TextCheck::BadKey ? "Invalid data; couldn't parse key."
                                                : "Invalid data; couldn't parse JSON object, array, or value."}});
    }
    std::lock_guard<std::mutex> guard(lock);
    const auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    const std::string id = ids.next(now.count());
    data.add(*segments, id, body);
    save();
    pushes[logged].stored = true;
    sendJson(res, 200, {{"name", id}});
  }

  // A POST: its body read whole, into one buffer sized from its length.
  void post(const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
    auto body = std::make_shared<std::string>();
    const std::string length = req.get_header_value("Content-Length");
    body->reserve(std::min<std::size_t>(std::strtoull(length.c_str(), nullptr, 10), std::size_t{1} << 30));
    read([&](const char* data, std::size_t size) {
      body->append(data, size);
      return true;
    });
    // A byte-order mark that JSON may lead with is no part of the value kept.
    if (body->starts_with("\xEF\xBB\xBF")) body->erase(0, 3);
    if (req.path == kLoginPath) return login(req, *body, res);
    push(req, std::move(body), res);
  }

  void get(const httplib::Request& req, httplib::Response& res) {
    countRequest();
    const auto segments = nodeSegments(req.path);
    if (!segments) return sendJson(res, 404, {{"error", "the path must end in .json"}});
    if (!authorised(req, res)) return;
    std::string text;
    {
      std::lock_guard<std::mutex> guard(lock);
      text = data.text(*segments);
    }
    res.status = 200;
    res.set_content(text, "application/json; charset=utf-8");
  }

  void routes() {
    http.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res,
                               const httplib::ContentReader& read) { post(req, res, read); });
    http.Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) { get(req, res); });
  }
};

Server::Server(Options options) : m(std::make_unique<Impl>(std::move(options))) {}

// Joins the threads, as destroying a std::thread that is still joinable would terminate the
// process.
Server::~Server() { stop(); }

// Port 0 takes a free port. A failed bind leaves a port of zero or less and throws here, whereas
// run() reports it by returning false.
int Server::start(int port) {
  m->port = port == 0 ? m->http.bind_to_any_port("127.0.0.1") : (m->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (m->port <= 0) throw std::runtime_error("the stand-in cannot listen on 127.0.0.1:" + std::to_string(port));
  m->listener = std::thread([this] { m->http.listen_after_bind(); });
  // stop() is a no-op until the listener runs: wait for it, so that a quick
  // stop never leaves the listener blocked in accept().
  while (!m->http.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return m->port;
}

bool Server::run(int port, const std::function<void(int)>& ready) {
  m->port = port == 0 ? m->http.bind_to_any_port("127.0.0.1") : (m->http.bind_to_port("127.0.0.1", port) ? port : -1);
  if (m->port <= 0) return false;
  ready(m->port);
  m->http.listen_after_bind();
  // The loop may have been ended by the stopper thread, which has to be joined before the server
  // can be destroyed.
  joinStopper();
  return true;
}

// May be called again, as the destructor does after an explicit stop: finished threads are no
// longer joinable. Setting the flag first keeps a late request from starting a stopper.
void Server::stop() {
  m->stopping = true;
  m->http.stop();
  if (m->listener.joinable()) m->listener.join();
  joinStopper();
}

void Server::joinStopper() {
  std::thread stopper;
  {
    // The stopper is assigned under the lock: taking it waits for that.
    std::lock_guard<std::mutex> guard(m->lock);
    // Moved out under the lock but joined outside it, so handlers that still need the lock can
    // finish. A second call finds nothing left to join.
    stopper = std::move(m->stopper);
  }
  if (stopper.joinable()) stopper.join();
}

std::string Server::jobLogUrl() const { return loginUrl() + "/"; }

// Meaningful only after start() or run() has bound a port; until then the port is 0.
std::string Server::loginUrl() const { return "http://127.0.0.1:" + std::to_string(m->port); }

ordered_json Server::data() const { return node(""); }

ordered_json Server::node(const std::string& path) const {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(m->lock);
    text = m->data.text(splitPath(path));
  }
  return parseInOrder(text);
}

// Includes pushes that were refused or met a fault; the stored flag of an entry starts as false.
std::vector<Push> Server::pushes() const {
  std::lock_guard<std::mutex> guard(m->lock);
  return m->pushes;
}

std::vector<LoginRequest> Server::logins() const {
  std::lock_guard<std::mutex> guard(m->lock);
  return m->logins;
}

}  // namespace ratedesk::standin

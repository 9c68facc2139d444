// ratedesk-standin: the local stand-in for the login service and the job-log
// database, for development, the demo and tests. Not part of the product.
#include <pthread.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "tests/standin/standin_server.h"

namespace {

// Goes to standard output for --help and to standard error after a wrong command line. It has to
// be kept in step with the option chain in main.
constexpr const char* kUsage = R"(usage: ratedesk-standin [OPTIONS]

A stand-in, on 127.0.0.1 only, for the services outside ratedesk: the login
service (POST /api/v1/users/test) and the Realtime Database REST push and
read (POST and GET /<node path>.json). Stops on SIGINT or SIGTERM.

options:
  --port N               port to listen on (default 0: any free port)
  --port-file FILE       write the port there once listening
  --data FILE            keep the database in this JSON file (read at start)
  --user EMAIL:PASSWORD  a user the login service accepts (repeatable)
  --users FILE           users, one EMAIL:PASSWORD a line ("#" comments)
  --auth SECRET          the database wants ?auth=SECRET on every request
  --login-answer JSON    answer every login with this body ...
  --login-answer-status N  ... and this HTTP status (default 200)
  --fault-login KIND[:N]   KIND stall, 500, nonsense, echo (the request
                           echoed in an HTTP 500 page) or huge (a 3 MiB
                           answer), for the first N logins
  --fault-joblog KIND[:N]  the same for the first N pushes (all without N)
  --stall-ms MS          how long a stalled request waits (default 2000)
  --refuse-after N       stop listening after N requests; later ones are refused
)";

// Ends the process with status 2, which sets a wrong command line apart from the status 1 of a
// server that could not run. Being noreturn, it lets callers go on without a return of their own.
[[noreturn]] void usage(const std::string& reason) {
  std::cerr << "ratedesk-standin: " << reason << "\n\n" << kUsage;
  std::exit(2);
}

// Reads KIND[:N]. "500:3" gives Error500 with a count of 3; plain "500" has no colon, so substr
// takes the whole text and the count keeps its default.
ratedesk::standin::FaultRule faultRule(const std::string& text) {
  ratedesk::standin::FaultRule rule;
  const std::size_t colon = text.find(':');
  const std::string kind = text.substr(0, colon);
  if (kind == "stall") {
    rule.fault = ratedesk::standin::Fault::Stall;
  } else if (kind == "500") {
    rule.fault = ratedesk::standin::Fault::Error500;
  } else if (kind == "nonsense") {
    rule.fault = ratedesk::standin::Fault::Nonsense;
  } else if (kind == "echo") {
    rule.fault = ratedesk::standin::Fault::EchoPage;
  } else if (kind == "huge") {
    rule.fault = ratedesk::standin::Fault::Huge;
  } else {
    usage("unknown fault \"" + kind + "\"");
  }
  // A count that is no number makes std::stoi throw, which main turns into a usage error.
  if (colon != std::string::npos) rule.count = std::stoi(text.substr(colon + 1));
  return rule;
}

void addUser(ratedesk::standin::Options& options, const std::string& line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string::npos) usage("a user is EMAIL:PASSWORD, not \"" + line + "\"");
  options.users.emplace_back(line.substr(0, colon), line.substr(colon + 1));
}

void readUsers(ratedesk::standin::Options& options, const std::string& file) {
  std::ifstream in(file);
  if (!in) usage("cannot read the users file " + file);
  for (std::string line; std::getline(in, line);) {
    // getline leaves the carriage return of a file with Windows line ends, which would otherwise
    // become part of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A comment needs its # in the first column; spaces before it make the line an ordinary user
    // entry.
    if (line.empty() || line[0] == '#') continue;
    addUser(options, line);
  }
}

}  // namespace

int main(int argc, char** argv) {
  ratedesk::standin::Options options;
  int port = 0;
  std::string portFile;
  try {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      // Takes the argument after the option and moves i onto it, so the loop's own step goes on to
      // the next option. The argument is taken as it is, even when it starts with dashes.
      auto value = [&]() -> std::string {
        if (i + 1 >= argc) usage(arg + " needs a value");
        return argv[++i];
      };
      if (arg == "--help" || arg == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (arg == "--port") {
        port = std::stoi(value());
      } else if (arg == "--port-file") {
        portFile = value();
      } else if (arg == "--data") {
        options.dataFile = value();
      } else if (arg == "--user") {
        addUser(options, value());
      } else if (arg == "--users") {
        readUsers(options, value());
      } else if (arg == "--auth") {
        options.auth = value();
      } else if (arg == "--login-answer") {
        options.loginAnswer = value();
      } else if (arg == "--login-answer-status") {
        options.loginAnswerStatus = std::stoi(value());
      } else if (arg == "--fault-login") {
        options.loginFault = faultRule(value());
      } else if (arg == "--fault-joblog") {
        options.jobLogFault = faultRule(value());
      } else if (arg == "--stall-ms") {
        options.stallMs = std::stoi(value());
      } else if (arg == "--refuse-after") {
        options.refuseAfter = std::stoi(value());
      } else {
        usage("unknown option \"" + arg + "\"");
      }
    }
  } catch (const std::logic_error&) {
    // std::stoi throws invalid_argument for text and out_of_range for a number too large, and both
    // derive from logic_error.
    usage("a number was expected");
  }

  // SIGINT and SIGTERM are taken by one thread that stops the server.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  // New threads inherit the signal mask, so the signals must be blocked before the server or the
  // waiter creates one. Otherwise a signal could reach a thread that does not block it and end the
  // process by default action.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    ratedesk::standin::Server server(options);
    std::thread waiter([&] {
      int signal = 0;
      // Sleeps until one of the blocked signals is pending; the stop() that follows makes run()
      // return in the main thread.
      sigwait(&signals, &signal);
      server.stop();
    });
    waiter.detach();
    // The callback runs once the port is bound, and receives the real port even when 0 was asked
    // for.
    const bool served = server.run(port, [&](int bound) {
      if (!portFile.empty()) {
        // The port is written to a second file and then renamed, so a script waiting for the port
        // file cannot find it empty. The unnamed stream is destroyed at the end of its statement,
        // which closes the file before the rename.
        const std::string temporary = portFile + ".tmp";
        std::ofstream(temporary) << bound << '\n';
        std::filesystem::rename(temporary, portFile);
      }
      // std::endl flushes, so a program reading this through a pipe sees the line at once.
      std::cout << "ratedesk-standin: listening on http://127.0.0.1:" << bound << "/" << std::endl;
    });
    if (!served) {
      std::cerr << "ratedesk-standin: cannot listen on 127.0.0.1:" << port << '\n';
      return 1;
    }
  } catch (const std::exception& e) {
    // Reached, for example, when the data file exists but holds no JSON object, which the Server
    // constructor reports by throwing.
    std::cerr << "ratedesk-standin: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

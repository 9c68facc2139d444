/*
 * Runs a job against std::cout with a desk installed, and turns its known failures into an exit
 * code. CheckedStdout replaces the buffer of std::cout: it holds back no bytes itself but passes
 * them to stdio and remembers the first error, which unwritten reports once everything is flushed.
 */
#include "cli/run_and_print.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>

#include "cli/cli_desk.h"
#include "cli/commands.h"
#include "sheets/errors.h"
#include "sheets/text/json_tree.h"

namespace ratedesk::cli {

int runAndPrint(const std::vector<std::string>& paths, const JobResult& job) {
  return runAndWrite(paths, [&](std::ostream& out) {
    // The job finishes before the JSON is begun, so a failed one leaves no partial object.
    const nlohmann::ordered_json result = job();
    JsonWriter json(out);
    writeJson(json, result);
    json.raw("\n");
    json.flush();
  });
}

int runAndWrite(const std::vector<std::string>& paths, const JobOutput& job) {
  CliDesk desk(paths);
  ScopedDesk installed(desk);
  try {
    job(std::cout);
    return kExitOk;
  } catch (const Failure& e) {
    return jobFailed(e.what());
  } catch (const std::bad_alloc&) {
    return jobFailed(outOfMemory());
  }
}

CheckedStdout::CheckedStdout() : m_previous(std::cout.rdbuf(this)) {}

CheckedStdout::~CheckedStdout() {
  sync();
  std::cout.rdbuf(m_previous);
}

void CheckedStdout::fail() {
  if (!m_failed) m_error = errno;
  m_failed = true;
}

std::streamsize CheckedStdout::xsputn(const char* bytes, std::streamsize count) {
  if (count <= 0) return 0;
  // Cleared so that an errno left by an earlier call is not taken for this write's reason.
  errno = 0;
  const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(count), stdout);
  if (written != static_cast<std::size_t>(count)) fail();
  return static_cast<std::streamsize>(written);
}

CheckedStdout::int_type CheckedStdout::overflow(int_type c) {
  // An eof argument carries no byte to write, and success must be reported with a value other than
  // eof.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
}

int CheckedStdout::sync() {
  errno = 0;
  if (std::fflush(stdout) == 0) return 0;
  fail();
  return -1;
}

std::string CheckedStdout::unwritten() {
  std::cout.flush();
  sync();
  if (std::ferror(stdout)) fail();
  if (!m_failed) return {};
  std::string reason = "the output could not be written to stdout";
  if (m_error != 0) reason += std::string(": ") + std::strerror(m_error);
  return reason;
}

}  // namespace ratedesk::cli

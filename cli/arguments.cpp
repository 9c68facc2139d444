/*
 * Walks a command's arguments once, front to back, and reads the FILE [--port-codes PATH] form on
 * top of that walk. The reader keeps a position and two flags, and isOption relies on the flag set
 * by the latest next(), so ask it about an argument before calling next() again.
 */
#include "cli/arguments.h"

namespace ratedesk::cli {

void ArgumentReader::skipEnd() {
  if (!m_optionsEnded && m_at < m_args.size() && m_args[m_at] == "--") {
    m_optionsEnded = true;
    ++m_at;
  }
}

bool ArgumentReader::atEnd() const {
  // A "--" with nothing behind it counts as the end: for "a.xls" "--" after one read, 1 + 1 >= 2.
  const bool endNext = !m_optionsEnded && m_at < m_args.size() && m_args[m_at] == "--";
  return m_at + (endNext ? 1 : 0) >= m_args.size();
}

std::string ArgumentReader::next() {
  skipEnd();
  m_lastWasOperand = m_optionsEnded;
  return m_args[m_at++];
}

bool ArgumentReader::isOption(const std::string& arg, std::string_view prefix) const {
  return !m_lastWasOperand && arg.size() > prefix.size() && arg.starts_with(prefix);
}

std::optional<std::string> ArgumentReader::value() {
  if (m_at >= m_args.size()) return std::nullopt;
  return m_args[m_at++];
}

std::optional<FileWithPortCodes> readFileWithPortCodes(const std::string& command, const Args& args) {
  std::optional<std::string> file;
  std::optional<std::string> portCodes;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    if (reader.isOption(arg, "--") && arg == "--port-codes") {
      // Given twice, the last PATH wins.
      portCodes = reader.value();
      if (!portCodes) return usageError("--port-codes needs a PATH"), std::nullopt;
    } else if (reader.isOption(arg, "--")) {
      return usageError(command + ": unknown option " + arg), std::nullopt;
    } else if (file) {
      return usageError(command + " takes one FILE"), std::nullopt;
    } else {
      file = arg;
    }
  }
  if (!file) return usageError(command + " needs a FILE"), std::nullopt;
  return FileWithPortCodes{*file, portCodes};
}

}  // namespace ratedesk::cli

// Reading a command's arguments. "--" ends the options: it is left out, and
// every argument after it is an operand however it starts, so that files
// named "-lead.xlsx" or "--rates.xlsx" can be given to every command.
//
//   ArgumentReader reader(args);
//   while (!reader.atEnd()) {
//     const std::string arg = reader.next();
//     if (reader.isOption(arg, "--") && arg == "--port-codes") table = reader.value();
//   }
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "cli/commands.h"

namespace ratedesk::cli {

class ArgumentReader {
 public:
  explicit ArgumentReader(const Args& args) : m_args(args) {}

  bool atEnd() const;
  // The next argument (never the "--" that ends the options). Call only
  // when not atEnd().
  std::string next();
  // Whether arg, the argument next() just gave, is an option: it came before
  // "--", starts with prefix and is longer than it.
  bool isOption(const std::string& arg, std::string_view prefix) const;
  // The value of the option next() just gave: the argument after it, taken
  // as it is ("-" and "--" included); nothing at the end.
  std::optional<std::string> value();

 private:
  void skipEnd();
  const Args& m_args;
  std::size_t m_at = 0;
  bool m_optionsEnded = false;    // "--" has been read
  bool m_lastWasOperand = false;  // the argument last given came after "--"
};

// FILE [--port-codes PATH], what the commands that read the port table take.
struct FileWithPortCodes {
  std::string file;
  std::optional<std::string> portCodes;
};

// Reads FILE [--port-codes PATH] for command (its name in usage errors, e.g.
// "convert oocl"). Nothing when the arguments are wrong: the usage error has
// then been printed, and the command ends with kExitUsage.
std::optional<FileWithPortCodes> readFileWithPortCodes(const std::string& command, const Args& args);

}  // namespace ratedesk::cli

/*
 * Types a file's values through an input device, or records the events in a dry run. feedCommand
 * reads the options and picks dryRun or feedForReal; both install a device for the length of the
 * run and then call CargoWiseRPA, which takes no arguments and so depends on what is installed
 * beforehand.
 */
#include <charconv>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "cli/cli_desk.h"
#include "cli/commands.h"
#include "cli/run_and_print.h"
#include "feeding/input_device.h"
#include "feeding/rate_feeding.h"
#include "feeding/recording_input_device.h"
#include "sheets/errors.h"

namespace ratedesk::cli {

namespace {

constexpr int kLargestScreenSide = 100000;  // pixels; anything larger is a typing slip

// "WxH" with both sides whole numbers from 1 to kLargestScreenSide.
std::optional<ScreenSize> parseScreen(const std::string& text) {
  // Split at the first "x": "1366x768" gives "1366" and "768". In "1x2x3" the second side is
  // "2x3", which the lambda refuses.
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return std::nullopt;
  const auto side = [](std::string_view digits) -> std::optional<int> {
    int value = 0;
    // The first character must be 1 to 9, which refuses "0", "0768" and also "-5", whose sign
    // from_chars would accept.
    if (digits.empty() || digits.front() < '1' || digits.front() > '9') return std::nullopt;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // The error covers numbers too large for an int; the end check refuses trailing characters, as
    // in "768px".
    if (error != std::errc() || end != digits.data() + digits.size() || value > kLargestScreenSide) return std::nullopt;
    return value;
  };
  const std::string_view all(text);
  const auto width = side(all.substr(0, x));
  const auto height = side(all.substr(x + 1));
  if (!width || !height) return std::nullopt;
  return ScreenSize{*width, *height};
}

// The system's device, reporting the size given on the command line.
class SizedInputDevice : public InputDevice {
 public:
  SizedInputDevice(InputDevice& device, ScreenSize screen) : m_device(device), m_screen(screen) {}
  ScreenSize screenSize() override { return m_screen; }
  void click(double x, double y) override { m_device.click(x, y); }
  void press(Key key) override { m_device.press(key); }
  void type(std::string_view text) override { m_device.type(text); }

 private:
  // Not owned: the wrapped device must outlive this object. In feedForReal it does, because system
  // is declared before sized.
  InputDevice& m_device;
  ScreenSize m_screen;
};

struct FeedOptions {
  std::string file;
  std::optional<ScreenSize> screen;
  bool dryRun = false;
};

// The dry run: the events the job would send, one a line on stdout, also
// when the job fails part way; they, not a JSON object, are its output.
int dryRun(const FeedOptions& options) {
  CliDesk desk({options.file});
  ScopedDesk installedDesk(desk);
  // The screen is read without a check because feedCommand refuses a dry run without --screen.
  RecordingInputDevice device(*options.screen);
  ScopedInputDevice installed(device);
  std::optional<std::string> failure;
  try {
    CargoWiseRPA();
  } catch (const Failure& e) {
    // Held back rather than returned at once, so that the events recorded before the failure are
    // still printed.
    failure = e.what();
  }
  for (const std::string& line : device.lines()) std::cout << line << '\n';
  // Flushed before jobFailed writes, so the events come ahead of the reason when stdout and stderr
  // share a terminal.
  std::cout.flush();
  return failure ? jobFailed(*failure) : kExitOk;
}

int feedForReal(const FeedOptions& options) {
  return runAndPrint({options.file}, [&] {
    const std::unique_ptr<InputDevice> system = makeSystemInputDevice();
    std::optional<SizedInputDevice> sized;
    if (options.screen) sized.emplace(*system, *options.screen);
    // Declared last and so undone first, while the device it points to still exists.
    ScopedInputDevice installed(sized ? static_cast<InputDevice&>(*sized) : *system);
    const long long valueCount = CargoWiseRPA();
    return nlohmann::ordered_json{{"value_count", valueCount}};
  });
}

}  // namespace

int feedCommand(const Args& args) {
  FeedOptions options;
  // Kept apart from options.file, so that an empty argument still counts as a FILE given.
  bool haveFile = false;
  ArgumentReader reader(args);
  while (!reader.atEnd()) {
    const std::string arg = reader.next();
    // The prefix is a single "-", so "-lead.xlsx" is taken for an option unless it follows "--". A
    // lone "-" is an operand, since isOption wants more than the prefix.
    const bool option = reader.isOption(arg, "-");
    if (option && arg == "--dry-run") {
      options.dryRun = true;
    } else if (option && arg == "--screen") {
      const std::optional<std::string> size = reader.value();
      if (!size) return usageError("feed: --screen needs a size WxH, e.g. 1366x768");
      // Parsed at once, so a malformed size ends as a usage error before any event is sent.
      options.screen = parseScreen(*size);
      if (!options.screen) return usageError("feed: \"" + *size + "\" is not a screen size WxH, e.g. 1366x768");
    } else if (option) {
      return usageError("feed: unknown option \"" + arg + "\"");
    } else if (haveFile) {
      return usageError("feed takes one FILE");
    } else {
      options.file = arg;
      haveFile = true;
    }
  }
  if (!haveFile) return usageError("feed needs a FILE");
  if (options.dryRun && !options.screen) return usageError("feed: --dry-run needs --screen WxH");

  return options.dryRun ? dryRun(options) : feedForReal(options);
}

}  // namespace ratedesk::cli

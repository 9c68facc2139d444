/*
 * Looks settings up in the process environment and turns the needed ones that are empty into
 * warning lines.
 */
#include "shell/settings.h"

#include <cstdlib>

namespace ratedesk {

std::string setting(const char* name) {
  // getenv gives a null pointer for an unset name, from which no std::string may be built.
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::vector<std::string> missingSettings() {
  const std::pair<const char*, const char*> needed[] = {
      {kLoginUrlSetting, "no login can be checked"},
      {kJobLogUrlSetting, "no login or job run can be recorded"},
  };
  std::vector<std::string> lines;
  for (const auto& [name, effect] : needed) {
    if (setting(name).empty()) lines.push_back(std::string("the setting ") + name + " is not set: " + effect);
  }
  return lines;
}

}  // namespace ratedesk

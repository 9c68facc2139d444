#include "shell/settings.h"

#include <cstdlib>

#include "sheets/errors.h"

namespace ratedesk {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::string requiredSetting(const char* name) {
  std::string value = setting(name);
  if (value.empty()) throw ServiceError(std::string("the setting ") + name + " is not set");
  return value;
}

}  // namespace ratedesk

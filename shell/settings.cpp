#include "shell/settings.h"

#include <cstdlib>

namespace ratedesk {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace ratedesk

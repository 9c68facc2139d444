// What the OOCL and HSUD conversions hand back to their job run.
#pragma once

#include <string>

namespace ratedesk {

struct ConversionSummary {
  std::string fileName;  // the chosen file's name up to its first "."
  long long lines = 0;
  long long polMismatches = 0;
  long long podMismatches = 0;
};

}  // namespace ratedesk

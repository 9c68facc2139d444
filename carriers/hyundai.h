// The Hyundai conversion: a Hyundai rate sheet into the rate template.
#pragma once

#include <string>

namespace ratedesk {

struct HyundaiSummary {
  double elapsedSeconds = 0.0;  // the scans and the route loop, rounded to 5 decimals
  std::string pathStem;
  long long lines = 0;          // 3 x (end row - start row - 1)
};

// The job: file dialog, conversion, the two saves, the completion message.
// Throws Failure on every failure.
HyundaiSummary Excel_Hyunday();

}  // namespace ratedesk

// What a fuzz target does when an invariant fails: says which and aborts, so
// that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace ratedesk::fuzz {

[[noreturn]] inline void violated(const char* invariant) {
  std::fprintf(stderr, "fuzz invariant violated: %s\n", invariant);
  std::abort();
}

inline void check(bool holds, const char* invariant) {
  if (!holds) violated(invariant);
}

}  // namespace ratedesk::fuzz

// The names of a save's temporaries (".ratedesk-save-" and six letters or
// digits, as mkstemp makes them): the same on every system, so that a later
// save can tell the ones a killed save left.
#pragma once

#include <cstddef>
#include <ctime>
#include <random>
#include <string>
#include <string_view>

namespace ratedesk::temporary_names {

inline constexpr std::string_view kPrefix = ".ratedesk-save-";
inline constexpr std::size_t kSuffixLength = 6;  // as mkstemp's XXXXXX
inline constexpr std::string_view kSuffixCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A temporary last written this long ago is left over: a save in progress is never that old.
inline constexpr std::time_t kStaleSeconds = 24 * 60 * 60;

// Whether name (without its folder) is one of ours.
inline bool isOurs(std::string_view name) {
  if (name.size() != kPrefix.size() + kSuffixLength || !name.starts_with(kPrefix)) return false;
  return name.substr(kPrefix.size()).find_first_not_of(kSuffixCharacters) == std::string_view::npos;
}

// A fresh name of ours, without its folder.
inline std::string fresh() {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  std::string name(kPrefix);
  for (std::size_t i = 0; i < kSuffixLength; ++i) name += kSuffixCharacters[generator() % kSuffixCharacters.size()];
  return name;
}

}  // namespace ratedesk::temporary_names

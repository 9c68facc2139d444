// Cuts a fuzz input into texts at its zero bytes: the first is the text
// under test, the others make a table for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ratedesk::fuzz {

inline std::vector<std::string> splitAtZeros(const std::uint8_t* data, std::size_t size, std::size_t most) {
  std::vector<std::string> pieces(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && pieces.size() < most) {
      pieces.emplace_back();
    } else {
      pieces.back() += static_cast<char>(data[i]);
    }
  }
  return pieces;
}

}  // namespace ratedesk::fuzz

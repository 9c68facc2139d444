// Little-endian fields of the compound file and of BIFF records. The caller
// has checked that the bytes lie inside the span.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ratedesk {

inline std::uint16_t u16At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

inline std::uint32_t u32At(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(u16At(b, at)) | (static_cast<std::uint32_t>(u16At(b, at + 2)) << 16);
}

inline double f64At(std::span<const std::uint8_t> b, std::size_t at) {
  return std::bit_cast<double>(std::uint64_t{u32At(b, at)} | (std::uint64_t{u32At(b, at + 4)} << 32));
}

}  // namespace ratedesk

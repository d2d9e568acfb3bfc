#pragma once
/// A float value is stored as its IEEE 754 single bits in an integer column, so it reads back the
/// same bit for bit (-0, NaN payloads and all). std::bit_cast would say it shorter, but LLVM's
/// libc++ 13 (the browser build's) lacks it.

#include <cstdint>
#include <cstring>

namespace engine {

/// The 32 bits of `value`.
inline std::uint32_t floatBits(float value) {
  static_assert(sizeof(float) == sizeof(std::uint32_t));
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

/// The float whose 32 bits are `bits`.
inline float floatFromBits(std::uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace engine

// Little-endian field reads from a record whose bytes are known to be there.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kvdldump {

inline std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::int16_t S16(const std::uint8_t* p) { return static_cast<std::int16_t>(U16(p)); }
inline std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline std::int32_t S32(const std::uint8_t* p) { return static_cast<std::int32_t>(U32(p)); }
inline std::uint32_t U24(const std::uint8_t* p) { return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16; }

// n rounded up to a multiple of 4 (64-bit, so lengths read from a record cannot wrap).
inline std::uint64_t Round4(std::uint64_t n) { return (n + 3) & ~std::uint64_t{3}; }

}  // namespace kvdldump

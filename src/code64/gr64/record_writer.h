// Little-endian stores into a page record being built.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "code64/gr64/gr_records.h"

namespace grrec {

// On a little-endian machine each store is one plain store.
inline void Put16(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    auto w = static_cast<std::uint16_t>(v);
    std::memcpy(p, &w, 2);
  } else {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
  }
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &v, 4);
  } else {
    Put16(p, v);
    Put16(p + 2, v >> 16);
  }
}
inline void Put24(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  p[2] = static_cast<std::uint8_t>(v >> 16);
}
inline void PutRect(std::uint8_t* p, const RECTL& r) {
  static_assert(sizeof(RECTL) == 16);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &r, 16);
  } else {
    Put32(p, static_cast<std::uint32_t>(r.left));
    Put32(p + 4, static_cast<std::uint32_t>(r.top));
    Put32(p + 8, static_cast<std::uint32_t>(r.right));
    Put32(p + 12, static_cast<std::uint32_t>(r.bottom));
  }
}
// The four header bytes every record starts with.
inline void PutHead(std::uint8_t* p, GrOp op, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  p[0] = static_cast<std::uint8_t>(op);
  p[1] = b1;
  p[2] = b2;
  p[3] = b3;
}
inline std::uint64_t RoundUp4(std::uint64_t n) { return (n + 3) / 4 * 4; }
// The largest record the builders make: its length goes in 32 bits and the
// page buffer counts it in 32 bits too.
inline constexpr std::uint64_t kMaxRecordBytes = 0x7FFFFFF0;

}  // namespace grrec

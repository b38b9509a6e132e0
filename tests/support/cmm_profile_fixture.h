// Colour profile files for the profile check: a good header carrying the
// signatures the driver accepts, the same cut to 40 bytes, and one wrong at
// each checked field.
#pragma once
#include <cstddef>
#include <string>

#include "code64/ui64/pages/quality/cmm_signatures.h"

namespace kvdltest {

struct CmmProfileFixture {
  static constexpr std::size_t kProfileBytes = 128;
  static constexpr std::size_t kShortBytes = 40;
  static constexpr std::size_t kFieldCount = sizeof kCmmHeaderFields / sizeof kCmmHeaderFields[0];

  // A 128-byte header with every checked field as the driver wants it.
  static std::string Good() {
    std::string bytes(kProfileBytes, '\0');
    bytes[3] = static_cast<char>(kProfileBytes);  // the header's size field
    for (const CmmHeaderField& f : kCmmHeaderFields) bytes.replace(f.offset, 4, f.bytes, 4);
    return bytes;
  }
  static std::string Short() { return Good().substr(0, kShortBytes); }
  // The good header with the last byte of field i changed.
  static std::string WrongAt(std::size_t i) {
    std::string bytes = Good();
    bytes[kCmmHeaderFields[i].offset + 3] ^= 0x20;
    return bytes;
  }
};

}  // namespace kvdltest

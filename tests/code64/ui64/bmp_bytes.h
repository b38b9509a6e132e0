// Bitmap files built byte by byte for the tests that read them: the two
// headers, the colour table, the rows and where the file header says they
// start.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace kvdltest {

struct BmpShape {
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t bits = 24;
  std::uint32_t clrUsed = 0;
  std::uint32_t headerSize = 40;
  std::vector<std::uint32_t> table;  // 0x00RRGGBB
  std::vector<BYTE> rows;
  std::int64_t offBits = -1;      // -1: right after the table
  bool pad = true;                // zeros up to offBits before the rows
  std::uint32_t compression = 0;  // BI_BITFIELDS (3): the table holds the three masks
};

inline void Put32(std::string& s, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void Put16(std::string& s, std::uint16_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8);
}

inline std::string BmpBytes(const BmpShape& b) {
  std::string info;
  Put32(info, b.headerSize);
  if (b.headerSize == 12) {
    Put16(info, static_cast<std::uint16_t>(b.width));
    Put16(info, static_cast<std::uint16_t>(b.height));
    Put16(info, 1);
    Put16(info, b.bits);
  } else {
    Put32(info, static_cast<std::uint32_t>(b.width));
    Put32(info, static_cast<std::uint32_t>(b.height));
    Put16(info, 1);
    Put16(info, b.bits);
    for (std::uint32_t v : {b.compression, static_cast<std::uint32_t>(b.rows.size()), 2835u, 2835u, b.clrUsed, 0u})
      Put32(info, v);
  }
  std::string table;
  for (std::uint32_t c : b.table) Put32(table, c);
  const std::uint32_t off = b.offBits >= 0 ? static_cast<std::uint32_t>(b.offBits)
                                           : static_cast<std::uint32_t>(14 + info.size() + table.size());
  std::string file = "BM";
  Put32(file, static_cast<std::uint32_t>(off + b.rows.size()));
  Put32(file, 0);
  Put32(file, off);
  file += info + table;
  if (b.pad) file.resize(std::max<std::size_t>(file.size(), off), '\0');
  file.append(b.rows.begin(), b.rows.end());
  return file;
}

}  // namespace kvdltest

// The layout of a module's resource blob (the ".kvdlrsrc" section of a
// shared object, or the blob given to plat::RegisterModule). The resource
// compiler writes it and the platform reads it; this header depends on
// nothing else so the compiler can use it without the platform library.
//
// All numbers are little-endian. The blob is:
//   header (16 bytes)
//   entry table (entryCount * 24 bytes, at entryOffset)
//   names and data, each data item starting on an 8-byte boundary
// A type or name field below 0x10000 is an integer id; with bit 31 set its low
// 31 bits are the offset of a name: a 16-bit length followed by that many
// UTF-16 code units (upper case, no terminator). Readers bounds-check every
// offset; a blob whose header is wrong holds no resources.
#pragma once
#include <cstdint>

namespace kvdlres {

inline constexpr char kMagic[4] = {'K', 'V', 'R', 'S'};
inline constexpr std::uint32_t kVersion = 1;
inline constexpr std::uint32_t kNameFlag = 0x80000000u;
inline constexpr std::uint32_t kDataAlign = 8;

struct BlobHeader {
  char magic[4];
  std::uint32_t version;
  std::uint32_t entryCount;
  std::uint32_t entryOffset;
};
static_assert(sizeof(BlobHeader) == 16);

struct BlobEntry {
  std::uint32_t type;        // id, or kNameFlag | name offset
  std::uint32_t name;        // id, or kNameFlag | name offset
  std::uint16_t language;    // LANGID
  std::uint16_t reserved;
  std::uint32_t dataOffset;  // from the start of the blob
  std::uint32_t dataSize;
  std::uint32_t reserved2;
};
static_assert(sizeof(BlobEntry) == 24);

// Resource types the compiler produces (their Windows numbers).
enum class ResType : std::uint16_t {
  Bitmap = 2,
  String = 6,
  RcData = 10,
  Version = 16,
};

}  // namespace kvdlres

// kvdlhost api's caps step: capability questions through KVDLDrvGetCaps as
// an application asks them (a call without a buffer for the count, then one
// with a buffer of that many elements), each answer printed by its kind.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cmd_api_caps.h"

namespace kvdlhost {
namespace {

enum class CapsKind : int {
  Bitmap,     // capability 0: the supported status ids
  Flag,       // 0 or 1 (or a small enumeration)
  Number,     // a limit or a current value
  Range,      // one end of a margin range, in 0.1 mm
  Size16,     // {width, length} 16-bit, in 0.1 mm
  Size32,     // {width, length} 32-bit, in 0.1 mm
  Scale,      // {horizontal, vertical} 16-bit, in percent
  Values,     // a list of 32-bit values
};

struct KindRange {
  std::uint32_t first;
  std::uint32_t last;
  CapsKind kind;
};
// Capabilities by kind; an id in no row is printed as a number.
constexpr KindRange kKinds[] = {
    {0, 0, CapsKind::Bitmap},       {2, 2, CapsKind::Values},       {13, 14, CapsKind::Size16},
    {17, 17, CapsKind::Number},     {20, 21, CapsKind::Scale},      {26, 29, CapsKind::Range},
    {35, 38, CapsKind::Range},      {76, 76, CapsKind::Number},     {83, 83, CapsKind::Number},
    {89, 91, CapsKind::Number},     {100, 100, CapsKind::Number},   {113, 116, CapsKind::Range},
    {124, 125, CapsKind::Size32},   {258, 265, CapsKind::Number},   {0x30000, 0x30000, CapsKind::Number},
    {1, 127, CapsKind::Flag},       {257, 282, CapsKind::Flag},
};

CapsKind KindOf(std::uint32_t id) {
  for (const KindRange& k : kKinds)
    if (id >= k.first && id <= k.last) return k.kind;
  return CapsKind::Number;
}

// Status ids of a bitmap of size bytes.
std::string BitmapIds(const std::vector<std::uint8_t>& bits) {
  std::string ids;
  for (std::size_t byte = 0; byte < bits.size(); ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if ((bits[byte] & (0x80u >> bit)) != 0) ids += " " + std::to_string(byte * 8 + bit + 1);
  return ids.empty() ? " none" : ids;
}

void PrintFailure(std::uint32_t id, std::int32_t answer, const ApiCapsCalls& x, KvdlApiHandle h) {
  const std::int32_t code = x.lastError(h);
  std::printf("capability %" PRIu32 ": failed (%d), last error %d\n", id, answer, code);
}

}  // namespace

bool ParseCapabilityId(const std::string& s, std::uint32_t& id) {
  char* end = nullptr;
  const unsigned long long v = std::strtoull(s.c_str(), &end, 0);
  if (s.empty() || s[0] == '-' || *end != 0 || v > 0xFFFFFFFFull) return false;
  id = static_cast<std::uint32_t>(v);
  return true;
}

void ApiCapsStep(const ApiCapsCalls& x, KvdlApiHandle h, const std::vector<std::uint32_t>& ids) {
  for (std::uint32_t id : ids) {
    const CapsKind kind = KindOf(id);
    const std::int32_t count = x.caps(h, id, nullptr);
    if (count == -1) {
      PrintFailure(id, count, x, h);
      continue;
    }
    switch (kind) {
      case CapsKind::Bitmap: {
        std::vector<std::uint8_t> bits(static_cast<std::size_t>(count > 0 ? count : 0));
        const std::int32_t size = count > 0 ? x.caps(h, id, bits.data()) : count;
        std::printf("capability 0: %d bytes, supported status ids:%s\n", size, BitmapIds(bits).c_str());
        break;
      }
      case CapsKind::Flag:
        std::printf("capability %" PRIu32 ": flag %d\n", id, count);
        break;
      case CapsKind::Number:
        std::printf("capability %" PRIu32 ": number %d\n", id, count);
        break;
      case CapsKind::Range:
        std::printf("capability %" PRIu32 ": range end %d (0.1 mm)\n", id, count);
        break;
      case CapsKind::Size16: {
        std::uint16_t size[2] = {};
        x.caps(h, id, size);
        std::printf("capability %" PRIu32 ": width %u, length %u (0.1 mm; packed 0x%08" PRIX32 ")\n", id, size[0],
                    size[1], static_cast<std::uint32_t>(count));
        break;
      }
      case CapsKind::Size32: {
        std::int32_t size[2] = {};
        x.caps(h, id, size);
        std::printf("capability %" PRIu32 ": width %d, length %d (0.1 mm)\n", id, size[0], size[1]);
        break;
      }
      case CapsKind::Scale: {
        std::int16_t scale[2] = {};
        x.caps(h, id, scale);
        std::printf("capability %" PRIu32 ": horizontal %d, vertical %d (%%)\n", id, scale[0], scale[1]);
        break;
      }
      case CapsKind::Values: {
        // The buffer holds the counted elements, as an application sizes it.
        std::vector<std::uint32_t> values(static_cast<std::size_t>(count > 0 ? count : 0));
        const std::int32_t n = count > 0 ? x.caps(h, id, values.data()) : 0;
        if (n == -1) {
          PrintFailure(id, n, x, h);
          break;
        }
        std::string list;
        for (std::int32_t i = 0; i < n && i < count; ++i) list += " " + std::to_string(values[static_cast<std::size_t>(i)]);
        std::printf("capability %" PRIu32 ": %d values:%s\n", id, n, list.empty() ? " none" : list.c_str());
        break;
      }
    }
  }
}

}  // namespace kvdlhost

// kvdlhost api's caps all step: the all-capabilities record collected
// through KVDLDrvGetCaps, each slot printed with its offset, capability and
// answer or list, then the record given back.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmd_api_caps.h"

namespace kvdlhost {
namespace {

// The three list kinds (Values, Names, Pairs) have no case of their own in ApiCapsAllStep and
// reach ListText through its default branch. A kind added here would be read as a list too, unless
// the step gets a case for it.
enum class SlotKind : int { Result, Size16, Size32, Values, Names, Pairs };

// One row tells how to read one slot. The offset counts bytes from the start of the record, and
// for a list it is where the count lies, not the pointer.
struct SlotRow {
  std::uint16_t offset;
  std::uint32_t capability;
  SlotKind kind;
  // ListText uses it both as the distance between elements and as the longest text a name may
  // give. Rows that are not lists hold 0, which is not read.
  std::uint16_t elementBytes;  // of a list's elements
};

// The slots after the bitmap pointer, in the record's order.
constexpr SlotRow kSlots[] = {
    {8, 1, SlotKind::Result, 0},
    {12, 2, SlotKind::Values, 4},
    {24, 3, SlotKind::Names, 24},
    {40, 4, SlotKind::Values, 4},
    {56, 5, SlotKind::Names, 64},
    {72, 6, SlotKind::Values, 4},
    {88, 7, SlotKind::Names, 64},
    {104, 8, SlotKind::Result, 0},
    {108, 9, SlotKind::Result, 0},
    {112, 10, SlotKind::Values, 4},
    {128, 11, SlotKind::Names, 64},
    {144, 12, SlotKind::Pairs, 8},
    {160, 13, SlotKind::Size16, 0},
    {164, 14, SlotKind::Size16, 0},
    {168, 15, SlotKind::Values, 4},
    {184, 16, SlotKind::Names, 64},
    {200, 17, SlotKind::Result, 0},
    {204, 18, SlotKind::Values, 4},
    {216, 19, SlotKind::Result, 0},
    {220, 20, SlotKind::Size16, 0},
    {224, 21, SlotKind::Size16, 0},
    {228, 22, SlotKind::Result, 0},
    {232, 23, SlotKind::Result, 0},
    {236, 24, SlotKind::Result, 0},
    {240, 25, SlotKind::Result, 0},
    {244, 26, SlotKind::Result, 0},
    {248, 27, SlotKind::Result, 0},
    {252, 28, SlotKind::Result, 0},
    {256, 29, SlotKind::Result, 0},
    {260, 30, SlotKind::Values, 4},
    {272, 31, SlotKind::Result, 0},
    {276, 32, SlotKind::Values, 4},
    {288, 33, SlotKind::Names, 64},
    {304, 34, SlotKind::Result, 0},
    {308, 35, SlotKind::Result, 0},
    {312, 36, SlotKind::Result, 0},
    {316, 37, SlotKind::Result, 0},
    {320, 38, SlotKind::Result, 0},
    {324, 39, SlotKind::Values, 4},
    {336, 40, SlotKind::Values, 4},
    {352, 41, SlotKind::Values, 4},
    {368, 42, SlotKind::Result, 0},
    {372, 43, SlotKind::Result, 0},
    {376, 44, SlotKind::Result, 0},
    {380, 45, SlotKind::Values, 4},
    {392, 46, SlotKind::Result, 0},
    {396, 47, SlotKind::Values, 4},
    {408, 48, SlotKind::Result, 0},
    {412, 49, SlotKind::Result, 0},
    {416, 50, SlotKind::Result, 0},
    {420, 51, SlotKind::Result, 0},
    {424, 52, SlotKind::Result, 0},
    {428, 53, SlotKind::Result, 0},
    {432, 54, SlotKind::Values, 4},
    {448, 55, SlotKind::Result, 0},
    {452, 56, SlotKind::Values, 4},
    {464, 57, SlotKind::Result, 0},
    {468, 66, SlotKind::Values, 4},
    {480, 67, SlotKind::Values, 4},
    {496, 60, SlotKind::Result, 0},
    {500, 257, SlotKind::Result, 0},
    {504, 61, SlotKind::Values, 4},
    {520, 62, SlotKind::Result, 0},
    {524, 258, SlotKind::Result, 0},
    {528, 259, SlotKind::Result, 0},
    {532, 63, SlotKind::Result, 0},
    {536, 260, SlotKind::Result, 0},
    {540, 261, SlotKind::Result, 0},
    {544, 64, SlotKind::Result, 0},
    {548, 262, SlotKind::Result, 0},
    {552, 263, SlotKind::Result, 0},
    {556, 65, SlotKind::Result, 0},
    {560, 264, SlotKind::Result, 0},
    {564, 265, SlotKind::Result, 0},
    {568, 266, SlotKind::Values, 4},
    {584, 267, SlotKind::Names, 64},
    {600, 268, SlotKind::Values, 4},
    {616, 269, SlotKind::Names, 64},
    {632, 270, SlotKind::Result, 0},
    {636, 271, SlotKind::Values, 4},
    {648, 272, SlotKind::Names, 64},
    {664, 69, SlotKind::Result, 0},
    {668, 273, SlotKind::Result, 0},
    {672, 274, SlotKind::Result, 0},
    {676, 275, SlotKind::Values, 4},
    {688, 70, SlotKind::Result, 0},
    {692, 71, SlotKind::Result, 0},
    {696, 72, SlotKind::Result, 0},
    {700, 73, SlotKind::Result, 0},
    {704, 74, SlotKind::Result, 0},
    {708, 75, SlotKind::Values, 4},
    {720, 76, SlotKind::Result, 0},
    {724, 77, SlotKind::Values, 4},
    {736, 78, SlotKind::Result, 0},
    {740, 79, SlotKind::Result, 0},
    {744, 80, SlotKind::Result, 0},
    {748, 81, SlotKind::Result, 0},
    {752, 82, SlotKind::Result, 0},
    {756, 83, SlotKind::Result, 0},
    {760, 276, SlotKind::Result, 0},
    {764, 277, SlotKind::Values, 4},
    {776, 278, SlotKind::Values, 4},
    {792, 279, SlotKind::Names, 64},
    {808, 280, SlotKind::Result, 0},
    {812, 281, SlotKind::Values, 4},
    {824, 282, SlotKind::Names, 64},
    {840, 85, SlotKind::Values, 4},
    {856, 86, SlotKind::Names, 64},
    {872, 84, SlotKind::Result, 0},
    {876, 87, SlotKind::Result, 0},
    {880, 88, SlotKind::Result, 0},
    {884, 89, SlotKind::Result, 0},
    {888, 90, SlotKind::Result, 0},
    {892, 91, SlotKind::Result, 0},
    {896, 92, SlotKind::Values, 4},
    {912, 93, SlotKind::Values, 4},
    {928, 94, SlotKind::Result, 0},
    {932, 95, SlotKind::Result, 0},
    {936, 96, SlotKind::Result, 0},
    {940, 97, SlotKind::Result, 0},
    {944, 98, SlotKind::Result, 0},
    {948, 99, SlotKind::Result, 0},
    {952, 100, SlotKind::Result, 0},
    {956, 101, SlotKind::Result, 0},
    {960, 102, SlotKind::Result, 0},
    {964, 103, SlotKind::Values, 4},
    {976, 104, SlotKind::Values, 4},
    {992, 105, SlotKind::Values, 4},
    {1008, 106, SlotKind::Values, 4},
    {1024, 107, SlotKind::Values, 4},
    {1040, 108, SlotKind::Result, 0},
    {1044, 109, SlotKind::Values, 4},
    {1056, 110, SlotKind::Result, 0},
    {1060, 111, SlotKind::Result, 0},
    {1064, 112, SlotKind::Result, 0},
    {1068, 113, SlotKind::Result, 0},
    {1072, 114, SlotKind::Result, 0},
    {1076, 115, SlotKind::Result, 0},
    {1080, 116, SlotKind::Result, 0},
    {1084, 117, SlotKind::Result, 0},
    {1088, 118, SlotKind::Result, 0},
    {1092, 119, SlotKind::Result, 0},
    {1096, 120, SlotKind::Result, 0},
    {1100, 121, SlotKind::Result, 0},
    {1104, 122, SlotKind::Result, 0},
    {1108, 123, SlotKind::Result, 0},
    {1112, 124, SlotKind::Size32, 0},
    {1120, 125, SlotKind::Size32, 0},
    {1128, 126, SlotKind::Result, 0},
    {1132, 127, SlotKind::Names, 260},
};

// Copies the bytes out instead of dereferencing a cast pointer, so the address needs no particular
// alignment. T must be a type that may be copied bytewise: here integers and pointers.
template <typename T>
T Read(const BYTE* p) {
  T v{};
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A list slot: the count, then the pointer on the next multiple of 8.
std::string ListText(const BYTE* rec, const SlotRow& s) {
  const auto count = Read<std::int32_t>(rec + s.offset);
  // The rounding works on the offset: a count at 12 has its pointer at 16, while a count at 24
  // ends at 28 and has its pointer at 32. The row's offset is therefore enough to find both parts.
  const auto* items = Read<const BYTE*>(rec + ((s.offset + 4u + 7u) & ~7u));
  // A negative count is treated like zero, and a null pointer like an empty list, so the loop
  // below runs only with a pointer to follow.
  if (count <= 0 || items == nullptr) return "empty";
  std::string text = std::to_string(count) + ":";
  for (std::int32_t i = 0; i < count; ++i) {
    // The index is widened before the multiplication, so the product is computed in std::size_t.
    // Element 2 of a list of 64-byte names starts at byte 128.
    const BYTE* e = items + static_cast<std::size_t>(i) * s.elementBytes;
    switch (s.kind) {
      case SlotKind::Values:
        text += " " + std::to_string(Read<std::uint32_t>(e));
        break;
      case SlotKind::Pairs:
        // A pair is two signed 32-bit numbers, at bytes 0 and 4 of its 8-byte element, joined by
        // an x: 10 and 20 print as 10x20.
        text += " " + std::to_string(Read<std::int32_t>(e)) + "x" + std::to_string(Read<std::int32_t>(e + 4));
        break;
      // Names come here. The length is capped at elementBytes, so a name that fills its element
      // without a NUL ends there instead of running on into the next one.
      default:
        // The slot holds its NUL; nothing past it is read.
        text += " \"" + std::string(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), s.elementBytes)) + "\"";
        break;
    }
  }
  return text;
}

}  // namespace

// After a successful collection there is no return before the last line, so the record is handed
// back whatever the slots hold. A new early exit in between would have to make the
// kKvdlCapsFreeAll call first.
ApiCapsAllResult ApiCapsAllStep(const ApiCapsCalls& x, KvdlApiHandle h) {
  // The answer serves as both status and address: only a positive value is taken as a record, and
  // for zero or a negative one the step ends without printing or freeing.
  const std::int32_t address = x.caps(h, kKvdlCapsCollectAll, nullptr);
  if (address <= 0) return ApiCapsAllNotCollected;
  // The address arrives as a 32-bit number and is widened without a sign to pointer size before it
  // becomes a pointer.
  const auto* rec = reinterpret_cast<const BYTE*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(address)));
  // The record begins with a pointer to the bitmap, not with the bitmap itself, which is why
  // kSlots starts at offset 8.
  const auto* bits = Read<const std::uint8_t*>(rec);
  std::string ids;
  // The bitmap's length comes from asking capability 0 without a buffer; an answer of 0 or -1 ends
  // the loop at once, and a null pointer ends it before the question is asked. Ids count from 1
  // with the highest bit first: mask 0x40 in byte 1 is bit 1, so the id is 1 * 8 + 1 + 1 = 10.
  for (int byte = 0; bits != nullptr && byte < x.caps(h, 0, nullptr); ++byte)
    for (int bit = 0; bit < 8; ++bit)
      if ((bits[byte] & (0x80u >> bit)) != 0) ids += " " + std::to_string(byte * 8 + bit + 1);
  // The size printed is that of the AllCapsRecord type this tool was built with; it is not an
  // answer from the DLL.
  std::printf("record of %zu bytes\n@0 capability 0: supported status ids:%s\n", sizeof(AllCapsRecord),
              ids.empty() ? " none" : ids.c_str());
  // Lines come out by offset, so the capability numbers do not always rise: 57 at offset 464 is
  // followed by 66 at 468.
  for (const SlotRow& s : kSlots) {
    const BYTE* p = rec + s.offset;
    switch (s.kind) {
      // Read as signed, so an answer of -1 in the slot is printed as -1.
      case SlotKind::Result:
        std::printf("@%u capability %" PRIu32 ": %d\n", s.offset, s.capability, Read<std::int32_t>(p));
        break;
      // Two unsigned halves share the four bytes: for offset 160 they lie at 160 and 162, and the
      // next slot starts at 164. Capabilities 20 and 21, which the caps step prints as signed
      // percentages, are also read this way.
      case SlotKind::Size16:
        std::printf("@%u capability %" PRIu32 ": %u, %u\n", s.offset, s.capability, Read<std::uint16_t>(p),
                    Read<std::uint16_t>(p + 2));
        break;
      // This kind takes eight bytes, so the slot at 1112 has its second number at 1116 and the
      // next slot starts at 1120.
      case SlotKind::Size32:
        std::printf("@%u capability %" PRIu32 ": %d, %d\n", s.offset, s.capability, Read<std::int32_t>(p),
                    Read<std::int32_t>(p + 4));
        break;
      default:
        // ListText gets the start of the record and not p, because it works out the pointer's
        // place from the row's offset.
        std::printf("@%u capability %" PRIu32 ": %s\n", s.offset, s.capability, ListText(rec, s).c_str());
        break;
    }
  }
  // The same address goes back as the buffer argument, which is not const, hence the cast. Only an
  // answer of 1 counts as freed; with another answer the slots have been printed all the same, but
  // the caller gets ApiCapsAllNotFreed. Nothing may read rec after this call.
  return x.caps(h, kKvdlCapsFreeAll, const_cast<BYTE*>(rec)) == 1 ? ApiCapsAllDone : ApiCapsAllNotFreed;
}

}  // namespace kvdlhost

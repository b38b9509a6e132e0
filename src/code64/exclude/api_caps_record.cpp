// The all-capabilities record: the walk over every capability in the order
// applications expect, each asked on the handle's context under the dispatch
// rules while one printer handle serves the whole walk, and the registry of
// the records handed out.
#include "api_caps_record.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "api_caps_dispatch.h"
#include "api_levels.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "platform/win32.h"

namespace {

enum class AllCapsSlot : int {
  Result = 0,    // the signed answer
  Record16 = 1,  // two 16-bit fields the capability wrote
  Record32 = 2,  // two signed 32-bit fields the capability wrote
  List = 3,      // count, then the pointer on the next multiple of 8
};

// What a slot needs besides its status item and level: an earlier answer
// that is not 0.
enum class AllCapsNeeds : int { None = 0, Watermark = 31, ShiftMargin = 34, CreepMargin = 112 };

// A row says where an answer lands in the record and when its capability is asked. Collector reads
// the table to fill a record and ReleaseRecord reads it to find the arrays to free, so one change
// here affects both.
struct AllCapsRow {
  std::uint32_t capabilityId;
  // In bytes from the start of AllCapsRecord. It must match that struct's layout, since the slots
  // are written by offset and not through the members.
  std::uint16_t offset;        // of the slot (a list's count)
  AllCapsSlot slot;
  // Must be right for lists, as the array is allocated as count times this. For records it is 4 or
  // 8 and may not pass the 8-byte scratch buffer in Ask. Result rows leave it 0 and take 4 bytes.
  std::uint16_t elementBytes;  // list element, or record size
  // Rows may share a bit: capabilities 26 to 29 all hang on status 15, so they are asked or
  // skipped together as far as the status goes.
  std::uint32_t statusId;      // its bit in the supported-status bitmap
  std::int32_t level;          // the lowest API level (0: any)
  // The enumerator's value is the id of the capability whose answer is tested. That capability's
  // row must be a Result row and stand earlier in the walk, as 34 does before 35 to 38; otherwise
  // its slot still reads 0 and the dependent rows are skipped.
  AllCapsNeeds needs;
  // Used to tell whether a failed list may stay empty. A list with 0 here, such as capability 54,
  // has no such excuse, and a negative answer to it ends the whole collection.
  std::uint16_t setting;  // the setting a list reads (0: none)
};

// In the order of the walk.
constexpr AllCapsRow kWalk[] = {
    {1, 8, AllCapsSlot::Result, 0, 1, 0, AllCapsNeeds::None, 0},
    {2, 12, AllCapsSlot::List, 4, 2, 0, AllCapsNeeds::None, 13},
    {3, 24, AllCapsSlot::List, 24, 2, 0, AllCapsNeeds::None, 13},
    {4, 40, AllCapsSlot::List, 4, 3, 0, AllCapsNeeds::None, 54},
    {5, 56, AllCapsSlot::List, 64, 3, 0, AllCapsNeeds::None, 54},
    {127, 1132, AllCapsSlot::List, 260, 3, 16, AllCapsNeeds::None, 54},
    {6, 72, AllCapsSlot::List, 4, 4, 0, AllCapsNeeds::None, 53},
    {7, 88, AllCapsSlot::List, 64, 4, 0, AllCapsNeeds::None, 53},
    {8, 104, AllCapsSlot::Result, 0, 5, 0, AllCapsNeeds::None, 0},
    {107, 1024, AllCapsSlot::List, 4, 5, 14, AllCapsNeeds::None, 15},
    {9, 108, AllCapsSlot::Result, 0, 6, 0, AllCapsNeeds::None, 0},
    {10, 112, AllCapsSlot::List, 4, 7, 0, AllCapsNeeds::None, 8},
    {11, 128, AllCapsSlot::List, 64, 7, 0, AllCapsNeeds::None, 8},
    {12, 144, AllCapsSlot::List, 8, 7, 0, AllCapsNeeds::None, 8},
    {13, 160, AllCapsSlot::Record16, 4, 7, 0, AllCapsNeeds::None, 0},
    {14, 164, AllCapsSlot::Record16, 4, 7, 0, AllCapsNeeds::None, 0},
    {124, 1112, AllCapsSlot::Record32, 8, 7, 16, AllCapsNeeds::None, 0},
    {125, 1120, AllCapsSlot::Record32, 8, 7, 16, AllCapsNeeds::None, 0},
    {15, 168, AllCapsSlot::List, 4, 8, 0, AllCapsNeeds::None, 46},
    {16, 184, AllCapsSlot::List, 64, 8, 0, AllCapsNeeds::None, 46},
    {17, 200, AllCapsSlot::Result, 0, 9, 0, AllCapsNeeds::None, 0},
    {18, 204, AllCapsSlot::List, 4, 10, 0, AllCapsNeeds::None, 209},
    {19, 216, AllCapsSlot::Result, 0, 11, 0, AllCapsNeeds::None, 0},
    {20, 220, AllCapsSlot::Record16, 4, 11, 0, AllCapsNeeds::None, 0},
    {21, 224, AllCapsSlot::Record16, 4, 11, 0, AllCapsNeeds::None, 0},
    {22, 228, AllCapsSlot::Result, 0, 12, 0, AllCapsNeeds::None, 0},
    {23, 232, AllCapsSlot::Result, 0, 13, 0, AllCapsNeeds::None, 0},
    {24, 236, AllCapsSlot::Result, 0, 14, 0, AllCapsNeeds::None, 0},
    {105, 992, AllCapsSlot::List, 4, 14, 14, AllCapsNeeds::None, 92},
    {106, 1008, AllCapsSlot::List, 4, 14, 14, AllCapsNeeds::None, 91},
    {25, 240, AllCapsSlot::Result, 0, 15, 0, AllCapsNeeds::None, 0},
    {26, 244, AllCapsSlot::Result, 0, 15, 0, AllCapsNeeds::None, 0},
    {27, 248, AllCapsSlot::Result, 0, 15, 0, AllCapsNeeds::None, 0},
    {28, 252, AllCapsSlot::Result, 0, 15, 0, AllCapsNeeds::None, 0},
    {29, 256, AllCapsSlot::Result, 0, 15, 0, AllCapsNeeds::None, 0},
    {103, 964, AllCapsSlot::List, 4, 15, 14, AllCapsNeeds::None, 94},
    {104, 976, AllCapsSlot::List, 4, 15, 14, AllCapsNeeds::None, 94},
    {30, 260, AllCapsSlot::List, 4, 16, 0, AllCapsNeeds::None, 60},
    {31, 272, AllCapsSlot::Result, 0, 17, 0, AllCapsNeeds::None, 0},
    {32, 276, AllCapsSlot::List, 4, 17, 0, AllCapsNeeds::Watermark, 60},
    {33, 288, AllCapsSlot::List, 64, 17, 0, AllCapsNeeds::Watermark, 60},
    {34, 304, AllCapsSlot::Result, 0, 18, 0, AllCapsNeeds::None, 0},
    {35, 308, AllCapsSlot::Result, 0, 18, 0, AllCapsNeeds::ShiftMargin, 0},
    {36, 312, AllCapsSlot::Result, 0, 18, 0, AllCapsNeeds::ShiftMargin, 0},
    {37, 316, AllCapsSlot::Result, 0, 18, 0, AllCapsNeeds::ShiftMargin, 0},
    {38, 320, AllCapsSlot::Result, 0, 18, 0, AllCapsNeeds::ShiftMargin, 0},
    {39, 324, AllCapsSlot::List, 4, 19, 0, AllCapsNeeds::None, 119},
    {40, 336, AllCapsSlot::List, 4, 20, 0, AllCapsNeeds::None, 121},
    {41, 352, AllCapsSlot::List, 4, 21, 0, AllCapsNeeds::None, 120},
    {42, 368, AllCapsSlot::Result, 0, 22, 0, AllCapsNeeds::None, 0},
    {43, 372, AllCapsSlot::Result, 0, 23, 0, AllCapsNeeds::None, 0},
    {44, 376, AllCapsSlot::Result, 0, 24, 0, AllCapsNeeds::None, 0},
    {45, 380, AllCapsSlot::List, 4, 25, 0, AllCapsNeeds::None, 201},
    {46, 392, AllCapsSlot::Result, 0, 26, 0, AllCapsNeeds::None, 0},
    {47, 396, AllCapsSlot::List, 4, 27, 0, AllCapsNeeds::None, 173},
    {48, 408, AllCapsSlot::Result, 0, 28, 0, AllCapsNeeds::None, 0},
    {101, 956, AllCapsSlot::Result, 0, 28, 14, AllCapsNeeds::None, 0},
    {102, 960, AllCapsSlot::Result, 0, 28, 14, AllCapsNeeds::None, 0},
    {49, 412, AllCapsSlot::Result, 0, 29, 0, AllCapsNeeds::None, 0},
    {50, 416, AllCapsSlot::Result, 0, 30, 0, AllCapsNeeds::None, 0},
    {51, 420, AllCapsSlot::Result, 0, 31, 0, AllCapsNeeds::None, 0},
    {52, 424, AllCapsSlot::Result, 0, 32, 0, AllCapsNeeds::None, 0},
    {53, 428, AllCapsSlot::Result, 0, 33, 0, AllCapsNeeds::None, 0},
    {54, 432, AllCapsSlot::List, 4, 34, 0, AllCapsNeeds::None, 0},
    {55, 448, AllCapsSlot::Result, 0, 35, 0, AllCapsNeeds::None, 0},
    {56, 452, AllCapsSlot::List, 4, 13, 0, AllCapsNeeds::None, 122},
    {57, 464, AllCapsSlot::Result, 0, 36, 0, AllCapsNeeds::None, 0},
    {66, 468, AllCapsSlot::List, 4, 20, 6, AllCapsNeeds::None, 121},
    {67, 480, AllCapsSlot::List, 4, 21, 6, AllCapsNeeds::None, 120},
    {60, 496, AllCapsSlot::Result, 0, 38, 6, AllCapsNeeds::None, 0},
    {257, 500, AllCapsSlot::Result, 0, 257, 6, AllCapsNeeds::None, 0},
    {61, 504, AllCapsSlot::List, 4, 39, 6, AllCapsNeeds::None, 134},
    {62, 520, AllCapsSlot::Result, 0, 40, 6, AllCapsNeeds::None, 0},
    {258, 524, AllCapsSlot::Result, 0, 40, 6, AllCapsNeeds::None, 0},
    {259, 528, AllCapsSlot::Result, 0, 40, 6, AllCapsNeeds::None, 0},
    {63, 532, AllCapsSlot::Result, 0, 41, 6, AllCapsNeeds::None, 0},
    {260, 536, AllCapsSlot::Result, 0, 41, 6, AllCapsNeeds::None, 0},
    {261, 540, AllCapsSlot::Result, 0, 41, 6, AllCapsNeeds::None, 0},
    {64, 544, AllCapsSlot::Result, 0, 42, 6, AllCapsNeeds::None, 0},
    {262, 548, AllCapsSlot::Result, 0, 42, 6, AllCapsNeeds::None, 0},
    {263, 552, AllCapsSlot::Result, 0, 42, 6, AllCapsNeeds::None, 0},
    {65, 556, AllCapsSlot::Result, 0, 43, 6, AllCapsNeeds::None, 0},
    {264, 560, AllCapsSlot::Result, 0, 43, 6, AllCapsNeeds::None, 0},
    {265, 564, AllCapsSlot::Result, 0, 43, 6, AllCapsNeeds::None, 0},
    {270, 632, AllCapsSlot::Result, 0, 258, 6, AllCapsNeeds::None, 0},
    {266, 568, AllCapsSlot::List, 4, 259, 6, AllCapsNeeds::None, 177},
    {267, 584, AllCapsSlot::List, 64, 259, 6, AllCapsNeeds::None, 177},
    {268, 600, AllCapsSlot::List, 4, 260, 6, AllCapsNeeds::None, 178},
    {269, 616, AllCapsSlot::List, 64, 260, 6, AllCapsNeeds::None, 178},
    {271, 636, AllCapsSlot::List, 4, 261, 6, AllCapsNeeds::None, 179},
    {272, 648, AllCapsSlot::List, 64, 261, 6, AllCapsNeeds::None, 179},
    {69, 664, AllCapsSlot::Result, 0, 45, 6, AllCapsNeeds::None, 0},
    {273, 668, AllCapsSlot::Result, 0, 263, 6, AllCapsNeeds::None, 0},
    {274, 672, AllCapsSlot::Result, 0, 264, 6, AllCapsNeeds::None, 0},
    {275, 676, AllCapsSlot::List, 4, 264, 6, AllCapsNeeds::None, 200},
    {70, 688, AllCapsSlot::Result, 0, 46, 6, AllCapsNeeds::None, 0},
    {71, 692, AllCapsSlot::Result, 0, 47, 6, AllCapsNeeds::None, 0},
    {72, 696, AllCapsSlot::Result, 0, 48, 6, AllCapsNeeds::None, 0},
    {73, 700, AllCapsSlot::Result, 0, 49, 6, AllCapsNeeds::None, 0},
    {74, 704, AllCapsSlot::Result, 0, 50, 6, AllCapsNeeds::None, 0},
    {75, 708, AllCapsSlot::List, 4, 51, 6, AllCapsNeeds::None, 0},
    {76, 720, AllCapsSlot::Result, 0, 19, 6, AllCapsNeeds::None, 0},
    {77, 724, AllCapsSlot::List, 4, 16, 6, AllCapsNeeds::None, 0},
    {78, 736, AllCapsSlot::Result, 0, 16, 6, AllCapsNeeds::None, 0},
    {79, 740, AllCapsSlot::Result, 0, 47, 6, AllCapsNeeds::None, 0},
    {80, 744, AllCapsSlot::Result, 0, 52, 6, AllCapsNeeds::None, 0},
    {81, 748, AllCapsSlot::Result, 0, 53, 6, AllCapsNeeds::None, 0},
    {82, 752, AllCapsSlot::Result, 0, 54, 6, AllCapsNeeds::None, 0},
    {84, 872, AllCapsSlot::Result, 0, 55, 6, AllCapsNeeds::None, 0},
    {85, 840, AllCapsSlot::List, 4, 56, 6, AllCapsNeeds::None, 0},
    {86, 856, AllCapsSlot::List, 64, 56, 6, AllCapsNeeds::None, 0},
    {87, 876, AllCapsSlot::Result, 0, 57, 6, AllCapsNeeds::None, 0},
    {88, 880, AllCapsSlot::Result, 0, 58, 6, AllCapsNeeds::None, 0},
    {89, 884, AllCapsSlot::Result, 0, 59, 6, AllCapsNeeds::None, 0},
    {90, 888, AllCapsSlot::Result, 0, 59, 6, AllCapsNeeds::None, 0},
    {91, 892, AllCapsSlot::Result, 0, 59, 6, AllCapsNeeds::None, 0},
    {92, 896, AllCapsSlot::List, 4, 60, 6, AllCapsNeeds::None, 10354},
    {93, 912, AllCapsSlot::List, 4, 61, 6, AllCapsNeeds::None, 227},
    {94, 928, AllCapsSlot::Result, 0, 62, 6, AllCapsNeeds::None, 0},
    {95, 932, AllCapsSlot::Result, 0, 63, 6, AllCapsNeeds::None, 0},
    {96, 936, AllCapsSlot::Result, 0, 64, 6, AllCapsNeeds::None, 0},
    {97, 940, AllCapsSlot::Result, 0, 65, 6, AllCapsNeeds::None, 0},
    {98, 944, AllCapsSlot::Result, 0, 66, 6, AllCapsNeeds::None, 0},
    {99, 948, AllCapsSlot::Result, 0, 67, 6, AllCapsNeeds::None, 0},
    {100, 952, AllCapsSlot::Result, 0, 67, 6, AllCapsNeeds::None, 0},
    {108, 1040, AllCapsSlot::Result, 0, 68, 6, AllCapsNeeds::None, 0},
    {109, 1044, AllCapsSlot::List, 4, 68, 6, AllCapsNeeds::None, 690},
    {110, 1056, AllCapsSlot::Result, 0, 69, 6, AllCapsNeeds::None, 0},
    {111, 1060, AllCapsSlot::Result, 0, 70, 6, AllCapsNeeds::None, 0},
    {112, 1064, AllCapsSlot::Result, 0, 71, 6, AllCapsNeeds::None, 0},
    {113, 1068, AllCapsSlot::Result, 0, 71, 6, AllCapsNeeds::CreepMargin, 0},
    {114, 1072, AllCapsSlot::Result, 0, 71, 6, AllCapsNeeds::CreepMargin, 0},
    {115, 1076, AllCapsSlot::Result, 0, 71, 6, AllCapsNeeds::CreepMargin, 0},
    {116, 1080, AllCapsSlot::Result, 0, 71, 6, AllCapsNeeds::CreepMargin, 0},
    {117, 1084, AllCapsSlot::Result, 0, 72, 6, AllCapsNeeds::None, 0},
    {118, 1088, AllCapsSlot::Result, 0, 73, 6, AllCapsNeeds::None, 0},
    {119, 1092, AllCapsSlot::Result, 0, 74, 6, AllCapsNeeds::None, 0},
    {120, 1096, AllCapsSlot::Result, 0, 75, 6, AllCapsNeeds::None, 0},
    {121, 1100, AllCapsSlot::Result, 0, 76, 6, AllCapsNeeds::None, 0},
    {122, 1104, AllCapsSlot::Result, 0, 77, 6, AllCapsNeeds::None, 0},
    {123, 1108, AllCapsSlot::Result, 0, 78, 6, AllCapsNeeds::None, 0},
    {83, 756, AllCapsSlot::Result, 0, 10, 6, AllCapsNeeds::None, 0},
    {276, 760, AllCapsSlot::Result, 0, 265, 6, AllCapsNeeds::None, 0},
    {277, 764, AllCapsSlot::List, 4, 266, 6, AllCapsNeeds::None, 131},
    {278, 776, AllCapsSlot::List, 4, 267, 6, AllCapsNeeds::None, 132},
    {279, 792, AllCapsSlot::List, 64, 267, 6, AllCapsNeeds::None, 132},
    {280, 808, AllCapsSlot::Result, 0, 268, 6, AllCapsNeeds::None, 0},
    {281, 812, AllCapsSlot::List, 4, 269, 6, AllCapsNeeds::None, 133},
    {282, 824, AllCapsSlot::List, 64, 269, 6, AllCapsNeeds::None, 133},
    {126, 1128, AllCapsSlot::Result, 0, 79, 6, AllCapsNeeds::None, 0},
};

constexpr std::uint32_t kCapsEmulations = 45;
constexpr std::uint32_t kCapsStamps = 32;
constexpr std::uint32_t kCapsStampNames = 33;
// The value of DrvConstDriverType for which a failed emulation list is accepted as empty.
constexpr std::uint64_t kVariantWithoutEmulations = 1;

// Rounds the end of the 4-byte count up to a multiple of 8. A count at 12 ends at 16, so its
// pointer is at 16; a count at 24 ends at 28, so its pointer is at 32 and 4 bytes stay unused.
std::size_t PointerOffset(const AllCapsRow& r) { return (r.offset + sizeof(std::int32_t) + 7u) & ~std::size_t{7}; }

// Callers copy through this address with memcpy and don't cast it to the field's type, so neither
// alignment nor aliasing rules come into play.
BYTE* SlotAt(AllCapsRecord* rec, std::size_t offset) { return reinterpret_cast<BYTE*>(rec) + offset; }

// The records handed out, and the blocks of the last records freed. A
// freed block stays mapped (zero-filled, never handed out again) until
// kQuarantine more records have been freed, so a new record never takes the
// address of one of them: an application that hands back a pointer it has
// already freed is refused, and never frees the live record of a later
// collect at the same address.
constexpr std::size_t kQuarantine = 64;
// The lock guards both the set and the ring of freed blocks. A record's address is in the set from
// the end of a successful collection until FreeAllCaps takes it out, and then in the ring until 64
// later releases have pushed it out.
struct LiveRecords {
  std::mutex lock;
  // Holds bare addresses, so a pointer from the application can be looked up without reading the
  // memory behind it.
  std::unordered_set<const void*> records;
  // A ring that starts with nulls: the first 64 releases give no block back to the system, the
  // 65th gives back the first.
  AllCapsRecord* freed[kQuarantine] = {};
  std::size_t next = 0;  // the slot of the oldest freed block
  // The platform's region table is made first, so that it outlives this
  // registry, whose end gives the freed blocks back.
  LiveRecords() { plat::LiveVirtualRegionCount(); }
  // Gives back just the blocks in the ring. Records the application still holds are not touched
  // here.
  ~LiveRecords() {
    for (AllCapsRecord* block : freed)
      if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
  }
};
// Built on first use, and the language makes that first call thread-safe, so no start-up order has
// to be arranged.
LiveRecords& Live() {
  static LiveRecords live;
  return live;
}

// A new record's block below the address limit, zero-filled.
AllCapsRecord* AllocRecord() {
  // The fields left at zero mean no lower bound and no special alignment; the highest address is
  // the one constraint set.
  MEM_ADDRESS_REQUIREMENTS below{};
  below.HighestEndingAddress = reinterpret_cast<PVOID>(kAllCapsHighestAddress);
  MEM_EXTENDED_PARAMETER limit{};
  limit.Type = MemExtendedParameterAddressRequirements;
  limit.Pointer = &below;
  // The null process and base mean this process and an address of the system's choice under the
  // limit. Fresh pages are zero, and the rest relies on it: slots that are skipped or never
  // reached read as 0, empty lists and null pointers. Null comes back on failure, which
  // CollectAllCaps checks.
  return static_cast<AllCapsRecord*>(VirtualAlloc2(nullptr, nullptr, sizeof(AllCapsRecord), MEM_COMMIT | MEM_RESERVE,
                                                   PAGE_READWRITE, &limit, 1));
}

// Frees the bitmap, every array and the block (kept back while it is among
// the last freed). Allocates nothing.
void ReleaseRecord(AllCapsRecord* rec) {
  // Also serves a record whose collection stopped halfway, where the slots not reached still hold
  // null pointers.
  MemFree(rec->supportedStatus);
  for (const AllCapsRow& r : kWalk) {
    // Other slots own no memory. The bytes at their pointer offset belong to neighbouring fields
    // and must not be freed as an address.
    if (r.slot != AllCapsSlot::List) continue;
    void* array = nullptr;
    std::memcpy(&array, SlotAt(rec, PointerOffset(r)), sizeof array);
    MemFree(array);
  }
  // Cleared before it enters the ring, so an application that still reads the record finds zeros
  // and not the addresses of freed arrays.
  std::memset(static_cast<void*>(rec), 0, sizeof *rec);
  AllCapsRecord* oldest = nullptr;
  {
    LiveRecords& live = Live();
    std::lock_guard<std::mutex> hold(live.lock);
    // One step puts this block in the oldest one's place and takes the oldest out; next then moves
    // on to what is now the oldest.
    oldest = std::exchange(live.freed[live.next], rec);
    live.next = (live.next + 1) % kQuarantine;
  }
  // Done after the lock is let go, so other threads don't wait for the system call.
  if (oldest != nullptr) VirtualFree(oldest, 0, MEM_RELEASE);
}

// Fills one record; it owns neither the context nor the record. Bitmap has to succeed before Walk:
// until then bitmapBytes_ is 0, no status counts as supported and the walk would pass over every
// row.
class Collector {
 public:
  Collector(SettingsContext* ctx, AllCapsRecord* rec, std::int32_t level) : ctx_(ctx), rec_(rec), level_(level) {}

  bool Bitmap() {
    // The first call, without a buffer, asks for the size at this level; the second, at the end,
    // fills the block.
    const std::int32_t size = ListSupportedStatusBitmap(level_, nullptr);
    if (size <= 0) return false;
    bits_ = static_cast<std::uint8_t*>(MemAllocZero(static_cast<std::size_t>(size)));
    if (bits_ == nullptr) return false;
    bitmapBytes_ = size;
    // Stored before the bitmap is filled, so that the record owns the block and ReleaseRecord
    // frees it if the filling fails.
    rec_->supportedStatus = bits_;
    return ListSupportedStatusBitmap(level_, bits_) > 0;
  }

  // A row that doesn't apply is no failure; its slot stays zero. The first row that fails ends the
  // walk, and the caller then drops the whole record.
  bool Walk() {
    for (const AllCapsRow& r : kWalk) {
      if (!Applies(r)) continue;
      if (!Ask(r)) return false;
    }
    return true;
  }

 private:
  bool StatusSupported(std::uint32_t id) const {
    // Two bounds: the id must have a bit at all, and its byte must lie within the bitmap of this
    // level, which may be shorter than the highest id needs. Both are tested before bits_ is read.
    if (!KvdlBitmapHasBit(id) || KvdlBitmapByte(id) >= bitmapBytes_) return false;
    return (bits_[KvdlBitmapByte(id)] & KvdlBitmapMask(id)) != 0;
  }

  // Reads the answer back from the record and does not ask the capability again. A row that was
  // skipped or is still to come reads 0, as does an id without a Result row.
  std::int32_t Answer(std::uint32_t id) const {
    for (const AllCapsRow& r : kWalk)
      if (r.capabilityId == id && r.slot == AllCapsSlot::Result) {
        std::int32_t v = 0;
        std::memcpy(&v, SlotAt(rec_, r.offset), sizeof v);
        return v;
      }
    return 0;
  }

  bool Applies(const AllCapsRow& r) const {
    // The cheap tests come first. A row of level 16, such as capability 127, is left out at level
    // 14 even if its status bit is set.
    if (level_ < r.level || !StatusSupported(r.statusId)) return false;
    // Capability 35, for example, is asked when the slot of 34, at offset 304, holds anything but
    // 0.
    return r.needs == AllCapsNeeds::None || Answer(static_cast<std::uint32_t>(r.needs)) != 0;
  }

  std::int32_t Ask(std::uint32_t id, void* buffer, std::int32_t room) const {
    return CapsAsk(ctx_, id, buffer, room, CapsAskRules::Dispatch);
  }

  bool Ask(const AllCapsRow& r) {
    BYTE* slot = SlotAt(rec_, r.offset);
    switch (r.slot) {
      case AllCapsSlot::Result: {
        // A negative answer is stored like any other and doesn't stop the walk; whoever reads the
        // record has to interpret it.
        const std::int32_t v = Ask(r.capabilityId, nullptr, kCapsRoomUnknown);
        std::memcpy(slot, &v, sizeof v);
        return true;
      }
      case AllCapsSlot::Record16:
      case AllCapsSlot::Record32: {
        // Takes the larger of the two record kinds, two 32-bit fields. The answer itself is
        // ignored, so a capability that writes nothing leaves zeros in the slot.
        BYTE scratch[8] = {};
        Ask(r.capabilityId, scratch, kCapsRoomUnknown);
        // Copies just the row's size: 4 bytes for a 16-bit pair. Copying all 8 would run into the
        // next slot, as 13 sits at 160 and 14 at 164.
        std::memcpy(slot, scratch, r.elementBytes);
        return true;
      }
      case AllCapsSlot::List:
        return AskList(r, slot);
    }
    return false;
  }

  // A list that cannot be had because the model lacks its setting (no node,
  // or not the choice list the capability reads) stays empty, as the
  // emulations of the model variant without them do: the rest of the record
  // is still worth having.
  bool Missing(const AllCapsRow& r) const {
    if (r.capabilityId == kCapsEmulations && CtxGetConstNumber(ctx_, DrvConstDriverType) == kVariantWithoutEmulations)
      return true;
    // Without a setting there is nothing to look up, so the failure counts as a real one.
    if (r.setting == 0) return false;
    const ItemNode* node = MdlFindItemNode(r.setting, ctx_);
    return node == nullptr || KindBase(MdlNodeKind(node)) != KindWord(ModelKind::PickOne);
  }

  bool AskList(const AllCapsRow& r, BYTE* slot) {
    // The two stamp lists are asked only after capability 31 answered other than 0. For them an
    // empty or missing list is therefore a failure, while for other lists it can be a valid
    // result.
    const bool stamps = r.capabilityId == kCapsStamps || r.capabilityId == kCapsStampNames;
    // Asks twice: here without a buffer for the count, then with an array of that size for the
    // elements.
    const std::int32_t count = Ask(r.capabilityId, nullptr, kCapsRoomUnknown);
    if (count < 0) return !stamps && Missing(r);
    // An empty list leaves count and pointer at zero, with no array allocated.
    if (count == 0) return !stamps;
    // Freed however the asking ends (also when it throws) until the record
    // holds it.
    std::unique_ptr<void, void (*)(void*)> owned(MemAllocZero(static_cast<std::size_t>(count) * r.elementBytes),
                                                 MemFree);
    // The size was worked out in size_t: 3 names of 64 bytes take 192. Failing to get the block
    // fails the collection, since an empty list here would look like a true answer.
    if (owned == nullptr) return false;
    const std::int32_t got = Ask(r.capabilityId, owned.get(), count);
    // Stricter than the first question: 0 elements now, after a positive count, is a failure for
    // any list. A negative answer is still excused when the setting is missing. The array is freed
    // by owned on the way out.
    if (got < 1) return got < 0 && !stamps && Missing(r);
    // From here the record owns the array. Just two memory copies follow, which can't throw, so
    // the pointer can't get lost between the two owners.
    void* array = owned.release();
    // Stores what the second answer reported, not the first count, so the application's loop
    // follows the number of elements the capability says it delivered.
    std::memcpy(slot, &got, sizeof got);
    std::memcpy(SlotAt(rec_, PointerOffset(r)), &array, sizeof array);
    return true;
  }

  SettingsContext* ctx_;
  AllCapsRecord* rec_;
  std::int32_t level_;
  // Points to the same block as the record's supportedStatus; the record frees it, not this class.
  std::uint8_t* bits_ = nullptr;
  std::int32_t bitmapBytes_ = 0;
};

}  // namespace

// Allocates a record, fills it and registers it, or returns null. The caller gets a record that
// must be given back through FreeAllCaps. A failed allocation returns before the handle's last
// error is touched; a failed collection sets KvdlErrGeneral.
AllCapsRecord* CollectAllCaps(ApiHandleRecord* record, KvdlApiHandle handle) {
  // The record goes back however the collection ends, until it is handed
  // out.
  struct Collecting {
    AllCapsRecord* rec;
    // Runs on every way out, also when something throws. A null rec means the allocation failed or
    // the record has been handed out.
    ~Collecting() {
      if (rec != nullptr) ReleaseRecord(rec);
    }
  } collecting{AllocRecord()};
  if (collecting.rec == nullptr) return nullptr;
  ApiState* state = ApiGetState(handle);
  // Kept before the first question, because the questions may overwrite the handle's last error.
  const std::int32_t lastError = state != nullptr ? state->lastError : KvdlErrNone;
  bool ok = false;
  {
    // One printer for the whole walk: the nested questions reuse it.
    ApiCallPrinter printer(record->context);
    const bool opened = printer.Open(record);
    Collector c(record->context, collecting.rec, ApiGetCurrentLevel());
    // The order matters: without a printer nothing is asked, and without a bitmap there is no
    // walk. The printer's scope closes right after this, before the error code is settled below.
    ok = opened && c.Bitmap() && c.Walk();
  }
  if (!ok) {
    SetApiLastError(handle, KvdlErrGeneral);
    return nullptr;
  }
  LiveRecords& live = Live();
  {
    std::lock_guard<std::mutex> hold(live.lock);
    // Registered before the application sees the pointer, so a later FreeAllCaps knows it. If the
    // insertion throws, collecting still holds the record and releases it.
    live.records.insert(collecting.rec);
  }
  // A whole collection is no failure: the questions' codes do not stay.
  if (state != nullptr) state->lastError = lastError;
  // Clears the guard's pointer while returning its value; otherwise the guard would release the
  // record just handed out.
  return std::exchange(collecting.rec, nullptr);
}

// Answers 1 for a freed record and for null, -1 for an address that is not registered, which
// includes a record freed before.
std::int32_t FreeAllCaps(const void* record) {
  if (record == nullptr) return 1;
  LiveRecords& live = Live();
  {
    // The lock covers the lookup alone. ReleaseRecord takes the same mutex, which is not
    // recursive, so calling it inside this scope would deadlock.
    std::lock_guard<std::mutex> hold(live.lock);
    // Taking the address out is what grants the right to free it: if two threads pass the same
    // pointer, one erases it and goes on, the other gets -1.
    if (live.records.erase(record) == 0) return -1;
  }
  ReleaseRecord(static_cast<AllCapsRecord*>(const_cast<void*>(record)));
  return 1;
}

// Counts the records handed out and not yet freed; blocks waiting in the ring are not included.
std::int32_t AllCapsLiveCount() {
  LiveRecords& live = Live();
  std::lock_guard<std::mutex> hold(live.lock);
  return static_cast<std::int32_t>(live.records.size());
}

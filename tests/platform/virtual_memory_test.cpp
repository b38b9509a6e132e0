// Virtual memory regions: a block below an address limit, the parameters
// the stand-in refuses, and the release of whole regions only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/win32.h"

namespace {

// Checks VirtualAlloc2 and VirtualFree through the pointer returned, the last error and the count
// of live regions. The helper wraps an upper address limit in one extended parameter and asks for
// committed, writable memory; the first test follows such a region from allocation to release, and
// the second goes through refused requests, then one with no limit.
PVOID AllocBelow(SIZE_T bytes, std::uintptr_t highest) {
  // Zeroed fields leave the lowest address and the alignment unrestricted, so the limit is the
  // only demand.
  MEM_ADDRESS_REQUIREMENTS where{};
  where.HighestEndingAddress = reinterpret_cast<PVOID>(highest);
  MEM_EXTENDED_PARAMETER p{};
  p.Type = MemExtendedParameterAddressRequirements;
  p.Pointer = &where;
  return VirtualAlloc2(nullptr, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, &p, 1);
}

TEST(VirtualMemory, ARegionBelowTwoGigabytesIsZeroedAndWritable) {
  // Later counts are compared with this one, so regions already live in the process do not matter.
  const std::size_t live = plat::LiveVirtualRegionCount();
  constexpr std::uintptr_t kLimit = 0x7FFFFFFF;
  auto* p = static_cast<std::uint8_t*>(AllocBelow(1144, kLimit));
  ASSERT_NE(p, nullptr);
  // The limit is inclusive and applies to the last byte: 1144 bytes end at p + 1143, so p may be
  // at most 0x7FFFFB88.
  EXPECT_LE(reinterpret_cast<std::uintptr_t>(p) + 1143, kLimit);
  for (int i = 0; i < 1144; ++i) ASSERT_EQ(p[i], 0) << i;
  std::memset(p, 0x5A, 1144);
  EXPECT_EQ(plat::LiveVirtualRegionCount(), live + 1);
  // Only the whole region at its start goes back.
  EXPECT_FALSE(VirtualFree(p + 8, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  // MEM_RELEASE takes a size of 0; even the exact size is refused, and the region stays live for
  // the release below.
  EXPECT_FALSE(VirtualFree(p, 1144, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
  EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(plat::LiveVirtualRegionCount(), live);
}

TEST(VirtualMemory, RequestsTheStandInDoesNotServe) {
  // The limit matches the one served above, so the 0x10000 alignment is what gets this refused.
  MEM_ADDRESS_REQUIREMENTS aligned{nullptr, reinterpret_cast<PVOID>(0x7FFFFFFF), 0x10000};
  MEM_EXTENDED_PARAMETER p{};
  p.Type = MemExtendedParameterAddressRequirements;
  p.Pointer = &aligned;
  MEM_EXTENDED_PARAMETER unknown{};
  unknown.Type = 7;
  int base = 0;
  struct Case {
    const char* what;
    PVOID base;
    SIZE_T bytes;
    ULONG type;
    ULONG protect;
    MEM_EXTENDED_PARAMETER* parameters;
    ULONG count;
  };
  const Case cases[] = {
      {"a chosen base", &base, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, nullptr, 0},
      {"no bytes", nullptr, 0, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, nullptr, 0},
      {"reserve only", nullptr, 64, MEM_RESERVE, PAGE_READWRITE, nullptr, 0},
      {"read only", nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READONLY, nullptr, 0},
      {"an alignment", nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, &p, 1},
      {"an unknown parameter", nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, &unknown, 1},
      {"a missing parameter array", nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, nullptr, 1},
  };
  for (const Case& c : cases) {
    // Cleared for each case, or the previous refusal's code would satisfy the check.
    SetLastError(0);
    EXPECT_EQ(VirtualAlloc2(nullptr, c.base, c.bytes, c.type, c.protect, c.parameters, c.count), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.what;
  }
  // A limit no region can meet (the first page is never mapped).
  SetLastError(0);
  EXPECT_EQ(AllocBelow(64, 0xFFF), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  // Without a limit the region may lie anywhere.
  void* anywhere = VirtualAlloc2(GetCurrentProcess(), nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE, nullptr, 0);
  ASSERT_NE(anywhere, nullptr);
  EXPECT_TRUE(VirtualFree(anywhere, 0, MEM_RELEASE));
}

}  // namespace

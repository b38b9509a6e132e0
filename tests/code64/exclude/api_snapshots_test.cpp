// The settings API's snapshots: each kind copies and restores its own part
// of the settings block and nothing else.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_snapshots.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"

namespace kvdltest {
namespace {

class ApiSnapshotTest : public ApiPrinterTest {};

TEST_F(ApiSnapshotTest, EachSnapshotRestoresItsOwnPartOnly) {
  Open("Office");
  BYTE* block = ctx_->block;
  struct Kind {
    const char* name;
    BYTE* (*take)(SettingsContext*);
    void (*give)(SettingsContext*, BYTE*, int);
    std::uint32_t offset;
    std::uint32_t size;
  };
  const Kind kinds[] = {
      {"devmode", ApiSnapshotDevmode, ApiRestoreDevmode, 0, 1236},
      {"work record", ApiSnapshotWorkRecord, ApiRestoreWorkRecord, 6500, 4232},
      {"block", ApiSnapshotBlock, ApiRestoreBlock, 0, 10732},
  };
  for (const Kind& k : kinds) {
    std::vector<BYTE> before(block, block + kSettingsBlockSize);
    BYTE* copy = k.take(ctx_);
    ASSERT_NE(copy, nullptr) << k.name;
    EXPECT_EQ(std::memcmp(copy, block + k.offset, k.size), 0) << k.name;
    // Every byte of the block changes; only the snapshot's part comes back.
    for (std::uint32_t i = 0; i < kSettingsBlockSize; ++i) block[i] = static_cast<BYTE>(~before[i]);
    k.give(ctx_, copy, 1);
    for (std::uint32_t i = 0; i < kSettingsBlockSize; ++i) {
      const bool inside = i >= k.offset && i < k.offset + k.size;
      if (block[i] != static_cast<BYTE>(inside ? before[i] : ~before[i])) {
        ADD_FAILURE() << k.name << " byte " << i;
        break;
      }
    }
    std::memcpy(block, before.data(), before.size());
    // Without the restore flag the copy is only freed.
    copy = k.take(ctx_);
    block[k.offset] ^= 0xFF;
    k.give(ctx_, copy, 0);
    EXPECT_EQ(block[k.offset], static_cast<BYTE>(~before[k.offset])) << k.name;
    std::memcpy(block, before.data(), before.size());
    k.give(ctx_, nullptr, 1);  // a missing copy restores nothing
  }
  MemFailAllocationsAfter(0);
  EXPECT_EQ(ApiSnapshotBlock(ctx_), nullptr);
  MemFailAllocationsAfter(-1);
}

}  // namespace
}  // namespace kvdltest

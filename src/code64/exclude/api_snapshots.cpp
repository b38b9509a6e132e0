// Snapshots of a context's settings for roll-back.
#include "api_snapshots.h"

#include <cstring>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"

namespace {

// One snapshot kind: where its part starts in the block and its size.
struct SnapshotPart {
  std::uint32_t offset;
  std::uint32_t size;
};

// Use the same part to take and to restore a copy: its size sets both the allocation and the bytes
// written back, so a larger part on restore would read past the copy.
constexpr SnapshotPart kDevmodePart{kPartDevmodeOffset, kDmTotalSize};
constexpr SnapshotPart kWorkPart{kPartWorkOffset, kWorkRecordSize};
// Spans the other two parts, so restoring it also undoes changes made to the DEVMODE and the work
// record since it was taken.
constexpr SnapshotPart kBlockPart{0, kSettingsBlockSize};

BYTE* Take(SettingsContext* ctx, SnapshotPart part) {
  if (ctx == nullptr || ctx->block == nullptr) return nullptr;
  auto* copy = static_cast<BYTE*>(MemAllocZero(part.size));
  if (copy != nullptr) std::memcpy(copy, ctx->block + part.offset, part.size);
  return copy;
}

void Give(SettingsContext* ctx, BYTE* copy, int restore, SnapshotPart part) {
  if (copy == nullptr) return;
  // A context that has lost its block skips only the write-back; the copy is still freed below.
  if (restore != 0 && ctx != nullptr && ctx->block != nullptr) std::memcpy(ctx->block + part.offset, copy, part.size);
  // Runs whether or not the copy was restored, so the caller's pointer is dead afterwards.
  MemFree(copy);
}

}  // namespace

BYTE* ApiSnapshotDevmode(SettingsContext* ctx) { return Take(ctx, kDevmodePart); }
BYTE* ApiSnapshotWorkRecord(SettingsContext* ctx) { return Take(ctx, kWorkPart); }
BYTE* ApiSnapshotBlock(SettingsContext* ctx) { return Take(ctx, kBlockPart); }
void ApiRestoreDevmode(SettingsContext* ctx, BYTE* copy, int restore) { Give(ctx, copy, restore, kDevmodePart); }
void ApiRestoreWorkRecord(SettingsContext* ctx, BYTE* copy, int restore) { Give(ctx, copy, restore, kWorkPart); }
void ApiRestoreBlock(SettingsContext* ctx, BYTE* copy, int restore) { Give(ctx, copy, restore, kBlockPart); }

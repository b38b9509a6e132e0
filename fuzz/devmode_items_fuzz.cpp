// An application's DEVMODE copied into a settings block, then every item read
// and written: no input may move an access outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < offsetof(DEVMODEW, dmFields)) return 0;
  // The DEVMODE's own size fields must describe the caller's buffer.
  std::vector<std::uint8_t> input(data, data + size);
  const auto* src = reinterpret_cast<const DEVMODEW*>(input.data());
  if (static_cast<std::size_t>(src->dmSize) + src->dmDriverExtra > size) return 0;

  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  auto* dst = reinterpret_cast<DEVMODEW*>(ctx.block);
  dst->dmSize = kDmPublicSize;
  dst->dmDriverExtra = kDmPrivateSize;
  dst->dmSpecVersion = 0x401;
  dst->dmDriverVersion = src->dmDriverVersion;
  DmCopyMatchingDevmode(src, dst);

  WCHAR text[80];
  for (int i = 0; i < items->count; ++i) {
    SettingsItem* item = &items->rows[i];
    ValueKind kind = ItemTypeKind(item->type);
    std::uint64_t v = CtxReadItemValue(&ctx, item);
    CtxMapValueToId(&ctx, item, v);
    if (IsNarrowTextKind(kind) || IsWideTextKind(kind)) {
      CtxGetItemText(&ctx, item, text, 80);
      CtxSetItemText(&ctx, item, text);
    } else if (!IsBufferKind(kind)) {
      CtxWriteItemValue(&ctx, item, v ^ 1);
    }
  }
  MemFree(ctx.block);
  return 0;
}

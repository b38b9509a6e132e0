// Resource texts come from a language resource DLL outside the system: any
// loaded text, decorated by any row of the decoration table with any
// capacity, stays inside the caller's buffer. The same bytes also go through
// the file-name language lookup and the decimal-point swap.
//
// Input: byte 0 the capacity (1-256), byte 1 the decoration row, byte 2 flags
// (bit 0 inch, bit 1 decimal-comma language, bit 2 the custom-size page),
// then a custom-size slot record, then the text as UTF-16.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"

namespace {

struct FuzzContext {
  FuzzContext() {
    std::memset(&ctx, 0, sizeof ctx);
    ctx.items = CtxCopyItemTable(CtxGetItemDefs());
    ctx.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(ctx.block);
  }
  ~FuzzContext() {
    MemFree(ctx.block);
    MemFree(ctx.work);
    CtxFreeItemTable(ctx.items);
  }
  SettingsContext ctx;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3 + sizeof(FreeSizeSlot)) return 0;
  static FuzzContext fc;
  SettingsContext* ctx = &fc.ctx;
  int capacity = data[0] + 1;
  int rows = 0;
  while (ResGetDecorationTable()[rows].stringId != 0) ++rows;
  const DecorationRow& row = ResGetDecorationTable()[data[1] % rows];
  CtxSetItemValue(ctx, 171, data[2] & 1);
  CtxSetItemValue(ctx, 169, (data[2] & 2) != 0 ? 6 : 1);
  ctx->dialogId = (data[2] & 4) != 0 ? 1017 : 0;
  std::memcpy(&ctx->work->freeSizeSlots[(row.stringId - 109) % 10], data + 3, sizeof(FreeSizeSlot));

  // The loaded text, cut to the capacity as LoadStringW would.
  const std::uint8_t* text = data + 3 + sizeof(FreeSizeSlot);
  std::size_t chars = (size - 3 - sizeof(FreeSizeSlot)) / 2;
  std::vector<WCHAR> buf(static_cast<std::size_t>(capacity) + 8, u'#');
  std::size_t n = 0;
  for (; n < chars && n + 1 < static_cast<std::size_t>(capacity); ++n) {
    WCHAR c = static_cast<WCHAR>(text[2 * n] | text[2 * n + 1] << 8);
    buf[n] = c == 0 ? u'x' : c;
  }
  buf[n] = 0;
  std::vector<WCHAR> name(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(n) + 1);

  ResDecorateString(ctx, row.stringId, buf.data(), capacity);
  for (std::size_t i = static_cast<std::size_t>(capacity); i < buf.size(); ++i) {
    if (buf[i] != u'#') __builtin_trap();
  }
  std::size_t len = 0;
  while (buf[len] != 0) ++len;
  if (len >= static_cast<std::size_t>(capacity)) __builtin_trap();

  ResLanguageIdFromFileName(name.data());
  ResSwapDecimalPoints(name.data());
  return 0;
}

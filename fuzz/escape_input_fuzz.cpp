// An application's escape: the number, the output size and the input bytes
// come from the data, the record is a bare one over a settings block. No
// input may move a read outside the input or a write outside the output.
// Data: u16 escape number (taken modulo 160), u8 output size, then input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "code64/gr64/gr_escape.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  std::uint16_t number = 0;
  std::memcpy(&number, data, sizeof number);
  number %= 160;
  std::size_t outSize = data[2];
  // Exactly sized copies, so that the sanitizer sees any access past them.
  std::vector<std::uint8_t> in(data + 3, data + size);
  std::vector<std::uint8_t> out(outSize);

  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  static GrPdev pdev;
  pdev = GrPdev{};
  pdev.headMagic = pdev.tailMagic = kGrPdevMagic;
  pdev.settings = &ctx;
  pdev.spoolDllName = u"QX36L790.DLL";
  SURFOBJ so{};
  so.dhpdev = &pdev;
  // Pass-through stays off: the record has no output to write to.
  DrvEscape(&so, number, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(),
            static_cast<ULONG>(out.size()), out.empty() ? nullptr : out.data());
  MemFree(ctx.block);
  return 0;
}

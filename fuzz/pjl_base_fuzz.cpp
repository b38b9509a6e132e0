// A command base and its updates from an application, applied by the PJL
// engine to a settings context: nothing may crash, and every text the
// engine hands back (the rebuilt base, the change text) must parse whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "code64/exclude/pjl_engine.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "pjl_text_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  DmInitSectionOffsets(ctx.block);
  // Installed options follow the first byte, so conditions go both ways.
  std::uint8_t options = size > 0 ? data[0] : 0;
  CtxSetItemValue(&ctx, 10098, options & 1);
  CtxSetItemValue(&ctx, 10070, (options >> 1) & 1);
  CtxSetItemValue(&ctx, 10014, (options >> 2) & 1);
  auto h = std::make_unique<ExcHandle>();
  PjlInitHandle(h.get(), &ctx, nullptr);

  char key[kPjlFieldSize], value[kPjlFieldSize];
  std::size_t offset = 0;
  for (int n; (n = PjlParseSetLine(text.c_str() + offset, key, value)) > 0; offset += static_cast<std::size_t>(n)) {
    const PjlOptionRow* row = PjlFindOption(h->options, &ctx, key, kPjlUseJob);
    if (row != nullptr) PjlApplySetLine(h.get(), row, key, value, PjlApplyMode::Base);
  }
  h->baseText = static_cast<char*>(MemAllocZero(offset + 1));
  std::memcpy(h->baseText, text.c_str(), offset);
  h->baseLength = static_cast<std::int32_t>(offset + 1);
  PjlBuildChangeText(h.get(), nullptr, 0);
  kvdlfuzz::RequireWholePjlText(h->baseText);
  kvdlfuzz::RequireWholePjlText(h->changeText);

  // The same lines again as updates.
  offset = 0;
  for (int n; (n = PjlParseSetLine(text.c_str() + offset, key, value)) > 0; offset += static_cast<std::size_t>(n)) {
    const PjlOptionRow* row = PjlFindOption(h->options, &ctx, key, kPjlUseJob);
    if (row == nullptr || PjlIsOptionApplicable(h.get(), row) == 0) continue;
    std::string line(text.c_str() + offset, static_cast<std::size_t>(n));
    int r = PjlApplySetLine(h.get(), row, key, value, PjlApplyMode::Update);
    PjlBuildChangeText(h.get(), line.c_str(), r);
    kvdlfuzz::RequireWholePjlText(h->baseText);
    kvdlfuzz::RequireWholePjlText(h->changeText);
  }
  PjlFreeHandleTexts(h.get());
  MemFree(ctx.block);
  return 0;
}

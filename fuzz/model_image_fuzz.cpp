// Cache files are outside input: any bytes go through the check of stored
// images; whatever passes is relocated and every node, choice, rule row,
// expression, command entry and text of it is read, and the capability
// lists and the page-size fit are asked of it on a context of defaults.
// The check that relocates as it reads, as the model load calls it, must
// give the same verdict and, on a pass, the same bytes as the check
// followed by relocation.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_image.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/page_fit.h"

namespace {

// One context for the process: items, a zeroed block and a rule stack.
SettingsContext* Context() {
  static SettingsContext* ctx = [] {
    static SettingsContext c{};
    c.items = CtxCopyItemTable(CtxGetItemDefs());
    c.work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    c.block = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    DmInitSectionOffsets(c.block);
    RuleAllocStack(&c);
    return &c;
  }();
  return ctx;
}

// Every list counted, then filled into room for the count.
void AskCapabilities(SettingsContext* ctx) {
  std::vector<std::uint16_t> codes;
  std::vector<std::uint32_t> codes32;
  std::vector<std::int32_t> values;
  const std::uint16_t items[] = {8, 13, 46, 54, 152};
  for (std::uint16_t item : items) {
    std::int32_t n = MdlListChoiceCodes(ctx, nullptr, 0, item);
    codes.assign(n > 0 ? std::size_t(n) : 1, 0);
    MdlListChoiceCodes(ctx, codes.data(), n, item);
    n = MdlListAllowedCodes32(ctx, nullptr, 0, item);
    codes32.assign(n > 0 ? std::size_t(n) : 1, 0);
    MdlListAllowedCodes32(ctx, codes32.data(), n, item);
  }
  std::int32_t n = MdlListPaperDimensions(ctx, nullptr, 0, 8);
  values.assign(n > 0 ? 2 * std::size_t(n) : 2, 0);
  MdlListPaperDimensions(ctx, values.data(), n, 8);
  n = MdlListSourceTrayIds(ctx, nullptr, 0, 13);
  codes.assign(n > 0 ? std::size_t(n) : 1, 0);
  MdlListSourceTrayIds(ctx, codes.data(), n, 13);
  for (MdlResolutionMode mode : {MdlResolutionMode::Pairs, MdlResolutionMode::Codes}) {
    n = MdlListResolutions(ctx, nullptr, 0, mode);
    values.assign(n > 0 ? 2 * std::size_t(n) : 2, 0);
    MdlListResolutions(ctx, values.data(), n, mode);
  }
  std::int16_t s[2] = {}, t[2] = {};
  std::int32_t a = 0, b = 0, c = 0, d = 0;
  MdlGetScaleRange(ctx, s, t);
  MdlGetMarginRange(ctx, &a, &b, &c, &d);
  MdlGetShiftMarginRange(ctx, &a, &b, &c, &d);
  MdlGetCreepMarginRange(ctx, &a, &b, &c, &d);
  MdlGetMaxCopies(ctx);
  MdlIsItemSupported(ctx, 0, 8);
  JudgeFitPageResolution(ctx, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The image block is 8-aligned, as the cache read allocates it.
  std::vector<std::uint64_t> block((size + 7) / 8);
  if (size != 0) std::memcpy(block.data(), data, size);
  // The size field is made to match (its check is plain), so that mutations
  // reach the records behind the header.
  if (size > kImgHeaderSize && size < kImgMaxSize) ImgWrite<std::uint32_t>(block.data(), kImgSize, std::uint32_t(size));
  const std::vector<std::uint64_t> original = block;
  const bool passes = MdlValidateImage(block.data(), size);
  if (MdlCheckAndRelocateImage(block.data(), size) != passes) std::abort();
  if (!passes) return 0;
  // The separate relocation of the same bytes at the same address, so that
  // the pointers compare.
  const std::vector<std::uint64_t> fused = block;
  std::memcpy(block.data(), original.data(), size);
  MdlRelocateImage(block.data());
  if (std::memcmp(block.data(), fused.data(), size) != 0) std::abort();
  MdlWalkImage(block.data());
  // Every input starts from the same zeroed settings.
  SettingsContext* ctx = Context();
  std::memset(ctx->block, 0, kSettingsBlockSize);
  DmInitSectionOffsets(ctx->block);
  ctx->model = block.data();
  AskCapabilities(ctx);
  ctx->model = nullptr;
  return 0;
}

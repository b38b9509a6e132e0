/*
 * Answers paper questions by joining two sources: the choice records of the model's paper node and
 * the item values currently held in the context. PaperNode guards the geometry functions that read
 * choices, FindChoice then picks a paper by value id, and FindArea picks one of its area rows by
 * resolution, orientation and condition. Custom sizes have no usable choice and go through a seam
 * to another module. The output size is found by writing the paper item for a moment, so that
 * write and its undo must stay paired. The font functions stand apart: they copy names from the
 * model into new zeroed arrays that the caller frees.
 */
#include "code64/settings/model/model_paper.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/model/model_readers.h"

namespace {

// Fields of a paper choice and of its printable-area rows.
constexpr std::uint32_t kPaperWidth = offsetof(PageChoiceEntry, width), kPaperLength = offsetof(PageChoiceEntry, length),
                        kPaperAreas = offsetof(PageChoiceEntry, areas);
// extra1 and extra2 of a row are read as the paper's own sides. They belong to the row, so they
// can differ from the width and length stored in the choice.
constexpr std::uint32_t kAreaResolution = offsetof(PageArea, resolution), kAreaOrientation = offsetof(PageArea, orientation),
                        kAreaCondSymbol = offsetof(PageArea, condSymbol), kAreaCondValue = offsetof(PageArea, condValue),
                        kAreaX = offsetof(PageArea, x), kAreaY = offsetof(PageArea, y), kAreaWidth = offsetof(PageArea, width),
                        kAreaHeight = offsetof(PageArea, height), kAreaPaperWidth = offsetof(PageArea, extra1),
                        kAreaPaperLength = offsetof(PageArea, extra2);

// Walks the list in order, so with duplicate value ids the first choice wins. The node must not be
// null; callers get it from PaperNode and check it first.
const ChoiceEntry* FindChoice(const ItemNode* node, std::uint64_t valueId) {
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    if (MdlChoiceValueId(c) == valueId) return c;
  }
  return nullptr;
}

// Symbol 0 marks a row without a condition. A condition on a symbol that has no item in this
// context fails, so such a row is passed over. The comparison is between value ids, not the raw
// values that CtxReadItemValue gives.
bool AreaConditionHolds(SettingsContext* ctx, const std::uint8_t* area) {
  const auto symbol = ImgRead<std::uint16_t>(area, kAreaCondSymbol);
  if (symbol == 0) return true;
  SettingsItem* item = CtxFindItemBySymbol(ctx, symbol);
  return item != nullptr && CtxReadItemValueId(ctx, item) == ImgRead<std::uint16_t>(area, kAreaCondValue);
}

// The first row of the resolution (and of the orientation unless any)
// whose condition holds.
const std::uint8_t* FindArea(SettingsContext* ctx, const ChoiceEntry* paper, std::uint64_t resolution,
                             std::uint64_t orientation, bool anyOrientation) {
  // Row order matters: an unconditional row placed before a conditional one of the same resolution
  // and orientation hides it. The link to the next row is read at offset 0, so it has to stay the
  // first member of PageArea.
  for (const std::uint8_t* a = ImgPtr(paper, kPaperAreas); a != nullptr; a = ImgPtr(a, 0)) {
    if (ImgRead<std::uint16_t>(a, kAreaResolution) != resolution) continue;
    if (!anyOrientation && ImgRead<std::uint16_t>(a, kAreaOrientation) != orientation) continue;
    if (AreaConditionHolds(ctx, a)) return a;
  }
  return nullptr;
}

bool Landscape(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::dmOrientation) == 2; }

// The settings item of the paper node's symbol.
SettingsItem* PaperSettingsItem(SettingsContext* ctx, const ItemNode* paper) {
  return CtxFindItemBySymbol(ctx, static_cast<std::uint16_t>(MdlNodeSymbol(paper)));
}

// The paper-size node, only when it is a page list: the geometry readers read
// page-choice fields, which records of other kinds do not have.
const ItemNode* PaperNode(SettingsContext* ctx) {
  const ItemNode* node = MdlFindNodeSlot(item::dmPaperSize, ctx);
  return node != nullptr && KindBase(MdlNodeKind(node)) == KindWord(ModelKind::PickPage) ? node : nullptr;
}

// The sides of the paper choice of a value id of the paper node, turned
// for landscape.
int DimensionsOf(SettingsContext* ctx, const ItemNode* node, std::uint64_t valueId, MdlSize* size) {
  // An id the list lacks returns 0 with *size untouched. In landscape a choice of 2100 by 2970
  // comes back as 2970 by 2100.
  const ChoiceEntry* choice = FindChoice(node, valueId);
  if (choice == nullptr) return 0;
  MdlSize s{ImgRead<std::int32_t>(choice, kPaperWidth), ImgRead<std::int32_t>(choice, kPaperLength)};
  if (Landscape(ctx)) std::swap(s.width, s.length);
  *size = s;
  return 1;
}

// The size of the paper the paper node's item holds: a custom size through
// its reader, a model paper by its choice. The item's value is read once for
// both (nothing between the two reads writes).
int CurrentSizeOf(SettingsContext* ctx, const ItemNode* node, MdlSize* size) {
  SettingsItem* item = PaperSettingsItem(ctx, node);
  // Without an item both the code and the id become 0, and the lookup goes on with id 0.
  const std::uint64_t value = item != nullptr ? CtxReadItemValue(ctx, item) : 0;
  const auto code = static_cast<std::uint32_t>(value);
  // Tested before the choice lookup, because a custom size comes from the seam and not from the
  // list. Its result is passed on as it is, without the landscape exchange that DimensionsOf
  // makes.
  if (MdlIsCustomPaperCode(code)) return MdlGetCustomPaperSize(ctx, size, code, 1);
  return DimensionsOf(ctx, node, item != nullptr ? CtxMapValueToId(ctx, item, value) : 0, size);
}

// Serves both font arrays; the two field arguments are offsets into the model of the array pointer
// and of its count.
MdlDeviceFont* BuildFontList(SettingsContext* ctx, std::int32_t* count, std::uint32_t arrayField,
                             std::uint32_t countField) {
  if (ctx == nullptr || ctx->model == nullptr) return nullptr;
  const std::int32_t n = ImgRead<std::int32_t>(ctx->model, countField);
  const std::uint8_t* array = ImgPtr(ctx->model, arrayField);
  auto* list = n > 0 && array != nullptr
                   ? static_cast<MdlDeviceFont*>(MemAllocZero(static_cast<std::size_t>(n) * sizeof(MdlDeviceFont)))
                   : nullptr;
  // The count is the model's n even when the loop below stops at an empty slot. The entries after
  // that slot stay zeroed, with number 0 and an empty name.
  if (count != nullptr) *count = list != nullptr ? n : 0;
  if (list == nullptr) return nullptr;
  for (std::int32_t i = 0; i < n; ++i) {
    // The array holds 8-byte pointer slots, so entry i lies at offset 8 * i.
    const std::uint8_t* entry = ImgPtr(array, 8 * std::uint64_t(i));
    if (entry == nullptr) break;  // the laid names end at the first empty slot
    list[i].number = ImgRead<std::uint32_t>(entry, offsetof(IdListEntry, fontNumber));
    const char* name = reinterpret_cast<const char*>(ImgPtr(entry, offsetof(IdListEntry, name)));
    if (name != nullptr) StrAnsiToWideN(list[i].name, kMdlFontNameChars, name, kMdlFontNameChars - 1);
  }
  return list;
}

}  // namespace

// The paper size returned here comes from the area row, not from the choice's sides that
// DimensionsOf reads. On a 0 result neither output has been written.
int MdlGetPaperImageArea(SettingsContext* ctx, MdlRect* area, MdlSize* paper, std::uint16_t paperValueId) {
  const ItemNode* node = PaperNode(ctx);
  if (node == nullptr || area == nullptr || paper == nullptr) return 0;
  const std::uint64_t resolution = CtxGetItemValueId(ctx, item::kdmDstResolutionW);
  const std::uint64_t orientation = CtxGetItemValueId(ctx, item::dmOrientation);
  const ChoiceEntry* choice = FindChoice(node, paperValueId);
  if (choice == nullptr) return 0;
  // A row of the current orientation is preferred wherever it stands in the list; the second
  // search, which ignores orientation, runs when there is none. A row found by that one must be of
  // another orientation, which is why it is turned.
  const std::uint8_t* a = FindArea(ctx, choice, resolution, orientation, false);
  const bool transposed = a == nullptr;
  if (transposed) a = FindArea(ctx, choice, resolution, orientation, true);
  if (a == nullptr) return 0;
  std::int32_t x = ImgRead<std::int32_t>(a, kAreaX), y = ImgRead<std::int32_t>(a, kAreaY);
  std::int32_t w = ImgRead<std::int32_t>(a, kAreaWidth), h = ImgRead<std::int32_t>(a, kAreaHeight);
  std::int32_t pw = ImgRead<std::int32_t>(a, kAreaPaperWidth), pl = ImgRead<std::int32_t>(a, kAreaPaperLength);
  // A row of the other orientation is turned: x and y, width and height
  // and the paper's sides exchange.
  if (transposed) {
    // A row with x 100, y 50, width 4760 and height 6800 becomes x 50, y 100, width 6800 and
    // height 4760, giving the rectangle 50, 100, 6850, 4860. The exchange has to come before the
    // edges are computed.
    std::swap(x, y);
    std::swap(w, h);
    std::swap(pw, pl);
  }
  // The far edges of an area near the ends of the number range stay in it.
  auto edge = [](std::int32_t from, std::int32_t size) {
    // The sum is taken in 64 bits because a signed 32-bit overflow is undefined. From 2147483647
    // with size 10 the edge is clamped to 2147483647.
    const std::int64_t e = std::int64_t{from} + size;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(e, INT32_MIN, INT32_MAX));
  };
  *area = MdlRect{x, y, edge(x, w), edge(y, h)};
  *paper = MdlSize{pw, pl};
  return 1;
}

int MdlPaperHasAreaAtResolution(SettingsContext* ctx) {
  const ItemNode* node = PaperNode(ctx);
  if (node == nullptr) return 1;
  const auto code = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::dmPaperSize));
  if (MdlIsCustomPaperCode(code)) return 1;
  const ChoiceEntry* choice = FindChoice(node, CtxGetItemValueId(ctx, item::dmPaperSize));
  if (choice == nullptr) return 1;
  const std::uint64_t resolution = CtxGetItemValueId(ctx, item::kdmDstResolutionW);
  // The orientation argument 0 is ignored because any orientation is accepted. A row's condition
  // still has to hold, so a paper whose matching rows all fail theirs counts as having none.
  return FindArea(ctx, choice, resolution, 0, true) != nullptr ? 1 : 0;
}

int MdlGetPaperDimensions(SettingsContext* ctx, MdlSize* size, std::uint16_t itemId) {
  const ItemNode* node = PaperNode(ctx);
  if (node == nullptr || size == nullptr) return 0;
  std::uint64_t valueId = 0;
  // With a nonzero itemId the value id comes from that other item but is still looked up in the
  // paper node's list. Custom codes are not sent to the seam here, unlike in CurrentSizeOf.
  if (itemId != 0) {
    valueId = CtxGetItemValueId(ctx, itemId);
  } else if (SettingsItem* item = PaperSettingsItem(ctx, node)) {
    valueId = CtxReadItemValueId(ctx, item);
  }
  return DimensionsOf(ctx, node, valueId, size);
}

int MdlGetCurrentPaperSize(SettingsContext* ctx, MdlSize* size) {
  const ItemNode* node = PaperNode(ctx);
  if (node == nullptr || size == nullptr) return 0;
  return CurrentSizeOf(ctx, node, size);
}

int MdlGetOutputPaperSize(SettingsContext* ctx, MdlSize* size) {
  if (ctx == nullptr || size == nullptr) return 0;
  const auto code = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize));
  if (code == kMdlSameSizeOutPaper) return MdlGetCurrentPaperSize(ctx, size);
  // The last argument tells the seam which paper is meant: 0 for the output paper here, 1 for the
  // current paper in CurrentSizeOf.
  if (MdlIsCustomPaperCode(code)) return MdlGetCustomPaperSize(ctx, size, code, 0);
  // The paper item holds the output paper for the lookup; everything the
  // write changed is put back.
  SettingsItem* paper = CtxFindItem(ctx, item::dmPaperSize);
  if (paper == nullptr) return 0;
  const ItemNode* node = PaperNode(ctx);
  // The item and the node are checked before the write, so no early return can leave the paper
  // item changed.
  if (node == nullptr) return 0;
  // A paper item that already holds the code reads as the write would leave
  // it: the size is read as it stands, without the write and its undo.
  if (CtxReadItemValue(ctx, paper) == code) return CurrentSizeOf(ctx, node, size);
  // CurrentSizeOf takes no paper code but reads the item, hence the write. The state has to be
  // saved before it and put back after the size is read, whether or not a size was found.
  const CtxItemWriteUndo undo = CtxSaveItemForUndo(ctx, paper);
  CtxWriteItemValue(ctx, paper, code);
  const int found = CurrentSizeOf(ctx, node, size);
  CtxUndoItemWrite(ctx, paper, undo);
  return found;
}

int MdlGetCustomPaperSize(SettingsContext* ctx, MdlSize* size, std::uint32_t code, int currentPaper) {
  auto custom = CtxSeams().prsCustomPaperSize;
  if (custom == nullptr || size == nullptr) return 0;
  return custom(ctx, &size->width, &size->length, code, currentPaper);
}

std::uint32_t MdlMatchStandardPaper(SettingsContext* ctx, std::int16_t width, std::int16_t length, int tolerance) {
  const ItemNode* node = PaperNode(ctx);
  if (node == nullptr) return 0;
  // The tolerance argument acts as a switch: any nonzero value allows 17, not the number passed.
  const std::int32_t t = tolerance != 0 ? kMdlPaperTolerance : 0;
  // The tolerance is one-sided: for a base of 2100 it accepts 2100 to 2117 but not 2099.
  auto within = [t](std::int32_t v, std::int32_t base) { return v >= base && v <= base + t; };
  SettingsItem* item = PaperSettingsItem(ctx, node);
  auto test = CtxSeams().ctxTestItemValue;
  for (auto* c = static_cast<const ChoiceEntry*>(MdlNodeData(node)); c != nullptr; c = MdlChoiceNext(c)) {
    const std::int32_t w = ImgRead<std::int32_t>(c, kPaperWidth), l = ImgRead<std::int32_t>(c, kPaperLength);
    // Both ways round are tried, so 2970 by 2100 matches a choice of 2100 by 2970 whatever the
    // current orientation is.
    if (!((within(width, w) && within(length, l)) || (within(width, l) && within(length, w)))) continue;
    const auto code = static_cast<std::uint32_t>(item != nullptr ? CtxMapIdToValue(ctx, item, MdlChoiceValueId(c)) : 0);
    // These codes stand for custom sizes, so a choice carrying one is no standard paper and the
    // search goes on.
    if (code == 256 || (code >= 384 && code <= 393)) continue;
    if (test != nullptr) {
      // The code is tested against the output paper item. Verdicts 0, 2 and 3 reject this paper
      // but do not end the search, so a later choice of the same size can still be returned.
      // Without the seam the first match is taken untested.
      const int verdict = test(ctx, item::kdmOutPaperSize, code);
      if (verdict == 0 || verdict == 2 || verdict == 3) continue;
    }
    return code;
  }
  return 0;
}

MdlDeviceFont* MdlBuildDeviceFontList(SettingsContext* ctx, std::int32_t* count) {
  return BuildFontList(ctx, count, kImgDeviceFonts, kImgDeviceFontCount);
}

// Entries of this array are read with the same IdListEntry layout as the device fonts.
MdlDeviceFont* MdlBuildOptionFontList(SettingsContext* ctx, std::int32_t* count) {
  return BuildFontList(ctx, count, kImgFontCartridges, kImgFontCartridgeCount);
}

MdlFontSubst* MdlBuildFontSubstTable(SettingsContext* ctx, std::int32_t* count) {
  if (ctx == nullptr || ctx->model == nullptr) return nullptr;
  const ItemNode* node = reinterpret_cast<const ItemNode*>(ImgPtr(ctx->model, kImgFirstNode));
  while (node != nullptr && MdlNodeKind(node) != KindWord(ModelKind::FontTbl)) node = MdlNodeNext(node);
  if (node == nullptr) return nullptr;
  const ChoiceEntry* c = static_cast<const ChoiceEntry*>(MdlNodeData(node));
  while (c != nullptr && ImgRead<std::int32_t>(c, offsetof(FontChoiceEntry, pairCount)) == 0) c = MdlChoiceNext(c);
  if (c == nullptr) return nullptr;
  const std::int32_t n = ImgRead<std::int32_t>(c, offsetof(FontChoiceEntry, pairCount));
  // The walk above stops at any nonzero count, a negative one included. Cast to size_t, a negative
  // count would ask for an enormous block.
  if (n < 0) return nullptr;
  auto* rows = static_cast<MdlFontSubst*>(MemAllocZero(static_cast<std::size_t>(n) * sizeof(MdlFontSubst)));
  if (rows == nullptr) return nullptr;
  const std::uint8_t* faces = ImgPtr(c, offsetof(FontChoiceEntry, faces));
  const std::uint8_t* fonts = ImgPtr(c, offsetof(FontChoiceEntry, deviceFonts));
  for (std::int32_t i = 0; i < n; ++i) {
    // Faces and device fonts are parallel arrays joined by index. A missing name leaves its side
    // of the row empty and the loop continues, so row i still matches pair i of the model.
    const char* face = faces != nullptr ? reinterpret_cast<const char*>(ImgPtr(faces, 8 * std::uint64_t(i))) : nullptr;
    const char* font = fonts != nullptr ? reinterpret_cast<const char*>(ImgPtr(fonts, 8 * std::uint64_t(i))) : nullptr;
    if (face != nullptr) StrAnsiToWideN(rows[i].face, kMdlFontNameChars, face, kMdlFontNameChars - 1);
    if (font != nullptr) StrAnsiToWideN(rows[i].deviceFont, kMdlFontNameChars, font, kMdlFontNameChars - 1);
  }
  // Written last, so a caller's count changes only together with a table being returned.
  if (count != nullptr) *count = n;
  return rows;
}

// Stored custom sizes, their work-area slots and the seams through which the
// page geometry and the capability lists reach them.
#include "code64/settings/jobsettings/free_size_slots.h"

#include <algorithm>
#include <utility>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"

namespace {

// Moves custom paper sizes between three places: stored sections, settings items and the slots in
// the context's work area. A stored size is read into the name-led item group at 915-919, and from
// there copied to its slot and to the items of that slot. PrsLoadFreeSizeSlots does this for all
// stored sizes once per context, inside an undo step that restores the shared items. Slots 10 and
// 11 instead take the current sizes of paper codes 256 and 448, which have to be captured before
// each use. Other modules reach this through the functions that PrsInstallFreeSizeSeams registers.
constexpr FreeSizeSlotCode kSlotCodes[kFreeSizeSlotCount] = {
    {0, 384}, {1, 385}, {2, 386}, {3, 387}, {4, 388},  {5, 389},
    {6, 390}, {7, 391}, {8, 392}, {9, 393}, {10, 256}, {11, 448},
};

// Walks over this table end at the row whose width item is 0. The slot number cannot mark the end,
// because 0 is also the first real slot.
constexpr FreeSizeSlotItems kSlotItems[kStoredFreeSizeCount + 1] = {
    {0, item::wdmFreeSize1Width, item::wdmFreeSize1Length, item::wdmFreeSize1Tray, item::wdmFreeSize1Orient},
    {1, item::wdmFreeSize2Width, item::wdmFreeSize2Length, item::wdmFreeSize2Tray, item::wdmFreeSize2Orient},
    {2, item::wdmFreeSize3Width, item::wdmFreeSize3Length, item::wdmFreeSize3Tray, item::wdmFreeSize3Orient},
    {3, item::wdmFreeSize4Width, item::wdmFreeSize4Length, item::wdmFreeSize4Tray, item::wdmFreeSize4Orient},
    {4, item::wdmFreeSize5Width, item::wdmFreeSize5Length, item::wdmFreeSize5Tray, item::wdmFreeSize5Orient},
    {5, item::wdmFreeSize6Width, item::wdmFreeSize6Length, item::wdmFreeSize6Tray, item::wdmFreeSize6Orient},
    {6, item::wdmFreeSize7Width, item::wdmFreeSize7Length, item::wdmFreeSize7Tray, item::wdmFreeSize7Orient},
    {7, item::wdmFreeSize8Width, item::wdmFreeSize8Length, item::wdmFreeSize8Tray, item::wdmFreeSize8Orient},
    {8, item::wdmFreeSize9Width, item::wdmFreeSize9Length, item::wdmFreeSize9Tray, item::wdmFreeSize9Orient},
    {9, item::wdmFreeSize10Width, item::wdmFreeSize10Length, item::wdmFreeSize10Tray, item::wdmFreeSize10Orient},
    {0, 0, 0, 0, 0},
};

constexpr const char16_t* kFreeSizePrefix = u"FreeSize";
constexpr std::int32_t kCodeCustomPaper = 256;
constexpr std::int32_t kCodeCustomPrintPaper = 448;
// This range must agree with the codes of slots 0-9 in kSlotCodes: PrsIsFreeSizeCode tests the
// range, while the slot lookup searches the table.
constexpr std::int32_t kCodeStoredFirst = 384;
constexpr std::int32_t kCodeStoredLast = 393;
// The DEVMODE's paper-size field bit.
constexpr std::uint64_t kFieldPaperSize = 0x2;
constexpr std::int16_t kLandscape = 2;

// The name item of a group; width, length, tray and orientation follow it.
enum : std::uint16_t { kCustomItems = item::wdmFreeSizeName, kSourceItems = item::wdmSrcFreeSizeName };

// Returns null for a missing context or work area and for a slot out of range; the copying
// functions then do nothing.
FreeSizeSlot* Slot(SettingsContext* ctx, std::int32_t slot) {
  if (ctx == nullptr || ctx->work == nullptr || slot < 0 || slot >= kFreeSizeSlotCount) return nullptr;
  return &ctx->work->freeSizeSlots[slot];
}

// Slots 10 and 11 have no row and give null, since their sizes have no slot items.
const FreeSizeSlotItems* SlotItemsOf(std::int32_t slot) {
  for (const FreeSizeSlotItems* r = kSlotItems; r->width != 0; ++r) {
    if (r->slot == slot) return r;
  }
  return nullptr;
}

// Relies on the item ids of a group being consecutive. In the groups led by a name the width is
// field 1; in those of kCustomSizeSources, which have no name, it is field 0.
std::uint16_t Item(std::uint16_t first, int field) { return static_cast<std::uint16_t>(first + field); }

// A wide text as ANSI of at most 63 characters in a slot name field.
void PutSlotName(char (&field)[kFreeSizeNameBytes], const WCHAR* text) {
  // Clears the whole field first, so nothing of a longer earlier name remains behind a shorter
  // one.
  std::fill(std::begin(field), std::end(field), '\0');
  StrWideToAnsiN(field, kFreeSizeNameBytes, text, kFreeSizeItemNameChars);
}

void PutResourceName(SettingsContext* ctx, char (&field)[kFreeSizeNameBytes], std::uint32_t stringId) {
  // The text starts empty, so a load that writes nothing yields an empty name.
  WCHAR text[kFreeSizeItemNameChars] = {};
  ResLoadString(ctx, stringId, text, kFreeSizeItemNameChars, 1);
  PutSlotName(field, text);
}

// The current custom sizes of paper codes 256 and 448: the first of their
// four items (width, length, tray, orientation) and their list name's string.
struct CustomSizeSource {
  std::int32_t code;
  std::uint16_t first;
  std::uint32_t stringId;
};
constexpr CustomSizeSource kCustomSizeSources[] = {
    {kCodeCustomPaper, item::kdmPaperFreeSizeWidth, kStringCustomPaper},
    {kCodeCustomPrintPaper, item::kdmPrintFreeSizeWidth, kStringCustomPrintPaper},
};

// Null for codes other than 256 and 448, which is what makes capturing a stored size's code do
// nothing.
const CustomSizeSource* SourceOfCode(std::int32_t code) {
  for (const CustomSizeSource& source : kCustomSizeSources) {
    if (source.code == code) return &source;
  }
  return nullptr;
}

// Here first is the width item itself, not a name item, so the offsets are one lower than in
// ItemsToSlot. The names in the slot are left as they are.
void CaptureSizes(SettingsContext* ctx, FreeSizeSlot& s, std::uint16_t first) {
  s.width = static_cast<std::int32_t>(CtxGetItemValue(ctx, first));
  s.length = static_cast<std::int32_t>(CtxGetItemValue(ctx, Item(first, 1)));
  s.tray = static_cast<std::int16_t>(CtxGetItemValue(ctx, Item(first, 2)));
  s.orientation = static_cast<std::int16_t>(CtxGetItemValue(ctx, Item(first, 3)));
}

// Empties a name-led group before a section is read into it, so a value absent from the section
// does not keep what the previous size left there.
void ClearItems(SettingsContext* ctx, std::uint16_t first) {
  CtxSetItemText(ctx, CtxFindItem(ctx, first), u"");
  for (int field = 1; field <= 4; ++field) CtxSetItemValue(ctx, Item(first, field), 0);
}

// Items 916-919 shown in the slot items of a stored size.
void ShowInSlotItems(SettingsContext* ctx, std::int32_t index) {
  const FreeSizeSlotItems* row = SlotItemsOf(index);
  if (row == nullptr) return;
  const std::uint16_t targets[] = {row->width, row->length, row->tray, row->orientation};
  // The targets start at the width while the source group starts at the name, hence field + 1:
  // target 0 takes item 916.
  for (int field = 0; field < 4; ++field) {
    CtxSetItemValue(ctx, targets[field], CtxGetItemValue(ctx, Item(kCustomItems, field + 1)));
  }
}

// Serves saving as well as loading: flags choose the direction (QstFlagRead or QstFlagWrite) and
// the item group.
int LoadSection(SettingsContext* ctx, std::int32_t index, std::uint32_t flags) {
  WCHAR section[kStoredKeyChars] = {};
  PrsFormatFreeSizeSection(section, index, ctx);
  return PrsTransferSection(ctx, section, flags);
}

// Copies a slot to a name-led item group; ItemsToSlot is the reverse. Width and length go through
// the value-id accessors in both directions, tray and orientation through the plain ones, so a
// change to one function needs the same change in the other.
void SlotToItems(SettingsContext* ctx, std::int32_t slot, std::uint16_t first) {
  const FreeSizeSlot* s = Slot(ctx, slot);
  if (s == nullptr) return;
  WCHAR name[kFreeSizeItemNameChars] = {};
  StrAnsiToWideN(name, kFreeSizeItemNameChars, s->userName, kFreeSizeNameBytes);
  CtxSetItemText(ctx, CtxFindItem(ctx, first), name);
  CtxSetItemValueId(ctx, Item(first, 1), static_cast<std::uint32_t>(s->width));
  CtxSetItemValueId(ctx, Item(first, 2), static_cast<std::uint32_t>(s->length));
  // The cast to 16 unsigned bits avoids sign extension: a tray of -1 is stored as 65535, and
  // ItemsToSlot's cast turns it back into -1.
  CtxSetItemValue(ctx, Item(first, 3), static_cast<std::uint16_t>(s->tray));
  CtxSetItemValue(ctx, Item(first, 4), static_cast<std::uint16_t>(s->orientation));
}

void ItemsToSlot(SettingsContext* ctx, std::int32_t slot, std::uint16_t first) {
  FreeSizeSlot* s = Slot(ctx, slot);
  if (s == nullptr) return;
  s->width = static_cast<std::int32_t>(CtxGetItemValueId(ctx, Item(first, 1)));
  s->length = static_cast<std::int32_t>(CtxGetItemValueId(ctx, Item(first, 2)));
  s->tray = static_cast<std::int16_t>(CtxGetItemValue(ctx, Item(first, 3)));
  s->orientation = static_cast<std::int16_t>(CtxGetItemValue(ctx, Item(first, 4)));
  WCHAR name[kFreeSizeItemNameChars] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, first), name, kFreeSizeItemNameChars);
  PutSlotName(s->userName, name);
  // The graphics DLL lists a slot under the user's name; the others under
  // the slot's resource string.
  if (CtxGetLibraryHost() == CtxLibraryHost::Graphics) {
    PutSlotName(s->resourceName, name);
    PutSlotName(s->listName, name);
  } else {
    PutResourceName(ctx, s->resourceName, kStringFreeSizeFirst + static_cast<std::uint32_t>(slot));
    std::copy(std::begin(s->resourceName), std::end(s->resourceName), std::begin(s->listName));
  }
}

// ---- Seams ----
int PrepareSlot(SettingsContext* ctx, std::uint32_t code, int sourceItems) {
  const std::int32_t slot = PrsFindFreeSizeSlot(static_cast<std::int32_t>(code));
  if (slot < 0 || ctx == nullptr || ctx->work == nullptr) return -1;
  PrsLoadFreeSizeSlots(ctx);
  // Changes the slot just for codes 256 and 448, which the load above does not fill. Both steps
  // must come before the copy to the items, or the items would get older values.
  PrsCaptureCustomSize(ctx, static_cast<std::int32_t>(code), slot);
  if (sourceItems != 0) {
    PrsFreeSizeSlotToSrcItems(ctx, slot);
  } else {
    PrsFreeSizeSlotToItems(ctx, slot);
  }
  return slot;
}

// A custom code's width and length in 1200-dpi dots: a stored size from its
// section (through items 916 and 917), the current custom sizes from their
// items (through the slot).
void CodeSizeDots(SettingsContext* ctx, std::int32_t code, std::int32_t slot, std::int32_t* width,
                  std::int32_t* length) {
  // Does nothing for a stored size, whose values come from its section below.
  PrsCaptureCustomSize(ctx, code, slot);
  if (PrsIsFreeSizeCode(code)) {
    // As a side effect items 915-919 and the slot's own items now hold this stored size.
    PrsLoadFreeSize(ctx, slot);
    *width = static_cast<std::int32_t>(CtxGetItemValue(ctx, Item(kCustomItems, 1)));
    *length = static_cast<std::int32_t>(CtxGetItemValue(ctx, Item(kCustomItems, 2)));
    return;
  }
  // The slot is used without a check; CustomPaperSize has already ruled out a missing work area
  // and an unknown code.
  const FreeSizeSlot& s = ctx->work->freeSizeSlots[slot];
  *width = s.width;
  *length = s.length;
}

std::int32_t DotsToMm10(std::int32_t dots) {
  // A negative length would become a huge number in the unsigned cast below, so it counts as 0.
  if (dots <= 0) return 0;
  return static_cast<std::int32_t>(
      UnitDotsToDisplay(static_cast<int>(DisplayUnit::Mm10), static_cast<std::uint32_t>(dots), 1200));
}

// Gives the width and length of a custom paper code, returning 1, or 0 with the outputs untouched
// for an unknown code or a null argument. With currentPaper 0 it is the size belonging to the
// code; otherwise the DEVMODE fields decide which source applies and whether the sides are
// swapped.
int CustomPaperSize(SettingsContext* ctx, std::int32_t* width, std::int32_t* length, std::uint32_t paperCode,
                    int currentPaper) {
  const auto code = static_cast<std::int32_t>(paperCode);
  const std::int32_t slot = PrsFindFreeSizeSlot(code);
  if (ctx == nullptr || ctx->work == nullptr || width == nullptr || length == nullptr || slot < 0) return 0;
  const CtxLibraryHost host = CtxGetLibraryHost();
  const bool landscape = CtxGetItemValue(ctx, item::dmOrientation) == kLandscape;
  std::int32_t w = 0, l = 0;
  if (currentPaper == 0) {
    CodeSizeDots(ctx, code, slot, &w, &l);
    w = DotsToMm10(w);
    l = DotsToMm10(l);
    // Here the slot's own orientation decides, not the job's, and just in the graphics DLL.
    if (host == CtxLibraryHost::Graphics && ctx->work->freeSizeSlots[slot].orientation == kLandscape) std::swap(w, l);
  } else {
    // For the two sources in dots, a landscape job swaps the sides in every host; the DEVMODE
    // source below sets its own rule.
    bool swap = landscape;
    const bool paperField = (CtxGetItemValue(ctx, item::dmFields) & kFieldPaperSize) != 0;
    // The code's own size is used when the paper-size field is valid and names a paper other than
    // 256. If the field bit is clear, the paper size is ignored and the branches below decide.
    if (paperField && CtxGetItemValue(ctx, item::dmPaperSize) != static_cast<std::uint64_t>(kCodeCustomPaper)) {
      CodeSizeDots(ctx, code, slot, &w, &l);
    } else if (CtxGetItemValue(ctx, item::kdmFuncSelectFreeShortOver) == 1) {
      // The slots are read directly here, so they must be filled first: the load covers the stored
      // sizes, the capture codes 256 and 448.
      PrsLoadFreeSizeSlots(ctx);
      PrsCaptureCustomSize(ctx, code, slot);
      w = ctx->work->freeSizeSlots[slot].width;
      l = ctx->work->freeSizeSlots[slot].length;
    } else {
      // The DEVMODE holds these in tenths of a millimetre, not in dots, so this branch returns
      // before the conversion that the other two share.
      w = static_cast<std::int16_t>(CtxGetItemValue(ctx, item::dmPaperWidth));
      l = static_cast<std::int16_t>(CtxGetItemValue(ctx, item::dmPaperLength));
      // In this branch the sides are swapped for a landscape job in the UI library alone; other
      // hosts get them as the DEVMODE has them.
      swap = host == CtxLibraryHost::Ui && landscape;
      if (swap) std::swap(w, l);
      *width = w;
      *length = l;
      return 1;
    }
    w = DotsToMm10(w);
    l = DotsToMm10(l);
    if (swap) std::swap(w, l);
  }
  *width = w;
  *length = l;
  return 1;
}

void LoadFreeSizeSeam(SettingsContext* ctx, int index) { PrsLoadFreeSize(ctx, index); }
// The capability list of paper sizes reads only a custom code's width and
// length: its slot takes the current sizes, tray and orientation, but not the
// list name, a resource string (and a load of the language DLL) nobody reads
// there. Every other reader of slots 10 and 11 captures them in full first.
void CaptureSeam(SettingsContext* ctx, std::uint32_t code, int slot) {
  FreeSizeSlot* s = Slot(ctx, slot);
  const CustomSizeSource* source = SourceOfCode(static_cast<std::int32_t>(code));
  if (s != nullptr && source != nullptr) CaptureSizes(ctx, *s, source->first);
}

}  // namespace

// This table has no end row, so a walk over it needs PrsCountFreeSizeCodes; the item table below
// ends at width 0.
const FreeSizeSlotCode* PrsFreeSizeSlotCodes() { return kSlotCodes; }
const FreeSizeSlotItems* PrsFreeSizeSlotItemTable() { return kSlotItems; }

std::int32_t PrsCountFreeSizeSlots() { return kStoredFreeSizeCount; }
std::int32_t PrsCountFreeSizeCodes() { return kFreeSizeSlotCount; }

// Codes 256 and 448 have slots too but are not stored sizes, so they give 0.
int PrsIsFreeSizeCode(std::int32_t code) { return code >= kCodeStoredFirst && code <= kCodeStoredLast ? 1 : 0; }

// rowCount limits which slots count: slot 10 gives 256 with a rowCount of 12, but 0 with a
// rowCount of 10.
std::int32_t PrsFreeSizeCodeOfSlot(std::int32_t slot, std::int32_t rowCount, SettingsContext*) {
  if (slot < 0 || slot >= rowCount) return 0;
  for (const FreeSizeSlotCode& row : kSlotCodes) {
    if (row.slot == slot) return row.code;
  }
  return 0;
}

// Returns -1 for an unknown code, which PrepareSlot and CustomPaperSize use to reject it.
std::int32_t PrsFindFreeSizeSlot(std::int32_t code) {
  for (const FreeSizeSlotCode& row : kSlotCodes) {
    if (row.code == code) return row.slot;
  }
  return -1;
}

// An unknown code gives 0, the same as code 384; callers that must tell them apart need
// PrsFindFreeSizeSlot.
std::int32_t PrsFreeSizeSlotOfCode(std::int32_t code, SettingsContext*) {
  return std::max<std::int32_t>(PrsFindFreeSizeSlot(code), 0);
}

// The language code is part of what the section name is formed from. The buffer is expected to
// have the size LoadSection gives it, kStoredKeyChars.
void PrsFormatFreeSizeSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx) {
  PrsFormatKey(buffer, kFreeSizePrefix, index, CtxGetLanguageCode(ctx));
}

// Replaces the contents of items 915-919, then mirrors the four values into the slot's items. The
// slot in the work area is not changed; that takes PrsItemsToFreeSizeSlot.
void PrsLoadFreeSize(SettingsContext* ctx, std::int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  ClearItems(ctx, kCustomItems);
  LoadSection(ctx, index, QstFlagFreeSize | QstFlagRead);
  ShowInSlotItems(ctx, index);
}

// Reads the same section as PrsLoadFreeSize but into the source group, and leaves the slot items
// alone.
void PrsLoadSrcFreeSize(SettingsContext* ctx, std::int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  ClearItems(ctx, kSourceItems);
  LoadSection(ctx, index, QstFlagSrcFreeSize | QstFlagRead);
}

// Writes items 915-919 to the section, so unlike the loads it must not clear them first. The
// return value is the transfer's own result, or 0 without a context or work area.
int PrsSaveFreeSize(SettingsContext* ctx, std::int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const int written = LoadSection(ctx, index, QstFlagFreeSize | QstFlagWrite);
  ShowInSlotItems(ctx, index);
  return written;
}

void PrsLoadFreeSizeSlots(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->block == nullptr) return;
  // Later calls end here, so a section changed after the first load is not read again by this
  // function.
  if ((CtxGetChangeFlags(ctx) & kChangeFlagFreeSizeSlotsLoaded) != 0) return;
  // The stored sizes pass through items 915-919; a trial puts every item
  // back afterwards.
  PrsPushUndo(ctx);
  for (std::int32_t i = 0; i < kStoredFreeSizeCount; ++i) {
    PrsLoadFreeSize(ctx, i);
    // The slots lie in the work area and keep these values when the items are put back, so each
    // size is saved here before the next one overwrites the shared items.
    PrsItemsToFreeSizeSlot(ctx, i);
  }
  PrsPopUndo(ctx, 1);
  // Putting the items back also undid what PrsLoadFreeSize showed in the slot items, so they are
  // set again from the slots. Moving this loop before the pop would lose the values.
  for (const FreeSizeSlotItems* r = kSlotItems; r->width != 0; ++r) {
    const FreeSizeSlot& s = ctx->work->freeSizeSlots[r->slot];
    CtxSetItemValue(ctx, r->width, static_cast<std::uint32_t>(s.width));
    CtxSetItemValue(ctx, r->length, static_cast<std::uint32_t>(s.length));
    CtxSetItemValue(ctx, r->tray, static_cast<std::uint16_t>(s.tray));
    CtxSetItemValue(ctx, r->orientation, static_cast<std::uint16_t>(s.orientation));
  }
  CtxAddChangeFlags(ctx, kChangeFlagFreeSizeSlotsLoaded);
}

void PrsFreeSizeSlotToItems(SettingsContext* ctx, std::int32_t slot) { SlotToItems(ctx, slot, kCustomItems); }
void PrsFreeSizeSlotToSrcItems(SettingsContext* ctx, std::int32_t slot) { SlotToItems(ctx, slot, kSourceItems); }
void PrsItemsToFreeSizeSlot(SettingsContext* ctx, std::int32_t slot) { ItemsToSlot(ctx, slot, kCustomItems); }
void PrsSrcItemsToFreeSizeSlot(SettingsContext* ctx, std::int32_t slot) { ItemsToSlot(ctx, slot, kSourceItems); }

// Refreshes the slot from the current size of code 256 or 448 and does nothing for other codes. It
// sets the list name and the sizes; the user name and resource name stay as they were.
void PrsCaptureCustomSize(SettingsContext* ctx, std::int32_t paperCode, std::int32_t slot) {
  FreeSizeSlot* s = Slot(ctx, slot);
  const CustomSizeSource* source = SourceOfCode(paperCode);
  if (s == nullptr || source == nullptr) return;
  PutResourceName(ctx, s->listName, source->stringId);
  CaptureSizes(ctx, *s, source->first);
}

// True when lengths are not displayed in millimetres and the selected paper is code 256; code 448
// does not count.
int PrsIsCustomPaperInch(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  return CtxIsDspUnitMm(ctx) == 0 && CtxGetItemValue(ctx, item::dmPaperSize) == kCodeCustomPaper ? 1 : 0;
}

void PrsInstallFreeSizeSeams() {
  SettingsSeams& seams = CtxSeams();
  seams.prsPrepareFreeSizeSlot = PrepareSlot;
  seams.prsLoadFreeSize = LoadFreeSizeSeam;
  seams.prsLoadFreeSizeSlots = PrsLoadFreeSizeSlots;
  // CaptureSeam is registered instead of PrsCaptureCustomSize because callers through the seam do
  // not need the list name.
  seams.prsCaptureCustomSize = CaptureSeam;
  seams.prsCustomPaperSize = CustomPaperSize;
}

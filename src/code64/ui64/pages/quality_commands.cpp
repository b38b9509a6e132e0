// Row 2's command handler: re-binding by object kind, the follow-ups of a
// manual adjustment, the UI's part of the profile commands and the user's
// quality sets.
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/pages/cmm_profile.h"
#include "code64/ui64/pages/list_entries.h"
#include "code64/ui64/pages/quality_page.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/value_change.h"

// Handles the command codes of print quality by pointing dialog controls at different settings
// items rather than by copying values between items. QualityCommand is the way in: profile codes
// go through ProfileCommand, which wraps the library's operation in selector and page updates, and
// the other codes go to small handlers below. The adjust codes don't bind anything themselves but
// raise further events for the re-binding, the clearing of the mode choice and the intent binding,
// in that order. QualityRebind walks this table, so a control bound here shows and edits the item
// of the chosen object kind until the next re-binding. The quality-set handlers depend on
// kdmUserPrintMacro and kdmUseUserMacro to know which set is meant and whether it is in use.
const QualityRebindRow kQualityRebindRows[kQualityRebindRowCount] = {
    {1021, 2258, 137, 967, 968, 969},     // dithering
    {1021, 2256, 133, 961, 962, 963},     // colour matching
    {1021, 2260, 134, 964, 965, 966},     // colour mode
    {1021, 2574, 132, 958, 959, 960},     // rendering intent
    {1021, 2820, 163, 1043, 1059, 1075},  // colour revision
    {1038, 2264, 138, 970, 971, 972},     // brightness
    {1038, 2267, 139, 973, 974, 975},     // contrast
    {1038, 2270, 140, 976, 977, 978},     // saturation
    {1038, 2273, 141, 979, 980, 981},     // red
    {1038, 2275, 142, 982, 983, 984},     // green
    {1038, 2277, 143, 985, 986, 987},     // blue
    {1038, 2263, 138, 970, 971, 972},     // the edits beside the scroll bars
    {1038, 2266, 139, 973, 974, 975},
    {1038, 2269, 140, 976, 977, 978},
    {1038, 2272, 141, 979, 980, 981},
    {1038, 2274, 142, 982, 983, 984},
    {1038, 2276, 143, 985, 986, 987},
    {1038, 2249, 0, 0, 0, 0},             // the sample picture
    {4010, 2256, 133, 961, 962, 963},
    {4010, 2574, 132, 958, 959, 960},
};

namespace {

// Commands of the row.
enum QualityCode : std::uint16_t {
  kCmdClearMode = 100,
  kCmdBindText = 101,
  kCmdBindLine = 102,
  kCmdBindImage = 103,
  // A bind code only re-binds the controls; the adjust code of the same kind raises that bind code
  // and then the follow-ups.
  kCmdAdjustText = 104,
  kCmdAdjustLine = 105,
  kCmdAdjustImage = 106,
  kCmdBindPage = 107,
  kCmdAdjustPage = 108,
  kCmdAdjustCurrent = 109,
  kCmdBindIntent = 110,
  kCmdClearDensity = 308,
  kCmdShowQualitySet = 310,
  kCmdLoadSetName = 311,
  kCmdSaveQualitySet = 325,
};

// Items.
// The six items the sample picture shows, by object kind.
constexpr std::uint16_t kSampleItems[4][6] = {
    {970, 973, 976, 979, 982, 985},
    {971, 974, 977, 980, 983, 986},
    {972, 975, 978, 981, 984, 987},
    {138, 139, 140, 141, 142, 143},
};

// Controls of the follow-ups and the quality sets.
constexpr std::uint16_t kPagePrintQuality = 1006, kPageUserQuality = 1021, kPageDensity = 4024;
constexpr std::uint16_t kModeChoice = 2632, kDensityChoice = 3029, kIntentChoice = 2574, kQualityList = 2134;
// Indexed by kdmAdjustObject, so the order is text, line art, image; these are the same items as
// in the table's rows for control 2574.
constexpr std::uint16_t kIntentItems[3] = {958, 959, 960};
// kdmUserPrintMacro's stored values of quality sets 0 to 7.
constexpr std::uint64_t kFirstSetValue = 32, kLastSetValue = 39;
// The value id that selects nothing.
constexpr std::uint64_t kNoValueId = 0xFFFF;
constexpr std::uint16_t kMsgProfilesFull = 10079;

// Accepts null because Bind and RebindSample pass on the result of a lookup unchecked. The mask is
// cleared first so that no earlier change state stays beside the new flag.
void MarkChanged(SettingsItem* item) {
  if (item != nullptr) item->flags = (item->flags & ~kItemFlagChangedMask) | kItemFlagChanged;
}

// Item and node must come from the same id, otherwise the control would pair one item's value with
// another item's choices.
void Bind(SettingsContext* ctx, ControlEntry* control, std::uint16_t itemId) {
  control->item = CtxFindItem(ctx, itemId);
  control->node = CtxGetItemNode(ctx, itemId);
  MarkChanged(control->item);
}

// Null when the page or the control is absent; callers skip such a control.
ControlEntry* ControlOn(SettingsContext* ctx, std::uint16_t pageId, std::uint16_t controlId) {
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pageId));
  return page != nullptr ? CtxFindControlById(ctx, page, static_cast<std::int16_t>(controlId)) : nullptr;
}

// The sample picture shows the kind's six items through the context's copy
// of its extra data.
void RebindSample(SettingsContext* ctx, ControlEntry* control, QualityObject kind) {
  UiRecord* record = UiRecordOf(ctx);
  const auto* block = static_cast<const SamplePictureBlock*>(CtlGetExtraData(control, ExtraKind::SamplePicture));
  if (record == nullptr || block == nullptr) return;
  const auto k = static_cast<std::size_t>(kind);
  // Copied by value before anything is written: after an earlier re-binding the control's block
  // may already be one of the record's own copies.
  SamplePictureBlock copy = *block;
  for (std::size_t i = 0; i < std::size(copy.slots); ++i) {
    // The slots are filled from a row of six items, so the block must not have more slots than
    // that.
    copy.slots[i] = kSampleItems[k][i];
    MarkChanged(CtxFindItem(ctx, copy.slots[i]));
  }
  record->qualitySamples[k] = copy;
  // The control keeps only a pointer, so the block has to live in the UI record; a pointer to the
  // local copy would dangle on return.
  control->extra = &record->qualitySamples[k];
}

// Clears the choice of a manual adjustment's mode control: no value and no
// selection.
void ClearChoice(SettingsContext* ctx, std::uint16_t pageId, std::uint16_t controlId) {
  ControlEntry* control = ControlOn(ctx, pageId, controlId);
  if (control == nullptr) return;
  // The item is cleared even while the dialog is closed; the combo box below needs a window.
  if (control->item != nullptr) CtxWriteItemValueId(ctx, control->item, kNoValueId);
  if (control->hwnd != nullptr) SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The intent choice shows kdmICMIntent while matching by the system, else
// the intent of the object kind being adjusted.
void BindIntent(SettingsContext* ctx) {
  DlgRaiseItemEvent(ctx, kCmdClearMode);
  // With adjust mode 0 the intent control keeps the binding QualityRebind gave it.
  if (CtxGetItemValue(ctx, item::kdmAdjustMode) == 0) return;
  const std::uint64_t type = CtxGetItemValue(ctx, item::kdmICMType);
  const std::uint64_t object = CtxGetItemValue(ctx, item::kdmAdjustObject);
  std::uint16_t itemId = 0;
  if (type == 0) {
    itemId = item::kdmICMIntent;
  } else if ((type == 1 || type == 2) && object < std::size(kIntentItems)) {
    itemId = kIntentItems[object];
  }
  if (itemId == 0) return;
  // The table serves here only to find the pages that hold the intent choice, 1021 and 4010; the
  // items in its rows are ignored.
  for (const QualityRebindRow& row : kQualityRebindRows) {
    if (row.controlId != kIntentChoice) continue;
    if (ControlEntry* control = ControlOn(ctx, row.pageId, row.controlId)) Bind(ctx, control, itemId);
  }
}

// Does nothing when no page is recorded as current or its window is not open.
void RefreshCurrentPage(SettingsContext* ctx) {
  const UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || record->currentPage == 0) return;
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(record->currentPage));
  if (page != nullptr && page->hwnd != nullptr) DlgRefreshPage(ctx, page, 1);
}

// The profile commands the library shares: its operation, then the UI's.
std::uint32_t ProfileCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  switch (code) {
    case UcfCmdAddProfile:
      // A full list is refused before the library runs, and the answer is still 1 because the
      // command has been dealt with.
      if (UcfGetCmmCount(ctx) >= UcfGetCmmCapacity(ctx)) {
        DlgWarn(ctx, GetActiveWindow(), kMsgProfilesFull);
        return 1;
      }
      return UcfQualityOnCommand(ctx, code, buffer);
    case UcfCmdDeleteProfile: {
      // Must be read before the library deletes, since afterwards the index may name a different
      // profile or none. With five profiles and index 4 deleted, the count drops to 4, and 4 >= 4
      // selects the first entry; with index 1 deleted the selection stays.
      const std::int32_t deleted = UcfCurrentCmmIndex(ctx);
      UcfQualityOnCommand(ctx, code, buffer);
      // The selector named the profile that is gone or one past the list.
      if (deleted >= UcfGetCmmCount(ctx)) {
        CmmSelectProfileEntry(ctx, -1);
        UcfSaveCmmSelection(ctx);
      }
      // Comes after the selection is settled, because the refill also loads the profile the
      // selector then names.
      CmmRefillSelector(ctx);
      RefreshCurrentPage(ctx);
      return 1;
    }
    case UcfCmdResendSave:
      UcfQualityOnCommand(ctx, code, buffer);
      CmmRefillSelector(ctx);
      RefreshCurrentPage(ctx);
      return 1;
    case UcfCmdResendAdd: {
      const std::int32_t before = UcfGetCmmCount(ctx);
      UcfQualityOnCommand(ctx, code, buffer);
      const std::int32_t after = UcfGetCmmCount(ctx);
      // Only a grown count shows that a profile was added, and the last index is taken as the new
      // one: from 3 to 4 profiles selects index 3.
      if (after > before) CmmSelectProfileEntry(ctx, after - 1);
      CmmRefillSelector(ctx);
      RefreshCurrentPage(ctx);
      return 1;
    }
    default:
      return UcfQualityOnCommand(ctx, code, buffer);
  }
}

// Shows the quality set kdmUserPrintMacro names in the print-quality page's
// list and applies it while the user's sets are in use.
void ShowQualitySet(SettingsContext* ctx) {
  const std::uint64_t value = CtxGetItemValue(ctx, item::kdmUserPrintMacro);
  // The range check has to precede the subtraction, which is unsigned and would wrap below 32. A
  // stored value of 34 gives index 2.
  if (value < kFirstSetValue || value > kLastSetValue) return;
  const auto index = static_cast<std::int32_t>(value - kFirstSetValue);
  PageDescriptor* page = CtxFindPage(ctx, kPagePrintQuality);
  ControlEntry* list = page != nullptr ? CtxFindControlById(ctx, page, kQualityList) : nullptr;
  if (list != nullptr && list->hwnd != nullptr && SendMessageW(list->hwnd, LB_GETCURSEL, 0, 0) != index) {
    SendMessageW(list->hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  if (CtxGetItemValue(ctx, item::kdmUseUserMacro) == 1) PrsApplyQualityIndex(ctx, index);
  // Refreshed last so that the page shows the settings just applied.
  if (page != nullptr && page->hwnd != nullptr) DlgRefreshPage(ctx, page, 1);
}

void SaveQualitySet(SettingsContext* ctx) {
  const std::uint64_t value = CtxGetItemValue(ctx, item::kdmUserPrintMacro);
  // Without the user's sets in use, or with a value outside 32 to 39, nothing is saved.
  if (CtxGetItemValue(ctx, item::kdmUseUserMacro) != 1 || value < kFirstSetValue || value > kLastSetValue) return;
  PrsSaveQualityIndex(ctx, static_cast<std::int32_t>(value - kFirstSetValue));
}

// Raises the re-binding of the kind, then the two follow-ups.
void Adjust(SettingsContext* ctx, std::uint16_t bindCode) {
  // The re-binding has to come first: it gives the intent control the kind's own item, which the
  // last event may replace with kdmICMIntent. In reverse order that choice would be overwritten.
  DlgRaiseItemEvent(ctx, bindCode);
  DlgRaiseItemEvent(ctx, kCmdClearMode);
  DlgRaiseItemEvent(ctx, kCmdBindIntent);
}

}  // namespace

void QualityRebind(SettingsContext* ctx, QualityObject kind) {
  for (const QualityRebindRow& row : kQualityRebindRows) {
    ControlEntry* control = ControlOn(ctx, row.pageId, row.controlId);
    if (control == nullptr) continue;
    // A base item of 0 marks the sample picture, which takes its items from its extra data.
    if (row.baseItem == 0) {
      RebindSample(ctx, control, kind);
      continue;
    }
    // Reordered from the table's columns to the order of QualityObject, with the whole page last.
    // For control 2264, Line picks 971 and Page picks 138.
    const std::uint16_t items[4] = {row.textItem, row.lineItem, row.imageItem, row.baseItem};
    Bind(ctx, control, items[static_cast<std::size_t>(kind)]);
  }
}

std::uint32_t QualityCommand(SettingsContext* ctx, std::uint16_t code, void* buffer) {
  // Profile codes are taken out first; the switch below answers 0 only for codes that are not the
  // row's, even if a handler found nothing to do.
  if (code >= UcfCmdAddProfile && code <= UcfCmdLoadSelectedProfile) return ProfileCommand(ctx, code, buffer);
  switch (code) {
    case kCmdClearMode: ClearChoice(ctx, kPageUserQuality, kModeChoice); return 1;
    case kCmdClearDensity: ClearChoice(ctx, kPageDensity, kDensityChoice); return 1;
    case kCmdBindText: QualityRebind(ctx, QualityObject::Text); return 1;
    case kCmdBindLine: QualityRebind(ctx, QualityObject::Line); return 1;
    case kCmdBindImage: QualityRebind(ctx, QualityObject::Image); return 1;
    case kCmdBindPage: QualityRebind(ctx, QualityObject::Page); return 1;
    case kCmdAdjustText: Adjust(ctx, kCmdBindText); return 1;
    case kCmdAdjustLine: Adjust(ctx, kCmdBindLine); return 1;
    case kCmdAdjustImage: Adjust(ctx, kCmdBindImage); return 1;
    case kCmdAdjustPage: Adjust(ctx, kCmdBindPage); return 1;
    case kCmdAdjustCurrent: {
      constexpr std::uint16_t kByObject[] = {kCmdAdjustText, kCmdAdjustLine, kCmdAdjustImage};
      const std::uint64_t object = CtxGetItemValue(ctx, item::kdmAdjustObject);
      // An object beyond 2 has no adjust code and gets only the intent binding that follows.
      if (object < std::size(kByObject)) DlgRaiseItemEvent(ctx, kByObject[object]);
      DlgRaiseItemEvent(ctx, kCmdBindIntent);
      return 1;
    }
    case kCmdBindIntent: BindIntent(ctx); return 1;
    case kCmdShowQualitySet: ShowQualitySet(ctx); return 1;
    case kCmdLoadSetName: {
      const std::int32_t index = PrsCurrentQualityIndex(ctx);
      // An index of -1 means no quality set is current, so there is no name to load.
      if (index != -1) QualityLoadSetName(ctx, index);
      return 1;
    }
    case kCmdSaveQualitySet: SaveQualitySet(ctx); return 1;
    default: return 0;
  }
}

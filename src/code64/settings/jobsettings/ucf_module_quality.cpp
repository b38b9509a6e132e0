// Module 2: the colour-matching profile commands, the profile names as
// resource strings, the repair of selections naming a profile that is gone,
// and the toner-density controls' questions.
#include <algorithm>
#include <iterator>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/ucf_selection_items.h"

namespace {

// String ids of the profile names: 565 + index.
constexpr std::uint64_t kCmmFirstStringId = 565;
constexpr std::uint64_t kCmmLastStringId = kCmmFirstStringId + kCmmProfileLimit - 1;

// The toner-density sample picture and scroll bars.
constexpr std::uint16_t kDensitySampleControl = 3039;
constexpr std::uint16_t kDensityScrollBars[] = {3032, 3035, 3038};
struct DensityPicture {
  std::uint16_t pictureId;
  std::uint16_t itemId;  // kdmTonerSaveDensityImage, Text, Line
};
constexpr DensityPicture kDensityPictures[] = {{6990, 606}, {6982, 604}, {7668, 605}};
// Picture offset by density value id 0, 1, 2.
constexpr std::uint16_t kDensityOffsets[] = {25, 13, 0};

void AddProfile(SettingsContext* ctx) {
  const std::int32_t n = UcfGetCmmCount(ctx);
  if (n >= UcfGetCmmCapacity(ctx)) return;
  UcfSetCmmCount(ctx, n + 1);
  UcfSaveCmmProfile(ctx, n);
}

void LoadSelectedProfile(SettingsContext* ctx) {
  const auto adjustMode = static_cast<std::int32_t>(CtxGetItemValue(ctx, item::kdmAdjustMode));
  if (!TblIsValueAllowed(item::kdmAdjustMode, adjustMode)) return;
  const int slot = CmmSelectionSlot(ctx, true);
  const std::int32_t index = UcfCmmIndexOfItem(ctx, kCmmSelectionItems[slot].itemId);
  if (index >= 0) UcfSelectCmmProfile(ctx, index);
}

// Selections naming a profile at or beyond CmmCount take the value the
// current quality set gives them.
void RepairSelections(SettingsContext* ctx) {
  const SettingsSeams& seams = CtxSeams();
  const int quality = seams.prsCurrentQualityIndex != nullptr ? seams.prsCurrentQualityIndex(ctx) : -1;
  if (quality == -1 || seams.prsPeekQualitySet == nullptr) return;
  std::uint16_t ids[4];
  std::uint32_t kept[4];
  for (int i = 0; i < 4; ++i) {
    ids[i] = kCmmSelectionItems[i].itemId;
    kept[i] = static_cast<std::uint32_t>(CtxGetItemValue(ctx, ids[i]));
  }
  std::uint32_t fromSet[4] = {};
  if (!seams.prsPeekQualitySet(ctx, quality, ids, 4, fromSet)) return;
  const auto n = static_cast<std::uint32_t>(UcfGetCmmCount(ctx));
  for (int i = 0; i < 4; ++i) {
    if (kept[i] >= kCmmFirstValue && kept[i] - kCmmFirstValue >= n) CtxSetItemValue(ctx, ids[i], fromSet[i]);
  }
}

// Copies CmmMax and CmmDefault from the default file and starts the count at
// the built-in profiles, unless asked to keep a count the target has. A key
// the default file lacks leaves the target's as it is: written as 0 it would
// make the list full (CmmMax) and drop the built-in profiles (CmmDefault).
std::uint32_t FillFromDefaultFile(SettingsContext* ctx, const UcfDefaultFileFillEvent& e) {
  const WCHAR* section = IniGetCmmSection(ctx);
  if (section == nullptr || section[0] == 0) return 0;
  WCHAR value[kCmmFieldChars] = {};
  for (const WCHAR* key : {u"CmmMax", u"CmmDefault"}) {
    value[0] = 0;
    IniGetString(section, key, u"", value, kCmmFieldChars, e.source);
    if (value[0] != 0) IniWriteString(section, key, value, e.target);
  }
  if (value[0] == 0) return 1;
  WCHAR count[kCmmFieldChars] = {};
  IniGetString(section, u"CmmCount", u"", count, kCmmFieldChars, e.target);
  if (e.keepCount == 0 || count[0] == 0) IniWriteString(section, u"CmmCount", value, e.target);
  return 1;
}

std::uint32_t ProfileName(SettingsContext* ctx, UcfModuleTextEvent& e) {
  if (e.stringId < kCmmFirstStringId || e.stringId > kCmmLastStringId) return 0;
  SettingsItem* name = UcfCmmControlItem(ctx, kCmmNameControl, false);
  if (name == nullptr) return 1;
  UcfLoadCmmProfile(ctx, static_cast<std::int32_t>(e.stringId - kCmmFirstStringId));
  if (e.text != nullptr && e.capacity > 0) CtxGetItemText(ctx, name, e.text, e.capacity);
  return 1;
}

void SamplePicture(SettingsContext* ctx, UcfSamplePictureEvent& e) {
  if (e.control == nullptr || e.control->controlId != kDensitySampleControl) return;
  for (const DensityPicture& p : kDensityPictures) {
    if (p.pictureId != e.pictureId) continue;
    const std::uint64_t valueId = CtxGetItemValueId(ctx, p.itemId);
    if (valueId < std::size(kDensityOffsets)) e.pictureOffset = kDensityOffsets[valueId];
  }
}

}  // namespace

std::uint32_t UcfQualityOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  switch (code) {
    case UcfCmdAddProfile:
      AddProfile(ctx);
      return 1;
    case UcfCmdDeleteProfile:
      UcfDeleteCmmProfile(ctx, UcfCurrentCmmIndex(ctx));
      UcfSaveCmmSelection(ctx);
      UcfSendEvent(ctx, UcfEvProfilesChanged, nullptr);
      return 1;
    case UcfCmdSaveProfile:
      UcfSaveCmmProfile(ctx, UcfCurrentCmmIndex(ctx));
      return 1;
    case UcfCmdResendSave:
      UcfSendCommand(ctx, UcfCmdSaveProfile);
      return 1;
    case UcfCmdResendAdd:
      UcfSendCommand(ctx, UcfCmdAddProfile);
      return 1;
    case UcfCmdLoadSelectedProfile:
      LoadSelectedProfile(ctx);
      return 1;
    default:
      break;
  }
  // 114 to 117 load, 118 to 121 store the profile the four selection items name.
  if (code >= UcfCmdSelectProfileFirst && code < UcfCmdSelectProfileFirst + 4) {
    UcfSelectCmmProfile(ctx, UcfCmmIndexOfItem(ctx, kCmmSelectionItems[code - UcfCmdSelectProfileFirst].itemId));
    return 1;
  }
  if (code >= UcfCmdStoreProfileFirst && code < UcfCmdStoreProfileFirst + 4) {
    UcfSaveCmmProfile(ctx, UcfCmmIndexOfItem(ctx, kCmmSelectionItems[code - UcfCmdStoreProfileFirst].itemId));
    return 1;
  }
  return 0;
}

std::uint32_t UcfQualityOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  // Asked for every row of a save or load and for every value change's
  // commit: the codes this module answers are told apart before any work.
  constexpr std::uint64_t kAnswered = std::uint64_t{1} << UcfEvDefaultFileFill | std::uint64_t{1} << UcfEvModuleText |
                                      std::uint64_t{1} << UcfEvProfilesChanged |
                                      std::uint64_t{1} << UcfEvSamplePicture | std::uint64_t{1} << UcfEvScrollReversed;
  if (code >= 64 || (kAnswered >> code & 1) == 0) return 0;
  switch (code) {
    case UcfEvDefaultFileFill:
      return payload != nullptr ? FillFromDefaultFile(ctx, *static_cast<UcfDefaultFileFillEvent*>(payload)) : 0;
    case UcfEvModuleText:
      return payload != nullptr ? ProfileName(ctx, *static_cast<UcfModuleTextEvent*>(payload)) : 0;
    case UcfEvProfilesChanged:
      RepairSelections(ctx);
      return 1;
    case UcfEvSamplePicture:
      if (payload != nullptr) SamplePicture(ctx, *static_cast<UcfSamplePictureEvent*>(payload));
      return 1;
    case UcfEvScrollReversed:
      if (auto* e = static_cast<UcfScrollReversedEvent*>(payload); e != nullptr && e->control != nullptr) {
        for (std::uint16_t id : kDensityScrollBars) {
          if (e->control->controlId == id) e->answer = 1;
        }
      }
      return 1;
    default:
      return 0;
  }
}

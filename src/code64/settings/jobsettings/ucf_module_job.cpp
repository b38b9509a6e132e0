// Module 6 (fonts) and module 9 (job type, separation sheets and device
// answers) of the settings side.
#include <algorithm>
#include <iterator>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/ucf_selection_items.h"
#include "code64/settings/model/model_readers.h"

namespace {

// The device-font choice and the page that always locks it.
constexpr std::uint16_t kDeviceFontChoice = 2384;
constexpr std::uint16_t kUserTtfPage = 4004;
constexpr BYTE kCallSrcAppl = 0;
// Lock state: bits 2 and 3 of a control's state word.
constexpr std::uint16_t kLockStateMask = 0xC;
// Value 4 within mask 0xC, so a control locked through this pair has bit 2 set and bit 3 cleared.
constexpr std::uint16_t kLockStateLocked = 1 << 2;

// On the edit page a UI-control plug-in shows these controls instead.
constexpr std::uint16_t kEditPage = 1003;
// The closing 0 ends the list for InList, so each list must keep it and a control with id 0 can't
// be listed.
constexpr std::uint16_t kCopyGuardControls[] = {2928, 2929, 2974, 0};
constexpr std::uint16_t kWaterMarkControls[] = {2088, 2089, 2090, 2091, 2092, 2406, 2407, 0};
// Visible state: bits 0 and 1 of the state word.
constexpr std::uint16_t kShowStateMask = 0x3;
constexpr std::uint32_t kControlFlagOwnChange = 2;

bool InList(const std::uint16_t* list, std::uint16_t id) {
  for (; *list != 0; ++list) {
    if (*list == id) return true;
  }
  return false;
}

// Replaces only the two visible bits with 1 and keeps the lock bits beside them: 0x0E becomes
// 0x0D.
void SetShowState(ControlEntry* control) {
  control->state = static_cast<std::uint16_t>((control->state & ~kShowStateMask) | 1);
}

void SyncSeparationCycle(SettingsContext* ctx) {
  // Read as a signed 16-bit number, so 0xFFFF counts as -1. Zero and negative copies leave the
  // sheet cycle as it was.
  const auto copies = static_cast<std::int16_t>(CtxGetItemValue(ctx, item::dmCopies));
  if (copies > 0) CtxSetItemValue(ctx, item::kdmSeparationSheetCycle, static_cast<std::uint16_t>(copies));
}

// The model default of the resolution item, as a stored value when the item
// maps values and its node is a choice list.
void QualityDefault(SettingsContext* ctx, UcfQualityNotAcceptedEvent& e) {
  if (e.item == nullptr) return;
  const auto itemId = static_cast<std::uint16_t>(e.item->id);
  std::uint64_t value = MdlGetItemDefault(itemId, ctx);
  const ValueMapPair* map = e.item->side != nullptr ? e.item->side->valueMap : nullptr;
  const ItemNode* node = MdlFindItemNode(itemId, ctx);
  // A map whose first id is 0 counts as empty. Without a usable map, a node or bit 0 of the node
  // kind, the model default goes out unmapped.
  if (map != nullptr && map[0].id != 0 && node != nullptr && (MdlNodeKind(node) & 1) != 0) {
    value = CtxMapIdToValue(ctx, e.item, value);
  }
  e.value = static_cast<std::uint32_t>(value);
}

// A user-quality dialog closed with OK: the remembered selection goes back
// into its items and the current quality set is stored.
void AcceptQualityDialog(SettingsContext* ctx, UcfSubDialogEvent* e) {
  // Used without a null check, so the caller must have tested ctx->work, as the OK case of
  // JobEvent does.
  SettingsWorkArea* work = ctx->work;
  for (int i = 0; i < 4; ++i) {
    // Selections whose bit is not set were not remembered and keep their present value.
    if ((work->cmmRememberedMask & kCmmSelectionItems[i].maskBit) != 0) {
      CtxSetItemValue(ctx, kCmmSelectionItems[i].itemId, work->cmmRemembered[i]);
    }
  }
  // Comes after the selections are back and before the set is saved. RepairSelections in the
  // colour-matching module answers this event: it replaces selections naming a profile that is
  // gone with the values the current quality set holds, so it must see the set before the save
  // below.
  UcfSendEvent(ctx, UcfEvProfilesChanged, nullptr);
  const SettingsSeams& seams = CtxSeams();
  // A seam that is not set gives -1 as well, which means no current set: nothing is saved, yet the
  // closing event below is still sent.
  const int quality = seams.prsCurrentQualityIndex != nullptr ? seams.prsCurrentQualityIndex(ctx) : -1;
  if (quality != -1 && seams.prsSaveQualityIndex != nullptr) seams.prsSaveQualityIndex(ctx, quality);
  // The cancel case of JobEvent clears the remembered mask, so a later OK does not put these same
  // selections back again.
  UcfSendEvent(ctx, UcfEvSubDialogCancel, e);
}

bool IsUserQualityDialog(const UcfSubDialogEvent* e) {
  return e != nullptr && e->page != nullptr && (e->page->flags & kPageUserSettings) != 0;
}

// Shared by both entry points. The graphics flag matters for two codes only, the device query and
// the extended data, which then return 0 as unanswered. Known codes return 1 even when a null
// payload leaves nothing to do.
std::uint32_t JobEvent(SettingsContext* ctx, std::uint32_t code, void* payload, bool graphics) {
  switch (code) {
    case UcfEvDeviceQueryInto: {
      if (graphics) return 0;
      auto* e = static_cast<UcfDeviceQueryIntoEvent*>(payload);
      if (e != nullptr) {
        const auto query = CtxSeams().bidiQueryDeviceInto;
        // Without the query seam the result is 0, and the event still counts as answered.
        e->result = query != nullptr ? static_cast<std::uint64_t>(query(ctx, e->devmode)) : 0;
      }
      return 1;
    }
    case UcfEvReadExtendedData:
      if (graphics) return 0;
      // Outside graphics the extended-data question gets the same answer, 1, as the paper-class
      // one. The paper-class question is answered this way on the graphics side too.
      [[fallthrough]];
    case UcfEvFitPaperClass:
      if (payload != nullptr) static_cast<UcfAnswerEvent*>(payload)->answer = 1;
      return 1;
    case UcfEvListDisabledResolutions:
      if (payload != nullptr) static_cast<UcfAnswerEvent*>(payload)->answer = 0;
      return 1;
    case UcfEvQualityNotAccepted:
      if (payload != nullptr) QualityDefault(ctx, *static_cast<UcfQualityNotAcceptedEvent*>(payload));
      return 1;
    case UcfEvSubDialogOk: {
      auto* e = static_cast<UcfSubDialogEvent*>(payload);
      if (IsUserQualityDialog(e) && ctx->work != nullptr) AcceptQualityDialog(ctx, e);
      return 1;
    }
    case UcfEvSubDialogCancel:
      if (IsUserQualityDialog(static_cast<UcfSubDialogEvent*>(payload)) && ctx->work != nullptr) {
        // The remembered values stay in the work area, but with no mask bit set
        // AcceptQualityDialog ignores them. The items themselves are not touched.
        ctx->work->cmmRememberedMask = 0;
      }
      return 1;
    case UcfEvRefreshControl: {
      auto* e = static_cast<UcfRefreshControlEvent*>(payload);
      if (e == nullptr || e->page == nullptr || e->control == nullptr || e->page->pageId != kEditPage) return 1;
      const std::uint16_t id = e->control->controlId;
      // An item value of 0 leaves the control's state as it came in; nothing here hides a control.
      if (CtxGetItemValue(ctx, item::kdmFunc2SelectUICtrlCopyGuard) != 0 && InList(kCopyGuardControls, id))
        SetShowState(e->control);
      if (CtxGetItemValue(ctx, item::kdmFunc2SelectUICtrlWaterMark) != 0 && InList(kWaterMarkControls, id))
        SetShowState(e->control);
      return 1;
    }
    case UcfEvControlOwnChange: {
      auto* e = static_cast<UcfControlOwnChangeEvent*>(payload);
      if (e != nullptr && e->control != nullptr) e->control->flags |= kControlFlagOwnChange;
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

std::uint32_t UcfFontsOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  auto* e = static_cast<UcfControlLockEvent*>(payload);
  // The code is tested before the payload is read, because other events carry other structures
  // behind the same pointer.
  if (code != UcfEvControlLock || e == nullptr || e->control == nullptr ||
      e->control->controlId != kDeviceFontChoice) {
    return 0;
  }
  const bool userTtfPage = e->page != nullptr && e->page->pageId == kUserTtfPage;
  if (CtxGetCallSrc(ctx) == kCallSrcAppl || userTtfPage) {
    e->control->state = static_cast<std::uint16_t>((e->control->state & ~kLockStateMask) | kLockStateLocked);
    // Set only when the lock was applied. Otherwise the event is answered with 1 but state and
    // handled stay unchanged.
    e->handled = 1;
  }
  return 1;
}

std::uint32_t UcfJobOnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  if (code != UcfCmdCopySeparationCycle) return 0;
  SyncSeparationCycle(ctx);
  return 1;
}

std::uint32_t UcfJobOnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  return JobEvent(ctx, code, payload, false);
}

std::uint32_t UcfJobOnEventGraphics(SettingsContext* ctx, std::uint32_t code, void* payload, void*) {
  return JobEvent(ctx, code, payload, true);
}

// Chapter default trays and device answers of the feature modules.
#include "code64/settings/jobsettings/ucf_device_events.h"

#include "code64/settings/context/device_query.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"

namespace {

// The device tray whose code the chapter default trays start from.
constexpr std::uint32_t kChapterResetDeviceTray = 3;
// kdmBidiFunc bits of chapter default trays of kinds 1, 2 and 3.
constexpr BYTE kChapterFuncBits[3] = {BidiFuncChapter1, BidiFuncChapter2, BidiFuncChapter3};

// Whether tray flags make a tray chapter tray n (0: any kind).
std::uint16_t IsChapterTray(std::uint32_t flags, std::uint32_t n) {
  switch (n) {
    case 0:
      return (flags & (kChapterTrayFlags[0] | kChapterTrayFlags[1] | kChapterTrayFlags[2])) != 0 ? 1 : 0;
    case 1:
    case 2:
    case 3:
      return (flags & kChapterTrayFlags[n - 1]) != 0 ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace

std::uint32_t UcfChapterDeviceEvent(SettingsContext* ctx, std::uint32_t code, void* payload) {
  switch (code) {
    case UcfEvChapterTrayFlags: {
      auto* ask = static_cast<UcfChapterTrayFlagsEvent*>(payload);
      if (ask != nullptr) ask->answer = IsChapterTray(ask->trayFlags, ask->chapterTray);
      return 1;
    }
    case UcfEvChapterDefaultTray: {
      auto* offer = static_cast<UcfChapterDefaultTrayEvent*>(payload);
      if (offer == nullptr) return 1;
      for (int k = 0; k < 3; ++k) {
        if ((offer->trayFlags & kChapterTrayFlags[k]) == 0) continue;
        CtxSetItemValue(ctx, static_cast<std::uint16_t>(item::kdmChapterDefTray1 + k), offer->trayCode);
        if (offer->mask != nullptr) *offer->mask |= kChapterFuncBits[k];
        break;
      }
      return 1;
    }
    case UcfEvChapterTraysReset: {
      std::uint32_t tray = BidiMapDeviceTray(kChapterResetDeviceTray);
      for (int k = 0; k < 3; ++k) CtxSetItemValue(ctx, static_cast<std::uint16_t>(item::kdmChapterDefTray1 + k), tray);
      return 1;
    }
    default:
      return 0;
  }
}

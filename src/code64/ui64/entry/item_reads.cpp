// The UI DLL's reads of settings.
#include "code64/ui64/entry/item_reads.h"

#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/free_size_slots.h"

namespace {

// Text lengths of the authentication fields with their terminators.
constexpr int kAuthUserChars = 129, kAuthPasswordChars = 193, kAuthKeyChars = 33;
// The ten codes 384 to 393 map onto slots 0 to 9, so the two single custom codes take the next
// slots, 10 and 11.
constexpr int kPaperCustom = 256, kPaperCustomPrint = 448, kPaperUserFirst = 384, kPaperUserLast = 393;
constexpr int kSlotCustom = 10, kSlotCustomPrint = 11;

// An authentication text item is set when its first character is not NUL.
bool HasText(SettingsContext* ctx, std::uint16_t id, int chars) {
  // The buffer starts zeroed, so a read that writes nothing into it counts as not set.
  std::u16string buf(static_cast<std::size_t>(chars), u'\0');
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return false;
  CtxGetItemText(ctx, item, buf.data(), buf.size());
  return buf[0] != 0;
}

// The free-size slot of a custom paper code, or -1.
int SlotOfPaper(std::int32_t code) {
  if (code == kPaperCustom) return kSlotCustom;
  if (code == kPaperCustomPrint) return kSlotCustomPrint;
  // Code 384 gives slot 0 and 393 gives slot 9.
  if (code >= kPaperUserFirst && code <= kPaperUserLast) return code - kPaperUserFirst;
  return -1;
}

}  // namespace

// Each bit needs both the caller's request and a stored text. With wanted 7, secure mode off, and
// a user name and password stored, the result is 3, because the key is then not looked at.
std::uint16_t UiGetAuthFieldsMask(SettingsContext* ctx, std::uint16_t wanted) {
  if (CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode) == 0) return 0;
  std::uint16_t mask = 0;
  if ((wanted & 1) != 0 && HasText(ctx, item::wdmAuthenticationUserName, kAuthUserChars)) mask |= 1;
  if ((wanted & 2) != 0 && HasText(ctx, item::wdmAuthenticationPassword, kAuthPasswordChars)) mask |= 2;
  if ((wanted & 4) != 0 && CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode) != 0 &&
      HasText(ctx, item::wdmAuthenticationNetworkKey, kAuthKeyChars)) {
    mask |= 4;
  }
  return mask;
}

std::uint64_t UiIsAdminLockOn(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmLockInfoLockInfo); }

std::int32_t UiGetFreeSizeTray(SettingsContext* ctx, std::int32_t paperCode, int mode) {
  if (ctx == nullptr || ctx->work == nullptr || !DmIsCustomPaperCode(static_cast<std::uint32_t>(paperCode))) return 0;
  // A code can pass the check above and still have no slot here; -1 must not reach the array index
  // below.
  int slot = SlotOfPaper(paperCode);
  if (slot < 0) return 0;
  // The capture is given the same code and slot first, so the tray is read from the slot as the
  // capture leaves it.
  PrsCaptureCustomSize(ctx, paperCode, slot);
  std::int32_t tray = ctx->work->freeSizeSlots[slot].tray;
  if (mode == 0) return tray;
  if (mode != 1) return 0;
  CtxSetItemValue(ctx, item::dmDefaultSource, static_cast<std::uint64_t>(tray));
  // In mode 1 the answer only reports that the source was set; the tray number itself is returned
  // in mode 0 alone.
  return 1;
}

std::uint64_t UiReadItemValue(SettingsContext* ctx, const SettingsItem* item) { return CtxReadItemValue(ctx, item); }

std::uint64_t UiReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return CtxReadLockDefaultItemValue(ctx, item);
}

// Lock-default copy, user function items and the settings switch.
#include "code64/settings/jobsettings/lock_data.h"

#include <cstdio>
#include <cstring>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/text/facts.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace {

// Carries settings between a context and three outside stores: printer data for the lock-default
// block, an ini file for the user functions and the current user's registry key for the switch.
// Block transfers go through a scratch copy, where font-list references and secrets are dealt with
// before anything is passed on. The ini and registry loaders write straight to the context's
// items, and both can write wdmSpecial2, so the later call decides its value.
enum : std::uint16_t {
  kItemSpecialFirst = item::wdmSpecial1,
};
constexpr int kUserFunctionCount = 16;
constexpr int kFeatureBitSettingsSwitch = 1;
// GetUserNameW gives up to 256 characters and the terminator.
constexpr DWORD kUserNameMax = 257;

// The offset of an item's field inside a settings block, or -1.
std::ptrdiff_t BlockOffset(SettingsContext* ctx, const SettingsItem* item) {
  // The address lies in the lock-default block, so its distance from the start fits any copy with
  // the same layout. Callers must have checked ctx->work.
  const BYTE* addr = CtxGetLockDefaultItemAddress(ctx, item);
  return addr != nullptr ? addr - ctx->work->lockDefault : -1;
}

// The font-list items of a block copy take the live block's references.
void KeepLiveFontRefs(SettingsContext* ctx, BYTE* copy) {
  // Walks the ids as one inclusive run, so the font-list items must stay numbered together.
  for (std::uint16_t id = item::kdmFontTableNum; id <= item::kdmOptionFont; ++id) {
    SettingsItem* item = CtxFindItem(ctx, id);
    std::ptrdiff_t at = item != nullptr ? BlockOffset(ctx, item) : -1;
    const BYTE* live = item != nullptr ? CtxGetItemAddress(ctx, item) : nullptr;
    if (at < 0) continue;
    std::uint32_t size = ItemTypeSize(item->type);
    if (live != nullptr) {
      std::memcpy(copy + at, live, size);
    } else {
      // Without a live reference the field becomes zero, so the storing process's pointer is never
      // kept.
      std::memset(copy + at, 0, size);
    }
  }
}

}  // namespace

int LockReadDefaultData(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->lockDefault == nullptr) return 0;
  // Reading into a scratch block leaves lockDefault untouched when the read fails.
  auto* stored = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (stored == nullptr) return 0;
  int ok = PrnGetData(printer, stored, kSettingsBlockSize, kLockDefaultValue);
  if (ok) {
    // References to font-list buffers mean nothing outside the process that
    // stored them.
    KeepLiveFontRefs(ctx, stored);
    // Replaces the whole block, so secrets blanked by LockWriteDefaultData come back as zeros.
    std::memcpy(ctx->work->lockDefault, stored, kSettingsBlockSize);
  }
  MemFree(stored);
  return ok;
}

int LockWriteDefaultData(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->lockDefault == nullptr || ctx->items == nullptr) return 0;
  auto* copy = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (copy == nullptr) return 0;
  // Blanking happens in this copy, so the context's own lock defaults keep their secrets and
  // references.
  std::memcpy(copy, ctx->work->lockDefault, kSettingsBlockSize);
  // Every user can read printer data: no secret and no buffer reference goes
  // there.
  for (int row = 0; row < ctx->items->count; ++row) {
    const SettingsItem* item = &ctx->items->rows[row];
    bool blank = CtxIsSecretItem(item->id) || (item->id >= item::kdmFontTableNum && item->id <= item::kdmOptionFont);
    std::ptrdiff_t at = blank ? BlockOffset(ctx, item) : -1;
    // An item with no place in the block has offset -1 and is skipped.
    if (at >= 0) std::memset(copy + at, 0, ItemTypeSize(item->type));
  }
  int ok = PrnSetBinaryData(printer, copy, kSettingsBlockSize, kLockDefaultValue);
  MemFree(copy);
  return ok;
}

void LockLoadUserFunctions(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  bool resolved = false;
  bool failed = false;
  WCHAR file[kMaxPathChars] = {};
  // Sized for the larger of the two limits, since either a user name or a path-bounded copy may
  // fill it.
  WCHAR section[kUserNameMax > kMaxPathChars ? kUserNameMax : kMaxPathChars] = {};
  for (int i = 0; i < kUserFunctionCount; ++i) {
    auto id = static_cast<std::uint16_t>(kItemSpecialFirst + i);
    // i is both the feature bit and the item offset: bit 0 governs wdmSpecial1, bit 15
    // wdmSpecial16. After one failure every remaining item gets 0.
    if (failed || !EnvTestFeatureBit(i)) {
      CtxSetItemValue(ctx, id, 0);
      continue;
    }
    if (!resolved) {
      // Set before the attempt, so the file and section are looked up at most once, and only if
      // some feature bit is on.
      resolved = true;
      // The file the driver-directory ini names for this printer, and the
      // section its [Common] entry chooses.
      IniGetString(CtxGetPrinterName(ctx), kUserInfoFileValue, u"", file, kMaxPathChars, CtxGetDriverIniPath(ctx));
      WCHAR choice[16] = {};
      // The order matters: the macros in the path must be expanded before the file can be opened
      // for its section choice.
      failed = file[0] == 0 || !EnvExpandSystemMacros(file, kMaxPathChars, ctx) ||
               IniGetString(kUserInfoCommonSection, kUserInfoSectionNameKey, u"", choice, 16, file) == 0;
      if (!failed) {
        DWORD chars = kUserNameMax;
        if (lstrcmpiW(choice, u"User") == 0) {
          failed = !GetUserNameW(section, &chars) || section[0] == 0;
        } else if (lstrcmpiW(choice, u"Driver") == 0) {
          plat::WCopy(section, kMaxPathChars, CtxGetDriverName(ctx));
        } else if (lstrcmpiW(choice, u"Printer") == 0) {
          plat::WCopy(section, kMaxPathChars, CtxGetPrinterName(ctx));
        } else {
          failed = true;
        }
        failed = failed || section[0] == 0;
      }
      if (failed) {
        CtxSetItemValue(ctx, id, 0);
        continue;
      }
    }
    char key[16];
    // Keys count from 1, so i = 0 reads Function1 and i = 15 reads Function16.
    std::snprintf(key, sizeof key, "Function%d", i + 1);
    WCHAR wkey[16] = {};
    StrAnsiToWideN(wkey, 16, key, sizeof key);
    CtxSetItemValue(ctx, id, IniGetInt(section, wkey, 0, file));
  }
}

int RegReadSettingsEnabled(DWORD* value) {
  if (value == nullptr) return 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kSettingsSwitchKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, data = 0, size = sizeof data;
  // A value of another type or length counts as unread, and *value then keeps what the caller put
  // there.
  bool ok = RegQueryValueExW(key, kSettingsSwitchValue, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) ==
                ERROR_SUCCESS &&
            type == REG_DWORD && size == sizeof data;
  RegCloseKey(key);
  if (ok) *value = data;
  return ok ? 1 : 0;
}

void LockLoadSettingsSwitch(SettingsContext* ctx) {
  if (ctx == nullptr || !EnvTestFeatureBit(kFeatureBitSettingsSwitch)) return;
  DWORD enabled = 0;
  std::uint32_t value = 0;
  // Enabled 1 gives 2 and 0 gives 1; any other number, such as 5, gives 0, the same as an
  // unreadable value.
  if (RegReadSettingsEnabled(&enabled)) value = enabled == 1 ? 2 : enabled == 0 ? 1 : 0;
  CtxSetItemValue(ctx, item::wdmSpecial2, value);
}

// The device capabilities of a printer (DrvDeviceCapabilities): constant
// answers, direct reads of printer data and of the printer's stored DEVMODE,
// and the answers that need a settings context of the capability kind.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/spooler.h"

// The highest index answered; 0 and every index above answer -1.
inline constexpr WORD kUiLastDevCap = 33;
// Items of the packed lock bytes in printer data.
inline constexpr std::uint16_t kUiItemLock000Bits = item::kdmLock000InfoBitDefault;  // kdmLock000InfoBit
inline constexpr std::uint16_t kUiItemLock001Bits = item::kdmLock001InfoBitColor;  // kdmLock001InfoBit

// One row of the N-up table: a post kind and its pages per sheet.
struct UiNupRow {
  std::int32_t postKind;
  std::int32_t pagesPerSheet;
};
inline constexpr int kUiNupRows = 5;
const UiNupRow* UiGetNupTable();

// The packed lock byte of item 10418 or 10426 into *out; 1 when read, 0 for
// another id, a null buffer or a missing value.
int UiReadLockBits(HANDLE printer, BYTE* out, std::uint16_t itemId);
// The printer's stored DEVMODE (kUiStoredDevModeBytes) into out; 1 only when
// it is there, of this model and at least that long.
int UiReadStoredDevMode(HANDLE printer, BYTE* out);
// DC_COLORDEVICE: -1 without a stored DEVMODE, 0 for a mono machine or a
// locked monochrome setting, else 1.
DWORD UiColorDeviceTest(HANDLE printer);
// 1 when the staple item offers a value under the context's constraints.
int UiIsStapleOffered(SettingsContext* ctx);
// {x, y} dpi pairs of the offered resolutions (two 32-bit values each).
DWORD UiListResolutionPairs(SettingsContext* ctx, std::int32_t* out);
// The answers computed in a context of the capability kind; -1 on failure.
DWORD UiDeviceCapabilitiesCtx(HANDLE printer, WORD index, void* output, const DEVMODEW* devmode);

KVDL_EXPORT DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, void* pOutput,
                                        DEVMODEW* pDevMode);
KVDL_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info);

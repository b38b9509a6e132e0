// The DEVMODE requests of the settings API on a settings context: the
// current settings reloaded, the driver defaults, the settings re-validated,
// and an application's DEVMODE merged; the steps the set-status transaction
// shares with them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Request flags of KVDLDrvGetDevmode and KVDLDrvGetDevmodeEx: the first of
// current, defaults, revalidate that is set decides; merge is a request only
// when it is the whole word.
enum ApiDevmodeFlag : std::uint32_t {
  ApiDevmodeCurrent = 0x1,
  ApiDevmodeDefaults = 0x2,
  ApiDevmodeRevalidate = 0x4,
  ApiDevmodeMerge = 0x8,
  ApiDevmodeQueryDevice = 0x10,
  ApiDevmodePrintNotify = 0x20,   // at level 10 and above
  ApiDevmodeShippedPresets = 0x40,  // at level 11 and above
};
inline constexpr std::uint32_t kApiDevmodeRequests = ApiDevmodeCurrent | ApiDevmodeDefaults | ApiDevmodeRevalidate;

// Merge flags of an application's DEVMODE and of the context's own.
inline constexpr std::uint32_t kApiMergeIncoming = 0x2220000A;
inline constexpr std::uint32_t kApiMergeOwn = 0x2260000A;

// Setting 36 and the present-UI byte to 0, change flag 0x4000000 cleared;
// unless flags has revalidate: with current the user macro (176, 179) off,
// else with defaults below level 6 the user-macro plane step; then the
// paper-change step.
void ApiPrepareDevmodeRequest(SettingsContext* ctx, std::uint32_t flags);
// While the user macro names quality set 0 to 7 (176 is 1, 179 is 32 to
// 39): the CMYK plane settings 144 to 147 that set gives, the rest of the
// context left as it was.
void ApiApplyUserMacroPlanes(SettingsContext* ctx);
// Settings 95 and 96 to their model defaults when the model gives no
// shift-margin range.
void ApiResetShiftDefaults(SettingsContext* ctx);
// The request of flags on a context whose printer is open: 1236 with the
// DEVMODE copied into out when out is given, or -1 (last error 1 when the
// flags name no request). The API level is read once at the start; the
// last error goes to the handle that owns ctx, if any.
std::int32_t ApiBuildDevmode(SettingsContext* ctx, std::uint32_t flags, DEVMODEW* out);
// Merges dm (null: the context's own DEVMODE) and recomputes, keeping the
// detail types of the duplex, staple, punch and fold switches the rules
// hide, and dmCollate from setting 61.
void ApiRevalidateSettings(SettingsContext* ctx, const DEVMODEW* dm);
// The merge itself: a custom width and length the source carries survive
// it, the consequences of the media type are applied; after an
// application's DEVMODE the environment bytes are stamped again. 0 when
// memory ran out.
int ApiMergeAndRecompute(SettingsContext* ctx, const DEVMODEW* dm);
// Machine 130 prints at 600 dpi when the page is out of limits, or with
// duplex on in the memory size that cannot hold a 1200-dpi duplex page.
int ApiMustForce600Dpi(SettingsContext* ctx);
// The application's DEVMODE of a merge request through ApiMergeAndRecompute
// and the steps after it; 1236 or -1 as ApiBuildDevmode (last error 7 for a
// DEVMODE shorter than the public part, which changes nothing).
std::int32_t ApiMergeDevmodeRequest(SettingsContext* ctx, const DEVMODEW* in, DEVMODEW* out);

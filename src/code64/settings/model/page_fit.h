// Page-size fit: above 600 dpi the device takes a page only up to a limited
// size in dots. Before a resolution is accepted the page geometry is
// recomputed for the current paper and resolution and checked against that
// limit; a page that does not fit falls back to 600 dpi, or to the
// administrator's locked resolution.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Limits in dots as the geometry items hold them.
inline constexpr std::int64_t kFitStrictLimit = 30708;
inline constexpr std::int64_t kFitWideLimit = 32124;
// Above this resolution the size tests apply; the resolution fallen back to.
inline constexpr std::int32_t kFitThresholdDpi = 600;
inline constexpr std::uint16_t kFitFallbackDpi = 600;

// The resolution a check recomputes and judges: the source side
// (dmPrintQuality) or the destination side (kdmDstResolutionW).
enum class FitSide : int { Source = 0, Destination = 1 };
// How the old resolution is compared under a resolution lock.
enum class FitCompare : int { Equal = 0, AtMost = 1 };

// 0 when the page fits (or no change is needed), else the resolution to
// fall back to. Changes the settings: under a resolution lock the side's
// resolution item takes the locked resolution, and the resolution and
// geometry items are always recomputed.
std::uint16_t JudgeFitPage(SettingsContext* ctx, FitSide side, FitCompare mode);
// JudgeFitPage with side 0 (any non-zero side is the destination) and
// compare mode Equal, and with compare mode AtMost.
std::uint16_t JudgeFitPageResolution(SettingsContext* ctx, int side);
std::uint16_t JudgeFitPageResolutionAtMost(SettingsContext* ctx, int side);
// Computed item 835 (KPD_ResolutionOverCheck): 1 when the destination
// resolution needs no fallback.
std::int32_t JudgeResolutionOverCheck(SettingsContext* ctx);

// The size tests: 1 when both sides of the destination page (items 48, 47)
// or of the source page (41, 40) are within the limit.
int JudgeDstPageWithinLimit(SettingsContext* ctx);
int JudgeDstPageWithinWideLimit(SettingsContext* ctx);
int JudgeSrcPageWithinWideLimit(SettingsContext* ctx);
// 1 when the source page, scaled or enlarged by a poster N-up as the job
// does it, is within the strict limit in both directions.
int JudgeScaledPageWithinLimit(SettingsContext* ctx);

// Paper geometry and font lists of the model: printable areas, paper
// dimensions, the current and output paper size, the standard paper of a
// size, the device fonts, option fonts and font substitutions.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"

// Paper codes of custom sizes and of "same as the paper" for the output.
constexpr bool MdlIsCustomPaperCode(std::uint32_t code) {
  return (code >= 384 && code <= 393) || code == 448 || code == 256;
}
inline constexpr std::uint32_t kMdlSameSizeOutPaper = 1024;
// Tolerance of MdlMatchStandardPaper in 0.1 mm.
inline constexpr std::int32_t kMdlPaperTolerance = 17;

struct MdlRect {
  std::int32_t left, top, right, bottom;
};
struct MdlSize {
  std::int32_t width, length;
};

// The printable area (dots at the current resolution) and the paper size of
// a paper value id at the current resolution and orientation; a row given
// only for the other orientation comes back transposed. 1 or 0.
int MdlGetPaperImageArea(SettingsContext* ctx, MdlRect* area, MdlSize* paper, std::uint16_t paperValueId);
// 0 when the paper item holds a model paper whose choice has no printable-area
// row at the current resolution (item 38) in any orientation, so that its
// page would take another resolution's numbers; 1 otherwise (a custom size,
// a model without a page list, a paper the list lacks, a row found).
int MdlPaperHasAreaAtResolution(SettingsContext* ctx);
// The size (0.1 mm) of the paper the item holds (0: the paper item),
// exchanged in landscape. 1 or 0.
int MdlGetPaperDimensions(SettingsContext* ctx, MdlSize* size, std::uint16_t itemId);
int MdlGetCurrentPaperSize(SettingsContext* ctx, MdlSize* size);
// The output paper's size; a standard output paper is looked up with the
// paper item set to it for a moment (the context is left as it was).
int MdlGetOutputPaperSize(SettingsContext* ctx, MdlSize* size);
// A custom paper code's size, through the custom-size module's seam; 0
// while no module answers.
int MdlGetCustomPaperSize(SettingsContext* ctx, MdlSize* size, std::uint32_t code, int currentPaper);
// The paper code of the first standard paper of the size (within the
// tolerance when asked); 0 when none.
std::uint32_t MdlMatchStandardPaper(SettingsContext* ctx, std::int16_t width, std::int16_t length, int tolerance);

// ---- Font lists (MemAllocZero arrays the caller frees) ----
inline constexpr int kMdlFontNameChars = 32;  // 31 characters and the terminator
struct MdlDeviceFont {
  std::uint32_t number;
  WCHAR name[kMdlFontNameChars];
};
static_assert(sizeof(MdlDeviceFont) == 68);
struct MdlFontSubst {
  WCHAR face[kMdlFontNameChars];
  WCHAR deviceFont[kMdlFontNameChars];
};
static_assert(sizeof(MdlFontSubst) == 128);

// Without model null and the count untouched; with no fonts or no memory
// null and the count 0.
MdlDeviceFont* MdlBuildDeviceFontList(SettingsContext* ctx, std::int32_t* count);
MdlDeviceFont* MdlBuildOptionFontList(SettingsContext* ctx, std::int32_t* count);
// The pairs of the first choice with pairs of the first FontTbl node; null
// (count untouched) when there is none or no memory.
MdlFontSubst* MdlBuildFontSubstTable(SettingsContext* ctx, std::int32_t* count);

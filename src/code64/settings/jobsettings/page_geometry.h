// Page geometry: a paper code turned into the paper size and printable
// area in device dots, for the source side (the document's paper, items 40
// to 45) and the destination side (the output paper, items 47 to 52), from
// the model's paper table or from a custom-size slot.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Custom sides longer than this many 1200-dpi dots do not fit the public
// DEVMODE's 16-bit tenths of a millimetre.
inline constexpr std::uint32_t kFreeSizeShortOverDots = 154771;

// itemId names the item whose value map translates the code (dmPaperSize
// or kdmOutPaperSize). The oriented forms swap a custom size's length and
// width in landscape. A code neither the model nor a custom-size slot knows
// leaves the geometry as it was.
void DmSetSrcPaper(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
void DmSetSrcPaperOriented(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
void DmSetDstPaper(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
void DmSetDstPaperOriented(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
// Source geometry of the user-defined size in dmPaperLength and
// dmPaperWidth at dmPrintQuality.
void DmSetCustomPaperArea(BYTE* block, SettingsContext* ctx);

// Puts the paper geometry behind the settings core's seams.
void DmInstallGeometrySeams();

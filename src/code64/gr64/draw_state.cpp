// The preamble of the vector drawing hooks, the brush record of a call, the
// colour state and the conversions of GDI's mix and ROP codes.
#include "code64/gr64/gr_draw.h"

GrDrawStart GrBeginDrawing(SURFOBJ* pso, GrPdev** pdev) {
  *pdev = GrAcceptSurface(pso);
  if (!*pdev) return GrDrawStart::Invalid;
  if ((*pdev)->dropDrawing) return GrDrawStart::Dropped;
  if ((*pdev)->flags & GrFlagOutputFailed) return GrDrawStart::Failed;
  return GrDrawStart::Go;
}

GrBrush* GrGetBrushColor(GrPdev* pdev, SURFOBJ*, BRUSHOBJ* brush, const POINTL* origin) {
  if (!brush) return nullptr;
  GrBrush* record;
  if (brush->iSolidColor == 0xFFFFFFFFu) {
    // GDI has the driver realise the pattern the first time it is asked.
    record = static_cast<GrBrush*>(BRUSHOBJ_pvGetRbrush(brush));
    if (!record) return nullptr;
    record->originX = static_cast<std::int16_t>(origin ? origin->x & 0xFF : 0);
    record->originY = static_cast<std::int16_t>(origin ? origin->y & 0xFF : 0);
  } else {
    record = &pdev->solidBrush;
    *record = GrBrush{};
    record->kind = 0;
    record->foreground = brush->iSolidColor;
    record->background = 0xFFFFFF;
  }
  record->hostMatched = (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
  return record;
}

std::uint32_t GrMixToColorState(GrPdev*, std::uint32_t mix, GrColorState* state, int third) {
  state->mode = static_cast<std::int16_t>(((mix >> 8) & 0xFF) == R2_NOP ? 1 : 2);
  state->hasColor3 = static_cast<std::int16_t>(third == 1 ? 1 : 0);
  return mix & 0xFF;
}

std::uint32_t GrSwapRgb(std::uint32_t c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

void GrSwapColorStateRgb(GrColorState* state) {
  state->color = GrSwapRgb(state->color);
  state->color2 = GrSwapRgb(state->color2);
  if (state->color3) state->color3 = GrSwapRgb(state->color3);
}

std::uint8_t GrMixToRop3(std::uint32_t mix) { return CmdMixToRop3(mix); }

namespace {

// The R2 code of a ROP3 that uses only pattern and destination: the
// sixteen such codes in the order of R2 codes 1 to 16.
std::uint32_t PatternRopToMix(std::uint32_t rop3) {
  static constexpr std::uint8_t kRops[16] = {0x00, 0x05, 0x0A, 0x0F, 0x50, 0x55, 0x5A, 0x5F,
                                             0xA0, 0xA5, 0xAA, 0xAF, 0xF0, 0xF5, 0xFA, 0xFF};
  for (std::uint32_t i = 0; i < 16; ++i)
    if (kRops[i] == rop3) return i + 1;
  return 0;
}

}  // namespace

std::uint32_t GrRop4ToMix(std::uint32_t rop4) {
  return PatternRopToMix(rop4 & 0xFF) | PatternRopToMix((rop4 >> 8) & 0xFF) << 8;
}

std::uint8_t GrRop3FromRop(std::uint32_t rop) { return static_cast<std::uint8_t>((rop >> 16) & 0xFF); }

ULONG DrvDitherColor(DHPDEV dhpdev, ULONG, ULONG, ULONG*) {
  // GDI halftones every colour the driver does not take as solid.
  (void)dhpdev;
  return DCR_HALFTONE;
}

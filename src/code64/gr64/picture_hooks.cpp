// The picture hooks: a bit-block transfer that reads its source, copies
// onto the device (and reads back from it), and stretches with or without
// a brush and ROP4. In vector mode each prepares the colours, mix, ROP and
// clip and hands the picture to its image road; in raster mode GDI draws
// into the band.
#include "code64/gr64/gr_image.h"
#include "platform/gdi/engine.h"

namespace {

// Background mode 1 (transparent) when the mask's zero bits leave the
// destination, else 2.
std::int16_t BackgroundMode(std::uint32_t rop4) { return (rop4 & 0xFF00) == 0xAA00 ? 1 : 2; }

// The ROP the printer combines the picture with: a plain masked copy goes
// as a copy, any other as its foreground ROP3.
std::uint32_t PictureRop(std::uint32_t rop4, const SURFOBJ* mask) {
  return (rop4 & 0xFFFF) == kGrRop4MaskedCopy && !mask ? 0xCC : rop4 & 0xFF;
}

// The brush's pattern record and colours in the state; white on white
// without a brush or a record. False when the pattern cannot be sent.
bool BrushColors(GrPdev* pdev, SURFOBJ* target, BRUSHOBJ* brush, POINTL* origin, GrColorState* state) {
  state->color = state->color2 = 0xFFFFFF;
  state->flag = brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
  if (!brush) return true;
  GrBrush* record = GrGetBrushColor(pdev, target, brush, origin);
  if (!record) return true;
  if (!GrSetPattern(pdev, *record)) return false;
  state->color = record->foreground;
  state->color2 = record->background;
  state->flag = record->hostMatched;
  return true;
}

// The colour record of a picture: no third colour, drawing kind 4.
bool SendPictureColor(GrPdev* pdev, GrColorState* state) {
  state->hasColor3 = 0;
  state->color3 = 0;
  state->kind = 4;
  GrSwapColorStateRgb(state);
  return GrSetColor(pdev, *state) != 0;
}

// The engine's neutral colour adjustment, for a halftone stretch without one.
COLORADJUSTMENT DefaultAdjustment() {
  COLORADJUSTMENT ca{};
  ca.caSize = sizeof(COLORADJUSTMENT);
  ca.caRedGamma = ca.caGreenGamma = ca.caBlueGamma = 10000;
  ca.caReferenceWhite = 10000;
  return ca;
}

bool OneBitJob(const GrPdev* pdev) { return pdev->colorMode == 1 && pdev->dmColor == 1; }

BOOL Refuse() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

BOOL GrBitBltImage(GrPdev* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   const RECTL& rect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                   std::uint32_t rop4) {
  GrColorState state{};
  if (!BrushColors(pdev, target, brush, brushOrigin, &state)) return FALSE;
  state.mode = BackgroundMode(rop4);
  if (!GrSetMix(pdev, static_cast<std::uint32_t>(state.mode)) || !GrSetRop(pdev, PictureRop(rop4, mask)) ||
      !SendPictureColor(pdev, &state) || GrSelectClip(pdev, clip) == kGrClipFailed)
    return FALSE;
  return GrOutputBltImage(pdev, xlate, source, rect, sourcePoint, mask, maskPoint, rop4 & 0xFFFF) == 1;
}

BOOL DrvCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect,
                 POINTL* sourcePoint) {
  // GDI reading the device back gets white: the destination is then its
  // own bitmap, without a record of ours.
  if (!dest || !source || !destRect) return Refuse();
  if (source->iType != STYPE_BITMAP) return EngEraseSurface(dest, destRect, 0xFFFFFFFF);
  if (dest->iType != STYPE_DEVICE) return Refuse();
  GrPdev* pdev = nullptr;
  switch (GrBeginDrawing(dest, &pdev)) {
    case GrDrawStart::Invalid:
    case GrDrawStart::Failed: return FALSE;
    case GrDrawStart::Dropped: return TRUE;
    case GrDrawStart::Go: break;
  }
  if (!sourcePoint) return Refuse();
  if (!GrSetRop(pdev, GrRop3FromRop(0x00CC0020)) || GrSelectClip(pdev, clip) == kGrClipFailed) return FALSE;
  return GrOutputCopyImage(pdev, xlate, source, *sourcePoint, *destRect) == 1;
}

BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                   POINTL* maskPoint, ULONG mode) {
  GrPdev* pdev = nullptr;
  switch (GrBeginDrawing(dest, &pdev)) {
    case GrDrawStart::Invalid:
    case GrDrawStart::Failed: return FALSE;
    case GrDrawStart::Dropped: return TRUE;
    case GrDrawStart::Go: break;
  }
  if (pdev->rasterMode)
    return EngStretchBlt(dest, source, mask, clip, xlate, adjustment, htOrigin, destRect, sourceRect, maskPoint,
                         OneBitJob(pdev) ? HALFTONE : mode);
  if (!source || source->iType != STYPE_BITMAP) return FALSE;
  if (!destRect || !sourceRect) return Refuse();
  // A one-colour surface: the engine halftones the picture and hands the
  // dots back through DrvCopyBits.
  if (pdev->monoVectorSurface && OneBitJob(pdev)) {
    COLORADJUSTMENT neutral = DefaultAdjustment();
    return EngStretchBlt(dest, source, mask, clip, xlate, adjustment ? adjustment : &neutral, htOrigin, destRect,
                         sourceRect, maskPoint, HALFTONE);
  }
  if (GrSelectClip(pdev, clip) == kGrClipFailed || !GrSetRop(pdev, 0xCC)) return FALSE;
  return GrOutputStretchImage(pdev, xlate, source, adjustment, htOrigin, *destRect, *sourceRect, mask, maskPoint,
                              mask ? kGrRop4MaskedCopy : 0xCCCC) == 1;
}

BOOL DrvStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                      POINTL* maskPoint, ULONG, BRUSHOBJ* brush, DWORD rop4) {
  GrPdev* pdev = nullptr;
  switch (GrBeginDrawing(dest, &pdev)) {
    case GrDrawStart::Invalid:
    case GrDrawStart::Failed: return FALSE;
    case GrDrawStart::Dropped: return TRUE;
    case GrDrawStart::Go: break;
  }
  if (!source || source->iType != STYPE_BITMAP) return FALSE;
  if (!destRect || !sourceRect) return Refuse();
  GrColorState state{};
  state.mode = BackgroundMode(rop4);
  if (!GrSetMix(pdev, static_cast<std::uint32_t>(state.mode)) ||
      !BrushColors(pdev, dest, brush, htOrigin, &state) || !SendPictureColor(pdev, &state) ||
      !GrSetRop(pdev, PictureRop(rop4, mask)) || GrSelectClip(pdev, clip) == kGrClipFailed)
    return FALSE;
  return GrOutputStretchImage(pdev, xlate, source, adjustment, htOrigin, *destRect, *sourceRect, mask, maskPoint,
                              rop4 & 0xFFFF) == 1;
}

// DrvBitBlt: in raster mode GDI draws into the band; in vector mode a call
// without a source (or one whose ROP3 paints black or white) becomes a
// rectangle fill with the brush, colours, mix and ROP it needs; a transfer
// that reads its source sends a picture.
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_image.h"

namespace {

constexpr std::uint32_t kRop4Nothing = 0xAAAA;  // destination unchanged

// The solid record of a colour the ROP itself paints.
GrBrush* SolidRecord(GrPdev* pdev, std::uint32_t color, const BRUSHOBJ* brush) {
  GrBrush* record = &pdev->solidBrush;
  *record = GrBrush{};
  record->foreground = color;
  record->background = 0xFFFFFF;
  record->hostMatched = brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0;
  return record;
}

BOOL FillRect(GrPdev* pdev, SURFOBJ* target, CLIPOBJ* clip, const RECTL& rect, BRUSHOBJ* brush,
              POINTL* brushOrigin, std::uint32_t rop4) {
  const std::uint8_t rop3 = static_cast<std::uint8_t>(rop4);
  // BLACKNESS and WHITENESS send their colour; an inversion without a brush
  // has white.
  GrBrush* record;
  if (rop3 == 0x00) record = SolidRecord(pdev, 0x000000, brush);
  else if (rop3 == 0xFF) record = SolidRecord(pdev, 0xFFFFFF, brush);
  else if (rop3 == 0x55 && !brush) record = SolidRecord(pdev, 0xFFFFFF, brush);
  else record = GrGetBrushColor(pdev, target, brush, brushOrigin);
  if (!record || !GrSetPattern(pdev, *record)) return FALSE;

  // The colours, mix and ROP; the ROP is the printer's byte of the mix the
  // ROP3 stands for (0x00 goes as 0xFF, 0xFF as 0x00, a source ROP as 0xCC).
  GrColorState state{};
  const std::uint32_t mix = GrMixToColorState(pdev, GrRop4ToMix(rop4), &state, 0);
  state.color = record->foreground;
  state.color2 = record->background;
  state.kind = 0;
  state.flag = record->hostMatched;
  GrSwapColorStateRgb(&state);
  if (!GrSetColor(pdev, state) || !GrSetMix(pdev, static_cast<std::uint32_t>(state.mode)) ||
      !GrSetRop(pdev, CmdMixToRop3(mix)))
    return FALSE;

  // A complex clip too long to send goes as span lists of the target.
  if (pdev->complexClipLimit && clip && clip->iDComplexity == DC_COMPLEX) {
    PATHOBJ* path = CLIPOBJ_ppoGetPath(clip);
    bool sent = false;
    if (path && !GrIsClipSimpleEnough(pdev, path)) {
      std::uint8_t* last = nullptr;
      sent = GrSelectClip(pdev, nullptr) == 0 && GrEnumClipRects(&pdev->stream, clip, rect, &last);
    }
    EngDeletePath(path);
    if (sent) return TRUE;
  }
  if (GrSelectClip(pdev, clip) == kGrClipFailed) return FALSE;
  return CmdAddRect(&pdev->stream, kGrRectFill, rect, nullptr) ? TRUE : FALSE;
}

}  // namespace

BOOL DrvBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* rect,
               POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop4) {
  GrPdev* pdev = nullptr;
  switch (GrBeginDrawing(target, &pdev)) {
    case GrDrawStart::Invalid:
    case GrDrawStart::Failed: return FALSE;
    case GrDrawStart::Dropped: return TRUE;
    case GrDrawStart::Go: break;
  }
  if (pdev->rasterMode)
    return EngBitBlt(target, source, mask, clip, xlate, rect, sourcePoint, maskPoint, brush, brushOrigin, rop4);
  if ((rop4 & 0xFFFF) == kRop4Nothing) return TRUE;
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::uint8_t rop3 = static_cast<std::uint8_t>(rop4);
  if (source && rop3 != 0x00 && rop3 != 0xFF)
    return GrBitBltImage(pdev, target, source, mask, clip, xlate, *rect, sourcePoint, maskPoint, brush, brushOrigin,
                         rop4);
  return FillRect(pdev, target, clip, *rect, brush, brushOrigin, rop4);
}

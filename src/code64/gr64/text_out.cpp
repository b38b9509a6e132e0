// DrvTextOut and DrvGetGlyphMode: in vector mode text goes as page records
// under its clip, opaque box and colours, by one of the roads the font and
// the settings choose (printer font by name, glyph outlines, downloaded
// glyph bitmaps); underline and strike-out follow as rectangle fills.
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_text.h"

namespace {

constexpr ULONG kPatternBrush = 0xFFFFFFFF;

std::uint32_t HostMatched(const BRUSHOBJ* brush) { return brush && (brush->flColorType & BR_HOST_ICM) ? 1 : 0; }

// Pattern, colours, mix and ROP of one brush of the call: a pattern brush
// draws opaque in its record's colours, a solid one transparent in its
// colour. The host-matched mark is the foreground brush's.
bool SendBrushState(GrPdev* pdev, SURFOBJ* pso, BRUSHOBJ* brush, const BRUSHOBJ* foreground, POINTL* origin,
                    MIX mix) {
  GrColorState state{};
  const std::uint32_t fg = GrMixToColorState(pdev, mix, &state, 0);
  GrBrush* record = GrGetBrushColor(pdev, pso, brush, origin);
  if (!record || !GrSetPattern(pdev, *record)) return false;
  if (brush->iSolidColor == kPatternBrush) {
    state.mode = 2;
    state.color = record->foreground;
    state.color2 = record->background;
  } else {
    state.mode = 1;
    state.color = brush->iSolidColor;
    state.color2 = 0xFFFFFF;
  }
  state.hasColor3 = 0;
  GrSwapColorStateRgb(&state);
  state.kind = 2;
  state.flag = HostMatched(foreground);
  return GrSetColor(pdev, state) && GrSetMix(pdev, static_cast<std::uint32_t>(state.mode)) &&
         GrSetRop(pdev, GrMixToRop3(fg));
}

bool Empty(const RECTL& r) { return r.right == r.left || r.top == r.bottom; }

// The printer-font road when download is off or the job cannot take it;
// otherwise the download road.
int SendText(GrPdev* pdev, FONTOBJ* font, STROBJ* text, const IFIMETRICS* ifi, const XFORML& transform,
             const GrTextSizes& sizes) {
  GrFontDesc desc{};
  if (!pdev->textAsBitmap || pdev->prnMethod == 5 || pdev->apiUse || pdev->devmodeRecord) {
    if (!GrTextOutWithFont(pdev, text, font, ifi, transform, sizes, &desc)) return 0;
    return desc.mode == 2 ? GrTextOutGlyphString(pdev, font, text, sizes, desc) : GrTextOutAsPaths(pdev, font, text);
  }
  if (!GrTextOutDownload(pdev, text, font, ifi, transform, sizes, &desc)) return 0;
  if (desc.mode == 2) return GrTextOutGlyphString(pdev, font, text, sizes, desc);
  return GrChooseDownloadPath(pdev, font, text, sizes.ascent, transform, desc);
}

}  // namespace

BOOL DrvTextOut(SURFOBJ* pso, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* foreground, BRUSHOBJ* opaqueBrush, POINTL* brushOrigin, MIX mix) {
  if (!pso || !text || !font) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return FALSE;
  const IFIMETRICS* ifi = FONTOBJ_pifi(font);
  if (!ifi) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (pdev->dropDrawing) return TRUE;
  if (pdev->flags & GrFlagOutputFailed) return FALSE;

  // Raster mode: the engine draws the text into the band, which carries it
  // to the printer; a missing brush origin is the band's corner.
  if (pdev->rasterMode) {
    POINTL zero{0, 0};
    return EngTextOut(pso, text, font, clip, extra, opaque, foreground, opaqueBrush, brushOrigin ? brushOrigin : &zero,
                      mix);
  }

  if (GrSelectClip(pdev, clip) == kGrClipFailed) return FALSE;
  if (opaque && opaqueBrush && !Empty(*opaque)) {
    if (!SendBrushState(pdev, pso, opaqueBrush, foreground, brushOrigin, mix)) return FALSE;
    if (!CmdAddRect(&pdev->stream, kGrRectFill, *opaque, nullptr)) return FALSE;
  }
  if (!foreground || !SendBrushState(pdev, pso, foreground, foreground, brushOrigin, mix)) return FALSE;

  XFORMOBJ* xo = FONTOBJ_pxoGetXform(font);
  if (!xo) return FALSE;
  XFORML transform{};
  XFORMOBJ_iGetXform(xo, &transform);
  const GrTextSizes sizes = GrTextSizesOf(ifi, transform);

  // A road that fails takes back every record of this call's text, and the
  // font and glyphs they would have left the printer holding.
  CmdMarkPoint mark = CmdMark(&pdev->stream);
  SetLastError(ERROR_SUCCESS);
  if (!SendText(pdev, font, text, ifi, transform, sizes)) {
    DWORD error = GetLastError();
    CmdRollback(&pdev->stream, mark);
    pdev->graphicsState.fontSelected = 0;
    GrGlyphCacheClear(pdev);
    SetLastError(error ? error : ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }

  // Underline and strike-out, up to the first empty rectangle.
  for (const RECTL* r = extra; r && !Empty(*r); ++r) {
    if (!CmdAddRect(&pdev->stream, kGrRectFill, *r, nullptr)) return FALSE;
  }
  return TRUE;
}

ULONG DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return FO_GLYPHBITS; }

// DrvStrokePath, DrvFillPath and DrvStrokeAndFillPath: in vector mode a
// path goes as path records under the line state, brush, colours, mix, ROP
// and clip it needs. Paths too long for the printer and lines it cannot
// express go back to the engine, which draws them through simpler calls.
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/driver_hooks.h"

namespace {

constexpr ULONG kPatternBrush = 0xFFFFFFFF;

// How a hook goes on after the preamble: Go, or the value it returns (an
// invalid record is an error, ERROR_INVALID_PARAMETER already set).
bool Begin(SURFOBJ* pso, GrPdev** pdev, BOOL* result) {
  switch (GrBeginDrawing(pso, pdev)) {
    case GrDrawStart::Invalid: *result = DDI_ERROR; return false;
    case GrDrawStart::Failed: *result = FALSE; return false;
    case GrDrawStart::Dropped: *result = TRUE; return false;
    case GrDrawStart::Go: break;
  }
  return true;
}

// The fill brush's record sent as the pattern; null with
// ERROR_NOT_ENOUGH_MEMORY when it cannot be, which the hooks answer with
// DDI_ERROR.
GrBrush* SendPattern(GrPdev* pdev, SURFOBJ* pso, BRUSHOBJ* brush, POINTL* origin) {
  GrBrush* record = GrGetBrushColor(pdev, pso, brush, origin);
  if (!record || !GrSetPattern(pdev, *record)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return record;
}

// Mix, ROP and clip of a fill: a 24-bit pattern is drawn opaque.
bool SendFillState(GrPdev* pdev, const GrBrush& record, const GrColorState& state, std::uint32_t mix, CLIPOBJ* clip) {
  std::uint32_t mode = record.kind == 3 ? 2 : static_cast<std::uint32_t>(state.mode);
  return GrSetMix(pdev, mode) && GrSetRop(pdev, CmdMixToRop3(mix)) && GrSelectClip(pdev, clip) != kGrClipFailed;
}

std::uint32_t HostMatched(const BRUSHOBJ* brush) { return (brush->flColorType & BR_HOST_ICM) ? 1 : 0; }

}  // namespace

BOOL GrStrokePathImpl(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                      POINTL* brushOrigin, LINEATTRS* la, MIX mix) {
  GrPdev* pdev = nullptr;
  BOOL result = FALSE;
  if (!Begin(pso, &pdev, &result)) return result;
  if (pdev->rasterMode) return EngStrokePath(pso, path, clip, transform, brush, brushOrigin, la, mix);
  if (!brush || !la || brush->iSolidColor == kPatternBrush) return FALSE;

  GrLineAttrs line{};
  int geometric = 0;
  if (!GrConvertLineAttrs(pdev, la, brush->iSolidColor, transform, &line, &geometric) && geometric) return FALSE;
  if (!GrSetLineAttrs(pdev, line)) return FALSE;
  if (!SendPattern(pdev, pso, brush, brushOrigin)) return DDI_ERROR;

  GrColorState state{};
  const std::uint32_t fg = GrMixToColorState(pdev, mix, &state, 0);
  if (!GrSetMix(pdev, static_cast<std::uint32_t>(state.mode)) || !GrSetRop(pdev, CmdMixToRop3(fg)) ||
      GrSelectClip(pdev, clip) == kGrClipFailed)
    return FALSE;
  state.color = brush->iSolidColor;
  state.color2 = 0xFFFFFF;
  state.kind = 1;
  state.flag = HostMatched(brush);
  GrSwapColorStateRgb(&state);
  if (!GrSetColor(pdev, state)) return FALSE;

  // A cosmetic line goes as a record however long; a long wide one is the
  // engine's.
  if (geometric && !GrIsClipSimpleEnough(pdev, path))
    return EngStrokePath(pso, path, clip, transform, brush, brushOrigin, la, mix);
  return CmdAddClipPath(pdev, path, kGrPathStroke) ? TRUE : FALSE;
}

BOOL GrFillPathImpl(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                    FLONG options) {
  GrPdev* pdev = nullptr;
  BOOL result = FALSE;
  if (!Begin(pso, &pdev, &result)) return result;
  if (pdev->rasterMode) return EngFillPath(pso, path, clip, brush, brushOrigin, mix, options);
  GrBrush* record = SendPattern(pdev, pso, brush, brushOrigin);
  if (!record) return DDI_ERROR;

  GrColorState state{};
  const std::uint32_t fg = GrMixToColorState(pdev, mix, &state, 0);
  state.color = record->foreground;
  state.color2 = record->background;
  state.kind = 0;
  state.flag = record->hostMatched;
  GrSwapColorStateRgb(&state);
  if (!GrSetColor(pdev, state) || !SendFillState(pdev, *record, state, fg, clip)) return FALSE;

  const std::uint8_t kind = (options & FP_WINDINGMODE) ? kGrPathFillWinding : kGrPathFill;
  if (!GrIsClipSimpleEnough(pdev, path)) return EngFillPath(pso, path, clip, brush, brushOrigin, mix, options);
  return CmdAddClipPath(pdev, path, kind) ? TRUE : FALSE;
}

int GrFillThenStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                         LINEATTRS* la, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  // An error (DDI_ERROR) of either half is no drawing either.
  auto drew = [](BOOL answer) { return answer != FALSE && answer != DDI_ERROR; };
  if (!drew(GrFillPathImpl(pso, path, clip, fill, brushOrigin, mix, options))) return 0;
  return drew(GrStrokePathImpl(pso, path, clip, transform, stroke, brushOrigin, la, mix)) ? 1 : 0;
}

BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* la, MIX mix) {
  return GrStrokePathImpl(pso, path, clip, transform, brush, brushOrigin, la, mix);
}

BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options) {
  return GrFillPathImpl(pso, path, clip, brush, brushOrigin, mix, options);
}

BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* transform, BRUSHOBJ* stroke,
                          LINEATTRS* la, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  GrPdev* pdev = nullptr;
  BOOL result = FALSE;
  if (!Begin(pso, &pdev, &result)) return result;
  if (pdev->rasterMode)
    return EngStrokeAndFillPath(pso, path, clip, transform, stroke, la, fill, brushOrigin, mix, options);
  if (!stroke || !fill || !la) return FALSE;
  // A pattern brush on either side goes as a fill, then a stroke.
  if (stroke->iSolidColor == kPatternBrush || fill->iSolidColor == kPatternBrush)
    return GrFillThenStrokePath(pso, path, clip, transform, stroke, la, fill, brushOrigin, mix, options);

  GrLineAttrs line{};
  int geometric = 0;
  if (!GrConvertLineAttrs(pdev, la, stroke->iSolidColor, transform, &line, &geometric)) return FALSE;
  if (!geometric && !GrIsClipSimpleEnough(pdev, path))
    return GrFillThenStrokePath(pso, path, clip, transform, stroke, la, fill, brushOrigin, mix, options);

  if (!GrSetLineAttrs(pdev, line)) return FALSE;
  GrBrush* record = SendPattern(pdev, pso, fill, brushOrigin);
  if (!record) return DDI_ERROR;
  GrColorState state{};
  const std::uint32_t fg = GrMixToColorState(pdev, mix, &state, 1);
  if (!SendFillState(pdev, *record, state, fg, clip)) return FALSE;
  state.color = record->foreground;
  state.color2 = record->background;
  state.color3 = stroke->iSolidColor;
  state.hasColor3 = 1;
  state.kind = 3;
  state.flag = record->hostMatched;
  GrSwapColorStateRgb(&state);
  if (!GrSetColor(pdev, state)) return FALSE;

  // Only a geometric line meets a path too long here.
  const std::uint8_t kind = (options & FP_WINDINGMODE) ? kGrPathStrokeFillWinding : kGrPathStrokeFill;
  if (!GrIsClipSimpleEnough(pdev, path))
    return EngStrokeAndFillPath(pso, path, clip, transform, stroke, la, fill, brushOrigin, mix, options);
  return CmdAddClipPath(pdev, path, kind) ? TRUE : FALSE;
}

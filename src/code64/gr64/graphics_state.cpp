// The graphics state last sent in the page records: each setter sends its
// record only when the state in force differs, and keeps the cache as it
// was when the record could not be built, so that the next call sends it.
#include "code64/gr64/gr_records.h"

namespace {

// Caps and joins the printer knows; anything else goes as round (0).
std::uint8_t CapOrJoin(std::uint16_t v) { return v == 1 || v == 2 ? static_cast<std::uint8_t>(v) : 0; }

bool SendWidth(GrOutputStream* s, const GrLineAttrs& a) {
  return CmdAddLineWidth(s, static_cast<std::uint8_t>(a.dashStep), a.width, a.dashPattern) != nullptr;
}
bool SendJoin(GrOutputStream* s, const GrLineAttrs& a) {
  return CmdAddLineJoin(s, CapOrJoin(a.join), a.miterLimit) != nullptr;
}

}  // namespace

int GrSetLineAttrs(GrPdev* pdev, const GrLineAttrs& attrs) {
  GrGraphicsStateCache& c = pdev->graphicsState;
  GrOutputStream* s = &pdev->stream;
  if (!c.lineValid) {
    if (!SendWidth(s, attrs) || !CmdAddLineStyleStep(s, attrs.dashOffset) || !CmdAddLineCap(s, CapOrJoin(attrs.cap)) ||
        !SendJoin(s, attrs))
      return 0;
    c.line = attrs;
    c.lineValid = 1;
    return 1;
  }
  if (attrs.width != c.line.width || attrs.dashPattern != c.line.dashPattern || attrs.dashStep != c.line.dashStep) {
    if (!SendWidth(s, attrs)) return 0;
    c.line.width = attrs.width;
    c.line.dashPattern = attrs.dashPattern;
    c.line.dashStep = attrs.dashStep;
  }
  if (attrs.dashOffset != c.line.dashOffset) {
    if (!CmdAddLineStyleStep(s, attrs.dashOffset)) return 0;
    c.line.dashOffset = attrs.dashOffset;
  }
  if (attrs.cap != c.line.cap) {
    if (!CmdAddLineCap(s, CapOrJoin(attrs.cap))) return 0;
    c.line.cap = attrs.cap;
  }
  if (attrs.join != c.line.join || attrs.miterLimit != c.line.miterLimit) {
    if (!SendJoin(s, attrs)) return 0;
    c.line.join = attrs.join;
    c.line.miterLimit = attrs.miterLimit;
  }
  return 1;
}

int GrSetRop(GrPdev* pdev, std::uint32_t rop3) {
  // The cache keeps the code asked for (0xF0 stays 0xF0 though 0xCC is sent).
  GrGraphicsStateCache& c = pdev->graphicsState;
  if (c.ropValid && (rop3 & 0xFF) == (c.rop & 0xFF)) return 1;
  if (!CmdAddRop3(&pdev->stream, static_cast<std::uint8_t>(rop3))) return 0;
  c.rop = rop3;
  c.ropValid = 1;
  return 1;
}

int GrSetMix(GrPdev* pdev, std::uint32_t mix) {
  GrGraphicsStateCache& c = pdev->graphicsState;
  if (c.mixValid && (mix & 0xFF) == (c.mix & 0xFF)) return 1;
  if (!CmdAddMix(&pdev->stream, static_cast<std::uint8_t>(mix))) return 0;
  c.mix = mix;
  c.mixValid = 1;
  return 1;
}

int GrSetPattern(GrPdev* pdev, const GrBrush& brush) {
  // A patterned brush is always sent; a solid one only after another kind.
  GrGraphicsStateCache& c = pdev->graphicsState;
  if (!c.brushValid || brush.kind != 0 || brush.kind != c.brushKind) {
    if (!CmdAddBrushPattern(&pdev->stream, brush)) return 0;
    c.brushKind = brush.kind;
    c.brushValid = 1;
  }
  c.brushOriginX = brush.originX;
  c.brushOriginY = brush.originY;
  return 1;
}

int GrSetColor(GrPdev* pdev, const GrColorState& state) {
  // flag (host matched) takes no part in the comparison.
  GrGraphicsStateCache& c = pdev->graphicsState;
  const GrColorState& old = c.color;
  if (c.colorValid && state.kind == old.kind && state.mode == old.mode && state.hasColor3 == old.hasColor3 &&
      state.color == old.color && state.color2 == old.color2 && (!state.hasColor3 || state.color3 == old.color3))
    return 1;
  if (!CmdAddColor(&pdev->stream, state)) return 0;
  c.color = state;
  c.colorValid = 1;
  return 1;
}

void GrInvalidateGraphicsState(GrPdev* pdev) {
  GrGraphicsStateCache& c = pdev->graphicsState;
  c.lineValid = c.ropValid = c.mixValid = c.brushValid = c.colorValid = 0;
  c.fontSelected = 0;
}

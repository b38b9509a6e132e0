// GDI's line attributes turned into the printer's line state: width in
// device pixels under the transform, join, cap, miter limit and the dash
// pattern as 32 bits of one period with its step and start offset.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/fonts.h"

namespace {

constexpr std::int64_t kMaxWidth = 32767;    // the width record's field is signed 16-bit
constexpr std::int64_t kMaxElement = 1 << 24;  // a dash element far beyond any page

// A float truncated toward zero and kept inside [lo, hi]; NaN gives lo.
std::int64_t TruncClamp(double v, std::int64_t lo, std::int64_t hi) {
  if (!(v >= static_cast<double>(lo))) return lo;
  if (v >= static_cast<double>(hi)) return hi;
  return static_cast<std::int64_t>(v);
}

// A geometric width: the float truncated; a width of 0 whose exponent field
// is 0 is an integer stored where the float belongs and is read as one.
std::int64_t GeometricWidth(const FLOAT_LONG& w) {
  std::int64_t v = TruncClamp(w.e, INT32_MIN, INT32_MAX);
  std::uint32_t bits = static_cast<std::uint32_t>(w.l);
  if (v == 0 && ((bits >> 23) & 0xFF) == 0) v = w.l;
  return v;
}

// The frees of step buffers on every way out of the dash conversion.
struct PoolBuffers {
  GrPool* pool;
  std::uint32_t* a = nullptr;
  std::uint32_t* b = nullptr;
  ~PoolBuffers() {
    if (b) GrPoolFree(pool, b);
    if (a) GrPoolFree(pool, a);
  }
};

// The dash pattern of a styled line of width 1: 1 when out holds it (or the
// line is solid), 0 when the line cannot be expressed.
int ConvertDashes(GrPdev* pdev, const LINEATTRS* la, bool geometric, std::int32_t scale, GrLineAttrs* out) {
  const int failed = geometric ? 0 : 1;
  std::uint32_t n = la->cstyle;
  const FLOAT_LONG* style = la->pstyle;
  if (n < 2) return 1;
  const std::int64_t unit = pdev->resolution / 50;
  std::uint32_t gap = 0;
  if (la->fl & LA_STARTGAP) {
    gap = static_cast<std::uint32_t>(geometric ? TruncClamp(style[0].e, INT32_MIN, INT32_MAX) : style[0].l) & 0xFF;
    ++style;
    --n;
    if (n < 2) return 1;
  }

  // Elements in device units: (elements + 1) values.
  PoolBuffers buf{pdev->pool};
  buf.a = static_cast<std::uint32_t*>(GrPoolAlloc(pdev->pool, (std::size_t{n} + 1) * sizeof(std::uint32_t)));
  if (!buf.a) return failed;
  std::uint32_t* e = buf.a;
  std::uint64_t sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::int64_t v = geometric ? TruncClamp(style[i].e, 0, kMaxElement) : std::clamp<std::int64_t>(style[i].l, 0, kMaxElement) * unit;
    if (geometric && scale > 0) v = (v * scale) >> 8;
    e[i] = static_cast<std::uint32_t>(std::min(v, kMaxElement));
    sum += e[i];
  }
  if (sum == 0) return 1;
  out->dashOffset = static_cast<std::uint8_t>(gap * 32 / sum);

  // An element of 0 takes its neighbour's length.
  sum = 0;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (e[i] == 0) e[i] = i + 1 < n ? e[i + 1] : e[i - 1];
    sum += e[i];
  }

  // A period longer than 32 units is rescaled onto 32 bits of a coarser step.
  if (sum <= 32) {
    out->dashStep = 1;
  } else {
    std::uint64_t step = sum / 32;
    if (step > 255) {
      if (geometric) return 0;
      step = 255;
    }
    out->dashStep = static_cast<std::uint16_t>(step);
    std::uint32_t total = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
      e[i] = std::max<std::uint32_t>(static_cast<std::uint32_t>(e[i] * std::uint64_t{32} / sum) & 0xFF, 1);
      total += e[i];
    }
    if (total > 32) return failed;
    for (std::uint32_t i = 0; total < 32; i = (i + 1) % n, ++total) ++e[i];
    std::uint8_t others = 0;
    for (std::uint32_t i = 0; i + 1 < n; ++i) others = static_cast<std::uint8_t>(others + e[i]);
    e[n - 1] = static_cast<std::uint8_t>(32 - others);
    sum = 32;
  }

  // A short period is repeated to fill the 32 bits, the remainder spread
  // over the first elements.
  std::uint32_t rep = static_cast<std::uint32_t>(32 / sum);
  std::uint32_t rem = static_cast<std::uint32_t>(32 % sum);
  if (rep > 1) {
    const std::uint32_t m = n * rep;
    buf.b = static_cast<std::uint32_t*>(GrPoolAlloc(pdev->pool, (std::size_t{m} + 1) * sizeof(std::uint32_t)));
    if (buf.b) {
      for (std::uint32_t i = 0; i < m; ++i) buf.b[i] = e[i % n] + rem / m + (i < rem % m ? 1 : 0);
      e = buf.b;
      n = m;
      rep = 1;
      rem = 0;
    }
  }

  // Ones for the even elements, zeros for the odd ones, first element in
  // the high bits; one more bit for each while the remainder lasts, and the
  // last bit repeated for what remains after.
  std::uint32_t pattern = 0, last = 0;
  auto shiftIn = [&](std::uint32_t bit, std::uint64_t count) {
    for (std::uint64_t k = 0; k < count; ++k) pattern = (pattern << 1) | bit;
    last = bit;
  };
  for (std::uint32_t i = 0; i < n; i += 2) {
    shiftIn(1, std::uint64_t{e[i]} * rep + (rem > 0 ? 1 : 0));
    if (rem > 0) --rem;
    if (i + 1 >= n) break;
    shiftIn(0, std::uint64_t{e[i + 1]} * rep + (rem > 0 ? 1 : 0));
    if (rem > 0) --rem;
  }
  shiftIn(last, rem);
  out->dashPattern = pattern;
  return 1;
}

}  // namespace

std::int32_t GrLineWidthScale(XFORMOBJ* transform) {
  XFORML xf{1, 0, 0, 1, 0, 0};
  ULONG complexity = transform ? XFORMOBJ_iGetXform(transform, &xf) : GX_IDENTITY;
  if (complexity == GX_IDENTITY) return -1;
  // A scale that differs between the axes cannot be one width.
  if (complexity == GX_SCALE && TruncClamp(xf.eM11 * 8.0, INT32_MIN, INT32_MAX) != TruncClamp(xf.eM22 * 8.0, INT32_MIN, INT32_MAX))
    return 0;
  std::int64_t a = TruncClamp(xf.eM11 * 256.0, -INT32_MAX, INT32_MAX);
  std::int64_t b = TruncClamp(xf.eM22 * 256.0, -INT32_MAX, INT32_MAX);
  return static_cast<std::int32_t>((std::llabs(a) + std::llabs(b)) / 2);
}

int GrConvertLineAttrs(GrPdev* pdev, const LINEATTRS* la, std::uint32_t color, XFORMOBJ* transform,
                       GrLineAttrs* out, int* geometric) {
  (void)color;  // the stroke colour goes in the colour state of the hooks
  *out = GrLineAttrs{};
  out->dashPattern = 0xFFFFFFFF;
  const bool geo = (la->fl & LA_GEOMETRIC) != 0;
  *geometric = geo ? 1 : 0;

  // Width in device pixels; a width the 16-bit field cannot hold fails.
  std::int32_t scale = -1;
  if (!geo) {
    out->width = 1;
  } else {
    std::int64_t w = GeometricWidth(la->elWidth);
    if (w < 1) {
      out->width = 1;
    } else {
      scale = GrLineWidthScale(transform);
      if (scale == 0) return 0;
      if (scale > 0) w = (w * scale) >> 8;
      if (w > kMaxWidth) return 0;
      out->width = static_cast<std::int16_t>(w < 1 ? 1 : w);
    }
  }

  if (geo) {
    out->join = la->iJoin == JOIN_BEVEL ? 1 : la->iJoin == JOIN_MITER ? 2 : 0;
    out->cap = la->iEndCap == ENDCAP_SQUARE ? 2 : la->iEndCap == ENDCAP_BUTT ? 1 : 0;
  }
  if (!(la->fl & (LA_GEOMETRIC | LA_STYLED))) {
    out->miterLimit = 2560;
  } else {
    double m = la->eMiterLimit >= 1.0f ? (la->eMiterLimit <= 32767.0f ? la->eMiterLimit : 32767.0f) : 1.0f;
    out->miterLimit = static_cast<std::uint32_t>(m * 256.0);
  }

  if ((la->fl & (LA_GEOMETRIC | LA_STYLED)) && la->pstyle && la->cstyle != 0) {
    if (out->width != 1) return 0;
    return ConvertDashes(pdev, la, geo, scale, out);
  }
  return 1;
}

// Stretching blocks: the source is resampled into a bitmap of the target's
// format covering the visible target rectangle, which is then combined
// with the target by the bit-block transfer (clip region, brush, ROP4).
#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

namespace plat::engine {
namespace {

// A 4x4 ordered-dither threshold, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// An owned bitmap record of the engine's own, for intermediate results.
struct Scratch {
  std::vector<BYTE> bits;
  SURFOBJ so{};
  bool Make(LONG cx, LONG cy, ULONG format) {
    std::size_t stride = ((static_cast<std::size_t>(cx) * FormatBits(format) + 31) / 32) * 4;
    try {
      bits.assign(stride * static_cast<std::size_t>(cy), 0);
    } catch (const std::bad_alloc&) {
      return false;
    }
    so.sizlBitmap = SIZEL{cx, cy};
    so.pvBits = so.pvScan0 = bits.data();
    so.lDelta = static_cast<LONG>(stride);
    so.iBitmapFormat = format;
    so.cjBits = static_cast<ULONG>(bits.size());
    return true;
  }
};

struct Axis {
  LONG dstStart = 0, dstEnd = 0, srcStart = 0, srcEnd = 0;
  bool mirror = false;
};

Axis MakeAxis(LONG d0, LONG d1, LONG s0, LONG s1) {
  Axis a;
  a.mirror = (d1 < d0) != (s1 < s0);
  a.dstStart = std::min(d0, d1);
  a.dstEnd = std::max(d0, d1);
  a.srcStart = std::min(s0, s1);
  a.srcEnd = std::max(s0, s1);
  return a;
}

// The source span [first, last] a target position covers, and the sample
// under its centre.
struct Span {
  std::int64_t first, last, centre;
};
Span Cover(const Axis& a, LONG d) {
  std::int64_t dw = static_cast<std::int64_t>(a.dstEnd) - a.dstStart;
  std::int64_t sw = static_cast<std::int64_t>(a.srcEnd) - a.srcStart;
  std::int64_t f = a.mirror ? a.dstEnd - 1 - static_cast<std::int64_t>(d) : d - static_cast<std::int64_t>(a.dstStart);
  Span s;
  s.centre = a.srcStart + ((2 * f + 1) * sw) / (2 * dw);
  s.first = a.srcStart + (f * sw) / dw;
  s.last = std::max(s.first, a.srcStart + ((f + 1) * sw + dw - 1) / dw - 1);
  return s;
}

// How HALFTONE averages source pixels for the target: in 0x00RRGGBB colours
// mapped to the target's palette when the translation carries one, else
// channel by channel of the target's own pixel layout (8-8-8 for 24 and 32
// bits, 5-6-5 for 16, the index as one level for 4 and 8).
class Averager {
 public:
  Averager(XLATEOBJ* xlo, ULONG format) {
    if (xlo && LiveXlates().Contains(xlo)) {
      auto* x = static_cast<XlateObject*>(xlo);
      haveFrom_ = x->source && GetPalette(x->source, &from_);
      havePalette_ = x->target && GetPalette(x->target, &to_);
    }
    static constexpr ULONG kRgb[3] = {0xFF0000, 0x00FF00, 0x0000FF};
    static constexpr ULONG k565[3] = {0xF800, 0x07E0, 0x001F};
    static constexpr ULONG kLevel[3] = {0xFF, 0, 0};
    const ULONG* masks = havePalette_ || format == BMF_24BPP || format == BMF_32BPP ? kRgb
                         : format == BMF_16BPP                                        ? k565
                                                                                      : kLevel;
    for (int c = 0; c < 3; ++c) {
      masks_[c] = masks[c];
      shifts_[c] = masks[c] ? std::countr_zero(masks[c]) : 0;
    }
  }
  // The averaging value of a source pixel (raw) whose translation is
  // `translated`.
  ULONG Value(ULONG raw, ULONG translated) const {
    if (!havePalette_) return translated;
    return haveFrom_ ? PaletteToColor(from_, raw) : raw & 0xFFFFFF;
  }
  void Add(ULONG v, std::uint64_t sum[3]) const {
    for (int c = 0; c < 3; ++c) sum[c] += (v & masks_[c]) >> shifts_[c];
  }
  ULONG Mean(const std::uint64_t sum[3], std::uint64_t n) const {
    ULONG v = 0;
    for (int c = 0; c < 3; ++c) v |= static_cast<ULONG>(((sum[c] + n / 2) / n) << shifts_[c]) & masks_[c];
    return havePalette_ ? PaletteFromColor(to_, v) : v;
  }

 private:
  Palette from_, to_;
  bool haveFrom_ = false, havePalette_ = false;
  ULONG masks_[3] = {0, 0, 0};
  int shifts_[3] = {0, 0, 0};
};

}  // namespace

BOOL StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, POINTL* htOrigin,
                RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo, ROP4 rop4);

// A stretch onto a device surface: the engine draws it into a bitmap of the
// target rectangle (within the surface and the clip region's bounds) in the
// surface's format and hands that to the device's DrvCopyBits with the clip
// region. A ROP4 that reads the target, or a mask, first reads the
// rectangle back from the device.
BOOL StretchToDevice(SURFOBJ* dst, PFN_DrvCopyBits copy, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                     POINTL* htOrigin, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo,
                     ROP4 rop4) {
  RECTL area{std::min(prclDest->left, prclDest->right), std::min(prclDest->top, prclDest->bottom),
             std::max(prclDest->left, prclDest->right), std::max(prclDest->top, prclDest->bottom)};
  if (!Intersect(area, RECTL{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy}, &area)) return TRUE;
  if (pco && pco->iDComplexity != DC_TRIVIAL && !Intersect(area, pco->rclBounds, &area)) return TRUE;
  LONG w = area.right - area.left, h = area.bottom - area.top;
  Scratch picture;
  if (FormatBits(dst->iBitmapFormat) == 0 || !picture.Make(w, h, dst->iBitmapFormat)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  RECTL whole{0, 0, w, h};
  POINTL corner{area.left, area.top}, zero{0, 0};
  const BYTE fore = static_cast<BYTE>(rop4), back = static_cast<BYTE>(rop4 >> 8);
  auto readsTarget = [](BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; };
  if ((mask || readsTarget(fore) || readsTarget(back)) && !copy(&picture.so, dst, nullptr, nullptr, &whole, &corner))
    return FALSE;
  // Target coordinates move to the bitmap's corner (64-bit: any offset).
  auto shift = [](LONG v, LONG by) { return static_cast<LONG>(std::clamp<std::int64_t>(std::int64_t{v} - by, INT32_MIN, INT32_MAX)); };
  RECTL moved{shift(prclDest->left, area.left), shift(prclDest->top, area.top), shift(prclDest->right, area.left),
              shift(prclDest->bottom, area.top)};
  POINTL ht{htOrigin ? shift(htOrigin->x, area.left) : shift(0, area.left),
            htOrigin ? shift(htOrigin->y, area.top) : shift(0, area.top)};
  if (!StretchBlt(&picture.so, src, mask, nullptr, xlo, &ht, &moved, prclSrc, pptlMask, mode, pbo, rop4)) return FALSE;
  return copy(dst, &picture.so, pco, nullptr, &area, &zero);
}

BOOL StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, POINTL* htOrigin,
                RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask, ULONG mode, BRUSHOBJ* pbo, ROP4 rop4) {
  if (dst && !IsDrawable(dst) && IsDrawable(src) && prclDest && prclSrc) {
    if (PFN_DrvCopyBits copy = DeviceCopyBits(dst))
      return StretchToDevice(dst, copy, src, mask, pco, xlo, htOrigin, prclDest, prclSrc, pptlMask, mode, pbo, rop4);
  }
  if (!IsDrawable(dst) || !IsDrawable(src) || !prclDest || !prclSrc ||
      (mask && (!IsDrawable(mask) || mask->iBitmapFormat != BMF_1BPP))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (FaultHits(FaultPoint::EngStretchBlt)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  Axis ax = MakeAxis(prclDest->left, prclDest->right, prclSrc->left, prclSrc->right);
  Axis ay = MakeAxis(prclDest->top, prclDest->bottom, prclSrc->top, prclSrc->bottom);
  if (ax.dstStart == ax.dstEnd || ay.dstStart == ay.dstEnd || ax.srcStart == ax.srcEnd || ay.srcStart == ay.srcEnd) {
    return TRUE;
  }
  RECTL visible;
  if (!Intersect(RECTL{ax.dstStart, ay.dstStart, ax.dstEnd, ay.dstEnd},
                 RECTL{0, 0, dst->sizlBitmap.cx, dst->sizlBitmap.cy}, &visible)) {
    return TRUE;
  }
  LONG w = visible.right - visible.left, h = visible.bottom - visible.top;
  const LONG sw = src->sizlBitmap.cx, sh = src->sizlBitmap.cy;
  const bool shrinking = (ax.srcEnd - static_cast<std::int64_t>(ax.srcStart)) > (ax.dstEnd - static_cast<std::int64_t>(ax.dstStart)) ||
                         (ay.srcEnd - static_cast<std::int64_t>(ay.srcStart)) > (ay.dstEnd - static_cast<std::int64_t>(ay.dstStart));
  const bool average = mode == HALFTONE && shrinking;

  // A plain copy of whole-byte pixels between bitmaps of one format (no
  // mask, clip, translation or averaging) samples straight into the
  // target's rows, as the general road below would.
  const ULONG pixelBits = FormatBits(dst->iBitmapFormat);
  if (!mask && !average && !xlo && static_cast<BYTE>(rop4) == ROP3_SRCCOPY && src->iBitmapFormat == dst->iBitmapFormat &&
      pixelBits % 8 == 0 && (!pco || pco->iDComplexity == DC_TRIVIAL)) {
    const std::size_t bytes = pixelBits / 8;
    std::vector<std::int64_t> columns(static_cast<std::size_t>(w));
    for (LONG x = visible.left; x < visible.right; ++x) columns[static_cast<std::size_t>(x - visible.left)] = Cover(ax, x).centre;
    for (LONG y = visible.top; y < visible.bottom; ++y) {
      const std::int64_t sy = Cover(ay, y).centre;
      if (sy < 0 || sy >= sh) continue;
      const BYTE* srow = Row(src, static_cast<LONG>(sy));
      BYTE* drow = Row(dst, y) + static_cast<std::size_t>(visible.left) * bytes;
      // Fixed sizes, so that each pixel is a plain move.
      auto copyRow = [&]<std::size_t n>() {
        for (std::size_t i = 0; i < columns.size(); ++i) {
          const std::int64_t sx = columns[i];
          if (sx >= 0 && sx < sw) std::memcpy(drow + i * n, srow + static_cast<std::size_t>(sx) * n, n);
        }
      };
      switch (bytes) {
        case 1: copyRow.template operator()<1>(); break;
        case 2: copyRow.template operator()<2>(); break;
        case 3: copyRow.template operator()<3>(); break;
        default: copyRow.template operator()<4>(); break;
      }
    }
    return TRUE;
  }
  // With a mask, drawn holds the pixels under its set bits and behind the
  // others, each taking its own byte of the ROP4.
  Scratch picture, drawn, behind;
  if (!picture.Make(w, h, dst->iBitmapFormat) || !drawn.Make(w, h, BMF_1BPP) ||
      (mask && !behind.Make(w, h, BMF_1BPP))) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  const ULONG tf = dst->iBitmapFormat;
  const Averager averager(xlo, tf);
  auto inSource = [&](std::int64_t x, std::int64_t y) { return x >= 0 && y >= 0 && x < sw && y < sh; };
  auto masked = [&](std::int64_t x, std::int64_t y) {
    if (!mask) return true;
    std::int64_t mx = x - ax.srcStart + (pptlMask ? pptlMask->x : 0), my = y - ay.srcStart + (pptlMask ? pptlMask->y : 0);
    return mx >= 0 && my >= 0 && mx < mask->sizlBitmap.cx && my < mask->sizlBitmap.cy &&
           ReadPixel(Row(mask, static_cast<LONG>(my)), BMF_1BPP, static_cast<LONG>(mx)) != 0;
  };
  auto translate = [&](ULONG v) { return xlo ? XLATEOBJ_iXlate(xlo, v) : v; };
  for (LONG y = visible.top; y < visible.bottom; ++y) {
    Span sy = Cover(ay, y);
    BYTE* prow = Row(&picture.so, y - visible.top);
    BYTE* drow = Row(&drawn.so, y - visible.top);
    BYTE* brow = mask ? Row(&behind.so, y - visible.top) : nullptr;
    for (LONG x = visible.left; x < visible.right; ++x) {
      Span sx = Cover(ax, x);
      if (!inSource(sx.centre, sy.centre)) continue;
      const bool fore = masked(sx.centre, sy.centre);
      ULONG value;
      if (!average) {
        value = translate(ReadPixel(Row(src, static_cast<LONG>(sy.centre)), src->iBitmapFormat, static_cast<LONG>(sx.centre)));
      } else {
        // The mean of the covered pixels (at most 64 x 64 of them sampled).
        std::uint64_t sum[3] = {0, 0, 0}, n = 0;
        std::int64_t stepX = std::max<std::int64_t>(1, (sx.last - sx.first + 1) / 64);
        std::int64_t stepY = std::max<std::int64_t>(1, (sy.last - sy.first + 1) / 64);
        for (std::int64_t yy = std::max<std::int64_t>(sy.first, 0); yy <= sy.last && yy < sh; yy += stepY) {
          const BYTE* srow = Row(src, static_cast<LONG>(yy));
          for (std::int64_t xx = std::max<std::int64_t>(sx.first, 0); xx <= sx.last && xx < sw; xx += stepX) {
            ULONG raw = ReadPixel(srow, src->iBitmapFormat, static_cast<LONG>(xx));
            ULONG v = translate(raw);
            if (tf == BMF_1BPP) {
              sum[0] += v & 1;
            } else {
              averager.Add(averager.Value(raw, v), sum);
            }
            ++n;
          }
        }
        if (n == 0) continue;
        if (tf == BMF_1BPP) {
          LONG ox = htOrigin ? htOrigin->x : 0, oy = htOrigin ? htOrigin->y : 0;
          int threshold = kBayer[((y - oy) % 4 + 4) % 4][((x - ox) % 4 + 4) % 4];
          value = sum[0] * 16 > static_cast<std::uint64_t>(threshold) * n + n / 2 ? 1 : 0;
        } else {
          value = averager.Mean(sum, n);
        }
      }
      WritePixel(prow, tf, x - visible.left, value);
      WritePixel(fore ? drow : brow, BMF_1BPP, x - visible.left, 1);
    }
  }
  // Pixels with nothing stretched onto them keep the target.
  BYTE fore = static_cast<BYTE>(rop4), back = static_cast<BYTE>(rop4 >> 8);
  POINTL zero{0, 0};
  if (!BitBlt(dst, &picture.so, &drawn.so, pco, nullptr, &visible, &zero, &zero, pbo, nullptr, MakeRop4(fore, 0xAA)))
    return FALSE;
  return !mask || back == 0xAA ||
         BitBlt(dst, &picture.so, &behind.so, pco, nullptr, &visible, &zero, &zero, pbo, nullptr, MakeRop4(back, 0xAA));
}

}  // namespace plat::engine

extern "C" BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                              COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                              POINTL* pptlMask, ULONG iMode) {
  (void)pca;
  // The mask limits the pixels copied: the others keep the target.
  return plat::engine::StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                  nullptr, MakeRop4(ROP3_SRCCOPY, 0xAA));
}

extern "C" BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                                 COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                                 POINTL* pptlMask, ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  (void)pca;
  return plat::engine::StretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pptlHTOrg, prclDest, prclSrc, pptlMask, iMode,
                                  pbo, rop4);
}

// Bit-block transfers into bitmap surfaces: every ROP3 of pattern, source
// and destination, a mask choosing between two of them, colour translation
// of the source and clipping to the region and both surfaces.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"

namespace plat::engine {
namespace {

// Which operands a ROP3 reads: it depends on an operand when flipping that
// operand's bit changes some result bit.
bool UsesPattern(BYTE rop) { return ((rop >> 4) ^ rop) & 0x0F; }
bool UsesSource(BYTE rop) { return ((rop >> 2) ^ rop) & 0x33; }
bool UsesTarget(BYTE rop) { return ((rop >> 1) ^ rop) & 0x55; }

// The ROP3 applied bitwise to whole pixel values: the OR of the minterms
// whose bit is set in the code.
ULONG ApplyRop3(BYTE rop, ULONG p, ULONG s, ULONG d) {
  switch (rop) {
    case ROP3_SRCCOPY: return s;
    case ROP3_PATCOPY: return p;
    case ROP3_BLACKNESS: return 0;
    case ROP3_WHITENESS: return 0xFFFFFFFFu;
    case ROP3_SRCINVERT: return s ^ d;
    case ROP3_SRCAND: return s & d;
    case ROP3_SRCPAINT: return s | d;
    case ROP3_PATINVERT: return p ^ d;
    case ROP3_DSTINVERT: return ~d;
    default: break;
  }
  ULONG r = 0;
  for (int i = 0; i < 8; ++i) {
    if ((rop >> i) & 1) r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r;
}

// Source pixels in the target's format.
class Translator {
 public:
  explicit Translator(XLATEOBJ* x) : xlo_(x && !(x->flXlate & XO_TRIVIAL) ? x : nullptr) {
    if (xlo_ && (xlo_->flXlate & XO_TABLE)) {
      table_ = xlo_->pulXlate;
      count_ = table_ ? xlo_->cEntries : 0;
    } else if (xlo_ && LiveXlates().Contains(xlo_)) {
      sameFormatBits_ = static_cast<XlateObject*>(xlo_)->sameFormatBits;
    }
  }
  bool Trivial() const { return !xlo_; }
  ULONG operator()(ULONG v) {
    if (!xlo_) return v;
    if (xlo_->flXlate & XO_TABLE) return v < count_ ? table_[v] : 0;
    if (sameFormatBits_ != 0) return v & sameFormatBits_;
    // Values of pixels of at most 8 bits are kept once asked: a picture's
    // indices change from pixel to pixel, and each ask of the translation
    // finds its palettes again.
    if (v < kSmall) {
      if (!known_[v]) {
        small_[v] = Through(v);
        known_[v] = true;
      }
      return small_[v];
    }
    if (!cached_ || v != lastIn_) {
      lastIn_ = v;
      lastOut_ = Through(v);
      cached_ = true;
    }
    return lastOut_;
  }

 private:
  static constexpr ULONG kSmall = 256;
  ULONG Through(ULONG v) const { return XLATEOBJ_iXlate(xlo_, v); }
  XLATEOBJ* xlo_;
  ULONG sameFormatBits_ = 0;
  const ULONG* table_ = nullptr;
  ULONG count_ = 0;
  bool cached_ = false;
  ULONG lastIn_ = 0, lastOut_ = 0;
  bool known_[kSmall] = {};
  ULONG small_[kSmall];
};

// The source pixels sx0 .. sx0 + width - 1 of a row, translated: the
// format's loop chosen once for the row.
void ReadSourceSpan(const BYTE* row, ULONG format, LONG sx0, LONG width, Translator& xlate, ULONG* out) {
  switch (format) {
    case BMF_1BPP:
      for (LONG i = 0; i < width; ++i) out[i] = xlate(ReadPixel(row, BMF_1BPP, sx0 + i));
      break;
    case BMF_4BPP:
      for (LONG i = 0; i < width; ++i) out[i] = xlate(ReadPixel(row, BMF_4BPP, sx0 + i));
      break;
    case BMF_8BPP:
      for (LONG i = 0; i < width; ++i) out[i] = xlate(row[sx0 + i]);
      break;
    case BMF_16BPP:
      for (LONG i = 0; i < width; ++i) out[i] = xlate(ReadPixel(row, BMF_16BPP, sx0 + i));
      break;
    case BMF_24BPP:
      for (LONG i = 0; i < width; ++i) out[i] = xlate(ReadPixel(row, BMF_24BPP, sx0 + i));
      break;
    default:
      for (LONG i = 0; i < width; ++i) {
        ULONG v;
        std::memcpy(&v, row + 4 * static_cast<std::size_t>(sx0 + i), 4);
        out[i] = xlate(v);
      }
      break;
  }
}

// One 32-bit row span under a ROP3 without a pattern: the common codes get
// their own loops, the rest the bitwise rule per pixel. s holds the span's
// source pixels when the code reads them.
void RopSpan32(BYTE rop, BYTE* trow, const ULONG* s, LONG width) {
  auto each = [&](auto op) {
    for (LONG i = 0; i < width; ++i) {
      ULONG d;
      std::memcpy(&d, trow + 4 * static_cast<std::size_t>(i), 4);
      const ULONG v = op(s != nullptr ? s[i] : 0, d);
      std::memcpy(trow + 4 * static_cast<std::size_t>(i), &v, 4);
    }
  };
  switch (rop) {
    case ROP3_SRCCOPY: std::memcpy(trow, s, 4 * static_cast<std::size_t>(width)); break;
    case ROP3_SRCAND: each([](ULONG a, ULONG d) { return a & d; }); break;
    case ROP3_SRCPAINT: each([](ULONG a, ULONG d) { return a | d; }); break;
    case ROP3_SRCINVERT: each([](ULONG a, ULONG d) { return a ^ d; }); break;
    case ROP3_DSTINVERT: each([](ULONG, ULONG d) { return ~d; }); break;
    default: each([rop](ULONG a, ULONG d) { return ApplyRop3(rop, 0, a, d); }); break;
  }
}

// The pattern operand: a solid value or a brush's pattern bitmap.
struct Pattern {
  ULONG solid = 0;
  SURFOBJ* bitmap = nullptr;
  LONG originX = 0, originY = 0;
  ULONG At(LONG x, LONG y, Translator& xlate) const {
    if (!bitmap) return solid;
    LONG w = bitmap->sizlBitmap.cx, h = bitmap->sizlBitmap.cy;
    LONG px = static_cast<LONG>(((static_cast<std::int64_t>(x) - originX) % w + w) % w);
    LONG py = static_cast<LONG>(((static_cast<std::int64_t>(y) - originY) % h + h) % h);
    return xlate(ReadPixel(Row(bitmap, py), bitmap->iBitmapFormat, px));
  }
};

// A copy of the rows a source reads from, for a source that is the target.
struct SourceCopy {
  std::vector<BYTE> rows;
  SURFOBJ view{};
};

LONG Clamp64(std::int64_t v) {
  return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

// The drawing loop shared by EngBitBlt and EngCopyBits.
BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, const RECTL* prclTrg,
            const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo, const POINTL* pptlBrush, ROP4 rop4) {
  if (!IsDrawable(trg) || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE fore = static_cast<BYTE>(rop4), back = static_cast<BYTE>(rop4 >> 8);
  const bool useMask = fore != back;
  const bool needS = UsesSource(fore) || (useMask && UsesSource(back));
  const bool needP = UsesPattern(fore) || (useMask && UsesPattern(back));
  if ((needS && (!IsDrawable(src) || !pptlSrc)) ||
      (useMask && (!IsDrawable(mask) || mask->iBitmapFormat != BMF_1BPP || !pptlMask))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }

  // The pattern operand.
  Pattern pattern;
  Translator patternXlate(nullptr);
  if (needP) {
    if (!pbo) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (pbo->iSolidColor != 0xFFFFFFFFu) {
      pattern.solid = pbo->iSolidColor;
    } else {
      auto* brush = LiveBrushes().Contains(pbo) ? static_cast<BrushObject*>(pbo) : nullptr;
      if (!brush || !IsDrawable(brush->pattern)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
      }
      pattern.bitmap = brush->pattern;
      patternXlate = Translator(brush->patternXlate);
      if (pptlBrush) {
        pattern.originX = pptlBrush->x;
        pattern.originY = pptlBrush->y;
      }
    }
  }

  // The area: the target rectangle within the target, and where a source or
  // mask is read, within them too (64-bit: offsets may be anything).
  RECTL area{std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
             std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
  const LONG originX = area.left, originY = area.top;
  if (!Intersect(area, RECTL{0, 0, trg->sizlBitmap.cx, trg->sizlBitmap.cy}, &area)) return TRUE;
  std::int64_t srcDx = 0, srcDy = 0, maskDx = 0, maskDy = 0;
  auto within = [&](const SURFOBJ* so, std::int64_t dx, std::int64_t dy) {
    RECTL r{Clamp64(-dx), Clamp64(-dy), Clamp64(so->sizlBitmap.cx - dx), Clamp64(so->sizlBitmap.cy - dy)};
    return Intersect(area, r, &area);
  };
  if (needS) {
    srcDx = static_cast<std::int64_t>(pptlSrc->x) - originX;
    srcDy = static_cast<std::int64_t>(pptlSrc->y) - originY;
    if (!within(src, srcDx, srcDy)) return TRUE;
  }
  if (useMask) {
    maskDx = static_cast<std::int64_t>(pptlMask->x) - originX;
    maskDy = static_cast<std::int64_t>(pptlMask->y) - originY;
  }

  // A source sharing the target's rows is read from a copy, so what is
  // drawn never feeds back into what is read.
  SourceCopy copy;
  if (needS && src->pvBits == trg->pvBits) {
    LONG top = static_cast<LONG>(area.top + srcDy), rows = area.bottom - area.top;
    std::size_t stride = static_cast<std::size_t>(std::abs(static_cast<std::int64_t>(src->lDelta)));
    copy.rows.resize(stride * static_cast<std::size_t>(rows));
    for (LONG y = 0; y < rows; ++y) std::memcpy(copy.rows.data() + stride * y, Row(src, top + y), stride);
    copy.view = *src;
    copy.view.pvScan0 = copy.rows.data();
    copy.view.lDelta = static_cast<LONG>(stride);
    copy.view.sizlBitmap.cy = rows;
    src = &copy.view;
    srcDy -= top;
  }

  Translator xlate(xlo);
  const ULONG tf = trg->iBitmapFormat;
  const ULONG bits = FormatBits(tf);
  const ULONG keep = bits == 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
  const bool rowCopy = !useMask && fore == ROP3_SRCCOPY && xlate.Trivial() && src->iBitmapFormat == tf;
  const bool foreS = UsesSource(fore), foreP = UsesPattern(fore), foreD = UsesTarget(fore);
  // Pixels of at most eight bits with neither mask nor source, under a solid
  // pattern or none: the ROP3 works bitwise and every pixel holds the same
  // pattern bits, so each target bit becomes one of two values, the result
  // for a set target bit or for a clear one, and a row goes a byte at a time.
  const bool byteRows = !useMask && bits <= 8 && !foreS && (!foreP || pattern.bitmap == nullptr);
  BYTE whereSet = 0, whereClear = 0;
  if (byteRows) {
    ULONG p = 0;  // the solid pattern in every pixel of a byte
    for (ULONG shift = 0; shift < 8; shift += bits) p |= (pattern.solid & keep) << shift;
    whereSet = static_cast<BYTE>(ApplyRop3(fore, p, 0, 0xFFu));
    whereClear = static_cast<BYTE>(ApplyRop3(fore, p, 0, 0));
  }
  std::vector<ULONG> span;  // one row's source pixels, translated
  for (const RECTL& r : ClipRects(pco, area)) {
    LONG width = r.right - r.left;
    for (LONG y = r.top; y < r.bottom; ++y) {
      BYTE* trow = Row(trg, y);
      const BYTE* srow = needS ? Row(src, static_cast<LONG>(y + srcDy)) : nullptr;
      LONG sx0 = static_cast<LONG>(r.left + srcDx);
      // Whole bytes move as they are.
      if (rowCopy && (static_cast<std::uint64_t>(r.left) * bits) % 8 == 0 &&
          (static_cast<std::uint64_t>(sx0) * bits) % 8 == 0 && (static_cast<std::uint64_t>(width) * bits) % 8 == 0) {
        std::memmove(trow + static_cast<std::size_t>(r.left) * bits / 8, srow + static_cast<std::size_t>(sx0) * bits / 8,
                     static_cast<std::size_t>(width) * bits / 8);
        continue;
      }
      if (byteRows) {
        // Pixels lie from the byte's high bits down; the first and last
        // bytes keep the bits of the pixels outside the rectangle.
        const std::uint64_t from = static_cast<std::uint64_t>(r.left) * bits;
        const std::uint64_t to = static_cast<std::uint64_t>(r.right) * bits;
        const std::size_t first = from / 8, last = (to - 1) / 8;
        for (std::size_t b = first; b <= last; ++b) {
          BYTE keepOut = 0;
          if (b == first) keepOut |= static_cast<BYTE>(~(0xFFu >> (from % 8)));
          if (b == last) keepOut |= static_cast<BYTE>(0xFFu >> ((to - 1) % 8 + 1));
          const BYTE d = trow[b];
          const BYTE v = static_cast<BYTE>((d & whereSet) | (~d & whereClear));
          trow[b] = static_cast<BYTE>((d & keepOut) | (v & ~keepOut));
        }
        continue;
      }
      // 32-bit rows without a mask or pattern, from a source of any
      // format: the source span read and translated first, then the ROP
      // over the row.
      if (!useMask && bits == 32 && !foreP && (foreS || foreD)) {
        if (foreS) {
          span.resize(static_cast<std::size_t>(width));
          ReadSourceSpan(srow, src->iBitmapFormat, sx0, width, xlate, span.data());
        }
        RopSpan32(fore, trow + 4 * static_cast<std::size_t>(r.left), foreS ? span.data() : nullptr, width);
        continue;
      }
      // 32-bit rows without a mask go a whole pixel at a time (the rows
      // hold little-endian words, as ReadPixel reads them).
      if (!useMask && bits == 32 && (!needS || src->iBitmapFormat == tf)) {
        const bool readS = foreS, readP = foreP, readD = foreD;
        // A fill of one value (no source or target, a solid pattern or none).
        if (!readS && !readD && (!readP || pattern.bitmap == nullptr)) {
          const ULONG v = ApplyRop3(fore, pattern.solid, 0, 0);
          for (LONG x = r.left; x < r.right; ++x) std::memcpy(trow + 4 * static_cast<std::size_t>(x), &v, 4);
          continue;
        }
        for (LONG x = r.left; x < r.right; ++x) {
          ULONG s = 0, d = 0;
          if (readS) std::memcpy(&s, srow + 4 * static_cast<std::size_t>(x + srcDx), 4);
          if (readD) std::memcpy(&d, trow + 4 * static_cast<std::size_t>(x), 4);
          const ULONG v = ApplyRop3(fore, readP ? pattern.At(x, y, patternXlate) : 0, readS ? xlate(s) : 0, d);
          std::memcpy(trow + 4 * static_cast<std::size_t>(x), &v, 4);
        }
        continue;
      }
      const BYTE* mrow = nullptr;
      std::int64_t my = y + maskDy;
      if (useMask && my >= 0 && my < mask->sizlBitmap.cy) mrow = Row(mask, static_cast<LONG>(my));
      for (LONG x = r.left; x < r.right; ++x) {
        // The operands the fore ROP reads, unless the mask picks the ROP of
        // this pixel.
        BYTE rop = fore;
        bool readS = foreS, readP = foreP, readD = foreD;
        if (useMask) {
          std::int64_t mx = x + maskDx;
          bool on = mrow && mx >= 0 && mx < mask->sizlBitmap.cx && ReadPixel(mrow, BMF_1BPP, static_cast<LONG>(mx));
          rop = on ? fore : back;
          readS = UsesSource(rop);
          readP = UsesPattern(rop);
          readD = UsesTarget(rop);
        }
        ULONG s = readS ? xlate(ReadPixel(srow, src->iBitmapFormat, static_cast<LONG>(x + srcDx))) : 0;
        ULONG p = readP ? pattern.At(x, y, patternXlate) : 0;
        ULONG d = readD ? ReadPixel(trow, tf, x) : 0;
        WritePixel(trow, tf, x, ApplyRop3(rop, p, s, d) & keep);
      }
    }
  }
  return TRUE;
}

// A transfer onto a device surface: drawn into a bitmap of the target
// rectangle (within the surface and the clip region's bounds) in the
// surface's format, read back from the device first when the ROP4 reads the
// target, and handed to the device's DrvCopyBits with the clip region.
BOOL BitBltToDevice(SURFOBJ* trg, PFN_DrvCopyBits copy, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
                    const RECTL* prclTrg, const POINTL* pptlSrc, const POINTL* pptlMask, BRUSHOBJ* pbo,
                    const POINTL* pptlBrush, ROP4 rop4) {
  RECTL area{std::min(prclTrg->left, prclTrg->right), std::min(prclTrg->top, prclTrg->bottom),
             std::max(prclTrg->left, prclTrg->right), std::max(prclTrg->top, prclTrg->bottom)};
  const LONG originX = area.left, originY = area.top;
  if (!Intersect(area, RECTL{0, 0, trg->sizlBitmap.cx, trg->sizlBitmap.cy}, &area)) return TRUE;
  if (pco && pco->iDComplexity != DC_TRIVIAL && !Intersect(area, pco->rclBounds, &area)) return TRUE;
  SURFOBJ picture{};
  std::vector<BYTE> bits;
  const ULONG bpp = FormatBits(trg->iBitmapFormat);
  const LONG w = area.right - area.left, h = area.bottom - area.top;
  const std::size_t stride = ((static_cast<std::size_t>(w) * bpp + 31) / 32) * 4;
  if (bpp == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  try {
    bits.assign(stride * static_cast<std::size_t>(h), 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  picture.sizlBitmap = SIZEL{w, h};
  picture.pvBits = picture.pvScan0 = bits.data();
  picture.lDelta = static_cast<LONG>(stride);
  picture.iBitmapFormat = trg->iBitmapFormat;
  picture.cjBits = static_cast<ULONG>(bits.size());
  RECTL whole{0, 0, w, h};
  POINTL corner{area.left, area.top}, zero{0, 0};
  const BYTE fore = static_cast<BYTE>(rop4), back = static_cast<BYTE>(rop4 >> 8);
  if ((UsesTarget(fore) || (fore != back && UsesTarget(back))) &&
      !copy(&picture, trg, nullptr, nullptr, &whole, &corner))
    return FALSE;
  // The source, mask and brush keep their place against the visible part.
  POINTL srcAt{}, msk{}, brush{};
  if (pptlSrc) srcAt = POINTL{static_cast<LONG>(pptlSrc->x + std::int64_t{area.left} - originX),
                            static_cast<LONG>(pptlSrc->y + std::int64_t{area.top} - originY)};
  if (pptlMask) msk = POINTL{static_cast<LONG>(pptlMask->x + std::int64_t{area.left} - originX),
                             static_cast<LONG>(pptlMask->y + std::int64_t{area.top} - originY)};
  POINTL org = pptlBrush ? *pptlBrush : POINTL{0, 0};
  brush = POINTL{static_cast<LONG>(org.x - std::int64_t{area.left}), static_cast<LONG>(org.y - std::int64_t{area.top})};
  if (!BitBlt(&picture, src, mask, nullptr, xlo, &whole, pptlSrc ? &srcAt : nullptr, pptlMask ? &msk : nullptr, pbo,
              &brush, rop4))
    return FALSE;
  return copy(trg, &picture, pco, nullptr, &area, &zero);
}

}  // namespace plat::engine

namespace plat {

BrushObject::BrushObject(ULONG solidColor) : BRUSHOBJ{} {
  iSolidColor = solidColor;
  engine::LiveBrushes().Add(this);
}

BrushObject::BrushObject(SURFOBJ* patternBitmap, XLATEOBJ* xlate)
    : BRUSHOBJ{}, pattern(patternBitmap), patternXlate(xlate) {
  iSolidColor = 0xFFFFFFFFu;
  engine::LiveBrushes().Add(this);
}

BrushObject::~BrushObject() { engine::LiveBrushes().Remove(this); }

}  // namespace plat

extern "C" BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                          RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                          ROP4 rop4) {
  if (psoTrg && prclTrg && !plat::engine::IsDrawable(psoTrg))
    if (PFN_DrvCopyBits copy = plat::engine::DeviceCopyBits(psoTrg))
      return plat::engine::BitBltToDevice(psoTrg, copy, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo,
                                          pptlBrush, rop4 & 0xFFFF);
  return plat::engine::BitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush,
                              rop4 & 0xFFFF);
}

extern "C" BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                            POINTL* pptlSrc) {
  // Onto a device surface the copy reaches its DrvCopyBits in the surface's
  // format; a device copying onto itself is not called back.
  if (psoDest && prclDest && !plat::engine::IsDrawable(psoDest) && plat::engine::IsDrawable(psoSrc))
    if (PFN_DrvCopyBits copy = plat::engine::DeviceCopyBits(psoDest))
      return plat::engine::BitBltToDevice(psoDest, copy, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr,
                                          nullptr, nullptr, MakeRop4(ROP3_SRCCOPY, ROP3_SRCCOPY));
  return plat::engine::BitBlt(psoDest, psoSrc, nullptr, pco, pxlo, prclDest, pptlSrc, nullptr, nullptr, nullptr,
                              MakeRop4(ROP3_SRCCOPY, ROP3_SRCCOPY));
}

extern "C" PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
  if (!pbo || !plat::engine::LiveBrushes().Contains(pbo) || cj == 0 ||
      plat::FaultHits(plat::FaultPoint::BrushAllocRbrush, cj)) {
    return nullptr;
  }
  auto* brush = static_cast<plat::BrushObject*>(pbo);
  brush->realization.reset(new (std::nothrow) BYTE[cj]());
  return brush->realization.get();
}

using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

extern "C" PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
  if (!pbo) return nullptr;
  if (pbo->pvRbrush || !plat::engine::LiveBrushes().Contains(pbo)) return pbo->pvRbrush;
  // First use: the target's driver realises the brush (storing it with
  // BRUSHOBJ_pvAllocRbrush); the realization is kept for later calls.
  auto* brush = static_cast<plat::BrushObject*>(pbo);
  plat::engine::Surface* target = plat::engine::FindSurface(brush->target);
  plat::EngineDevice* device = target ? plat::EngineDevice::Find(target->hdev) : nullptr;
  PFN fn = device ? device->Function(INDEX_DrvRealizeBrush) : nullptr;
  if (!fn) return nullptr;
  auto realize = reinterpret_cast<PFN_DrvRealizeBrush>(fn);
  if (!realize(pbo, brush->target, brush->pattern, nullptr, brush->patternXlate, brush->hatch)) return nullptr;
  pbo->pvRbrush = brush->realization.get();
  return pbo->pvRbrush;
}

extern "C" ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo) { return pbo ? pbo->iSolidColor : 0xFFFFFFFFu; }

extern "C" int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  std::int64_t d = denominator;
  bool negative = (product < 0) != (d < 0);
  std::uint64_t p = static_cast<std::uint64_t>(product < 0 ? -product : product);
  std::uint64_t q = static_cast<std::uint64_t>(d < 0 ? -d : d);
  std::uint64_t r = (p + q / 2) / q;
  if (r > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return -1;
  return negative ? static_cast<int>(-static_cast<std::int64_t>(r)) : static_cast<int>(r);
}

// The image roads of the transfer, copy and stretch hooks: a picture the
// printer takes as it stands goes out from GDI's own bits; any other is
// first drawn into a temporary bitmap (converted to 24 bits, mirrored,
// masked, cut to its part or shrunk) and sent from there.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "code64/gr64/gr_image.h"
#include "platform/gdi/engine.h"

namespace {

// A temporary bitmap of one call, unlocked and deleted on every way out.
class TempSurface {
 public:
  TempSurface() = default;
  TempSurface(const TempSurface&) = delete;
  TempSurface& operator=(const TempSurface&) = delete;
  ~TempSurface() { GrFreeTempSurface(so_, handle_); }
  bool Make(GrPdev* pdev, LONG width, LONG height, ULONG format) {
    GrFreeTempSurface(so_, handle_);
    so_ = GrCreateTempSurface(pdev, &handle_, width, height, format);
    return so_ != nullptr;
  }
  SURFOBJ* so() const { return so_; }

 private:
  SURFOBJ* so_ = nullptr;
  HSURF handle_ = nullptr;
};

// The image format of a source format; false for the formats the printer
// does not take (16 and 32 bits), which go as 24 bits.
bool DirectFormat(ULONG format, std::uint32_t* flags, ULONG* imageFormat) {
  switch (format) {
    case BMF_1BPP: *flags = kGrImage1Bit; break;
    case BMF_4BPP: *flags = kGrImage4Bit; break;
    case BMF_8BPP: *flags = kGrImage8Bit; break;
    case BMF_24BPP: *flags = kGrImage24Bit; break;
    default:
      *flags = kGrImage24Bit;
      *imageFormat = BMF_24BPP;
      return false;
  }
  *imageFormat = format;
  return true;
}

std::uint32_t BitsOfFlags(std::uint32_t flags) {
  switch (flags & 0x0F) {
    case kGrImage1Bit: return 1;
    case kGrImage4Bit: return 4;
    case kGrImage8Bit: return 8;
    default: return 24;
  }
}

// The image record reads whole rows of its own stride (width bits rounded
// up to 4 bytes): a bitmap whose rows are closer together than that is
// copied first, so that no read runs past its last row.
bool RowsHoldRecordStride(const SURFOBJ* so, std::uint32_t flags, LONG width) {
  std::uint64_t stride = (std::uint64_t{static_cast<std::uint32_t>(width)} * BitsOfFlags(flags) + 31) / 32 * 4;
  return so->pvScan0 && static_cast<std::uint64_t>(std::llabs(so->lDelta)) >= stride;
}

// Palette entries of the image record for its depth.
std::uint32_t PaletteEntries(std::uint32_t flags) {
  switch (flags & 0x0F) {
    case kGrImage1Bit: return 2;
    case kGrImage4Bit: return 16;
    case kGrImage8Bit: return 256;
    default: return 0;
  }
}

// The record's palette from the translation, 3 bytes an entry (blue, green,
// red as the entry holds them in memory): a shorter translation is padded
// with black, a longer one cut. Null for 24 bits, without a translation
// table or for a grey ramp. out holds 768 bytes, the 256 entries of 8 bits.
constexpr std::uint32_t kPaletteBufferBytes = 256 * 3;
const std::uint8_t* BuildPalette(const XLATEOBJ* xlate, std::uint32_t flags, bool grey, std::uint8_t* out) {
  std::uint32_t entries = PaletteEntries(flags);
  if (!entries || grey || !xlate || !xlate->pulXlate || xlate->cEntries == 0) return nullptr;
  std::uint32_t given = std::min(xlate->cEntries, entries);
  for (std::uint32_t i = 0; i < entries; ++i) {
    ULONG v = i < given ? xlate->pulXlate[i] : 0;
    out[3 * i] = static_cast<std::uint8_t>(v);
    out[3 * i + 1] = static_cast<std::uint8_t>(v >> 8);
    out[3 * i + 2] = static_cast<std::uint8_t>(v >> 16);
  }
  return out;
}

std::uint32_t HostMatched(const XLATEOBJ* xlate) {
  return xlate && (xlate->flXlate & XO_HOST_ICM) ? kGrImageHostMatched : 0;
}

// The image record, or the row-by-row writer when the grouped one fails;
// each takes back what it reserved when it fails.
int SendImage(GrPdev* pdev, const GrImageDesc& image) {
  if (CmdAddImage(pdev, image) || CmdAddImageRows(pdev, image)) return 1;
  return 0;
}

GrImageDesc Desc(std::uint32_t flags, const std::uint8_t* palette, const SURFOBJ* from, LONG width, LONG rows,
                 LONG destX, LONG destY, LONG destWidth, LONG destHeight, LONG sourceX, LONG sourceY) {
  return GrImageDesc{flags, palette, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows),
                     static_cast<const std::uint8_t*>(from->pvScan0), from->lDelta, destX, destY, destWidth,
                     destHeight, sourceX, sourceY};
}

// The mask of a masked transfer as a 1-bit image under ROP 0xEE, the
// picture that follows then going under ROP 0x88: the mask (width x height
// from the mask point) is copied into a white bitmap, inverted for 0xCCAA.
bool SendMask(GrPdev* pdev, SURFOBJ* mask, POINTL* maskPoint, std::uint32_t rop4, LONG width, LONG height,
              LONG destX, LONG destY, LONG destWidth, LONG destHeight) {
  TempSurface bits;
  if (!bits.Make(pdev, width, height, BMF_1BPP)) return false;
  RECTL whole{0, 0, width, height};
  POINTL from = maskPoint ? *maskPoint : POINTL{0, 0};
  if (!EngEraseSurface(bits.so(), &whole, 0xFFFFFF) ||
      !EngBitBlt(bits.so(), mask, nullptr, nullptr, nullptr, &whole, &from, nullptr, nullptr, nullptr,
                 rop4 == kGrRop4MaskedInverse ? 0xCCCC : 0x6666) ||
      !GrSetRop(pdev, 0xEE))
    return false;
  if (!SendImage(pdev, Desc(kGrImage1Bit, nullptr, bits.so(), width, height, destX, destY, destWidth, destHeight, 0, 0)))
    return false;
  return GrSetRop(pdev, 0x88) != 0;
}

// A signed extent that fits 32 bits, or false.
bool Extent(LONG from, LONG to, LONG* out) {
  std::int64_t d = std::int64_t{to} - from;
  if (d > INT32_MAX || d < -INT32_MAX) return false;
  *out = static_cast<LONG>(d);
  return true;
}

}  // namespace

bool GrIsGreyRamp(const XLATEOBJ* xlate, ULONG sourceFormat) {
  std::uint32_t entries = sourceFormat == BMF_1BPP ? 2 : sourceFormat == BMF_4BPP ? 16 : sourceFormat == BMF_8BPP ? 256 : 0;
  if (!entries || !xlate || !xlate->pulXlate || xlate->cEntries != entries) return false;
  for (std::uint32_t i = 0; i < entries; ++i) {
    std::uint32_t l = i * 255 / (entries - 1);
    if (xlate->pulXlate[i] != (l | l << 8 | l << 16)) return false;
  }
  return true;
}

int GrOutputStretchImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                         POINTL* htOrigin, const RECTL& dest, const RECTL& sourceRect, SURFOBJ* mask,
                         POINTL* maskPoint, std::uint32_t rop4) {
  if (!source || source->iType != STYPE_BITMAP) return 0;
  // Both edges of each axis inside the bitmap; nothing left draws nothing.
  const LONG cx = source->sizlBitmap.cx, cy = source->sizlBitmap.cy;
  RECTL src = sourceRect;
  if (cx != 0) src.left = std::clamp<LONG>(src.left, 0, cx), src.right = std::clamp<LONG>(src.right, 0, cx);
  if (cy != 0) src.top = std::clamp<LONG>(src.top, 0, cy), src.bottom = std::clamp<LONG>(src.bottom, 0, cy);
  LONG sw, sh, dw, dh;
  if (!Extent(src.left, src.right, &sw) || !Extent(src.top, src.bottom, &sh) || !Extent(dest.left, dest.right, &dw) ||
      !Extent(dest.top, dest.bottom, &dh))
    return 0;
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return 1;
  const LONG destX = std::min(dest.left, dest.right), destY = std::min(dest.top, dest.bottom);
  const LONG absSw = std::abs(sw), absSh = std::abs(sh), absDw = std::abs(dw), absDh = std::abs(dh);

  // Conversion for the formats the printer does not take, a part of the
  // bitmap, a mirror, rows closer than the record's, host reduction and a mask.
  std::uint32_t flags;
  ULONG imageFormat;
  bool convert = !DirectFormat(source->iBitmapFormat, &flags, &imageFormat);
  if (src.left != 0 || src.top != 0 || src.right != cx || src.bottom != cy || dw < 0 || dh < 0 ||
      !RowsHoldRecordStride(source, flags, absSw))
    convert = true;
  const bool grey = GrIsGreyRamp(xlate, source->iBitmapFormat);
  const bool deep = source->iBitmapFormat == BMF_24BPP || source->iBitmapFormat == BMF_32BPP;
  LONG width = absSw, rows = absSh;
  const GrGraphicsStateCache& cache = pdev->graphicsState;
  if (pdev->reduceImages && cache.ropValid && (cache.rop & 0xFF) == 0xCC && deep && (absDw < absSw || absDh < absSh)) {
    convert = true;
    width = absDw, rows = absDh;
  }
  const bool useMask = mask && (rop4 == kGrRop4MaskedCopy || rop4 == kGrRop4MaskedInverse);

  const SURFOBJ* from = source;
  LONG sourceX = src.left, sourceY = src.top;
  TempSurface temp;
  if (convert || useMask) {
    // The stretch mirrors in the temporary bitmap.
    RECTL tempRect{0, 0, width, rows};
    if (dw < 0) std::swap(tempRect.left, tempRect.right);
    if (dh < 0) std::swap(tempRect.top, tempRect.bottom);
    if (useMask && !SendMask(pdev, mask, maskPoint, rop4, absSw, absSh, destX, destY, absDw, absDh)) return 0;
    XLATEOBJ* translation = source->iBitmapFormat != imageFormat ? xlate : nullptr;
    if (temp.Make(pdev, width, rows, imageFormat)) {
      BOOL drawn;
      if (useMask) {
        RECTL whole{0, 0, width, rows};
        drawn = EngEraseSurface(temp.so(), &whole, 0xFFFFFF) &&
                EngStretchBltROP(temp.so(), source, mask, nullptr, translation, adjustment, htOrigin, &tempRect, &src,
                                 maskPoint, COLORONCOLOR, nullptr, rop4);
      } else {
        drawn = EngStretchBlt(temp.so(), source, nullptr, nullptr, translation, adjustment, htOrigin, &tempRect, &src,
                              nullptr, COLORONCOLOR);
      }
      if (!drawn) return 0;
    } else if (deep || source->iBitmapFormat == BMF_8BPP) {
      // No room for the picture on the host: its rows go unscaled.
      return GrStretchImageRows(pdev, source, src, dest, xlate, adjustment, htOrigin, grey) ? 1 : 0;
    } else {
      // A half, a third, a quarter or a fifth of the source size.
      bool made = false;
      for (LONG d = 2; d <= 5 && !made; ++d) {
        LONG w = absSw / d, h = absSh / d;
        if (w == 0 || h == 0) return 0;
        if (!temp.Make(pdev, w, h, imageFormat)) continue;
        RECTL reduced{tempRect.left / d, tempRect.top / d, tempRect.right / d, tempRect.bottom / d};
        if (!EngStretchBlt(temp.so(), source, nullptr, nullptr, translation, adjustment, htOrigin, &reduced, &src,
                           nullptr, COLORONCOLOR))
          return 0;
        width = w, rows = h;
        flags |= kGrImageReduced;
        made = true;
      }
      if (!made) return 0;
    }
    from = temp.so();
    sourceX = sourceY = 0;
  }

  std::uint8_t paletteBytes[kPaletteBufferBytes];
  const std::uint8_t* palette = BuildPalette(xlate, flags, grey, paletteBytes);
  flags |= HostMatched(xlate);
  return SendImage(pdev, Desc(flags, palette, from, width, rows, destX, destY, absDw, absDh, sourceX, sourceY));
}

int GrOutputCopyImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL& sourcePoint, const RECTL& dest) {
  if (!source || source->iType != STYPE_BITMAP || sourcePoint.x < 0 || sourcePoint.y < 0) return 0;
  LONG dw, dh;
  if (!Extent(dest.left, dest.right, &dw) || !Extent(dest.top, dest.bottom, &dh)) return 0;
  const LONG destX = std::min(dest.left, dest.right), destY = std::min(dest.top, dest.bottom);
  LONG width = std::abs(dw), rows = std::abs(dh);
  const LONG bw = std::abs(source->sizlBitmap.cx), bh = std::abs(source->sizlBitmap.cy);

  std::uint32_t flags;
  ULONG imageFormat;
  bool convert = !DirectFormat(source->iBitmapFormat, &flags, &imageFormat);
  if (width != bw || rows != bh) {
    if (source->iBitmapFormat == BMF_24BPP && width > 0 && rows > 0 &&
        GrCopyImageCropped(pdev, source, sourcePoint, dest))
      return 1;
    convert = true;
  }
  // A part away from the bitmap's corner is copied out first.
  if (sourcePoint.x != 0 || sourcePoint.y != 0 || !RowsHoldRecordStride(source, flags, width)) convert = true;
  const bool grey = GrIsGreyRamp(xlate, source->iBitmapFormat);

  const SURFOBJ* from = source;
  TempSurface temp;
  if (convert) {
    // As much of the destination as the bitmap holds from the source point.
    width = static_cast<LONG>(std::min<std::int64_t>(width, std::int64_t{bw} - sourcePoint.x));
    rows = static_cast<LONG>(std::min<std::int64_t>(rows, std::int64_t{bh} - sourcePoint.y));
    if (width < 0 || rows < 0) return 0;
    if (width == 0 || rows == 0) return 1;
    if (!temp.Make(pdev, width, rows, imageFormat)) return 0;
    RECTL whole{0, 0, width, rows};
    POINTL at = sourcePoint;
    if (!EngCopyBits(temp.so(), source, nullptr, source->iBitmapFormat != imageFormat ? xlate : nullptr, &whole, &at))
      return 0;
    from = temp.so();
  }
  if (width == 0 || rows == 0) return 1;

  std::uint8_t paletteBytes[kPaletteBufferBytes];
  const std::uint8_t* palette = BuildPalette(xlate, flags, grey, paletteBytes);
  flags |= HostMatched(xlate);
  return SendImage(pdev, Desc(flags, palette, from, width, rows, destX, destY, width, rows, 0, 0));
}

int GrOutputBltImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL& target, const POINTL* sourcePoint,
                     SURFOBJ* mask, POINTL* maskPoint, std::uint32_t rop4) {
  if (!source || !sourcePoint || source->iType != STYPE_BITMAP || sourcePoint->x < 0 || sourcePoint->y < 0) return 0;
  LONG tw, th;
  if (!Extent(target.left, target.right, &tw) || !Extent(target.top, target.bottom, &th)) return 0;
  if (tw == 0 || th == 0) return 1;
  const LONG absW = std::abs(tw), absH = std::abs(th);

  std::uint32_t flags;
  ULONG imageFormat;
  bool convert = !DirectFormat(source->iBitmapFormat, &flags, &imageFormat);
  flags |= kGrImageBlt;
  const bool useMask = mask && (rop4 == kGrRop4MaskedCopy || rop4 == kGrRop4MaskedInverse);
  // A source point away from the corner is copied out first too: the
  // bitmap's rows from there would run past its end.
  if (tw != source->sizlBitmap.cx || th != source->sizlBitmap.cy || useMask || sourcePoint->x != 0 ||
      sourcePoint->y != 0 || !RowsHoldRecordStride(source, flags, absW))
    convert = true;
  const bool grey = GrIsGreyRamp(xlate, source->iBitmapFormat);

  const SURFOBJ* from = source;
  LONG width = source->sizlBitmap.cx, rows = source->sizlBitmap.cy;
  TempSurface temp;
  if (convert) {
    width = absW, rows = absH;
    if (useMask && !SendMask(pdev, mask, maskPoint, rop4, absW, absH, target.left, target.top, tw, th)) return 0;
    if (!temp.Make(pdev, absW, absH, imageFormat)) return 0;
    RECTL whole{0, 0, absW, absH};
    POINTL at = *sourcePoint;
    XLATEOBJ* translation = source->iBitmapFormat != imageFormat ? xlate : nullptr;
    BOOL drawn;
    if (useMask)
      drawn = EngEraseSurface(temp.so(), &whole, 0xFFFFFF) &&
              EngBitBlt(temp.so(), source, mask, nullptr, translation, &whole, &at, maskPoint, nullptr, nullptr, rop4);
    else
      drawn = EngBitBlt(temp.so(), source, nullptr, nullptr, translation, &whole, &at, nullptr, nullptr, nullptr, 0xCCCC);
    if (!drawn) return 0;
    from = temp.so();
  }

  std::uint8_t paletteBytes[kPaletteBufferBytes];
  const std::uint8_t* palette = BuildPalette(xlate, flags, grey, paletteBytes);
  flags |= HostMatched(xlate);
  return SendImage(pdev, Desc(flags, palette, from, width, rows, target.left, target.top, tw, th, 0, 0));
}

// Pictures: the image roads behind the bit-block transfer, copy and stretch
// hooks, the temporary bitmaps that convert, mirror, mask or shrink a source
// before it goes out as image records, and the colour-management hooks.
#pragma once
#include <cstdint>

#include "code64/gr64/gr_draw.h"

// ---- Format flags of an image call ----
inline constexpr std::uint32_t kGrImage1Bit = 0;
inline constexpr std::uint32_t kGrImage4Bit = 1;
inline constexpr std::uint32_t kGrImage8Bit = 2;
inline constexpr std::uint32_t kGrImage24Bit = 4;
inline constexpr std::uint32_t kGrImageBlt = 0x80;          // a bit-block transfer's picture
inline constexpr std::uint32_t kGrImageHostMatched = 0x800;  // colours matched on the host
inline constexpr std::uint32_t kGrImageReduced = 0x20000;    // shrunk on the host

// The ROP4s that combine a picture with a mask.
inline constexpr std::uint32_t kGrRop4MaskedCopy = 0xCCAA;
inline constexpr std::uint32_t kGrRop4MaskedInverse = 0xAACC;

// True when the translation of a 1-, 4- or 8-bit source is the plain grey
// ramp of its depth (2, 16 or 256 entries of equal red, green and blue
// stepping evenly from black to white): such a picture needs no palette.
bool GrIsGreyRamp(const XLATEOBJ* xlate, ULONG sourceFormat);

// ---- Image roads: 1 when the picture was sent, 0 when it failed ----
int GrOutputStretchImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, COLORADJUSTMENT* adjustment,
                         POINTL* htOrigin, const RECTL& dest, const RECTL& sourceRect, SURFOBJ* mask,
                         POINTL* maskPoint, std::uint32_t rop4);
// Also sends the bands of raster mode.
int GrOutputCopyImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const POINTL& sourcePoint, const RECTL& dest);
int GrOutputBltImage(GrPdev* pdev, XLATEOBJ* xlate, SURFOBJ* source, const RECTL& target, const POINTL* sourcePoint,
                     SURFOBJ* mask, POINTL* maskPoint, std::uint32_t rop4);

// A part of a 24-bit bitmap as one image record, copied row by row; null
// for another format, a part the bitmap does not hold, or a failed
// reservation (with the page buffer as it stood).
std::uint8_t* GrCopyImageCropped(GrPdev* pdev, SURFOBJ* source, const POINTL& sourcePoint, const RECTL& dest);
// An 8-, 24- or 32-bit source rectangle sent unscaled, one reservation per
// row, for the printer to scale onto the destination (32-bit rows converted
// to 24 bits one at a time, and halved when large or shrunk both ways).
// Null on failure, with the page buffer as it stood.
std::uint8_t* GrStretchImageRows(GrPdev* pdev, SURFOBJ* source, const RECTL& sourceRect, const RECTL& dest,
                                 XLATEOBJ* xlate, COLORADJUSTMENT* adjustment, POINTL* htOrigin, bool grey);

// The picture step of DrvBitBlt: a transfer that reads its source.
BOOL GrBitBltImage(GrPdev* pdev, SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   const RECTL& rect, POINTL* sourcePoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin,
                   std::uint32_t rop4);

// ---- Hooks ----
BOOL DrvCopyBits(SURFOBJ* dest, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* destRect,
                 POINTL* sourcePoint);
BOOL DrvStretchBlt(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                   COLORADJUSTMENT* adjustment, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                   POINTL* maskPoint, ULONG mode);
BOOL DrvStretchBltROP(SURFOBJ* dest, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjustment, POINTL* htOrigin, RECTL* destRect, RECTL* sourceRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, DWORD rop4);
HANDLE DrvIcmCreateColorTransform(DHPDEV dhpdev, LOGCOLORSPACEW* colorSpace, PVOID sourceProfile, ULONG sourceSize,
                                  PVOID destProfile, ULONG destSize, PVOID targetProfile, ULONG targetSize,
                                  DWORD reserved);
BOOL DrvIcmDeleteColorTransform(DHPDEV dhpdev, HANDLE transform);

// The band loop of raster mode: GDI draws each page into the banding
// bitmap one band at a time; each finished band goes out as an image record
// at its place on the page, and the page ends after the last band.
#include <cstdint>
#include <cstring>

#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_image.h"
#include "code64/gr64/gr_records.h"

namespace {

// The record of a band hook, or null after the refusal: a damaged record,
// no origin to answer in or a surface without its band bits.
GrPdev* AcceptBand(SURFOBJ* pso, POINTL* origin) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return nullptr;
  if (!origin || !pso->pvBits || pso->iType != STYPE_BITMAP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return pdev;
}

// White: every bit and byte of the band set.
void ClearBand(SURFOBJ* pso) { std::memset(pso->pvBits, 0xFF, pso->cjBits); }

}  // namespace

BOOL DrvStartBanding(SURFOBJ* pso, POINTL* origin) {
  GrPdev* pdev = AcceptBand(pso, origin);
  if (!pdev || (pdev->flags & GrFlagOutputFailed)) return FALSE;
  // With EMF spooling GDI may play a page without DrvStartPage: its first
  // band starts it, and the next page's first band will again.
  if (pdev->emfSpool && !pdev->startPageSeen) {
    if (!DrvStartPage(pso)) return FALSE;
    pdev->startPageSeen = 0;
  }
  pdev->bandOffsetX = pdev->bandOffsetY = 0;
  pdev->bandCount = 0;
  *origin = POINTL{0, 0};
  // The band images go unclipped, copied as they stand.
  if (GrSelectClip(pdev, nullptr) == kGrClipFailed || !GrSetRop(pdev, 0xCC)) return FALSE;
  ClearBand(pso);
  return TRUE;
}

BOOL DrvNextBand(SURFOBJ* pso, POINTL* origin) {
  GrPdev* pdev = AcceptBand(pso, origin);
  if (!pdev || (pdev->flags & GrFlagOutputFailed)) return FALSE;
  ++pdev->bandCount;
  // The band's place on the page, in 64 bits: a band may reach below the
  // page, and an edge that leaves the coordinates is refused, not wrapped.
  const std::int64_t left = pdev->bandOffsetX, top = pdev->bandOffsetY;
  const std::int64_t right = left + pso->sizlBitmap.cx, bottom = top + pso->sizlBitmap.cy;
  if (right > INT32_MAX || bottom > INT32_MAX) {
    SetLastError(ERROR_ARITHMETIC_OVERFLOW);
    return FALSE;
  }
  const RECTL place{pdev->bandOffsetX, pdev->bandOffsetY, static_cast<LONG>(right), static_cast<LONG>(bottom)};
  // A band ending exactly at the page's foot is followed by one more.
  const bool last = bottom > pdev->surfaceHeight;
  const POINTL next = last ? POINTL{-1, -1} : POINTL{pdev->bandOffsetX, static_cast<LONG>(bottom)};

  // A band that cannot be sent would leave a hole in a page reported as
  // printed: the job fails instead, for every hook after this one too.
  SetLastError(ERROR_SUCCESS);
  if (GrOutputCopyImage(pdev, nullptr, pso, POINTL{0, 0}, place) != 1) {
    pdev->flags |= GrFlagOutputFailed;
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  ClearBand(pso);
  pdev->bandOffsetX = next.x;
  pdev->bandOffsetY = next.y;
  *origin = next;
  return last ? DrvSendPage(pso) : TRUE;
}

// Graphics engine services a printer graphics driver draws through: surfaces,
// palettes and colour translation, bit-block transfers and clip regions.
// Bitmap surfaces are drawn into for real; device surfaces belong to the
// driver and reach it through its hooked functions.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "platform/gdi/engine_types.h"

extern "C" {
// ---- Surfaces ----
// A bitmap of the size and format (BMF_1BPP ... BMF_32BPP). With pvBits the
// caller's rows are used as they stand, lWidth bytes apart; without, the
// engine allocates zeroed rows of max(lWidth, the format's 4-byte-aligned
// minimum). BMF_TOPDOWN puts the first row at the top. Null with
// ERROR_INVALID_PARAMETER for a bad size or format, ERROR_NOT_ENOUGH_MEMORY
// when the rows cannot be allocated (above 4 GB, or the fault plan says so).
HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
// A surface the driver manages itself: no bits, its drawing reaches the
// driver's hooks once associated with the device.
HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
// Binds the surface to the device (HDEV from plat::EngineDevice) and records
// which drawing calls go to the driver's hooks.
BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
BOOL EngMarkBandingSurface(HSURF hsurf);
// The surface's record, valid until the matching EngUnlockSurface.
SURFOBJ* EngLockSurface(HSURF hsurf);
void EngUnlockSurface(SURFOBJ* pso);
BOOL EngDeleteSurface(HSURF hsurf);
// Fills the rectangle (clipped to the bitmap) with the pixel value iColor.
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// ---- Palettes and colour translation ----
// PAL_INDEXED: cColors entries 0x00RRGGBB; PAL_BITFIELDS: the three masks;
// PAL_RGB (red in the low byte) and PAL_BGR (blue in the low byte): no table.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
BOOL EngDeletePalette(HPALETTE hpal);
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo);
// Copies up to cPal colours (0x00RRGGBB) of the source or destination palette;
// with a null pPal returns the palette's size.
ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// ---- Drawing into bitmaps ----
// Combines pattern, source and destination under the ROP4 (low byte: ROP3
// where the mask bit is 1, high byte: where it is 0) inside prclTrg, the
// clip region and the surfaces. Source pixels go through pxlo into the
// target's format.
BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, POINTL* pptlSrc);

// Stretches the source rectangle onto the target rectangle (either
// inverted: mirrored). COLORONCOLOR (and BLACKONWHITE, WHITEONBLACK) take
// the source pixel under each target pixel's centre; HALFTONE averages the
// source pixels a target pixel covers when shrinking: onto 1-bit targets
// with an ordered dither from pptlHTOrg; onto the others in colours mapped
// to the target palette when pxlo is the engine's translation between two
// palettes, else per channel of the target's layout (8-8-8 for 24 and 32
// bits, 5-6-5 for 16, the index as one level for 4 and 8). A mask (1-bit,
// in source coordinates from pptlMask) limits the pixels drawn.
BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode);
// The same with a brush and a ROP4 combining the stretched source; with a
// mask, pixels under its set bits take the ROP4's low byte and the others
// its high byte.
BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4);

// ---- Clip regions ----
// Starts an enumeration in the direction CD_*; returns the rectangle count,
// 0xFFFFFFFF when it exceeds a non-zero cLimit.
ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
// Fills the ENUMRECTS at pul with as many rectangles as cj bytes hold;
// TRUE while more remain.
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);

// ---- Paths ----
// A new empty path the caller deletes with EngDeletePath.
PATHOBJ* EngCreatePath();
// Deletes a path the engine made (EngCreatePath, CLIPOBJ_ppoGetPath).
void EngDeletePath(PATHOBJ* ppo);
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
// One record per call: a run of lines or of Bezier control points (three
// per curve) of one figure; PD_BEGINSUBPATH marks the record whose first
// point starts the figure. TRUE while more records follow.
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
// The bounds of every point, control points included.
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
// The region's outline: one closed rectangle per band.
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Fills the path (FP_ALTERNATEMODE or FP_WINDINGMODE) with the brush under
// the MIX's foreground R2 code. Pixels whose centre (the integer point) lies
// inside are filled, left and top edges inclusive. On a device surface the
// fill is cut into rectangles of whole spans, each handed to the surface's
// hooked DrvBitBlt.
BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions);
// Strokes the path: cosmetic lines one pixel wide; geometric lines elWidth
// wide (world units through pxo's scale, at least a pixel) with their end
// caps, joins (a miter longer than eMiterLimit widths is bevelled) and
// styles. A style (pstyle, cstyle; the first element a dash unless
// LA_STARTGAP; LA_ALTERNATE for every other pixel) is measured in world
// units along geometric lines, starting elStyleState.e into it, and in
// pixel steps along the major axis of cosmetic lines, starting at the
// style position of elStyleState.l (high word whole units, low word
// steps), which the call leaves where the line ended. Dashes get the caps.
BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                   LINEATTRS* plineattrs, MIX mix);
BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions);

// ---- Brushes ----
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// number * numerator / denominator rounded half away from zero; -1 for a zero
// denominator or a result outside 32 bits.
int MulDiv(int number, int numerator, int denominator);
}

namespace plat {

// Bits per pixel of a BMF_* format; 0 for formats without a pixel layout.
ULONG FormatBits(ULONG iFormat);
// Surfaces made and not yet deleted: tests check that a call leaves none of
// its temporary bitmaps behind.
std::size_t LiveSurfaceCount();

// A device as the engine knows it: the driver's record and its function
// table. The host makes one per DrvEnablePDEV and passes Handle() to
// DrvCompletePDEV; surfaces associated with it call its hooks.
class EngineDevice {
 public:
  EngineDevice(DHPDEV dhpdev, const DRVENABLEDATA& functions);
  ~EngineDevice();
  EngineDevice(const EngineDevice&) = delete;
  EngineDevice& operator=(const EngineDevice&) = delete;
  HDEV Handle() const { return handle_; }
  DHPDEV Pdev() const { return dhpdev_; }
  // The driver's function of that index, or null.
  PFN Function(ULONG index) const;
  static EngineDevice* Find(HDEV hdev);

 private:
  HDEV handle_;
  DHPDEV dhpdev_;
  std::vector<PFN> functions_;
};

// The engine's colour translation between two palettes (either may be null:
// the colours pass unchanged). Indexed sources get a table.
class XlateObject : public XLATEOBJ {
 public:
  XlateObject(HPALETTE source, HPALETTE target);
  // A table translation given outright (as for a 1-bit source onto colours).
  explicit XlateObject(std::span<const ULONG> table);
  ~XlateObject();
  XlateObject(const XlateObject&) = delete;
  XlateObject& operator=(const XlateObject&) = delete;
  std::vector<ULONG> table;
  HPALETTE source = nullptr;
  HPALETTE target = nullptr;
};

// A clip region: a set of rectangles kept as non-overlapping horizontal bands
// (each band's rectangles share top and bottom, sorted left to right), so a
// pixel is drawn once however the caller's rectangles overlap.
class ClipObject : public CLIPOBJ {
 public:
  // The region covering the rectangles (empty ones skipped); one rectangle
  // makes DC_RECT, none or more DC_COMPLEX.
  explicit ClipObject(std::span<const RECTL> rects);
  // The same region again under an iUniq: its bands copied, not swept anew.
  ClipObject(const ClipObject& region, ULONG uniq);
  ~ClipObject();
  ClipObject(const ClipObject&) = delete;
  ClipObject& operator=(const ClipObject&) = delete;
  std::vector<RECTL> bands;
  // Enumeration state: the rectangles in the asked order and the next one.
  std::vector<RECTL> order;
  std::size_t next = 0;
};

// A brush the engine realised: a solid colour, or a pattern bitmap (in the
// target's format, or translated through patternXlate) repeated from the
// brush origin. A hatched brush's pattern is its 8x8 1-bit hatch bitmap and
// hatch its HS_* style, handed to DrvRealizeBrush as iHatch (0xFFFFFFFF for
// other brushes). The driver's realization is kept in pvRbrush.
class BrushObject : public BRUSHOBJ {
 public:
  explicit BrushObject(ULONG solidColor);
  BrushObject(SURFOBJ* pattern, XLATEOBJ* patternXlate);
  ~BrushObject();
  BrushObject(const BrushObject&) = delete;
  BrushObject& operator=(const BrushObject&) = delete;
  SURFOBJ* pattern = nullptr;
  XLATEOBJ* patternXlate = nullptr;
  SURFOBJ* target = nullptr;  // the surface whose driver realises the brush
  ULONG hatch = 0xFFFFFFFFu;
  std::unique_ptr<BYTE[]> realization;
};

// A path: figures of lines and Bezier curves in 28.4 device coordinates,
// kept as the records PATHOBJ_bEnum hands out.
class PathObject : public PATHOBJ {
 public:
  PathObject();
  ~PathObject();
  PathObject(const PathObject&) = delete;
  PathObject& operator=(const PathObject&) = delete;
  void MoveTo(POINTFIX p);
  void LineTo(POINTFIX p);
  // One cubic curve from the current point through two control points.
  void BezierTo(POINTFIX c1, POINTFIX c2, POINTFIX end);
  void CloseFigure();
  struct Record {
    FLONG flags;
    std::vector<POINTFIX> points;
  };
  std::vector<Record> records;
  std::size_t next = 0;  // enumeration state
  bool ownedByEngine = false;

 private:
  void EndFigure();
};

}  // namespace plat

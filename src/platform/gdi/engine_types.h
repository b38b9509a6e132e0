// Records and constants of the graphics engine's driver interface: the objects
// the engine hands to a printer graphics driver's drawing hooks and the blocks
// the driver fills to describe its device. Fields and sizes follow the
// documented 64-bit layouts.
//
// Colour byte order, one for the whole engine: a colour value (palette entry,
// solid brush colour of an RGB surface, translated colour) is a 32-bit number
// 0x00RRGGBB, so in memory its bytes are blue, green, red, 0 as RGBQUAD and
// the rows of 24- and 32-bit surfaces hold them. A COLORREF (as RGB makes it,
// 0x00BBGGRR) appears only in LOGFONT-style records and colour adjustment.
#pragma once
#include <cstddef>

#include "platform/types.h"

using FLONG = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
using HGLYPH = ULONG;
using FIX = LONG;  // 28.4 fixed point
using FWORD = SHORT;
using FLOATL = float;
using PTRDIFF = std::ptrdiff_t;
using DHSURF = void*;
using DHPDEV = void*;
// Any function: void(*)() converts to any function type without a cast warning.
using PFN = void (*)();

// A separate dummy struct for each kind of handle gives each its own pointer type, so the compiler
// rejects an HDEV passed where an HSURF is expected. With plain void pointers such a mix-up would
// compile.
struct HSURF__ { int unused; };
using HSURF = HSURF__*;
struct HDEV__ { int unused; };
using HDEV = HDEV__*;

// FIX has four fraction bits, so one pixel is 16 units: 2.5 pixels is 40 and minus half a pixel is
// -8. Shifting a coordinate right by 4 rounds down, not to nearest.
struct POINTFIX { FIX x, y; };
struct RECTFX { FIX xLeft, yTop, xRight, yBottom; };
// 28.36 fixed point, which is a FIX with 32 more fraction bits. The high half of each
// LARGE_INTEGER is therefore the same value in 28.4 form, and the low half keeps the precision
// needed to add up many advances without drift.
struct POINTQF { LARGE_INTEGER x, y; };
// The union carries no tag; the reader must know from elsewhere which member is valid. In
// LINEATTRS the LA_GEOMETRIC flag decides: e for a geometric line, l for a cosmetic one. Reading
// the wrong member gives nonsense, since the float 1.0 has the integer bits 0x3F800000.
union FLOAT_LONG { FLOATL e; LONG l; };
// A point maps as x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy, so eM12 and
// eM21 are the rotation and shear terms and are zero for pure scaling.
struct XFORML { FLOATL eM11, eM12, eM21, eM22, eDx, eDy; };
static_assert(sizeof(XFORML) == 24);

// ---- Surfaces ----
struct SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  // The lowest address of the pixel memory, whichever way the rows run. For 100 bottom-up rows of
  // 16 bytes, pvScan0 is pvBits + 1584 and lDelta is -16, so row y lies at pvScan0 + y * lDelta
  // and row 99 lands back on pvBits. Keep that product signed; an unsigned one breaks bottom-up
  // surfaces.
  PVOID pvBits;
  PVOID pvScan0;  // first row (top row of the picture)
  LONG lDelta;    // bytes from one row to the next, negative for bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  // One of the STYPE values. Check it before touching pvBits or pvScan0, because only an
  // STYPE_BITMAP surface promises pixels that can be addressed directly.
  USHORT iType;
  USHORT fjBitmap;
};
// These checks pin the binary layout shared with separately built drivers. A field added, moved or
// resized would make both sides read different members without any other compile error, so a
// failure here means the struct has to change back, not the number.
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, pvScan0) == 56 && offsetof(SURFOBJ, iType) == 76);

// The BMF values are codes, not bit counts: BMF_8BPP is 3. Rows of the uncompressed formats are
// normally padded to four bytes, so 5 pixels at 24 bits take 15 bytes of data and 16 bytes of row.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
// From here on the formats are compressed. Their rows have no fixed length, so the lDelta
// arithmetic does not apply and the size of the data has to come from cjBits.
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;

// These flags are bits for fjBitmap, unlike the format codes above, which are compared for
// equality. BMF_TOPDOWN goes with a positive lDelta.
inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
inline constexpr FLONG BMF_DONTCACHE = 0x0004;
inline constexpr FLONG BMF_USERMEM = 0x0008;
inline constexpr FLONG BMF_KMSECTION = 0x0010;
inline constexpr FLONG BMF_NOTSYSMEM = 0x0020;
inline constexpr FLONG BMF_WINDOW_BLT = 0x0040;

inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// Drawing calls a surface's driver hooks (EngAssociateSurface).
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_MOVEPANNING = 0x00000800;
inline constexpr FLONG HOOK_SYNCHRONIZE = 0x00001000;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
inline constexpr FLONG HOOK_SYNCHRONIZEACCESS = 0x00004000;
inline constexpr FLONG HOOK_TRANSPARENTBLT = 0x00008000;
inline constexpr FLONG HOOK_ALPHABLEND = 0x00010000;
inline constexpr FLONG HOOK_GRADIENTFILL = 0x00020000;
// The mask is not the union of the bits above: it leaves out HOOK_MOVEPANNING (0x800) and
// HOOK_SYNCHRONIZEACCESS (0x4000). Masking a driver's flags with it drops those two.
inline constexpr FLONG HOOK_FLAGS = 0x0003b5ff;

// ---- Clipping ----
struct CLIPOBJ {
  ULONG iUniq;
  // As with other engine rectangles, right and bottom are exclusive: left 10 and right 20 cover
  // ten columns, 10 to 19.
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};
static_assert(sizeof(CLIPOBJ) == 24);

// A header for a variable number of rectangles; arcl[1] only marks where they begin. A buffer for
// n rectangles needs 4 + 16 * n bytes, so 20 rectangles take 324. One enumeration step may deliver
// c == 0 while more are still to come, so the loop has to end on the enumerator's result and not
// on an empty batch.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};
static_assert(sizeof(ENUMRECTS) == 20);

// With DC_TRIVIAL the clip does not cut the drawing and can be ignored, with DC_RECT rclBounds is
// the whole clip, and with DC_COMPLEX the region must be enumerated. The value 2 is skipped, so
// these do not serve as consecutive table indexes.
inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;
inline constexpr ULONG CT_RECTANGLES = 0;
// The four directions are made of two bits: bit 0 means leftwards and bit 1 means upwards, so
// CD_LEFTUP is 1 | 2 = 3. CD_ANY lies outside that scheme and must be tested first. The order
// matters when source and destination overlap on one surface.
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;

// ---- Paths and lines ----
struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};
static_assert(sizeof(PATHOBJ) == 8);

// One batch of a path's points; a subpath can extend over several batches, so the current point
// must survive from one to the next. With PD_BEZIERS the points come in threes, after one start
// point if PD_BEGINSUBPATH is set: a new subpath of two curves has count 1 + 2 * 3 = 7.
struct PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
};
static_assert(sizeof(PATHDATA) == 16);

inline constexpr FLONG PO_BEZIERS = 0x01;
inline constexpr FLONG PO_ELLIPSE = 0x02;
inline constexpr FLONG PO_ALL_INTEGERS = 0x04;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x08;
inline constexpr FLONG PD_BEGINSUBPATH = 0x01;
inline constexpr FLONG PD_ENDSUBPATH = 0x02;
inline constexpr FLONG PD_RESETSTYLE = 0x04;
inline constexpr FLONG PD_CLOSEFIGURE = 0x08;
inline constexpr FLONG PD_BEZIERS = 0x10;
// The two fill rules are alternatives, although their values look like separate bits. They differ
// where a path overlaps itself: a region wound twice in the same direction is a hole under
// FP_ALTERNATEMODE and filled under FP_WINDINGMODE.
inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  // Holds a float for a geometric line and an integer for a cosmetic one, as do the entries at
  // pstyle and the value in elStyleState.
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  ULONG cstyle;
  // Array of cstyle dash and gap lengths in turn, starting with a dash unless LA_STARTGAP is set.
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);

inline constexpr FLONG LA_GEOMETRIC = 0x01;
inline constexpr FLONG LA_ALTERNATE = 0x02;
inline constexpr FLONG LA_STARTGAP = 0x04;
inline constexpr FLONG LA_STYLED = 0x08;
inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// ---- Transforms ----
struct XFORMOBJ {
  ULONG ulReserved;
};
static_assert(sizeof(XFORMOBJ) == 4);
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;
inline constexpr ULONG XF_LTOFX = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;

// ---- Brushes and colour translation ----
struct BRUSHOBJ {
  ULONG iSolidColor;  // 0xFFFFFFFF for a pattern brush
  // The driver's own realized form of a pattern brush. It matters only when iSolidColor is
  // 0xFFFFFFFF; an RGB colour 0x00RRGGBB has a zero top byte and cannot collide with that marker.
  PVOID pvRbrush;
  FLONG flColorType;
};
static_assert(sizeof(BRUSHOBJ) == 24);

inline constexpr FLONG BR_DEVICE_ICM = 0x01;
inline constexpr FLONG BR_HOST_ICM = 0x02;
inline constexpr FLONG BR_CMYKCOLOR = 0x04;
inline constexpr FLONG BR_ORIGCOLOR = 0x08;

struct XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  // With XO_TABLE set this is the lookup table: source index i becomes pulXlate[i], and i must
  // stay below cEntries. Check XO_TRIVIAL first, since then the source value is used unchanged.
  ULONG* pulXlate;
};
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, pulXlate) == 16);

inline constexpr FLONG XO_TRIVIAL = 0x01;
inline constexpr FLONG XO_TABLE = 0x02;
inline constexpr FLONG XO_TO_MONO = 0x04;
inline constexpr FLONG XO_FROM_CMYK = 0x08;
inline constexpr FLONG XO_DEVICE_ICM = 0x10;
inline constexpr FLONG XO_HOST_ICM = 0x20;
inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;
inline constexpr ULONG XO_DESTDCPALETTE = 3;
inline constexpr ULONG XO_SRCBITFIELDS = 4;
inline constexpr ULONG XO_DESTBITFIELDS = 5;

inline constexpr ULONG PAL_INDEXED = 0x01;
inline constexpr ULONG PAL_BITFIELDS = 0x02;
inline constexpr ULONG PAL_RGB = 0x04;
// PAL_RGB and PAL_BGR name the bytes from the lowest address upwards, so the engine's order of
// blue, green, red, 0 corresponds to PAL_BGR.
inline constexpr ULONG PAL_BGR = 0x08;
inline constexpr ULONG PAL_CMYK = 0x10;

// ---- Text ----
struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  BYTE aj[1];  // rows of 1-bit pixels, each padded to a byte
};
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);

// Untagged as well: the glyph mode in force selects the member, pgb for FO_GLYPHBITS and ppo for
// FO_PATHOBJ.
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};
static_assert(sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, ptl) == 16);

struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;  // advance
  FIX fxA;
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, rclInk) == 32 && offsetof(GLYPHDATA, ptqD) == 48);

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // Nonzero for a fixed pitch run, where only the first glyph's position is given and the others
  // are computed from it. With a first x of 100 and an increment of 12, the third glyph stands at
  // 100 + 2 * 12 = 124.
  ULONG ulCharInc;
  RECTL rclBkGround;
  // Null when the glyph positions are not all at hand at once; the run then has to be enumerated
  // in batches.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, pgp) == 32);

inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x0001;
inline constexpr FLONG SO_HORIZONTAL = 0x0002;
inline constexpr FLONG SO_VERTICAL = 0x0004;
inline constexpr FLONG SO_REVERSED = 0x0008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x0010;
inline constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x0020;
inline constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x0040;
inline constexpr FLONG SO_DO_NOT_SUBSTITUTE_DEVICE_FONT = 0x0080;
inline constexpr FLONG SO_GLYPHINDEX_TEXTOUT = 0x0100;
inline constexpr FLONG SO_ESC_NOT_ORIENT = 0x0200;
inline constexpr FLONG SO_DXDY = 0x0400;
inline constexpr FLONG SO_CHARACTER_EXTRA = 0x0800;
inline constexpr FLONG SO_BREAK_EXTRA = 0x1000;

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  // Belongs to the driver that draws with the font, which can hang its own per-font data here and
  // must release it when told that the font is destroyed. pvProducer belongs to the side that
  // supplies the font.
  PVOID pvConsumer;
  PVOID pvProducer;
};
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, pvConsumer) == 48);

inline constexpr FLONG FO_TYPE_RASTER = 0x0001;
inline constexpr FLONG FO_TYPE_DEVICE = 0x0002;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x0004;
inline constexpr FLONG FO_TYPE_OPENTYPE = 0x0008;
inline constexpr FLONG FO_SIM_BOLD = 0x00002000;
inline constexpr FLONG FO_SIM_ITALIC = 0x00004000;
inline constexpr FLONG FO_EM_HEIGHT = 0x00008000;
inline constexpr FLONG FO_GRAY16 = 0x00010000;
inline constexpr FLONG FO_NOGRAY16 = 0x00020000;
inline constexpr FLONG FO_NOHINTS = 0x00040000;
inline constexpr FLONG FO_NO_CHOICE = 0x00080000;
inline constexpr FLONG FO_VERT_FACE = 0x00800000;
// These three are plain codes for a glyph mode and not bits of flFontType like the FO values
// before them. FO_HGLYPHS is 0, so it must be compared with ==, never tested with &.
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

struct PANOSE {
  BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
      bMidline, bXHeight;
};
static_assert(sizeof(PANOSE) == 10);

struct IFIMETRICS {
  ULONG cjThis;
  ULONG cjIfiExtra;
  // The dp fields are byte offsets from the start of this record, not pointers, so the block can
  // be copied whole. Add them to a byte pointer; adding to an IFIMETRICS pointer would scale them
  // by 224.
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // The fwd measurements are in design units and scale by pixel size / fwdUnitsPerEm. With 2048
  // units per em, a height of 1024 at 12 pixels gives 6. The value is a divisor, so it must not be
  // zero.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  // Counted downwards as a positive number, whereas fwdTypoDescender is normally negative because
  // it is a position below the baseline.
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
  PVOID Align;  // keeps the record's size a multiple of 8 on 64-bit
};
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72 && offsetof(IFIMETRICS, chFirstChar) == 136 &&
              offsetof(IFIMETRICS, rclFontBox) == 172 && offsetof(IFIMETRICS, panose) == 200 &&
              sizeof(IFIMETRICS) == 224);

inline constexpr ULONG FM_INFO_TECH_TRUETYPE = 0x00000001;
inline constexpr ULONG FM_INFO_TECH_BITMAP = 0x00000002;
inline constexpr ULONG FM_INFO_TECH_STROKE = 0x00000004;
inline constexpr ULONG FM_INFO_TECH_OUTLINE_NOT_TRUETYPE = 0x00000008;
inline constexpr ULONG FM_INFO_ARB_XFORMS = 0x00000010;
inline constexpr ULONG FM_INFO_1BPP = 0x00000020;
inline constexpr ULONG FM_INFO_CONSTANT_WIDTH = 0x00000800;
inline constexpr ULONG FM_INFO_DBCS_FIXED_PITCH = 0x00100000;
inline constexpr ULONG FM_INFO_NONNEGATIVE_AC = 0x00200000;
inline constexpr ULONG FM_INFO_TECH_TYPE1 = 0x00040000;
inline constexpr ULONG FM_INFO_TECH_CFF = 0x00020000;
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FM_SEL_NEGATIVE = 0x0004;
inline constexpr USHORT FM_SEL_OUTLINED = 0x0008;
inline constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
inline constexpr USHORT FM_SEL_REGULAR = 0x0040;
// fsType: the font's embedding licence.
inline constexpr USHORT FM_TYPE_LICENSED = 0x0002;
inline constexpr USHORT FM_READONLY_EMBED = 0x0004;
inline constexpr USHORT FM_EDITABLE_EMBED = 0x0008;
inline constexpr USHORT FM_NO_EMBEDDING = FM_TYPE_LICENSED;

// Covers the consecutive characters wcLow to wcLow + cGlyphs - 1: wcLow 0x20 with 95 glyphs ends
// at 0x7E. The handle of a character c is phg[c - wcLow].
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};
static_assert(sizeof(WCRUN) == 16);

// The record ends in cRuns runs, the first of which is already counted in sizeof. With n runs the
// fixed part is 16 + 16 * n bytes, so three runs need 64.
struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  WCRUN awcrun[1];
};
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);
inline constexpr FLONG GS_UNICODE_HANDLES = 0x01;
inline constexpr FLONG GS_8BIT_HANDLES = 0x02;
inline constexpr FLONG GS_16BIT_HANDLES = 0x04;

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  FWORD fwdKern;
};
static_assert(sizeof(FD_KERNINGPAIR) == 6);

// Counts the terminating zero, so a face name has at most 31 characters.
inline constexpr LONG LF_FACESIZE = 32;
struct LOGFONTW {
  // The sign selects the meaning: a negative height asks for the em height, a positive one for the
  // full cell height, which includes internal leading. Dropping the sign therefore changes the
  // font's size.
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTW) == 92);

// ---- Colour adjustment and time ----
struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  // The gammas are scaled by 10000, so 10000 stands for 1.0 and leaves the channel unchanged.
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};
static_assert(sizeof(COLORADJUSTMENT) == 24);
inline constexpr WORD CA_NEGATIVE = 0x0001;
inline constexpr WORD CA_LOG_FILTER = 0x0002;

// The weekday comes last here, while SYSTEMTIME has it third. Both are eight 16-bit values, so a
// raw copy between them would compile and shift the day and time fields; copy field by field.
struct ENG_TIME_FIELDS {
  USHORT usYear;
  USHORT usMonth;
  USHORT usDay;
  USHORT usHour;
  USHORT usMinute;
  USHORT usSecond;
  USHORT usMilliseconds;
  USHORT usWeekday;  // 0 = Sunday
};
static_assert(sizeof(ENG_TIME_FIELDS) == 16);

// ---- Device description ----
struct CIECHROMA {
  LONG x, y, Y;  // LDECI4: four decimal places
};
struct COLORINFO {
  CIECHROMA Red, Green, Blue, Cyan, Magenta, Yellow, AlignmentWhite;
  LONG RedGamma, GreenGamma, BlueGamma;
  LONG MagentaInCyanDye, YellowInCyanDye, CyanInMagentaDye, YellowInMagentaDye, CyanInYellowDye,
      MagentaInYellowDye;
};
static_assert(sizeof(COLORINFO) == 120);

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};
// The checks catch the implicit padding too: the three ULONGs after the pattern pointers end at
// 316, and pointer alignment rounds the record up to 320.
static_assert(sizeof(GDIINFO) == 320 && offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, pHTPatA) == 280);

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};
// Four bytes of padding follow cyDither, because hpalDefault needs 8-byte alignment: the dither
// sizes end at 292 and the handle begins at 296.
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, hpalDefault) == 296);

inline constexpr ULONG DT_RASPRINTER = 2;
inline constexpr ULONG GDI_DRIVER_VERSION = 0x4000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5_01 = 0x00030100;
inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_HORIZSTRIKE = 0x00000040;
inline constexpr FLONG GCAPS_VERTSTRIKE = 0x00000080;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_VECTORFONT = 0x00000200;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_ASYNCCHANGE = 0x00000800;
inline constexpr FLONG GCAPS_ASYNCMOVE = 0x00001000;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_DIRECTDRAW = 0x00004000;
inline constexpr FLONG GCAPS_ARBRUSHOPAQUE = 0x00008000;
inline constexpr FLONG GCAPS_PANNING = 0x00010000;
inline constexpr FLONG GCAPS_HIGHRESTEXT = 0x00040000;
inline constexpr FLONG GCAPS_PALMANAGED = 0x00080000;
inline constexpr FLONG GCAPS_DITHERONREALIZE = 0x00200000;
inline constexpr FLONG GCAPS_NO64BITMEMACCESS = 0x00400000;
inline constexpr FLONG GCAPS_FORCEDITHER = 0x00800000;
inline constexpr FLONG GCAPS_GRAY16 = 0x01000000;
inline constexpr FLONG GCAPS_ICM = 0x02000000;
inline constexpr FLONG GCAPS_CMYKCOLOR = 0x04000000;
inline constexpr FLONG GCAPS_LAYERED = 0x08000000;
inline constexpr FLONG GCAPS_ARBRUSHTEXT = 0x10000000;
inline constexpr FLONG GCAPS_SCREENPRECISION = 0x20000000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;
inline constexpr FLONG GCAPS_NUIMAGEMANAGEMENT = 0x80000000;

// ---- The driver's function table ----
struct DRVFN {
  ULONG iFunc;
  PFN pfn;
};
static_assert(sizeof(DRVFN) == 16);

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  // Number of entries at pdrvfn. They may come in any order and omit functions, so look each up by
  // iFunc, never by its position in the array.
  ULONG c;
  DRVFN* pdrvfn;
};
static_assert(sizeof(DRVENABLEDATA) == 16);

// Indexes of the driver's functions in DRVFN.iFunc.
enum : ULONG {
  // These numbers are part of the binary contract with drivers. The gaps, such as 6 and 9, must
  // stay, so do not renumber the list or let the compiler count it.
  INDEX_DrvEnablePDEV = 0,
  INDEX_DrvCompletePDEV = 1,
  INDEX_DrvDisablePDEV = 2,
  INDEX_DrvEnableSurface = 3,
  INDEX_DrvDisableSurface = 4,
  INDEX_DrvAssertMode = 5,
  INDEX_DrvResetPDEV = 7,
  INDEX_DrvDisableDriver = 8,
  INDEX_DrvCreateDeviceBitmap = 10,
  INDEX_DrvDeleteDeviceBitmap = 11,
  INDEX_DrvRealizeBrush = 12,
  INDEX_DrvDitherColor = 13,
  INDEX_DrvStrokePath = 14,
  INDEX_DrvFillPath = 15,
  INDEX_DrvStrokeAndFillPath = 16,
  INDEX_DrvPaint = 17,
  INDEX_DrvBitBlt = 18,
  INDEX_DrvCopyBits = 19,
  INDEX_DrvStretchBlt = 20,
  INDEX_DrvSetPalette = 22,
  INDEX_DrvTextOut = 23,
  INDEX_DrvEscape = 24,
  INDEX_DrvDrawEscape = 25,
  INDEX_DrvQueryFont = 26,
  INDEX_DrvQueryFontTree = 27,
  INDEX_DrvQueryFontData = 28,
  INDEX_DrvSetPointerShape = 29,
  INDEX_DrvMovePointer = 30,
  INDEX_DrvLineTo = 31,
  INDEX_DrvSendPage = 32,
  INDEX_DrvStartPage = 33,
  INDEX_DrvEndDoc = 34,
  INDEX_DrvStartDoc = 35,
  INDEX_DrvGetGlyphMode = 37,
  INDEX_DrvSynchronize = 38,
  INDEX_DrvSaveScreenBits = 40,
  INDEX_DrvGetModes = 41,
  INDEX_DrvFree = 42,
  INDEX_DrvDestroyFont = 43,
  INDEX_DrvQueryFontCaps = 44,
  INDEX_DrvLoadFontFile = 45,
  INDEX_DrvUnloadFontFile = 46,
  INDEX_DrvFontManagement = 47,
  INDEX_DrvQueryTrueTypeTable = 48,
  INDEX_DrvQueryTrueTypeOutline = 49,
  INDEX_DrvGetTrueTypeFile = 50,
  INDEX_DrvQueryFontFile = 51,
  INDEX_DrvMovePanning = 52,
  INDEX_DrvQueryAdvanceWidths = 53,
  INDEX_DrvSetPixelFormat = 54,
  INDEX_DrvDescribePixelFormat = 55,
  INDEX_DrvSwapBuffers = 56,
  INDEX_DrvStartBanding = 57,
  INDEX_DrvNextBand = 58,
  INDEX_DrvGetDirectDrawInfo = 59,
  INDEX_DrvEnableDirectDraw = 60,
  INDEX_DrvDisableDirectDraw = 61,
  INDEX_DrvQuerySpoolType = 62,
  INDEX_DrvIcmCreateColorTransform = 64,
  INDEX_DrvIcmDeleteColorTransform = 65,
  INDEX_DrvIcmCheckBitmapBits = 66,
  INDEX_DrvIcmSetDeviceGammaRamp = 67,
  INDEX_DrvGradientFill = 68,
  INDEX_DrvStretchBltROP = 69,
  INDEX_DrvPlgBlt = 70,
  INDEX_DrvAlphaBlend = 71,
  INDEX_DrvTransparentBlt = 74,
  INDEX_DrvQueryPerBandInfo = 75,
  INDEX_DrvQueryDeviceSupport = 76,
  INDEX_DrvNotify = 87,
  // Lies above the largest index named here, 87, so a table of INDEX_LAST entries has room for
  // each of them. An iFunc from a driver still needs a range check before it is used as a
  // subscript.
  INDEX_LAST = 89,
};

// ---- Stretch modes, mix modes and ROP codes ----
inline constexpr ULONG BLACKONWHITE = 1;
// When shrinking, this mode combines the dropped pixels with OR and so keeps white detail;
// BLACKONWHITE uses AND and keeps black. COLORONCOLOR simply drops them.
inline constexpr ULONG WHITEONBLACK = 2;
inline constexpr ULONG COLORONCOLOR = 3;
inline constexpr ULONG HALFTONE = 4;

// An R2 code is a four-bit truth table plus one, with the result for pen bit P and destination bit
// D at bit (P << 1 | D). R2_COPYPEN is 13, and 12 is binary 1100: the result is 1 exactly where P
// is 1. Forgetting to subtract the one selects a different operation.
inline constexpr ULONG R2_BLACK = 1;
inline constexpr ULONG R2_NOT = 6;
inline constexpr ULONG R2_XORPEN = 7;
inline constexpr ULONG R2_NOP = 11;
inline constexpr ULONG R2_COPYPEN = 13;
inline constexpr ULONG R2_WHITE = 16;

// ROP3 codes: bit (P << 2 | S << 1 | D) of the code is the result for
// pattern bit P, source bit S and destination bit D.
inline constexpr BYTE ROP3_BLACKNESS = 0x00;
// The codes can be combined from three masks: P is 0xF0, S is 0xCC and D is 0xAA. This one is NOT
// (S OR D): 0xCC | 0xAA is 0xEE, and its complement is 0x11.
inline constexpr BYTE ROP3_NOTSRCERASE = 0x11;
inline constexpr BYTE ROP3_NOTSRCCOPY = 0x33;
inline constexpr BYTE ROP3_SRCERASE = 0x44;
inline constexpr BYTE ROP3_DSTINVERT = 0x55;
inline constexpr BYTE ROP3_PATINVERT = 0x5A;
inline constexpr BYTE ROP3_SRCINVERT = 0x66;
inline constexpr BYTE ROP3_SRCAND = 0x88;
inline constexpr BYTE ROP3_MERGEPAINT = 0xBB;
inline constexpr BYTE ROP3_MERGECOPY = 0xC0;
inline constexpr BYTE ROP3_SRCCOPY = 0xCC;
inline constexpr BYTE ROP3_SRCPAINT = 0xEE;
inline constexpr BYTE ROP3_PATCOPY = 0xF0;
// P OR (NOT S) OR D: 0xF0 | 0x33 | 0xAA = 0xFB. It depends on the source as well as the pattern,
// so it cannot be drawn without a source surface.
inline constexpr BYTE ROP3_PATPAINT = 0xFB;
inline constexpr BYTE ROP3_WHITENESS = 0xFF;
// A ROP4 with the same ROP3 in both bytes needs no mask.
inline constexpr ROP4 MakeRop4(BYTE fore, BYTE back) { return static_cast<ROP4>(fore) | (static_cast<ROP4>(back) << 8); }

inline constexpr DWORD ERROR_BAD_DRIVER_LEVEL = 119;

// ---- Driver queries and font queries ----
inline constexpr ULONG DRVQUERY_USERMODE = 1;
inline constexpr ULONG QFT_LIGATURES = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG QAW_GETWIDTHS = 0;
inline constexpr ULONG QAW_GETEASYWIDTHS = 1;
// As an unsigned 32-bit result this is 0xFFFFFFFF. Compare for it before using the result as a
// size or count.
inline constexpr LONG GDI_ERROR = -1;
using PIFIMETRICS = IFIMETRICS*;

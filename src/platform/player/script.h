// Page scripts: the plain-text jobs the page player plays through a graphics
// DLL. This comment is the format's one description.
//
// One command per line; blank lines and lines whose first token starts with
// '#' are skipped. Tokens are separated by blanks; "quoted text" may hold
// blanks and the escapes \" and \\. Numbers are decimal or 0x hex, may be
// signed, are read in 64 bits and clamped to the range of what they give
// (coordinates to +-2^26 dots, so 28.4 fixed point never overflows; the
// other limits are listed below). Options are KEY=VALUE tokens anywhere after
// the verb. Colours are 0xRRGGBB.
//
//   job "NAME"                     document name given to DrvStartDoc
//   devmode FIELD=N ...            public DEVMODE fields (dmCopies=2,
//                                  dmPelsWidth=4961, ...) on top of the
//                                  printer's stored DEVMODE, for DrvEnablePDEV
//   escape N [INPUT] [out=BYTES]   ExtEscape N on the printer DC, which
//                                  hands it to DrvEscape; INPUT is one of
//                                    int V | short V | hex DIGITS |
//                                    text "T" (ANSI, with its NUL) |
//                                    wtext "T" (UTF-16, with its NUL) |
//                                    rows ID SID "T" ...  (526-byte rows of
//                                    value id, string id and a text of at
//                                    most 260 characters, then the end row)
//                                  out= gives an output buffer (at most 64 KB)
//   passthrough "TEXT" | hex DIGITS  escape 19: a 16-bit count, then the bytes
//   page                           begins a page (ending the one before)
//   clip none | clip L T R B ...   the clip region of later drawing (at most
//                                  1024 rectangles)
//   fill L T R B [color=C] [mix=R2] [BRUSH]  a rectangle filled
//   path fill|stroke|strokefill FIGURE ... [close] [winding] [width=F]
//        [style=E1,E2,...] [startgap] [cap=round|square|butt]
//        [join=round|bevel|miter] [miter=F] [xform=M11,M12,M21,M22]
//        [color=C] [mix=R2] [BRUSH]
//                                  a path of figures: X,Y starts the first
//                                  figure and then draws a line; move X,Y
//                                  starts another figure; curve X1,Y1 X2,Y2
//                                  X3,Y3 draws a Bezier curve (at most 64
//                                  figures and 4096 points); close closes
//                                  every figure. width= is the geometric
//                                  width in world units (fractions allowed,
//                                  0 cosmetic), style= the dash and gap
//                                  lengths (at most 32), xform= the world
//                                  transform of the stroke
//   blt L T R B [rop=HEX] [color=C] [BRUSH]  a bit-block transfer; a ROP3
//                                            that reads the source takes a
//                                            checker source of the rectangle
//   stretch L T R B SW SH [halftone] [SOURCE]  a SW x SH source stretched:
//                                  the 1-bit checker (each side at most
//                                  1024), or with bpp= a picture
//   stretchrop L T R B SW SH rop=HEX4 [halftone] [SOURCE] [BRUSH]
//                                  the same with a brush and a ROP4
//                                  (default 0xCCCC): DrvStretchBltROP when
//                                  hooked, else the engine's
//   image L T R B W H bpp=N [SOURCE] [rop=HEX4] [BRUSH]
//                                  a bit-block transfer of a W x H picture of
//                                  N bits (1, 4, 8, 16, 24, 32) onto L T R B,
//                                  unscaled from the corner of src=; rop=
//                                  gives the ROP4 (default 0xCCCC, with a
//                                  mask 0xAACC)
//   copybits L T R B W H bpp=N [SOURCE]  the picture through DrvCopyBits
//   readback L T R B               the surface's pixels copied into a bitmap
//                                  (DrvCopyBits from the device)
//   text X Y SIZE "TEXT" [color=C] [face=N] [angle=DEG] [mirror]
//        [glyphindex] [fixed=ADVANCE] [vertical] [opaque=L,T,R,B bg=C]
//        [underline] [strike] [mix=R2] [BRUSH]
//                                  text of face N of the engine's faces
//                                  (EngineFaces, platform/gdi/fonts.h) at
//                                  an em height of SIZE dots (2 to 2048;
//                                  200 points at 600 dpi are 1667) from X,Y
//                                  on the baseline, at most 1024 characters;
//                                  glyphindex takes the characters as glyph
//                                  handles, fixed= spaces them ADVANCE apart,
//                                  vertical sets them top to bottom, an em
//                                  apart.
//                                  Realised fonts are kept for the job, one
//                                  per face, size, angle and mirror
//   icm FILE | icm none            the colour profile whose use later
//                                  drawing marks (hosticm), or none
//   setting NAME=VALUE ...         driver items by field name put on the
//                                  base DEVMODE before DrvEnablePDEV by the
//                                  caller's applier (a script with settings
//                                  is refused without one); values are
//                                  checked against the item when applied
//   resetdc FIELD=N ...            ResetDCW between pages with the DEVMODE
//                                  changed by the fields; within a document
//                                  the new device gets DrvStartDoc(null, 0)
//
// BRUSH options: brush=hatch:N (hatch style 0 to 5, the 8x8 hatch bitmap
// in color= on white), brush=pattern:BPP:WxH[:bottomup] (a pattern of 1 to
// 32 bits, each side 1 to 256, with its colour translation),
// brush=two:C1,C2 (a 1-bit 8x8 pattern of the two colours), and hosticm
// (the brush's colours marked as matched by the host).
// SOURCE options: bpp=1|4|8|16|24|32 with [palette=grey|colour|short]
// (indexed depths: a grey ramp, a colour table, or a table shorter than
// the depth), [bottomup], [src=L,T,R,B] (the part of the picture used),
// [mask] (a 1-bit mask of the picture's size) and [hosticm]; a picture is
// at most 4096 x 4096 pixels and 64 MiB.
// Generated pictures and patterns are functions of position and depth: the
// pixel at x,y of an N-bit picture has the value (x + 2y) mod 2^N for
// indexed depths, and for 16, 24 and 32 bits red x*8, green y*8 and blue
// (x+y)*4, each mod 256 (16 bits: 5-6-5 of the same); mask bits are set
// where (x + y) is even.
// The script plays through a device context of the printer (CreateDCW);
// the document starts (StartDocW: StartDocPrinterW, DrvStartDoc) at the
// first page and ends (EndDoc) after the last command. job, devmode and
// setting come before the first
// page; drawing commands come inside a page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler/devmode.h"
#include "platform/gdi/engine_types.h"

namespace plat::player {

enum class Verb {
  Job, Devmode, Escape, Page, Clip, Fill, Path, Blt, Stretch, StretchRop, Image, CopyBits, Readback, Text, ResetDc,
  Icm, Setting
};
enum class PathOp { Fill, Stroke, StrokeAndFill };
enum class BrushKind { Solid, Hatch, Pattern, Two };
enum class PictureColors { Grey, Colour, Short };
enum class SegmentKind : BYTE { Move, Line, Curve };

// The brush of a drawing command (brush= and hosticm).
struct BrushSpec {
  BrushKind kind = BrushKind::Solid;
  ULONG hatch = 0;         // HS_* 0 to 5
  ULONG bpp = 1;           // pattern depth
  SIZEL size{8, 8};        // pattern size
  bool bottomUp = false;   // pattern rows stored bottom-up
  ULONG first = 0;         // two: the colour of set bits
  ULONG second = 0xFFFFFF; // two: the colour of clear bits
  bool hostIcm = false;
};

// A generated picture and how much of it is used (the SOURCE options).
struct PictureSpec {
  ULONG bpp = 0;  // 0: the 1-bit checker of the stretch verb
  SIZEL size{};
  PictureColors colors = PictureColors::Grey;
  bool bottomUp = false;
  bool hasSrc = false;
  RECTL src{};
  bool mask = false;
  bool hostIcm = false;
};

// One step of a path: a move, a line or a curve (three points).
struct PathSegment {
  SegmentKind kind;
  POINTL points[3];
};

// How a path is stroked.
struct LineSpec {
  float width = 0;  // geometric width in world units; 0 cosmetic
  std::vector<float> style;
  bool startGap = false;
  ULONG cap = 0;    // ENDCAP_ROUND
  ULONG join = 0;   // JOIN_ROUND
  float miter = 10;
  bool hasXform = false;
  float xform[4] = {1, 0, 0, 1};
};

// Text options beyond the plain run.
struct TextSpec {
  ULONG face = 0;
  LONG angle = 0;  // degrees, counter-clockwise
  bool mirror = false;
  bool glyphIndex = false;
  LONG fixed = 0;  // advance of every glyph, 0: the font's own
  bool vertical = false;
  bool opaque = false;
  RECTL opaqueRect{};
  ULONG background = 0xFFFFFF;
  bool underline = false;
  bool strike = false;
};

// One setting line's item: its field name and value as written.
struct SettingValue {
  std::string name;
  std::string value;
};

// One DEVMODE field a script may set.
struct DevmodeFieldValue {
  std::size_t offset;  // in DEVMODEW
  std::size_t size;    // 2 or 4 bytes
  DWORD field;         // its DM_* flag, 0 when it has none
  std::int64_t value;
};

struct Command {
  Verb verb = Verb::Page;
  int line = 0;
  std::u16string text;                     // job name, text
  std::vector<DevmodeFieldValue> fields;   // devmode, resetdc
  ULONG escape = 0;
  std::vector<BYTE> data;                  // escape input
  ULONG outSize = 0;
  std::vector<RECTL> rects;                // clip (empty: none)
  RECTL rect{};                            // fill, blt, stretch
  std::vector<POINTL> points;              // text origin in points[0]
  std::vector<PathSegment> segments;       // path
  PathOp op = PathOp::Fill;
  bool close = false;
  FLONG fillMode = FP_ALTERNATEMODE;
  LineSpec stroke;                         // path
  ULONG color = 0;                         // 0xRRGGBB
  ULONG mix = 13;                          // R2_COPYPEN
  BYTE rop3 = 0xF0;                        // PATCOPY
  SIZEL source{};                          // stretch source size
  ULONG stretchMode = 3;                   // COLORONCOLOR
  LONG size = 0;                           // text em height
  ROP4 rop4 = 0xCCCC;                      // image, stretchrop
  bool hasRop4 = false;
  BrushSpec brush;                         // fill, path, blt, text, image, stretchrop
  PictureSpec picture;                     // stretch, stretchrop, image, copybits
  TextSpec textOptions;                    // text
  std::string file;                        // icm (empty: none)
  std::vector<SettingValue> settings;      // setting
};

struct Script {
  std::vector<Command> commands;
};

// Limits of what one command may ask for.
inline constexpr std::int64_t kMaxCoordinate = std::int64_t{1} << 26;
inline constexpr std::size_t kMaxEscapeBytes = 65536;
inline constexpr std::size_t kMaxClipRects = 1024;
inline constexpr std::size_t kMaxPathPoints = 4096;
inline constexpr std::int64_t kMaxSourceSide = 1024;
inline constexpr std::int64_t kMaxPictureSide = 4096;
inline constexpr std::uint64_t kMaxPictureBytes = std::uint64_t{64} << 20;
inline constexpr std::int64_t kMaxPatternSide = 256;
inline constexpr std::size_t kMaxPathFigures = 64;
inline constexpr std::size_t kMaxStyleElements = 32;
inline constexpr std::size_t kMaxSettings = 256;
inline constexpr std::int64_t kMaxTextSize = 2048;
inline constexpr std::size_t kMaxTextChars = 1024;
inline constexpr std::size_t kMaxEscapeRows = 64;
// Bytes of one escape-122 row: value id, string id, 261 UTF-16 units.
inline constexpr std::size_t kEscapeRowBytes = 526;

// Parses a script (UTF-8). False with error "line N: what is wrong".
bool ParseScript(std::string_view text, Script& out, std::string& error);

// The name of the DEVMODE field a dmFields bit marks (dmDuplex for DM_DUPLEX),
// among the fields a devmode line sets; null for any other bit.
const char* DevmodeFieldName(DWORD flag);

}  // namespace plat::player

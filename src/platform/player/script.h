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
//   fill L T R B [color=C] [mix=R2]          a rectangle filled
//   path fill|stroke|strokefill X,Y X,Y ... [close] [winding] [width=W]
//        [color=C]                           a figure of lines (at most 4096
//                                            points; W geometric width)
//   blt L T R B [rop=HEX] [color=C]          a bit-block transfer; a ROP3
//                                            that reads the source takes a
//                                            checker source of the rectangle
//   stretch L T R B SW SH [halftone]         a SW x SH checker source
//                                            (each at most 1024) stretched
//   text X Y SIZE "TEXT" [color=C]           text of the synthetic face 0 at
//                                            an em height of SIZE (2 to 256)
//                                            from X,Y on the baseline;
//                                            at most 1024 characters
//   resetdc FIELD=N ...            ResetDCW between pages with the DEVMODE
//                                  changed by the fields; within a document
//                                  the new device gets DrvStartDoc(null, 0)
//
// The script plays through a device context of the printer (CreateDCW);
// the document starts (StartDocW: StartDocPrinterW, DrvStartDoc) at the
// first page and ends (EndDoc) after the last command. job and devmode come before the first
// page; drawing commands come inside a page.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler/devmode.h"
#include "platform/gdi/engine_types.h"

namespace plat::player {

enum class Verb { Job, Devmode, Escape, Page, Clip, Fill, Path, Blt, Stretch, Text, ResetDc };
enum class PathOp { Fill, Stroke, StrokeAndFill };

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
  std::vector<POINTL> points;              // path; text origin in points[0]
  PathOp op = PathOp::Fill;
  bool close = false;
  FLONG fillMode = FP_ALTERNATEMODE;
  ULONG width = 0;                         // geometric line width, 0 cosmetic
  ULONG color = 0;                         // 0xRRGGBB
  ULONG mix = 13;                          // R2_COPYPEN
  BYTE rop3 = 0xF0;                        // PATCOPY
  SIZEL source{};                          // stretch source size
  ULONG stretchMode = 3;                   // COLORONCOLOR
  LONG size = 0;                           // text em height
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
inline constexpr std::int64_t kMaxTextSize = 256;
inline constexpr std::size_t kMaxTextChars = 1024;
inline constexpr std::size_t kMaxEscapeRows = 64;
// Bytes of one escape-122 row: value id, string id, 261 UTF-16 units.
inline constexpr std::size_t kEscapeRowBytes = 526;

// Parses a script (UTF-8). False with error "line N: what is wrong".
bool ParseScript(std::string_view text, Script& out, std::string& error);

}  // namespace plat::player

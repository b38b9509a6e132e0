// Fonts for window drawing: faces read from font files through FreeType,
// chosen for a LOGFONTW the way GDI's font mapper would, with metrics,
// extents, glyph coverage drawn onto a 32-bit canvas, glyph outlines for
// paths, the family list, and DrawTextW's line layout. Device contexts
// (window and memory DCs) call these with the font selected into them; this
// layer knows nothing of DCs.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/engine_types.h"
#include "platform/types.h"

namespace plat::fonts {

struct TEXTMETRICW {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  WCHAR tmFirstChar;
  WCHAR tmLastChar;
  WCHAR tmDefaultChar;
  WCHAR tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

struct ABC {
  int abcA;
  UINT abcB;
  int abcC;
};

// A drawing target: 32-bit pixels 0x00RRGGBB, top-down, stride in pixels.
// Nothing outside clip (which lies inside the canvas) is written.
struct Canvas {
  std::uint32_t* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  RECT clip{};
};

// A face realized for one LOGFONTW: pixel size, weight, italic, underline,
// strike-out and escapement (tenths of a degree, counter-clockwise) applied.
struct Font;
using FontRef = std::shared_ptr<const Font>;

// Never null: an unknown face name falls back to the default face for the
// character set. lfHeight < 0 is the em height in pixels, > 0 the cell
// height, 0 the default height (the 8-point dialog font at 96 DPI).
FontRef Realize(const LOGFONTW& lf);
const LOGFONTW& Logical(const Font& font);
std::u16string FaceName(const Font& font);
void Metrics(const Font& font, TEXTMETRICW* tm);
// Advance of the run along the baseline (before escapement), and the
// height of the cell; a tab is one space wide here (DrawTextW expands tabs).
SIZE Extent(const Font& font, std::u16string_view text);
// False for a range outside the face's first and last character.
bool AbcWidths(const Font& font, UINT first, UINT last, ABC* out);

// Draws the run with its cell's top-left corner at (x, y) before rotation
// (the reference point TA_TOP | TA_LEFT); dx, when given, holds one advance
// per character. Glyph coverage blends color over the canvas; underline and
// strike-out are drawn too.
void Draw(const Font& font, Canvas& canvas, int x, int y, std::u16string_view text, COLORREF color,
          const int* dx = nullptr);
// The run's glyph outlines in device pixels, as a path's points and
// PT_* types (PT_MOVETO 6, PT_LINETO 2, PT_BEZIERTO 4, PT_CLOSEFIGURE 1),
// appended to what points and types hold; each glyph contour is one closed
// figure, underline and strike-out a closed band each.
void Outline(const Font& font, int x, int y, std::u16string_view text, std::vector<POINT>& points,
             std::vector<BYTE>& types);

// One face of the family list, as EnumFontFamiliesW reports it.
struct FamilyEntry {
  LOGFONTW lf;
  TEXTMETRICW tm;
  DWORD fontType;  // TRUETYPE_FONTTYPE 4
};
// Every family once (family empty), or the styles of one family.
std::vector<FamilyEntry> Families(std::u16string_view family);

// A test's faces, listed after the machine's families (family empty) with
// the given font type and the default face's metrics: vertical "@" faces,
// faces that are not TrueType, names too long for a LOGFONTW. A name of 32
// characters or more fills lfFaceName without a terminator, as a foreign
// enumerator may. The list stays until ClearTestFamilies.
void AddTestFamily(std::u16string_view face, DWORD fontType);
void ClearTestFamilies();

// DrawTextW's layout: the lines to draw for text in rect under the DT_*
// format (DT_CENTER, DT_RIGHT, DT_VCENTER, DT_BOTTOM, DT_WORDBREAK,
// DT_SINGLELINE, DT_EXPANDTABS, DT_NOPREFIX, DT_END_ELLIPSIS, DT_CALCRECT
// ...). Each line gives its text (prefixes removed, ellipsis applied), its
// top-left point and the index of the underlined prefix character (-1 none).
inline constexpr UINT DT_TOP = 0x00000000;
inline constexpr UINT DT_LEFT = 0x00000000;
inline constexpr UINT DT_CENTER = 0x00000001;
inline constexpr UINT DT_RIGHT = 0x00000002;
inline constexpr UINT DT_VCENTER = 0x00000004;
inline constexpr UINT DT_BOTTOM = 0x00000008;
inline constexpr UINT DT_WORDBREAK = 0x00000010;
inline constexpr UINT DT_SINGLELINE = 0x00000020;
inline constexpr UINT DT_EXPANDTABS = 0x00000040;
inline constexpr UINT DT_TABSTOP = 0x00000080;
inline constexpr UINT DT_NOCLIP = 0x00000100;
inline constexpr UINT DT_EXTERNALLEADING = 0x00000200;
inline constexpr UINT DT_CALCRECT = 0x00000400;
inline constexpr UINT DT_NOPREFIX = 0x00000800;
inline constexpr UINT DT_END_ELLIPSIS = 0x00008000;
inline constexpr UINT DT_HIDEPREFIX = 0x00100000;
// A line holding tabs under DT_EXPANDTABS comes as one TextLine per piece
// between tabs, each at its tab stop. With DT_CALCRECT no lines are given.
struct TextLine {
  std::u16string text;
  POINT origin;
  int prefixIndex = -1;
};
struct TextLayout {
  std::vector<TextLine> lines;
  RECT bounds{};   // what DT_CALCRECT reports
  int height = 0;  // DrawTextW's result
};
TextLayout LayoutText(const Font& font, std::u16string_view text, const RECT& rect, UINT format);

}  // namespace plat::fonts

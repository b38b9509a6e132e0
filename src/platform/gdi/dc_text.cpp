// Text through a DC: the selected font's metrics, extents and glyphs from
// the font layer, placed by the DC's text alignment and colours, clipped by
// the DC's clip. Text inside an open path adds its outlines to the path.
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/gdi/dc_internal.h"
#include "platform/gdi/engine_internal.h"
#include "platform/lasterror.h"

namespace plat::dc {
namespace {

// The view borrows the caller's buffer. Null text gives an empty run whatever the count, and a
// negative count reads up to the terminating zero.
std::u16string_view View(LPCWSTR text, int count) {
  if (!text) return {};
  if (count < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<std::size_t>(count));
}

// Rectangles are half-open, so 0..10 and 10..20 only touch and give an empty result. Emptiness on
// either axis returns an all-zero RECT, which lets callers test right > left alone.
RECT Intersect(const RECT& a, const RECT& b) {
  RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  return r.right <= r.left || r.bottom <= r.top ? RECT{} : r;
}

// Glyphs onto the target inside the clip: directly on window surfaces,
// through a top-down copy on 32-bit bitmaps. Other bitmap depths take no
// glyphs.
void DrawGlyphs(Dc& dc, const Target& t, const fonts::Font& font, int x, int y, std::u16string_view text,
                const int* dx) {
  if (text.empty()) return;
  std::vector<std::uint32_t> copy;
  std::uint32_t* pixels = t.top32;
  int stride = t.stride;
  // Stays null when the target has direct pixels. The copy is then never filled and the write-back
  // at the end is skipped.
  GdiBitmap* b = t.top32 ? nullptr : BitmapOf(dc.bitmap);
  if (!pixels) {
    if (!b || b->bitCount != 32) return;
    copy.resize(static_cast<std::size_t>(b->width) * static_cast<std::size_t>(b->height));
    // The bitmap keeps its bottom row first, the canvas its top row first. With height 3, canvas
    // row 0 comes from stored row 2.
    for (int row = 0; row < b->height; ++row)
      std::memcpy(&copy[static_cast<std::size_t>(row) * static_cast<std::size_t>(b->width)],
                  b->bits.data() + static_cast<std::size_t>(b->height - 1 - row) * b->Stride(), b->Stride());
    pixels = copy.data();
    // The stride counts pixels, not bytes, because the canvas addresses 32-bit elements.
    stride = b->width;
  }
  RECT surface{0, 0, t.width, t.height};
  // The whole run is drawn once per clip rectangle, with the canvas clip limiting what lands. An
  // empty clip list draws nothing.
  for (const RECT& c : dc.a.clip) {
    fonts::Canvas canvas{pixels, t.width, t.height, stride, Intersect(c, surface)};
    if (canvas.clip.right > canvas.clip.left) fonts::Draw(font, canvas, x, y, text, dc.a.textColor, dx);
  }
  if (!copy.empty()) {
    for (int row = 0; row < b->height; ++row)
      std::memcpy(b->bits.data() + static_cast<std::size_t>(b->height - 1 - row) * b->Stride(),
                  &copy[static_cast<std::size_t>(row) * static_cast<std::size_t>(b->width)], b->Stride());
  }
}

// Runs fn with the clip narrowed to a device rectangle, then restores it.
template <class Fn>
void WithClip(Dc& dc, const RECT* device, Fn fn) {
  // A null rectangle means no narrowing: fn runs under the DC's present clip.
  if (!device) return fn();
  std::vector<RECT> saved = dc.a.clip;
  std::vector<RECT> narrowed;
  for (const RECT& c : saved)
    if (RECT i = Intersect(c, *device); i.right > i.left) narrowed.push_back(i);
  // An empty narrowed list is installed too, so a rectangle wholly outside the clip suppresses the
  // glyphs instead of lifting the limit.
  dc.a.clip = std::move(narrowed);
  fn();
  dc.a.clip = std::move(saved);
}

// Looks up the DC and its selected font and runs fn while the DC lock is held, so the references
// passed to fn must not be kept after it returns. T comes from the failure value, which is
// returned with ERROR_INVALID_HANDLE for an unknown DC.
template <class T, class Fn>
T WithFont(HDC h, T failure, Fn fn) {
  DcGuard g(DcLock());
  Dc* dc = FindDc(h);
  if (!dc) {
    SetLastError(ERROR_INVALID_HANDLE);
    return failure;
  }
  return fn(*dc, *FontOf(*dc));
}

}  // namespace
}  // namespace plat::dc

using namespace plat::dc;
namespace fonts = plat::fonts;

extern "C" BOOL ExtTextOutW(HDC h, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                            const int* dx) {
  std::u16string_view run = View(text, static_cast<int>(count));
  return WithFont(h, FALSE, [&](Dc& dc, const fonts::Font& font) -> BOOL {
    Target t;
    if (!Resolve(dc, &t)) return FALSE;
    TEXTMETRICW tm{};
    fonts::Metrics(font, &tm);
    LONG width = 0;
    // Caller-supplied advances replace the font's own and need one entry per character: 8, 8 and
    // 10 give a width of 26.
    if (dx) {
      for (std::size_t i = 0; i < run.size(); ++i) width += dx[i];
    } else {
      width = fonts::Extent(font, run).cx;
    }
    // With TA_UPDATECP the current position replaces the x and y arguments.
    if (dc.a.align & TA_UPDATECP) x = dc.a.current.x, y = dc.a.current.y;
    // The reference point to the cell's top-left corner, along the
    // escapement's direction.
    double ox = 0, oy = 0;
    // TA_CENTER (6) and TA_BASELINE (24) have every bit of their fields set, so they serve as
    // masks. The fields must be compared whole: testing the TA_RIGHT bit (2) alone would also
    // match TA_CENTER.
    UINT horizontal = dc.a.align & TA_CENTER, vertical = dc.a.align & TA_BASELINE;
    if (horizontal == TA_RIGHT) ox = -width;
    // The half pixel is kept until the rounding below: width 25 gives -12.5, which moves unrotated
    // text 13 pixels left.
    if (horizontal == TA_CENTER) ox = -width / 2.0;
    if (vertical == TA_BOTTOM) oy = -tm.tmHeight;
    if (vertical == TA_BASELINE) oy = -tm.tmAscent;
    // lfEscapement is in tenths of a degree, so 900 becomes 90 degrees, or pi/2.
    double angle = fonts::Logical(font).lfEscapement / 10.0 * std::numbers::pi / 180.0;
    // Turns the offset counterclockwise in coordinates whose y grows downwards. For right-aligned
    // text 40 wide at 90 degrees, ox is -40, so cx stays x and cy becomes y + 40: the run starts
    // below the reference point and climbs to it.
    int cx = x + static_cast<int>(std::lround(ox * std::cos(angle) + oy * std::sin(angle)));
    int cy = y + static_cast<int>(std::lround(-ox * std::sin(angle) + oy * std::cos(angle)));
    // Done before the path branch, so text added to a path advances the position as well. Centred
    // and right-aligned text adds 0.
    if (dc.a.align & TA_UPDATECP) dc.a.current.x = x + (horizontal == TA_LEFT ? width : 0);
    // An open path takes the outlines in device coordinates and the call ends here, with no
    // background or glyphs painted.
    if (dc.pathOpen) {
      std::vector<POINT> points;
      std::vector<BYTE> types;
      fonts::Outline(font, cx + dc.origin.x, cy + dc.origin.y, run, points, types);
      AddOutlineToPath(dc, points, types);
      return TRUE;
    }
    Log(dc, "TextOut " + std::to_string(x) + "," + std::to_string(y) + " \"" + Narrow(run) + "\"");
    RECT deviceRect{};
    if (rect) {
      deviceRect = *rect;
      OffsetRectBy(deviceRect, dc.origin.x, dc.origin.y);
    }
    ULONG bk = PixelOf(t, dc.a.bkColor);
    // An opaque rectangle is filled whatever the background mode, and takes the place of the cell
    // fill below.
    if (rect && (options & ETO_OPAQUE)) {
      FillDevice(dc, t, RECTL{deviceRect.left, deviceRect.top, deviceRect.right, deviceRect.bottom}, bk, ROP3_PATCOPY);
    } else if (dc.a.bkMode == OPAQUE && angle == 0) {
      FillDevice(dc, t,
                 RECTL{cx + dc.origin.x, cy + dc.origin.y, cx + dc.origin.x + width, cy + dc.origin.y + tm.tmHeight},
                 bk, ROP3_PATCOPY);
    }
    // Glyphs come after the background, which would otherwise cover them.
    WithClip(dc, rect && (options & ETO_CLIPPED) ? &deviceRect : nullptr,
             [&] { DrawGlyphs(dc, t, font, cx + dc.origin.x, cy + dc.origin.y, run, dx); });
    return TRUE;
  });
}

extern "C" BOOL TextOutW(HDC h, int x, int y, LPCWSTR text, int count) {
  // Rejected here because a negative count would survive the casts to UINT and back, and View
  // would read to the terminator.
  if (count < 0) return FALSE;
  return ExtTextOutW(h, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

extern "C" int DrawTextW(HDC h, LPCWSTR text, int count, RECT* rect, UINT format) {
  if (!rect) return 0;
  std::u16string_view run = View(text, count);
  return WithFont(h, 0, [&](Dc& dc, const fonts::Font& font) -> int {
    fonts::TextLayout layout = fonts::LayoutText(font, run, *rect, format);
    // Measuring only: the caller's rectangle is replaced by the layout's bounds, and no drawing
    // target is needed.
    if (format & DT_CALCRECT) {
      *rect = layout.bounds;
      return layout.height;
    }
    Target t;
    if (!Resolve(dc, &t)) return 0;
    Log(dc, "DrawText " + RectText(*rect) + " " + std::to_string(format) + " \"" + Narrow(run) + "\"");
    TEXTMETRICW tm{};
    fonts::Metrics(font, &tm);
    RECT device = *rect;
    OffsetRectBy(device, dc.origin.x, dc.origin.y);
    // The layout is in the caller's coordinates but the clip is in device ones, hence the shifted
    // copy of the rectangle.
    WithClip(dc, (format & DT_NOCLIP) ? nullptr : &device, [&] {
      for (const fonts::TextLine& line : layout.lines) {
        int x = line.origin.x + dc.origin.x, y = line.origin.y + dc.origin.y;
        if (dc.a.bkMode == OPAQUE) {
          LONG w = fonts::Extent(font, line.text).cx;
          FillDevice(dc, t, RECTL{x, y, x + w, y + tm.tmHeight}, PixelOf(t, dc.a.bkColor), ROP3_PATCOPY);
        }
        DrawGlyphs(dc, t, font, x, y, line.text, nullptr);
        // A negative prefixIndex means the line has no mnemonic. The size check keeps the index on
        // a real character.
        if (line.prefixIndex >= 0 && !(format & DT_HIDEPREFIX) &&
            static_cast<std::size_t>(line.prefixIndex) < line.text.size()) {
          // The mnemonic's underline under its character.
          auto index = static_cast<std::size_t>(line.prefixIndex);
          // The underline runs between two prefix extents: for "Save" with index 1, from the width
          // of "S" to the width of "Sa".
          LONG from = fonts::Extent(font, std::u16string_view(line.text).substr(0, index)).cx;
          LONG to = fonts::Extent(font, std::u16string_view(line.text).substr(0, index + 1)).cx;
          LONG under = y + tm.tmAscent + 1;
          FillDevice(dc, t, RECTL{x + from, under, x + to, under + 1}, PixelOf(t, dc.a.textColor), ROP3_PATCOPY);
        }
      }
    });
    return layout.height;
  });
}

extern "C" BOOL GetTextExtentPoint32W(HDC h, LPCWSTR text, int count, SIZE* size) {
  // Null text is accepted only with a count of 0, which measures an empty run.
  if (!size || count < 0 || (!text && count > 0)) return FALSE;
  return WithFont(h, FALSE, [&](Dc&, const fonts::Font& font) -> BOOL {
    *size = fonts::Extent(font, View(text, count));
    return TRUE;
  });
}

extern "C" BOOL GetTextMetricsW(HDC h, TEXTMETRICW* metrics) {
  if (!metrics) return FALSE;
  return WithFont(h, FALSE, [&](Dc&, const fonts::Font& font) -> BOOL {
    fonts::Metrics(font, metrics);
    return TRUE;
  });
}

extern "C" BOOL GetCharABCWidthsW(HDC h, UINT first, UINT last, ABC* widths) {
  // Both ends are included, so widths needs last - first + 1 entries: 26 for 65 to 90.
  if (!widths || first > last) return FALSE;
  return WithFont(h, FALSE,
                  [&](Dc&, const fonts::Font& font) -> BOOL { return fonts::AbcWidths(font, first, last, widths); });
}

extern "C" int GetTextFaceW(HDC h, int capacity, LPWSTR face) {
  return WithFont(h, 0, [&](Dc&, const fonts::Font& font) -> int {
    std::u16string name = fonts::FaceName(font);
    // The size query counts the terminator, the copy below does not: "Arial" gives 6 here and 5
    // there.
    if (!face) return static_cast<int>(name.size()) + 1;
    // Must precede the subtraction: capacity 0 would give -1, a huge value as size_t.
    if (capacity <= 0) return 0;
    // Leaves room for the terminator: capacity 4 stores "Ari" and a zero, and returns 3.
    std::size_t n = std::min(name.size(), static_cast<std::size_t>(capacity - 1));
    std::copy_n(name.data(), n, face);
    face[n] = 0;
    return static_cast<int>(n);
  });
}

extern "C" int EnumFontFamiliesW(HDC h, LPCWSTR family, FONTENUMPROCW fn, LPARAM param) {
  {
    DcGuard g(DcLock());
    if (!FindDc(h) || !fn) return 0;
  }
  // The callback runs without the DC lock: it may draw.
  std::vector<fonts::FamilyEntry> entries = fonts::Families(family ? std::u16string_view(family) : u"");
  // Stays 1 when no family matches, so an empty enumeration does not look like a callback that
  // stopped.
  int answer = 1;
  for (const fonts::FamilyEntry& e : entries) {
    // A zero from the callback ends the loop and is returned. Otherwise the caller gets the last
    // callback's value.
    answer = fn(&e.lf, &e.tm, e.fontType, param);
    if (!answer) break;
  }
  return answer;
}

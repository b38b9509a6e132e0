// Engine palettes and the colour translation between them.
#include <cstring>
#include <map>

#include "platform/gdi/engine_internal.h"
#include "platform/lasterror.h"

namespace plat {
namespace {

// Keeps the engine's palettes by handle and translates pixel values between their formats. An
// XlateObject looks up both palettes when it is made and picks a route: identity, a table worked
// out in advance for an indexed source, or a plain mask when the formats match. Whatever remains
// is converted by XLATEOBJ_iXlate for each value, through a 0xRRGGBB colour. Palettes are copied
// out under the table's mutex, so no reference into the map escapes. Translations register in
// LiveXlates, which is asked before an XLATEOBJ is cast to the larger class.
struct PaletteTable {
  std::mutex mutex;
  std::map<HPALETTE, engine::Palette> palettes;
  UINT_PTR nextId = 0x2000;
};

PaletteTable& Palettes() {
  static PaletteTable table;
  return table;
}

HPALETTE AddPalette(engine::Palette pal) {
  auto& t = Palettes();
  std::lock_guard lock(t.mutex);
  HPALETTE handle = reinterpret_cast<HPALETTE>(t.nextId);
  // Deleting a palette does not hand its number back, so a stale handle finds nothing instead of a
  // newer palette.
  t.nextId += 4;
  t.palettes.emplace(handle, std::move(pal));
  return handle;
}

// A channel of a bit-field pixel scaled to 8 bits, and back.
ULONG FromMask(ULONG pixel, ULONG mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  ULONG max = mask >> shift;
  ULONG v = (pixel & mask) >> shift;
  // Rounds to nearest: under mask 0x07E0 the maximum is 63, so 32 gives (32 * 255 + 31) / 63 =
  // 130.
  return static_cast<ULONG>((static_cast<std::uint64_t>(v) * 255 + max / 2) / max);
}

ULONG ToMask(ULONG channel, ULONG mask) {
  if (!mask) return 0;
  int shift = __builtin_ctz(mask);
  ULONG max = mask >> shift;
  // The way back rounds too: 130 under mask 0x07E0 gives (130 * 63 + 127) / 255 = 32, then shifted
  // left by 5.
  return static_cast<ULONG>(((static_cast<std::uint64_t>(channel) * max + 127) / 255) << shift) & mask;
}

}  // namespace

namespace engine {

// Returns the bits to keep when a pixel can pass from one palette to the other unchanged, or 0
// when it needs the full conversion.
ULONG SameFormatBits(const Palette& from, const Palette& to) {
  if (from.mode != to.mode) return 0;
  switch (from.mode) {
    case PAL_RGB: return 0xFFFFFF;
    // A palette with a colour list snaps each colour to its nearest entry, so its pixels cannot
    // simply pass through.
    case PAL_BGR: return from.colors.empty() && to.colors.empty() ? 0xFFFFFF : 0;
    case PAL_BITFIELDS: {
      // Channels of 8 bits scale to colours and back unchanged.
      ULONG bits = 0;
      for (int i = 0; i < 3; ++i) {
        const ULONG mask = from.masks[i];
        // Each channel must have the same mask on both sides, be exactly 8 bits wide and overlap
        // no earlier channel.
        if (mask != to.masks[i] || mask == 0 || (mask >> __builtin_ctz(mask)) != 0xFF || (bits & mask) != 0) return 0;
        bits |= mask;
      }
      return bits;
    }
    default: return 0;
  }
}

bool GetPalette(HPALETTE hpal, Palette* out) {
  auto& t = Palettes();
  std::lock_guard lock(t.mutex);
  auto it = t.palettes.find(hpal);
  if (it == t.palettes.end()) return false;
  *out = it->second;
  return true;
}

ULONG PaletteToColor(const Palette& pal, ULONG pixel) {
  switch (pal.mode) {
    // An index past the end gives black instead of reading outside the list.
    case PAL_INDEXED: return pixel < pal.colors.size() ? pal.colors[pixel] & 0xFFFFFF : 0;
    case PAL_BITFIELDS:
      return (FromMask(pixel, pal.masks[0]) << 16) | (FromMask(pixel, pal.masks[1]) << 8) |
             FromMask(pixel, pal.masks[2]);
    // Red is in the low byte here, so the outer bytes swap: pixel 0x0000FF becomes colour
    // 0xFF0000.
    case PAL_RGB: return ((pixel & 0xFF) << 16) | (pixel & 0xFF00) | ((pixel >> 16) & 0xFF);
    default: return pixel & 0xFFFFFF;
  }
}

ULONG PaletteFromColor(const Palette& pal, ULONG color) {
  LONG r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  switch (pal.mode) {
    case PAL_INDEXED: return NearestColorIndex(pal.colors, color);
    case PAL_BITFIELDS:
      return ToMask(static_cast<ULONG>(r), pal.masks[0]) | ToMask(static_cast<ULONG>(g), pal.masks[1]) |
             ToMask(static_cast<ULONG>(b), pal.masks[2]);
    case PAL_RGB: return static_cast<ULONG>(r | (g << 8) | (b << 16));
    case PAL_BGR:
      // The result is the nearest listed colour itself, not its index; the test for an empty list
      // keeps the subscript valid.
      if (!pal.colors.empty()) return pal.colors[NearestColorIndex(pal.colors, color)] & 0xFFFFFF;
      return color & 0xFFFFFF;
    default: return color & 0xFFFFFF;
  }
}

ULONG NearestColorIndex(std::span<const ULONG> colors, ULONG color) {
  const LONG r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  ULONG best = 0;
  LONG bestDistance = 0x7FFFFFFF;
  for (ULONG i = 0; i < colors.size(); ++i) {
    const LONG dr = static_cast<LONG>((colors[i] >> 16) & 0xFF) - r;
    const LONG dg = static_cast<LONG>((colors[i] >> 8) & 0xFF) - g;
    const LONG db = static_cast<LONG>(colors[i] & 0xFF) - b;
    const LONG d = dr * dr + dg * dg + db * db;
    // The strict comparison lets the lowest index win a tie. An empty list leaves the result at 0,
    // and the largest distance, 3 * 255 * 255 = 195075, fits easily.
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

HPALETTE CreateShownPalette(std::span<const ULONG> colors) {
  Palette pal;
  pal.mode = PAL_BGR;
  pal.colors.assign(colors.begin(), colors.end());
  return AddPalette(std::move(pal));
}

}  // namespace engine

XlateObject::XlateObject(HPALETTE src, HPALETTE dst) : XLATEOBJ{}, source(src), target(dst) {
  engine::Palette from, to;
  bool haveFrom = src && engine::GetPalette(src, &from);
  bool haveTo = dst && engine::GetPalette(dst, &to);
  iSrcType = static_cast<USHORT>(haveFrom ? from.mode : 0);
  iDstType = static_cast<USHORT>(haveTo ? to.mode : 0);
  // If just one handle is unknown, the object is not trivial: that side is taken to hold plain
  // 0xRRGGBB colours.
  if (src == dst || (!haveFrom && !haveTo)) {
    flXlate = XO_TRIVIAL;
  } else if (haveFrom && from.mode == PAL_INDEXED) {
    table.resize(from.colors.size());
    for (std::size_t i = 0; i < table.size(); ++i) {
      ULONG color = from.colors[i] & 0xFFFFFF;
      table[i] = haveTo ? engine::PaletteFromColor(to, color) : color;
    }
    flXlate = XO_TABLE;
    cEntries = static_cast<ULONG>(table.size());
    // This points into the object's own vector, so table must not be resized afterwards.
    pulXlate = table.data();
  } else if (haveFrom && haveTo) {
    // A result of 0 leaves the conversion to XLATEOBJ_iXlate, which fetches both palettes again on
    // each call.
    sameFormatBits = engine::SameFormatBits(from, to);
  }
  engine::LiveXlates().Add(this);
}

XlateObject::XlateObject(std::span<const ULONG> entries) : XLATEOBJ{}, table(entries.begin(), entries.end()) {
  flXlate = XO_TABLE;
  iSrcType = PAL_INDEXED;
  cEntries = static_cast<ULONG>(table.size());
  pulXlate = table.data();
  engine::LiveXlates().Add(this);
}

XlateObject::~XlateObject() { engine::LiveXlates().Remove(this); }

}  // namespace plat

using plat::engine::Palette;

extern "C" HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                     FLONG flBlue) {
  Palette pal;
  pal.mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      if (cColors == 0 || cColors > 65536 || !pulColors) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The colours are copied, so the caller's array need not outlive the call.
      pal.colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      pal.masks[0] = flRed;
      pal.masks[1] = flGreen;
      pal.masks[2] = flBlue;
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  return plat::AddPalette(std::move(pal));
}

extern "C" BOOL EngDeletePalette(HPALETTE hpal) {
  auto& t = plat::Palettes();
  std::lock_guard lock(t.mutex);
  // Translations already made keep their table or mask; one that converts on each call finds the
  // palette gone and treats that side as 0xRRGGBB.
  return t.palettes.erase(hpal) ? TRUE : FALSE;
}

extern "C" ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
  if (!pxlo || (pxlo->flXlate & XO_TRIVIAL)) return iColor;
  // Trivial and table translations need only the public fields, so they work for an XLATEOBJ that
  // is not an XlateObject. An index past the table gives 0.
  if (pxlo->flXlate & XO_TABLE) return iColor < pxlo->cEntries && pxlo->pulXlate ? pxlo->pulXlate[iColor] : 0;
  if (!plat::engine::LiveXlates().Contains(pxlo)) return iColor;
  auto* x = static_cast<plat::XlateObject*>(pxlo);
  if (x->sameFormatBits != 0) return iColor & x->sameFormatBits;
  Palette from, to;
  bool haveFrom = plat::engine::GetPalette(x->source, &from);
  bool haveTo = plat::engine::GetPalette(x->target, &to);
  ULONG color = haveFrom ? plat::engine::PaletteToColor(from, iColor) : iColor & 0xFFFFFF;
  return haveTo ? plat::engine::PaletteFromColor(to, color) : color;
}

extern "C" ULONG* XLATEOBJ_piVector(XLATEOBJ* pxlo) {
  return pxlo && (pxlo->flXlate & XO_TABLE) ? pxlo->pulXlate : nullptr;
}

extern "C" ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
  if (!pxlo || !plat::engine::LiveXlates().Contains(pxlo)) return 0;
  auto* x = static_cast<plat::XlateObject*>(pxlo);
  HPALETTE which = iPal == XO_SRCPALETTE ? x->source : (iPal == XO_DESTPALETTE || iPal == XO_DESTDCPALETTE) ? x->target : nullptr;
  Palette pal;
  if (!which || !plat::engine::GetPalette(which, &pal)) return 0;
  // A bit-field palette reports its red, green and blue masks as three entries.
  if (pal.mode == PAL_BITFIELDS) pal.colors.assign(std::begin(pal.masks), std::end(pal.masks));
  if (!pPal) return static_cast<ULONG>(pal.colors.size());
  ULONG n = cPal < pal.colors.size() ? cPal : static_cast<ULONG>(pal.colors.size());
  std::memcpy(pPal, pal.colors.data(), n * sizeof(ULONG));
  return n;
}

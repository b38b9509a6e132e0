// A synthetic font source for the engine: a table of faces (no font files)
// and, for every code point, a glyph drawn from a fixed rule, so text can be
// drawn and tested without fonts installed.
//
// Glyph rule at an em height of h pixels (h >= 2): the advance is
// max(2, h * (4 + c % 3) / 8); the glyph is a box from x 1 to advance - 1 and
// from 3h/4 above the baseline to the baseline, with a box-shaped hole inset
// by max(1, h / 8) + c % 2 where room is left. Its bitmap is the outline
// filled in alternate mode.
#pragma once
#include <map>
#include <memory>
#include <span>
#include <string>

#include "platform/gdi/engine.h"

namespace plat {

struct SyntheticFace {
  const char16_t* family;
  const char16_t* face;
  USHORT fsType;       // embedding licence
  BYTE charSet;        // 0 ANSI, 128 Shift-JIS, 2 symbol
  BYTE pitchAndFamily;
  USHORT weight;
  bool italic;
  bool vertical;       // an "@" face: vertical writing
  ULONG flInfo;        // FM_INFO_*
};

// The face table: plain, embeddable read-only and editable, not
// embeddable, bold italic, bitmap, symbol, EUDC (private-use characters) and
// the double-byte resident families with their vertical forms.
std::span<const SyntheticFace> SyntheticFaces();

// The face's glyph set as the record is laid out: the 16-byte header, its
// runs, then each run's 32-bit glyph handles in run order (cjThis covers
// the header and the runs). Handles are the code points
// (GS_UNICODE_HANDLES). Runs: the ANSI faces have 0x20-0x7E and
// 0xA0-0xFF; the symbol face 0xF020-0xF0FF; the double-byte faces add the
// ideographic punctuation, kana, the unified ideographs and the half-width
// forms; EUDC is the private-use area 0xE000-0xF8FF. Made once, kept for
// the process; null for an index outside the face table.
const FD_GLYPHSET* SyntheticGlyphSet(std::size_t faceIndex);
// The face's kerning pairs in font units (2048 an em), sorted by first and
// then second character and ended by an all-zero pair. Proportional ANSI
// faces kern each of "AFLPTVWY" before each of "AVTWYacdeo.,", other
// than a letter before itself, by -32 * (1 + (first + second) % 5); other
// faces have only the end pair.
std::span<const FD_KERNINGPAIR> SyntheticKerningPairs(std::size_t faceIndex);

class XformObject : public XFORMOBJ {
 public:
  explicit XformObject(const XFORML& m) : XFORMOBJ{}, matrix(m) {}
  XFORML matrix;
};

// A realised font: a face at an em height, with its metrics record, its
// transform and its glyphs (made on first use, kept for the font's life).
class FontObject : public FONTOBJ {
 public:
  FontObject(std::size_t faceIndex, LONG emHeight, ULONG uniq);
  ~FontObject();
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;
  const SyntheticFace& Face() const { return *face_; }
  LONG EmHeight() const { return em_; }
  IFIMETRICS* Metrics() { return reinterpret_cast<IFIMETRICS*>(ifi_.data()); }
  XformObject xform;
  struct Glyph {
    GLYPHDATA data{};
    std::vector<BYTE> bits;  // the GLYPHBITS block
    std::unique_ptr<PathObject> path;
  };
  // The glyph of a handle (its code point); null when it cannot be made.
  Glyph* GetGlyph(HGLYPH hg);
  LONG Advance(HGLYPH hg) const;

 private:
  const SyntheticFace* face_;
  LONG em_;
  std::vector<BYTE> ifi_;
  std::map<HGLYPH, std::unique_ptr<Glyph>> glyphs_;
};

// A string of glyphs laid out left to right from an origin on the baseline.
class StringObject : public STROBJ {
 public:
  StringObject(FontObject& font, std::u16string text, POINTL origin);
  ~StringObject();
  StringObject(const StringObject&) = delete;
  StringObject& operator=(const StringObject&) = delete;
  FontObject& font;
  std::u16string text;
  std::vector<GLYPHPOS> positions;
  std::vector<GLYPHDEF> defs;
  std::size_t next = 0;
  ULONG batch = 0;  // glyphs per STROBJ_bEnum call; 0: all at once
  // The bits of the glyphs last handed out, copied for that call only: the
  // next STROBJ_bEnum or STROBJ_vEnumStart frees them, as Windows keeps a
  // batch's glyph data only until the next glyph request.
  std::unique_ptr<std::uint64_t[]> batchBits;
  std::size_t batchBegin = 0, batchEnd = 0;  // the batch's glyph range
};

}  // namespace plat

extern "C" {
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// FO_GLYPHBITS or FO_PATHOBJ for one glyph: *ppvGlyph receives its
// GLYPHDATA, whose gdf holds the bits or the outline. Returns 1, 0 on failure.
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// The font's glyph set (SyntheticGlyphSet of its face); null for a font
// the engine did not make.
FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo);
// The number of glyphs of the font; with phg, their handles too (run order).
ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg);
ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
// Draws the opaque rectangle with pboOpaque, then the glyphs' set bits and
// the extra rectangles (a list ended by an all-zero one) with pboFore. On a
// device surface the same pixels reach the surface's hooked DrvBitBlt as
// rectangles of whole spans inside the clip region; its DrvTextOut is never
// called back.
BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
}

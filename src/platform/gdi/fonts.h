// The engine's font source: the faces applications ask for, drawn from the
// installed outline fonts through FreeType (the window fonts' files and face
// mapping, platform/fonts), with their metrics, glyph sets, kerning pairs,
// glyph bitmaps and outlines.
//
// Notional space: every face reports an em of 2048 units (the font file's
// own units scaled), y pointing down as on the device; a font's transform
// takes notional units to device pixels, so an upright font at an em of h
// pixels has the scale h / 2048. Glyph bitmaps and outlines are made at the
// font's transform (turned, mirrored, scaled), unhinted; a glyph's advance is
// its width at the em rounded to whole pixels, along the baseline.
#pragma once
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

#include "platform/gdi/engine.h"

namespace plat {

// The characters a face's glyph set lists.
enum class Repertoire : BYTE {
  kCharMap,  // the face's own font file's character map (the BMP, from U+0020)
  kSymbol,   // U+F020 to U+F0FF, the symbol encoding's 224 characters
  kEudc,     // the private-use area U+E000 to U+F8FF
};

struct EngineFace {
  const char16_t* family;
  const char16_t* face;
  USHORT fsType;       // embedding licence
  BYTE charSet;        // 0 ANSI, 128 Shift-JIS, 2 symbol
  BYTE pitchAndFamily;
  USHORT weight;
  bool italic;
  bool vertical;       // an "@" face: vertical writing
  ULONG flInfo;        // FM_INFO_*
  Repertoire repertoire;
};

// The face table, by index (scripts and tests name faces by it):
//  0 Arial                 DejaVu Sans narrowed to Arial's width
//  1 Times New Roman       DejaVu Serif narrowed; read-only embedding
//  2 Tahoma                sans; editable embedding
//  3 Microsoft Sans Serif  sans; no embedding allowed
//  4 Arial Bold Italic     DejaVu Sans Bold, slanted
//  5 Courier New           DejaVu Sans Mono, fixed pitch
//  6 MS Sans Serif         sans as a bitmap face
//  7 Symbol                the symbol character set: U+F020 to U+F0FF (and
//                          0x20 to 0xFF, as GDI maps them) draw the symbol
//                          encoding's Greek letters and signs
//  8 EUDC                  the private-use area (the faces' missing glyph
//                          where no font has one)
//  9 明朝, 10 ｺﾞｼｯｸ        the double-byte faces (Droid Sans Fallback)
// 11 @明朝, 12 @ｺﾞｼｯｸ      their vertical forms
// A character the face's font lacks is drawn from the Japanese face, then
// DejaVu Sans, as the window fonts do.
std::span<const EngineFace> EngineFaces();

// The face's glyph set as the record is laid out: the 16-byte header, its
// runs, then each run's 32-bit glyph handles in run order (cjThis covers the
// header and the runs). Handles are the code points (GS_UNICODE_HANDLES).
// Made once, kept for the process; null for an index outside the face table.
const FD_GLYPHSET* EngineGlyphSet(std::size_t faceIndex);
// The face's kerning pairs from its font's kerning table, in notional units,
// between characters of its glyph set, sorted by first and then second
// character and ended by an all-zero pair; empty for an index outside the
// table.
std::span<const FD_KERNINGPAIR> EngineKerningPairs(std::size_t faceIndex);

class XformObject : public XFORMOBJ {
 public:
  explicit XformObject(const XFORML& m) : XFORMOBJ{}, matrix(m) {}
  XFORML matrix;
};

// A realised font: a face at an em height, with its metrics record, its
// transform and its glyphs (made on first use at the transform then in
// force, kept for the font's life or until the transform changes).
class FontObject : public FONTOBJ {
 public:
  FontObject(std::size_t faceIndex, LONG emHeight, ULONG uniq);
  ~FontObject();
  FontObject(const FontObject&) = delete;
  FontObject& operator=(const FontObject&) = delete;
  const EngineFace& Face() const { return *face_; }
  LONG EmHeight() const { return em_; }
  // The face's Windows ascent and descent at the em height, in whole pixels.
  LONG Ascent() const;
  LONG Descent() const;
  IFIMETRICS* Metrics() { return reinterpret_cast<IFIMETRICS*>(ifi_.data()); }
  const IFIMETRICS* Metrics() const { return reinterpret_cast<const IFIMETRICS*>(ifi_.data()); }
  XformObject xform;
  struct Glyph {
    GLYPHDATA data{};
    std::vector<BYTE> bits;  // the GLYPHBITS block
    std::unique_ptr<PathObject> path;
  };
  // The glyph of a handle (its code point); null when it cannot be made.
  Glyph* GetGlyph(HGLYPH hg);
  // The advance of a handle's glyph in whole pixels at the em height.
  LONG Advance(HGLYPH hg) const;

 private:
  const EngineFace* face_;
  std::size_t index_;
  LONG em_;
  std::vector<BYTE> ifi_;
  XFORML made_{};  // the transform the kept glyphs were made at
  std::map<HGLYPH, std::unique_ptr<Glyph>> glyphs_;
  mutable std::unordered_map<HGLYPH, LONG> advances_;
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
// The font's glyph set (EngineGlyphSet of its face); null for a font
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

// Glyphs of the installed faces, shared by the window fonts, the engine's
// font source and the page pictures: the chain of faces a character is
// looked for in, the width a look's face is narrowed to, the slant of a
// simulated italic, and a glyph's outline walked figure by figure.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/fonts/font_faces.h"
// After font_faces.h, which brings ft2build.h.
#include FT_OUTLINE_H

namespace plat::fonts {

// Simulated italic: x moves right by this much of the height above the
// baseline (the faces come in regular and bold only).
inline constexpr double kItalicSlant = 0.2;

// The character a code of the symbol encoding stands for (the encoding's
// Greek letters, arrows and signs): the codes 0x20 to 0xFF, or U+F020 to
// U+F0FF where symbol fonts hold them; 0 for a code without one.
char32_t SymbolCharacter(std::uint32_t code);

// The faces a look draws with, in the order a character is looked for: the
// look's own face (bold when asked), the Japanese face, then DejaVu Sans
// (bold when asked); no file twice.
struct FaceChain {
  FaceFile files[3]{};
  int count = 0;
};
FaceChain ChainFor(Look look, bool bold);

// A character's glyph: the first face of the chain that has it; when none
// has it, the first loaded face's missing glyph (index 0). face is null only
// when no face of the chain could be loaded. Lock of Faces() held.
struct GlyphRef {
  FT_Face face = nullptr;
  FaceFile file = FaceFile::kSans;
  FT_UInt index = 0;
};
GlyphRef FindGlyph(const FaceChain& chain, char32_t c);

// The factor on a look's glyph widths that brings its regular face's average
// character width to the row's averageWidth; 1 for a row without one or a
// face that cannot be read. Lock of Faces() held.
double NarrowFactor(const FaceRow& row);

// Receives an outline's figures, in the outline's own units (y up).
struct OutlineVisitor {
  virtual ~OutlineVisitor() = default;
  virtual void Move(const FT_Vector& to) = 0;
  virtual void Line(const FT_Vector& to) = 0;
  virtual void Cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) = 0;
  // Ends the figure begun by the last Move.
  virtual void Close() = 0;
};
// Walks every contour of the outline; a quadratic segment comes as the cubic
// it equals (control points rounded toward the segment's ends).
void WalkOutline(const FT_Outline& outline, OutlineVisitor& visitor);

// How a look's glyphs are shaped before they are placed: the chain of faces,
// the narrowing of the look's own faces (a Latin look's Japanese fallback
// keeps its width, as the window fonts draw it) and the slant of simulated
// italic.
struct GlyphStyle {
  const FaceRow* row = nullptr;
  FaceChain chain;
  double narrow = 1;
  double slant = 0;
};
// Lock of Faces() held.
GlyphStyle StyleFor(const FaceRow& row, bool bold, bool italic);

// Where ems go on the device: a point x ems along the baseline and y ems up
// from it lies at (xx * x + yx * y, xy * x + yy * y) device pixels from the
// glyph's origin, device y pointing down.
struct EmTransform {
  double xx = 1, xy = 0, yx = 0, yy = -1;
};

// A glyph's ink as 1-bit rows (bit 7 the left pixel, rows padded to a byte),
// its top-left pixel at (left, top) from the origin, device axes; empty for
// a glyph without ink (a space).
struct GlyphBits {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> rows;
  std::size_t RowBytes() const { return (static_cast<std::size_t>(width) + 7) / 8; }
};

// One character of a style placed by a transform.
class PlacedGlyph {
 public:
  PlacedGlyph() = default;
  ~PlacedGlyph();
  PlacedGlyph(const PlacedGlyph&) = delete;
  PlacedGlyph& operator=(const PlacedGlyph&) = delete;
  // Loads the character's glyph (the chain's missing glyph when no face has
  // it); false when no face of the chain can give it. Lock of Faces() held.
  bool Load(const GlyphStyle& style, char32_t c, const EmTransform& t);
  // The advance along the baseline, in ems (narrowed).
  double AdvanceEms() const { return advance_; }
  // The outline in 26.6 device pixels from the origin, y up as FreeType's
  // (valid after a successful Load).
  const FT_Outline& Outline() const { return outline_; }
  // The outline filled (non-zero winding, pixel centres inside), cut to its
  // ink. Lock of Faces() held.
  GlyphBits Bits() const;

 private:
  double advance_ = 0;
  FT_Outline outline_{};
  bool owned_ = false;
};

}  // namespace plat::fonts

// Device-font text for the page pictures: the printer renders text of a
// font record by name (font kind 2) with its own fonts, which this machine
// has not; the pictures draw it with a substitute outline font instead.
//
// The substitute: the record's face name, character set and pitch and family
// pick a look as the window fonts map Windows face names (Arial, Times New
// Roman, Courier New and their aliases by name; other names by the pitch and
// family: roman a serif, modern or fixed pitch a monospaced face, any other
// a sans; a Shift-JIS font the Japanese face). It is drawn at the record's
// em height and width, bold for a weight of 600 or more or simulated bold,
// slanted for simulated italic or a face name that says Italic or Oblique,
// along the record's escapement. The symbol character set draws the symbol
// encoding. Glyphs are filled unhinted at the record's transform, as the
// engine's fonts make them. An em past 4096 dots is not drawn (the page
// says so).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "page_records.h"
#include "platform/fonts/font_glyphs.h"

namespace kvdldump {

class DeviceText {
 public:
  // Starts a page: no font in force, no glyphs kept, nothing substituted.
  void StartPage();
  // A font or download-font record comes into force; only a font record
  // naming a printer font (kind 2) gives device text.
  void SetFont(const PageRecord& r);
  bool Active() const { return active_; }
  // The substitute's ascent at the record's em height, in dots.
  int Ascent() const { return ascent_; }
  // The escapement's baseline direction (cos, -sin) on the page, y down.
  double AlongX() const { return alongX_; }
  double AlongY() const { return alongY_; }
  // Vertical text (font flag 0x0080): the glyphs step down the cell, not
  // along the baseline.
  bool Vertical() const { return vertical_; }
  // The glyph of a code in the font in force, its bits placed from the
  // glyph's origin on the baseline; null without a device font.
  const plat::fonts::GlyphBits* Glyph(std::uint16_t code);
  // What this page's device fonts were drawn with, one line a face name
  // and look: "Arial" as DejaVuSans.ttf narrowed to Arial's width, ...
  const std::set<std::string>& Substitutions() const { return substitutions_; }

 private:
  bool active_ = false;
  std::uint64_t font_ = 0;
  int ascent_ = 0;
  double alongX_ = 1, alongY_ = 0;
  bool vertical_ = false;
  plat::fonts::GlyphStyle style_;
  plat::fonts::EmTransform transform_;
  bool symbol_ = false;
  std::string current_;  // the substitution line of the font in force
  std::set<std::string> substitutions_;
  std::unordered_map<std::uint64_t, std::unique_ptr<plat::fonts::GlyphBits>> glyphs_;
  std::size_t keptBytes_ = 0;
};

}  // namespace kvdldump

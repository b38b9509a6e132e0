// Device-font text drawn with substitute outline fonts.
#include "device_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <numbers>

#include "byte_reader.h"
// After device_text.h, which brings ft2build.h.
#include FT_TRUETYPE_TABLES_H

namespace kvdldump {
namespace {

// Font record fields (kind 2 is the printer-font flag 0x0008).
constexpr std::uint16_t kFlagSimItalic = 0x0001, kFlagSimBold = 0x0002, kFlagByName = 0x0008, kFlagVertical = 0x0080;
constexpr std::uint8_t kSymbolCharset = 2;
// The largest em drawn, as the engine's fonts realise them (a glyph's bits
// stay within 2 MB), and the glyph bits a page keeps (past it the kept
// glyphs are dropped and made again as needed).
constexpr int kMaxEm = 4096;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

// The record's face name: its bytes up to the first zero.
std::string FaceName(const PageRecord& r) {
  // The name starts after the 24 fixed bytes. A record that ends without a zero ends the name too.
  std::string name;
  for (std::uint64_t i = 24; i < r.length && r.bytes[i]; ++i) name += static_cast<char>(r.bytes[i]);
  return name;
}

// The name as the report shows it: ASCII as it is, other bytes as \xNN.
std::string Shown(const std::string& name) {
  std::string out;
  char buf[8];
  for (unsigned char c : name) {
    if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
      out += static_cast<char>(c);
    } else {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

// Only name is lowered, so word must be given in lower case.
bool Says(std::string name, const char* word) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name.find(word) != std::string::npos;
}

std::string FileName(plat::fonts::FaceFile file) {
  std::string path = plat::fonts::FacePath(file);
  return path.substr(path.find_last_of('/') + 1);
}

}  // namespace

// Destroys the kept glyphs, so pointers that Glyph returned for the previous page are no longer
// valid.
void DeviceText::StartPage() {
  active_ = false;
  font_ = 0;
  substitutions_.clear();
  glyphs_.clear();
  keptBytes_ = 0;
}

// active_ is cleared first and set again only once all the state is in place. Any early return
// therefore leaves no device font in force, and Glyph gives null even if some fields have already
// changed.
void DeviceText::SetFont(const PageRecord& r) {
  active_ = false;
  if (r.op != static_cast<std::uint8_t>(Op::kFont) || r.length < 24) return;
  const std::uint8_t* b = r.bytes;
  const std::uint16_t flags = U16(b + 4);
  if (!(flags & kFlagByName)) return;
  const int weight = S16(b + 6), escapement = S16(b + 8);
  const int width = std::abs(S16(b + 10)), height = std::abs(S16(b + 12));
  const std::string name = FaceName(r);
  // A zero height is passed over silently, while an oversized em leaves a line in the page's
  // substitutions.
  if (height == 0 || height > kMaxEm || width > kMaxEm) {
    if (height)
      substitutions_.insert("\"" + Shown(name) + "\" at " + std::to_string(height) + " dots: too large, not drawn");
    return;
  }
  const bool bold = weight >= 600 || (flags & kFlagSimBold);
  const bool italic = (flags & kFlagSimItalic) || Says(name, "italic") || Says(name, "oblique");
  symbol_ = b[2] == kSymbolCharset;
  vertical_ = (flags & kFlagVertical) != 0;

  const std::u16string wide(name.begin(), name.end());
  plat::fonts::FaceSet& set = plat::fonts::Faces();
  // Held to the end of the method, because face comes from the shared set and is still read for
  // its metrics below.
  std::lock_guard hold(set.lock);
  const plat::fonts::FaceRow& row = plat::fonts::MapFace(wide, b[2], b[3]);
  const bool japanese = row.look == plat::fonts::Look::kJapanese;
  // The Japanese look is never asked for in bold, whatever the record's weight.
  style_ = plat::fonts::StyleFor(row, bold && !japanese, italic);
  FT_Face face = set.Get(style_.chain.files[0]);
  if (!face) return;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  const double ascent = os2 ? os2->usWinAscent : face->ascender;
  // Scales font units to dots: an ascent of 1800 in an em of 2000 units at height 100 gives 90.
  ascent_ = static_cast<int>(std::lround(ascent * height / face->units_per_EM));

  // Right angles exactly.
  const int e = ((escapement % 360) + 360) % 360;
  // e lies in 0 to 359 even for negative input: -90 becomes 270, table entry 3, so c = 0 and s =
  // -1 and the baseline runs straight down the page. The computed cosine would be slightly off
  // zero there.
  double c = std::cos(e * std::numbers::pi / 180), s = std::sin(e * std::numbers::pi / 180);
  if (e % 90 == 0) {
    static constexpr int kCos[] = {1, 0, -1, 0}, kSin[] = {0, 1, 0, -1};
    c = kCos[e / 90], s = kSin[e / 90];
  }
  // A record width of 0 means no separate width: the em is as wide as it is high.
  const double w = width ? width : height;
  // Without escapement this scales by w across and by -height upwards, since font outlines have y
  // up and the page has y down.
  transform_ = plat::fonts::EmTransform{w * c, -w * s, -height * s, -height * c};
  alongX_ = c, alongY_ = -s;
  font_ = FontIdentity(r);
  active_ = true;

  std::string line = "\"" + Shown(name) + "\" as " + FileName(style_.chain.files[0]);
  if (row.averageWidth) {
    std::string family;
    for (char16_t ch : std::u16string_view(row.family)) family += ch < 0x80 ? static_cast<char>(ch) : '?';
    line += " narrowed to " + family + "'s width";
  }
  if (italic) line += " slanted";
  if (symbol_) line += " in the symbol encoding";
  // Only remembered here; Glyph adds it to the substitutions, so a font that is selected but draws
  // nothing is not reported.
  current_ = line;
}

// Looks the code up among the kept glyphs of the font in force and makes it on a miss. The pointer
// belongs to this object and lasts until the kept glyphs are dropped, by a later call or by
// StartPage.
const plat::fonts::GlyphBits* DeviceText::Glyph(std::uint16_t code) {
  if (!active_) return nullptr;
  substitutions_.insert(current_);
  const std::uint64_t key = GlyphKey(font_, 0x08, code);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second.get();
  // Tested before the new glyph is made, so the total can pass the limit by one glyph.
  if (keptBytes_ > kKeptBytes) {
    glyphs_.clear();
    keptBytes_ = 0;
  }
  // When the load fails, the default GlyphBits is kept all the same, so the caller gets a non-null
  // result and the code is not tried again.
  auto bits = std::make_unique<plat::fonts::GlyphBits>();
  {
    plat::fonts::FaceSet& set = plat::fonts::Faces();
    std::lock_guard hold(set.lock);
    plat::fonts::PlacedGlyph glyph;
    const char32_t c = symbol_ ? plat::fonts::SymbolCharacter(code) : static_cast<char32_t>(code);
    if (glyph.Load(style_, c, transform_)) *bits = glyph.Bits();
  }
  keptBytes_ += bits->rows.size();
  return glyphs_.emplace(key, std::move(bits)).first->second.get();
}

}  // namespace kvdldump

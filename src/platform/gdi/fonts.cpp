// The engine's font source: faces, metrics, glyphs, strings and text output.
#include "platform/gdi/fonts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "platform/fonts/font_glyphs.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"
// After font_glyphs.h, which brings ft2build.h.
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace plat {
namespace {

constexpr ULONG kTrueType = FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_1BPP;
constexpr ULONG kDbcs = kTrueType | FM_INFO_DBCS_FIXED_PITCH;
constexpr Repertoire kMap = Repertoire::kCharMap;
// Notional units to the em, for every face.
constexpr double kNotionalEm = 2048;

const EngineFace kFaces[] = {
    {u"Arial", u"Arial", 0, 0, 0x22, 400, false, false, kTrueType, kMap},
    {u"Times New Roman", u"Times New Roman", FM_READONLY_EMBED, 0, 0x12, 400, false, false, kTrueType, kMap},
    {u"Tahoma", u"Tahoma", FM_EDITABLE_EMBED, 0, 0x22, 400, false, false, kTrueType, kMap},
    {u"Microsoft Sans Serif", u"Microsoft Sans Serif", FM_NO_EMBEDDING, 0, 0x22, 400, false, false, kTrueType, kMap},
    {u"Arial", u"Arial Bold Italic", 0, 0, 0x22, 700, true, false, kTrueType, kMap},
    {u"Courier New", u"Courier New", 0, 0, 0x31, 400, false, false, kTrueType | FM_INFO_CONSTANT_WIDTH, kMap},
    {u"MS Sans Serif", u"MS Sans Serif", 0, 0, 0x22, 400, false, false, FM_INFO_TECH_BITMAP | FM_INFO_1BPP, kMap},
    {u"Symbol", u"Symbol", 0, 2, 0x02, 400, false, false, kTrueType, Repertoire::kSymbol},
    {u"EUDC", u"EUDC", 0, 128, 0x31, 400, false, false, kTrueType, Repertoire::kEudc},
    {u"\u660E\u671D", u"\u660E\u671D", FM_READONLY_EMBED, 128, 0x11, 400, false, false, kDbcs, kMap},
    {u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", 0, 128, 0x31, 400, false, false, kDbcs, kMap},
    {u"@\u660E\u671D", u"@\u660E\u671D", FM_READONLY_EMBED, 128, 0x11, 400, false, true, kDbcs, kMap},
    {u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", u"@\uFF7A\uFF9E\uFF7C\uFF6F\uFF78", 0, 128, 0x31, 400, false, true, kDbcs,
     kMap},
};

engine::LiveObjects& LiveFonts() {
  static engine::LiveObjects set;
  return set;
}
engine::LiveObjects& LiveStrings() {
  static engine::LiveObjects set;
  return set;
}

FontObject* AsFont(FONTOBJ* pfo) { return pfo && LiveFonts().Contains(pfo) ? static_cast<FontObject*>(pfo) : nullptr; }

std::size_t Length(const char16_t* s) { return std::char_traits<char16_t>::length(s); }

// The character a handle of the face draws: the symbol face's handles are
// codes of the symbol encoding.
char32_t CharacterOf(const EngineFace& face, HGLYPH hg) {
  return face.repertoire == Repertoire::kSymbol ? fonts::SymbolCharacter(hg) : static_cast<char32_t>(hg);
}

// What every font of a face shares, made once: the face's glyph style (its
// look through the window fonts' face mapping), its notional metrics, glyph
// set and kerning pairs.
struct FaceInfo {
  fonts::GlyphStyle style;
  bool loaded = false;         // the face's own font file could be read
  double unitScale = 1;        // notional units per font unit
  const TT_OS2* os2 = nullptr;
  const TT_HoriHeader* hhea = nullptr;
  const TT_Postscript* post = nullptr;
  const TT_Header* head = nullptr;
  FWORD capHeight = 0, xHeight = 0;
  std::vector<std::uint64_t> glyphSet;
  std::vector<FD_KERNINGPAIR> kerning;
};

struct CodeRange {
  WCHAR first, last;
};

// The face's characters as runs of consecutive code points (lock held).
std::vector<CodeRange> FaceRanges(const EngineFace& face, FT_Face file) {
  if (face.repertoire == Repertoire::kSymbol) return {{0xF020, 0xF0FF}};
  if (face.repertoire == Repertoire::kEudc) return {{0xE000, 0xF8FF}};
  std::vector<CodeRange> ranges;
  if (!file) return ranges;
  FT_UInt index = 0;
  for (FT_ULong c = FT_Get_First_Char(file, &index); index; c = FT_Get_Next_Char(file, c, &index)) {
    if (c < 0x20 || c > 0xFFFF || (c >= 0xD800 && c < 0xE000)) continue;
    if (!ranges.empty() && FT_ULong{ranges.back().last} + 1 == c) ranges.back().last = static_cast<WCHAR>(c);
    else ranges.push_back({static_cast<WCHAR>(c), static_cast<WCHAR>(c)});
  }
  return ranges;
}

// The laid-out glyph set of the ranges: header and runs, then the handles.
std::vector<std::uint64_t> MakeGlyphSet(const std::vector<CodeRange>& ranges) {
  const std::size_t head = offsetof(FD_GLYPHSET, awcrun) + ranges.size() * sizeof(WCRUN);
  std::size_t glyphs = 0;
  for (const CodeRange& r : ranges) glyphs += static_cast<std::size_t>(r.last - r.first) + 1;
  std::vector<std::uint64_t> storage((head + glyphs * sizeof(HGLYPH) + 7) / 8, 0);
  auto* set = reinterpret_cast<FD_GLYPHSET*>(storage.data());
  set->cjThis = static_cast<ULONG>(head);
  set->flAccel = GS_UNICODE_HANDLES;
  set->cGlyphsSupported = static_cast<ULONG>(glyphs);
  set->cRuns = static_cast<ULONG>(ranges.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(storage.data()) + head);
  // The runs run on past the one the record declares.
  auto* runs = reinterpret_cast<WCRUN*>(reinterpret_cast<BYTE*>(storage.data()) + offsetof(FD_GLYPHSET, awcrun));
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    WCRUN& run = runs[i];
    run.wcLow = ranges[i].first;
    run.cGlyphs = static_cast<USHORT>(ranges[i].last - ranges[i].first + 1);
    run.phg = handles;
    for (USHORT k = 0; k < run.cGlyphs; ++k) *handles++ = static_cast<HGLYPH>(run.wcLow + k);
  }
  return storage;
}

std::uint16_t Big16(const FT_Byte* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

// The pairs of the font's kerning table (its horizontal format-0
// subtables) between characters of the ranges, in notional units narrowed
// as the glyphs are (lock held). A table that runs past its end is read as
// far as it holds.
std::vector<FD_KERNINGPAIR> MakeKerningPairs(FT_Face file, const std::vector<CodeRange>& ranges, double scale) {
  std::vector<FD_KERNINGPAIR> pairs;
  FT_ULong length = 0;
  if (file && FT_Load_Sfnt_Table(file, TTAG_kern, 0, nullptr, &length) == 0 && length >= 4) {
    std::vector<FT_Byte> table(length);
    if (FT_Load_Sfnt_Table(file, TTAG_kern, 0, table.data(), &length) == 0) {
      // The characters of each glyph.
      std::unordered_multimap<FT_UInt, WCHAR> chars;
      for (const CodeRange& r : ranges)
        for (std::uint32_t c = r.first; c <= r.last; ++c)
          if (FT_UInt g = FT_Get_Char_Index(file, c)) chars.emplace(g, static_cast<WCHAR>(c));
      const std::size_t tables = Big16(table.data() + 2);
      std::size_t at = 4;
      for (std::size_t t = 0; t < tables && at + 14 <= table.size(); ++t) {
        const std::size_t size = Big16(table.data() + at + 2);
        const std::uint16_t coverage = Big16(table.data() + at + 4);
        // Format 0, horizontal, kerning values (not minimums), not cross-stream.
        if ((coverage & 0xFF07) == 0x0001) {
          const std::size_t count = Big16(table.data() + at + 6);
          for (std::size_t k = 0; k < count && at + 14 + 6 * k + 6 <= table.size(); ++k) {
            const FT_Byte* e = table.data() + at + 14 + 6 * k;
            const auto value = static_cast<std::int16_t>(Big16(e + 4));
            const auto kern = static_cast<FWORD>(std::lround(value * scale));
            if (kern == 0) continue;
            auto [f0, f1] = chars.equal_range(Big16(e));
            auto [s0, s1] = chars.equal_range(Big16(e + 2));
            for (auto f = f0; f != f1; ++f)
              for (auto s = s0; s != s1; ++s) pairs.push_back(FD_KERNINGPAIR{f->second, s->second, kern});
          }
        }
        if (size < 6) break;
        at += size;
      }
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const FD_KERNINGPAIR& a, const FD_KERNINGPAIR& b) {
    return a.wcFirst != b.wcFirst ? a.wcFirst < b.wcFirst : a.wcSecond < b.wcSecond;
  });
  pairs.erase(std::unique(pairs.begin(), pairs.end(),
                          [](const FD_KERNINGPAIR& a, const FD_KERNINGPAIR& b) {
                            return a.wcFirst == b.wcFirst && a.wcSecond == b.wcSecond;
                          }),
              pairs.end());
  pairs.push_back(FD_KERNINGPAIR{0, 0, 0});
  return pairs;
}

// The height of a letter's ink above the baseline, in font units (lock held).
FWORD LetterHeight(FT_Face file, char32_t c) {
  FT_UInt index = file ? FT_Get_Char_Index(file, c) : 0;
  if (!index) return 0;
  FT_Set_Transform(file, nullptr, nullptr);
  if (FT_Load_Glyph(file, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) != 0) return 0;
  return static_cast<FWORD>(file->glyph->metrics.horiBearingY);
}

FaceInfo MakeFaceInfo(const EngineFace& face) {
  FaceInfo info;
  const fonts::FaceRow& row = fonts::MapFace(face.family, face.charSet, face.pitchAndFamily);
  info.style = fonts::StyleFor(row, face.weight >= 700 && row.look != fonts::Look::kJapanese, face.italic);
  FT_Face file = fonts::Faces().Get(info.style.chain.files[0]);
  const std::vector<CodeRange> ranges = FaceRanges(face, file);
  info.glyphSet = MakeGlyphSet(ranges);
  if (!file) {
    info.kerning.push_back(FD_KERNINGPAIR{0, 0, 0});
    return info;
  }
  info.loaded = true;
  info.unitScale = kNotionalEm / file->units_per_EM;
  info.os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(file, FT_SFNT_OS2));
  info.hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(file, FT_SFNT_HHEA));
  info.post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(file, FT_SFNT_POST));
  info.head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(file, FT_SFNT_HEAD));
  const bool os2v2 = info.os2 && info.os2->version >= 2;
  info.capHeight = os2v2 && info.os2->sCapHeight ? info.os2->sCapHeight : LetterHeight(file, U'H');
  info.xHeight = os2v2 && info.os2->sxHeight ? info.os2->sxHeight : LetterHeight(file, U'x');
  info.kerning = MakeKerningPairs(file, ranges, info.unitScale * info.style.narrow);
  return info;
}

// Every face's shared part, made on first use (the font files' lock held
// while it is made).
const FaceInfo& InfoOf(std::size_t faceIndex) {
  static const std::vector<FaceInfo> infos = [] {
    std::vector<FaceInfo> all;
    fonts::FaceSet& set = fonts::Faces();
    std::lock_guard hold(set.lock);
    for (const EngineFace& face : kFaces) all.push_back(MakeFaceInfo(face));
    return all;
  }();
  return infos[std::min(faceIndex, infos.size() - 1)];
}

FWORD Notional(double units, double scale) {
  return static_cast<FWORD>(std::clamp<long>(std::lround(units * scale), -32768, 32767));
}

// The font's transform as ems to device pixels: notional units are y-down
// ems of 2048.
fonts::EmTransform EmTransformOf(const XFORML& m) {
  return fonts::EmTransform{kNotionalEm * m.eM11, kNotionalEm * m.eM12, -kNotionalEm * m.eM21,
                            -kNotionalEm * m.eM22};
}

bool SameXform(const XFORML& a, const XFORML& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

std::span<const EngineFace> EngineFaces() { return kFaces; }

const FD_GLYPHSET* EngineGlyphSet(std::size_t faceIndex) {
  if (faceIndex >= std::size(kFaces)) return nullptr;
  return reinterpret_cast<const FD_GLYPHSET*>(InfoOf(faceIndex).glyphSet.data());
}

std::span<const FD_KERNINGPAIR> EngineKerningPairs(std::size_t faceIndex) {
  if (faceIndex >= std::size(kFaces)) return {};
  return InfoOf(faceIndex).kerning;
}

FontObject::FontObject(std::size_t faceIndex, LONG emHeight, ULONG uniq)
    : FONTOBJ{}, xform(XFORML{1, 0, 0, 1, 0, 0}), face_(&kFaces[std::min(faceIndex, std::size(kFaces) - 1)]),
      index_(static_cast<std::size_t>(face_ - kFaces)), em_(std::clamp<LONG>(emHeight, 2, 4096)) {
  const FaceInfo& info = InfoOf(index_);
  const double scale = info.unitScale, narrow = info.style.narrow;
  iUniq = uniq;
  iFace = static_cast<ULONG>(index_ + 1);
  flFontType = (face_->flInfo & FM_INFO_TECH_BITMAP) ? FO_TYPE_RASTER : FO_TYPE_TRUETYPE;
  if (face_->vertical) flFontType |= FO_VERT_FACE;
  sizLogResPpi = SIZE{600, 600};
  // Notional units to device pixels: an em of 2048 units is em_ pixels.
  xform.matrix = XFORML{static_cast<FLOATL>(em_ / kNotionalEm), 0, 0, static_cast<FLOATL>(em_ / kNotionalEm), 0, 0};
  made_ = xform.matrix;

  // The metrics record with the four names after it.
  const char16_t* style = face_->italic ? (face_->weight >= 700 ? u"Bold Italic" : u"Italic")
                                        : (face_->weight >= 700 ? u"Bold" : u"Regular");
  const char16_t* names[] = {face_->family, style, face_->face, face_->face};
  std::size_t size = sizeof(IFIMETRICS);
  PTRDIFF offsets[4];
  for (int i = 0; i < 4; ++i) {
    offsets[i] = static_cast<PTRDIFF>(size);
    size += (Length(names[i]) + 1) * sizeof(char16_t);
  }
  ifi_.assign((size + 7) & ~std::size_t{7}, 0);
  for (int i = 0; i < 4; ++i) {
    std::memcpy(ifi_.data() + offsets[i], names[i], (Length(names[i]) + 1) * sizeof(char16_t));
  }
  IFIMETRICS* m = Metrics();
  m->cjThis = static_cast<ULONG>(ifi_.size());
  m->dpwszFamilyName = offsets[0];
  m->dpwszStyleName = offsets[1];
  m->dpwszFaceName = offsets[2];
  m->dpwszUniqueName = offsets[3];
  m->jWinCharSet = face_->charSet;
  m->jWinPitchAndFamily = face_->pitchAndFamily;
  m->usWinWeight = face_->weight;
  m->flInfo = face_->flInfo;
  m->fsSelection = static_cast<USHORT>((face_->italic ? FM_SEL_ITALIC : 0) | (face_->weight >= 700 ? FM_SEL_BOLD : 0) |
                                       (!face_->italic && face_->weight < 700 ? FM_SEL_REGULAR : 0));
  m->fsType = face_->fsType;
  m->fwdUnitsPerEm = static_cast<FWORD>(kNotionalEm);
  const TT_OS2* os2 = info.os2;
  const TT_HoriHeader* hhea = info.hhea;
  // Without a readable font file the metrics are those of a plain face.
  m->fwdWinAscender = os2 ? Notional(os2->usWinAscent, scale) : 1638;
  m->fwdWinDescender = os2 ? Notional(os2->usWinDescent, scale) : 410;
  m->fwdMacAscender = hhea ? Notional(hhea->Ascender, scale) : m->fwdWinAscender;
  m->fwdMacDescender = hhea ? Notional(hhea->Descender, scale) : static_cast<FWORD>(-m->fwdWinDescender);
  m->fwdMacLineGap = hhea ? Notional(hhea->Line_Gap, scale) : 0;
  m->fwdTypoAscender = os2 ? Notional(os2->sTypoAscender, scale) : m->fwdMacAscender;
  m->fwdTypoDescender = os2 ? Notional(os2->sTypoDescender, scale) : m->fwdMacDescender;
  m->fwdTypoLineGap = os2 ? Notional(os2->sTypoLineGap, scale) : 0;
  // A double-byte face's average is its half-width character, as in the
  // Windows Japanese faces.
  const bool japanese = info.style.row && info.style.row->look == fonts::Look::kJapanese;
  m->fwdAveCharWidth = japanese || !os2 ? static_cast<FWORD>(kNotionalEm / 2) : Notional(os2->xAvgCharWidth, scale * narrow);
  m->fwdMaxCharInc = hhea ? Notional(hhea->advance_Width_Max, scale * narrow) : static_cast<FWORD>(kNotionalEm);
  m->fwdCapHeight = Notional(info.capHeight, scale);
  m->fwdXHeight = Notional(info.xHeight, scale);
  if (os2) {
    m->fwdSubscriptXSize = Notional(os2->ySubscriptXSize, scale * narrow);
    m->fwdSubscriptYSize = Notional(os2->ySubscriptYSize, scale);
    m->fwdSubscriptXOffset = Notional(os2->ySubscriptXOffset, scale * narrow);
    m->fwdSubscriptYOffset = Notional(os2->ySubscriptYOffset, scale);
    m->fwdSuperscriptXSize = Notional(os2->ySuperscriptXSize, scale * narrow);
    m->fwdSuperscriptYSize = Notional(os2->ySuperscriptYSize, scale);
    m->fwdSuperscriptXOffset = Notional(os2->ySuperscriptXOffset, scale * narrow);
    m->fwdSuperscriptYOffset = Notional(os2->ySuperscriptYOffset, scale);
    m->fwdStrikeoutSize = Notional(os2->yStrikeoutSize, scale);
    m->fwdStrikeoutPosition = Notional(os2->yStrikeoutPosition, scale);
    std::memcpy(&m->panose, os2->panose, sizeof m->panose);
    std::memcpy(m->achVendId, os2->achVendID, 4);
  }
  if (info.post) {
    m->fwdUnderscoreSize = Notional(info.post->underlineThickness, scale);
    m->fwdUnderscorePosition = Notional(info.post->underlinePosition, scale);
  }
  if (info.head) {
    m->fwdLowestPPEm = static_cast<FWORD>(info.head->Lowest_Rec_PPEM);
    m->rclFontBox = RECTL{Notional(info.head->xMin, scale * narrow), Notional(info.head->yMax, scale),
                          Notional(info.head->xMax, scale * narrow), Notional(info.head->yMin, scale)};
  }
  m->chFirstChar = 0x20;
  m->chLastChar = 0xFF;
  m->chDefaultChar = '?';
  m->chBreakChar = ' ';
  const auto* set = reinterpret_cast<const FD_GLYPHSET*>(info.glyphSet.data());
  const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
  if (set->cRuns) {
    m->wcFirstChar = runs[0].wcLow;
    m->wcLastChar = static_cast<WCHAR>(runs[set->cRuns - 1].wcLow + runs[set->cRuns - 1].cGlyphs - 1);
  }
  m->wcDefaultChar = u'?';
  m->wcBreakChar = u' ';
  m->ptlBaseline = POINTL{1, 0};
  m->ptlAspect = POINTL{1, 1};
  // The caret leans with the slant of a simulated italic.
  m->ptlCaret = face_->italic ? POINTL{static_cast<LONG>(std::lround(fonts::kItalicSlant * 1024)), 1024} : POINTL{0, 1};
  m->lItalicAngle = face_->italic ? -static_cast<LONG>(std::lround(std::atan(fonts::kItalicSlant) * 1800 / std::numbers::pi))
                                  : 0;
  m->cKerningPairs = static_cast<ULONG>(info.kerning.empty() ? 0 : info.kerning.size() - 1);
  cxMax = static_cast<ULONG>(std::lround(m->fwdMaxCharInc * em_ / kNotionalEm) + 1);
  LiveFonts().Add(this);
}

FontObject::~FontObject() { LiveFonts().Remove(this); }

LONG FontObject::Ascent() const {
  return std::lround(Metrics()->fwdWinAscender * em_ / kNotionalEm);
}

LONG FontObject::Descent() const {
  return std::lround(Metrics()->fwdWinDescender * em_ / kNotionalEm);
}

LONG FontObject::Advance(HGLYPH hg) const {
  if (auto it = advances_.find(hg); it != advances_.end()) return it->second;
  const FaceInfo& info = InfoOf(index_);
  double ems = 0.5;
  {
    fonts::FaceSet& set = fonts::Faces();
    std::lock_guard hold(set.lock);
    fonts::PlacedGlyph glyph;
    if (glyph.Load(info.style, CharacterOf(*face_, hg), fonts::EmTransform{})) ems = glyph.AdvanceEms();
  }
  const LONG advance = std::max<LONG>(0, std::lround(ems * em_));
  advances_.emplace(hg, advance);
  return advance;
}

FontObject::Glyph* FontObject::GetGlyph(HGLYPH hg) {
  // Glyphs are made at the transform in force: a changed one makes them anew.
  if (!SameXform(made_, xform.matrix)) {
    glyphs_.clear();
    made_ = xform.matrix;
  }
  auto it = glyphs_.find(hg);
  if (it != glyphs_.end()) return it->second.get();
  const LONG advance = Advance(hg);
  auto g = std::make_unique<Glyph>();
  g->path = std::make_unique<PathObject>();
  fonts::GlyphBits bits;
  // The face's part is made before the font files' lock is taken (its making
  // takes the lock).
  const FaceInfo& info = InfoOf(index_);
  {
    fonts::FaceSet& set = fonts::Faces();
    std::lock_guard hold(set.lock);
    fonts::PlacedGlyph glyph;
    if (!glyph.Load(info.style, CharacterOf(*face_, hg), EmTransformOf(xform.matrix))) return nullptr;
    bits = glyph.Bits();
    // The outline in 28.4 from the origin, device y down.
    struct ToPath : fonts::OutlineVisitor {
      PathObject& path;
      explicit ToPath(PathObject& p) : path(p) {}
      static POINTFIX Fix(const FT_Vector& v) {
        return POINTFIX{static_cast<FIX>((v.x + 2) >> 2), static_cast<FIX>((-v.y + 2) >> 2)};
      }
      void Move(const FT_Vector& to) override { path.MoveTo(Fix(to)); }
      void Line(const FT_Vector& to) override { path.LineTo(Fix(to)); }
      void Cubic(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to) override {
        path.BezierTo(Fix(c1), Fix(c2), Fix(to));
      }
      void Close() override { path.CloseFigure(); }
    } sink(*g->path);
    fonts::WalkOutline(glyph.Outline(), sink);
  }

  // The bits as a GLYPHBITS block; a glyph without ink has an empty bitmap.
  g->bits.assign(offsetof(GLYPHBITS, aj) + bits.rows.size() + 4, 0);
  auto* gb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
  gb->ptlOrigin = POINTL{bits.left, bits.top};
  gb->sizlBitmap = SIZEL{bits.width, bits.height};
  std::copy(bits.rows.begin(), bits.rows.end(), gb->aj);
  g->data.hg = hg;
  g->data.fxD = advance * 16;
  g->data.fxA = bits.left * 16;
  g->data.fxAB = (bits.left + bits.width) * 16;
  g->data.fxInkTop = -bits.top * 16;
  g->data.fxInkBottom = -(bits.top + bits.height) * 16;
  g->data.rclInk = RECTL{bits.left, bits.top, bits.left + bits.width, bits.top + bits.height};
  // The advance along the transformed baseline, in 32.32.
  const XFORML& x = xform.matrix;
  const double along = std::hypot(static_cast<double>(x.eM11), static_cast<double>(x.eM12));
  const double ux = along > 0 ? x.eM11 / along : 1, uy = along > 0 ? x.eM12 / along : 0;
  g->data.ptqD.x.QuadPart = static_cast<LONGLONG>(std::llround(advance * ux * 4294967296.0));
  g->data.ptqD.y.QuadPart = static_cast<LONGLONG>(std::llround(advance * uy * 4294967296.0));
  Glyph* out = g.get();
  glyphs_.emplace(hg, std::move(g));
  return out;
}

StringObject::StringObject(FontObject& f, std::u16string t, POINTL origin) : STROBJ{}, font(f), text(std::move(t)) {
  positions.resize(text.size());
  defs.resize(text.size());
  LONG x = origin.x;
  rclBkGround = RECTL{origin.x, origin.y - font.Ascent(), origin.x, origin.y + font.Descent()};
  for (std::size_t i = 0; i < text.size(); ++i) {
    HGLYPH hg = text[i];
    positions[i].hg = hg;
    positions[i].pgdf = &defs[i];
    positions[i].ptl = POINTL{x, origin.y};
    x += font.Advance(hg);
  }
  rclBkGround.right = x;
  cGlyphs = static_cast<ULONG>(text.size());
  flAccel = SO_HORIZONTAL | SO_FLAG_DEFAULT_PLACEMENT;
  pgp = positions.data();
  pwszOrg = text.data();
  LiveStrings().Add(this);
}

StringObject::~StringObject() { LiveStrings().Remove(this); }

}  // namespace plat

extern "C" IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  return font ? font->Metrics() : nullptr;
}

extern "C" XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  return font ? &font->xform : nullptr;
}

extern "C" ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
  plat::FontObject* font = plat::AsFont(pfo);
  if (!font || cGlyph == 0 || !phg || !ppvGlyph || (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) return 0;
  if (plat::FaultHits(plat::FaultPoint::FontGetGlyphs) || plat::FaultShortBy(plat::FaultPoint::FontGetGlyphs) >= 1) {
    return 0;
  }
  plat::FontObject::Glyph* g = font->GetGlyph(*phg);
  if (!g) return 0;
  if (iMode == FO_GLYPHBITS) {
    g->data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(g->bits.data());
  } else {
    g->data.gdf.ppo = g->path.get();
  }
  *ppvGlyph = &g->data;
  return 1;
}

extern "C" FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* pfo) {
  plat::FontObject* font = plat::AsFont(pfo);
  // The sets are made once and never written after.
  if (!font) return nullptr;
  const auto face = static_cast<std::size_t>(&font->Face() - plat::EngineFaces().data());
  return const_cast<FD_GLYPHSET*>(plat::EngineGlyphSet(face));
}

extern "C" ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
  FD_GLYPHSET* set = FONTOBJ_pfdg(pfo);
  if (!set) return 0;
  if (phg) {
    const auto* runs = reinterpret_cast<const WCRUN*>(reinterpret_cast<const BYTE*>(set) + offsetof(FD_GLYPHSET, awcrun));
    for (ULONG i = 0; i < set->cRuns; ++i) {
      const WCRUN& run = runs[i];
      std::copy(run.phg, run.phg + run.cGlyphs, phg);
      phg += run.cGlyphs;
    }
  }
  return set->cGlyphsSupported;
}

extern "C" ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform) {
  if (!pxo) return 0xFFFFFFFFu;
  // Only the engine's own transforms carry a matrix.
  auto* x = static_cast<plat::XformObject*>(pxo);
  if (pxform) *pxform = x->matrix;
  const XFORML& m = x->matrix;
  if (m.eM12 != 0 || m.eM21 != 0) return GX_GENERAL;
  if (m.eM11 != 1 || m.eM22 != 1) return GX_SCALE;
  return (m.eDx != 0 || m.eDy != 0) ? GX_OFFSET : GX_IDENTITY;
}

namespace plat {
namespace {

// Withdraws the glyph data of the batch handed out last.
void ReleaseBatch(StringObject& s) {
  for (std::size_t i = s.batchBegin; i < s.batchEnd; ++i) s.defs[i].pgb = nullptr;
  s.batchBits.reset();
  s.batchBegin = s.batchEnd = 0;
}

}  // namespace
}  // namespace plat

extern "C" void STROBJ_vEnumStart(STROBJ* pstro) {
  if (!pstro || !plat::LiveStrings().Contains(pstro)) return;
  auto* s = static_cast<plat::StringObject*>(pstro);
  plat::ReleaseBatch(*s);
  s->next = 0;
}

extern "C" BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
  if (pc) *pc = 0;
  if (!pstro || !pc || !ppgpos || !plat::LiveStrings().Contains(pstro)) return FALSE;
  auto* s = static_cast<plat::StringObject*>(pstro);
  std::size_t left = s->positions.size() - s->next;
  std::size_t n = s->batch ? std::min<std::size_t>(s->batch, left) : left;
  // The glyphs handed out carry a copy of their bits, each at an 8-byte
  // boundary in one block that lives until the next request. A glyph the
  // batch holds more than once has one copy, as GDI's glyph cache hands out
  // one entry per glyph.
  plat::ReleaseBatch(*s);
  std::vector<plat::FontObject::Glyph*> glyphs(n);
  std::unordered_map<const plat::FontObject::Glyph*, std::size_t> copyAt;  // in words
  std::size_t words = 0;
  for (std::size_t i = 0; i < n; ++i) {
    glyphs[i] = s->font.GetGlyph(s->positions[s->next + i].hg);
    if (glyphs[i] && copyAt.emplace(glyphs[i], words).second) words += (glyphs[i]->bits.size() + 7) / 8;
  }
  // Every glyph's bytes are copied in whole: the block needs no clearing first.
  s->batchBits = std::make_unique_for_overwrite<std::uint64_t[]>(std::max<std::size_t>(words, 1));
  s->batchBegin = s->next;
  s->batchEnd = s->next + n;
  for (const auto& [glyph, at] : copyAt) std::memcpy(s->batchBits.get() + at, glyph->bits.data(), glyph->bits.size());
  for (std::size_t i = 0; i < n; ++i) {
    s->defs[s->next + i].pgb =
        glyphs[i] ? reinterpret_cast<GLYPHBITS*>(s->batchBits.get() + copyAt.find(glyphs[i])->second) : nullptr;
  }
  *ppgpos = s->positions.data() + s->next;
  *pc = static_cast<ULONG>(n);
  s->next += n;
  return s->next < s->positions.size() ? TRUE : FALSE;
}

namespace plat {
namespace {

// The glyph's rectangle at its position; false when it lies too far out to
// be placed on any surface.
bool GlyphRect(const GLYPHPOS& gp, const GLYPHBITS& gb, RECTL* out) {
  std::int64_t left = static_cast<std::int64_t>(gp.ptl.x) + gb.ptlOrigin.x;
  std::int64_t top = static_cast<std::int64_t>(gp.ptl.y) + gb.ptlOrigin.y;
  if (left < INT32_MIN / 2 || left > INT32_MAX / 2 || top < INT32_MIN / 2 || top > INT32_MAX / 2) return false;
  *out = RECTL{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + gb.sizlBitmap.cx),
               static_cast<LONG>(top + gb.sizlBitmap.cy)};
  return true;
}

// Calls f(bits, rectangle) for each glyph of the string that has bits and
// can be placed; false as soon as f fails.
template <class F>
bool EachGlyph(STROBJ* pstro, F&& f) {
  STROBJ_vEnumStart(pstro);
  ULONG count = 0;
  GLYPHPOS* gp = nullptr;
  BOOL more;
  do {
    more = STROBJ_bEnum(pstro, &count, &gp);
    for (ULONG i = 0; i < count; ++i) {
      GLYPHBITS* gb = gp[i].pgdf ? gp[i].pgdf->pgb : nullptr;
      RECTL box;
      if (!gb || gb->sizlBitmap.cx <= 0 || gb->sizlBitmap.cy <= 0 || !GlyphRect(gp[i], *gb, &box)) continue;
      if (!f(*gb, box)) return false;
    }
  } while (more);
  return true;
}

// Text on a device surface goes through the surface's hooked DrvBitBlt, as
// filled paths do: the opaque box, then the glyphs' set bits cut into
// rectangles of whole spans, then the extra rectangles, each inside the
// clip region. The driver's DrvTextOut is not called back: a driver that
// hooks text on its own surface may not hand it back to the engine, and
// calling it would come back here forever.
BOOL DeviceTextOut(SURFOBJ* pso, STROBJ* pstro, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                   BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  if (!engine::DeviceBitBlt(pso)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (prclOpaque && pboOpaque && !engine::DrawRects(pso, {*prclOpaque}, pco, pboOpaque, pptlOrg, ROP3_PATCOPY)) {
    return FALSE;
  }
  if (!pboFore) return TRUE;
  std::vector<RECTL> rects;
  std::vector<std::pair<LONG, LONG>> spans;
  EachGlyph(pstro, [&](const GLYPHBITS& gb, const RECTL& box) {
    const LONG rowBytes = (gb.sizlBitmap.cx + 7) / 8;
    engine::SpanRects glyph;
    for (LONG y = 0; y < gb.sizlBitmap.cy; ++y) {
      const BYTE* row = gb.aj + static_cast<std::ptrdiff_t>(y) * rowBytes;
      spans.clear();
      for (LONG x = 0; x < gb.sizlBitmap.cx;) {
        if (!engine::ReadPixel(row, BMF_1BPP, x)) {
          ++x;
          continue;
        }
        LONG start = x;
        while (x < gb.sizlBitmap.cx && engine::ReadPixel(row, BMF_1BPP, x)) ++x;
        spans.emplace_back(box.left + start, box.left + x);
      }
      glyph.Row(box.top + y, spans);
    }
    auto pieces = glyph.Finish();
    rects.insert(rects.end(), pieces.begin(), pieces.end());
    return true;
  });
  for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) rects.push_back(*r);
  return engine::DrawRects(pso, rects, pco, pboFore, pptlOrg, engine::Rop3FromR2(mix & 0xFF));
}

}  // namespace
}  // namespace plat

extern "C" BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                           RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  (void)pfo;
  const bool bitmap = plat::engine::IsDrawable(pso);
  if ((!bitmap && !plat::engine::FindSurface(pso)) || !pstro || !plat::LiveStrings().Contains(pstro)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!bitmap) {
    return plat::DeviceTextOut(pso, pstro, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
  }
  if (prclOpaque && pboOpaque &&
      !plat::engine::BitBlt(pso, nullptr, nullptr, pco, nullptr, prclOpaque, nullptr, nullptr, pboOpaque, pptlOrg,
                            MakeRop4(ROP3_PATCOPY, ROP3_PATCOPY))) {
    return FALSE;
  }
  if (!pboFore) return TRUE;
  const BYTE fore = plat::engine::Rop3FromR2(mix & 0xFF);
  bool drawn = plat::EachGlyph(pstro, [&](const GLYPHBITS& gb, const RECTL& box) {
    // The glyph's bits are the mask: set bits take the brush.
    SURFOBJ mask{};
    mask.sizlBitmap = gb.sizlBitmap;
    mask.pvBits = mask.pvScan0 = const_cast<BYTE*>(gb.aj);
    mask.lDelta = (gb.sizlBitmap.cx + 7) / 8;
    mask.iBitmapFormat = BMF_1BPP;
    POINTL zero{0, 0};
    return plat::engine::BitBlt(pso, nullptr, &mask, pco, nullptr, &box, nullptr, &zero, pboFore, pptlOrg,
                                MakeRop4(fore, 0xAA)) != FALSE;
  });
  if (!drawn) return FALSE;
  for (RECTL* r = prclExtra; r && (r->left | r->top | r->right | r->bottom); ++r) {
    if (!plat::engine::BitBlt(pso, nullptr, nullptr, pco, nullptr, r, nullptr, nullptr, pboFore, pptlOrg,
                              MakeRop4(fore, fore))) {
      return FALSE;
    }
  }
  return TRUE;
}

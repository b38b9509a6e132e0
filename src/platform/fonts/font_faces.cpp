// The font files and the face-name table.
#include "platform/fonts/font_faces.h"

#include <string>

namespace plat::fonts {
namespace {

constexpr BYTE kAnsi = 0;
constexpr BYTE kShiftJis = 128;
// Pitch and family bits: FIXED_PITCH 1, VARIABLE_PITCH 2, FF_ROMAN 0x10,
// FF_SWISS 0x20, FF_MODERN 0x30.
constexpr BYTE kSwiss = 0x22;
constexpr BYTE kRoman = 0x12;
constexpr BYTE kModernFixed = 0x31;
constexpr BYTE kRomanFixed = 0x11;
// Average widths of the Windows faces the sans and serif looks stand in for,
// in thousandths of the em (the mono look matches already).
constexpr USHORT kArialWidth = 441;
constexpr USHORT kTimesWidth = 401;

// Order matters in two ways: MapFace takes the first row whose name matches, and RowNamed falls
// back to the first row. The names MapFace passes to RowNamed must stay in this table exactly as
// spelled there, or the fallback silently becomes Arial.
const FaceRow kRows[] = {
    {u"Arial", u"Arial", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"Microsoft Sans Serif", u"Microsoft Sans Serif", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"Tahoma", u"Tahoma", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"Times New Roman", u"Times New Roman", Look::kSerif, kAnsi, kRoman, kTimesWidth},
    {u"Courier New", u"Courier New", Look::kMono, kAnsi, kModernFixed, 0},
    {u"DejaVu Sans", u"DejaVu Sans", Look::kSans, kAnsi, kSwiss, 0},
    {u"DejaVu Serif", u"DejaVu Serif", Look::kSerif, kAnsi, kRoman, 0},
    {u"DejaVu Sans Mono", u"DejaVu Sans Mono", Look::kMono, kAnsi, kModernFixed, 0},
    {u"MS UI Gothic", u"MS UI Gothic", Look::kJapanese, kShiftJis, kSwiss, 0},
    {u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", Look::kJapanese, kShiftJis,
     kModernFixed, 0},
    {u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", Look::kJapanese,
     kShiftJis, kSwiss, 0},
    {u"\uFF2D\uFF33 \u660E\u671D", u"\uFF2D\uFF33 \u660E\u671D", Look::kJapanese, kShiftJis, kRomanFixed, 0},
    {u"\uFF2D\uFF33 \uFF30\u660E\u671D", u"\uFF2D\uFF33 \uFF30\u660E\u671D", Look::kJapanese, kShiftJis, kRoman, 0},
    {u"Droid Sans Fallback", u"Droid Sans Fallback", Look::kJapanese, kShiftJis, kSwiss, 0},
    // Aliases.
    {u"MS Shell Dlg", u"Microsoft Sans Serif", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"MS Shell Dlg 2", u"Tahoma", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"MS Sans Serif", u"Microsoft Sans Serif", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"Helvetica", u"Arial", Look::kSans, kAnsi, kSwiss, kArialWidth},
    {u"Times", u"Times New Roman", Look::kSerif, kAnsi, kRoman, kTimesWidth},
    {u"Courier", u"Courier New", Look::kMono, kAnsi, kModernFixed, 0},
    {u"MS Gothic", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", Look::kJapanese, kShiftJis, kModernFixed, 0},
    {u"MS PGothic", u"\uFF2D\uFF33 \uFF30\u30B4\u30B7\u30C3\u30AF", Look::kJapanese, kShiftJis, kSwiss, 0},
    {u"MS Mincho", u"\uFF2D\uFF33 \u660E\u671D", Look::kJapanese, kShiftJis, kRomanFixed, 0},
    {u"MS PMincho", u"\uFF2D\uFF33 \uFF30\u660E\u671D", Look::kJapanese, kShiftJis, kRoman, 0},
    {u"\u660E\u671D", u"\uFF2D\uFF33 \u660E\u671D", Look::kJapanese, kShiftJis, kRomanFixed, 0},
    {u"\u30B4\u30B7\u30C3\u30AF", u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", Look::kJapanese, kShiftJis, kModernFixed,
     0},
};

// Indexed by the value of FaceFile, so the order here must be the order of that enum.
const char* const kFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf",
    "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
};
// This catches a file added or removed on one side only. It does not notice two entries that
// changed places.
static_assert(std::size(kFiles) == static_cast<std::size_t>(FaceFile::kCount));

// Only A to Z are folded ('A', 65, becomes 97); full-width letters such as U+FF2D stay as they are
// and must match exactly.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Unlike MapFace this compares exactly, case included, and gives the first row when nothing
// matches, so the reference is valid for any name.
const FaceRow& RowNamed(std::u16string_view name) {
  for (const FaceRow& row : kRows)
    if (name == row.name) return row;
  return kRows[0];
}

}  // namespace

std::span<const FaceRow> FaceRows() { return kRows; }

bool SameFaceName(std::u16string_view a, std::u16string_view b) {
  // Equal lengths are settled first, which keeps b[i] in range in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

const FaceRow& MapFace(std::u16string_view name, BYTE charSet, BYTE pitchAndFamily) {
  // One "@" is dropped, no more. A name of "@" alone becomes empty, matches no row and is chosen
  // by the bits below.
  if (!name.empty() && name[0] == u'@') name.remove_prefix(1);
  for (const FaceRow& row : kRows) {
    if (!SameFaceName(name, row.name)) continue;
    // Leaving the loop leads to the Shift-JIS choice below: "Arial" with charset 128 gives MS UI
    // Gothic. The reverse is not refused, so a Japanese name with charset 0 still gets its
    // Japanese row.
    if (charSet == kShiftJis && row.look != Look::kJapanese) break;
    return row;
  }
  if (charSet == kShiftJis) return RowNamed(u"MS UI Gothic");
  // The upper four bits hold the family and the lower two the pitch. Roman is tested first, so
  // 0x11 (roman and fixed) gives Times New Roman, while 0x21 (swiss and fixed) falls to the next
  // test and gives Courier New.
  if ((pitchAndFamily & 0xF0) == 0x10) return RowNamed(u"Times New Roman");
  if ((pitchAndFamily & 0xF0) == 0x30 || (pitchAndFamily & 0x03) == 1) return RowNamed(u"Courier New");
  return RowNamed(u"Arial");
}

FaceSet& Faces() {
  // Made once and kept for the life of the process: fonts held in static
  // objects may still release their sizes while the process exits.
  static FaceSet* set = [] {
    auto* s = new FaceSet;
    // Without a library every face stays null, and callers still get a valid set.
    if (FT_Init_FreeType(&s->library) != 0) {
      s->library = nullptr;
      return s;
    }
    for (std::size_t i = 0; i < std::size(kFiles); ++i) {
      FT_Face face = nullptr;
      if (FT_New_Face(s->library, kFiles[i], 0, &face) == 0) {
        // FT_Get_Char_Index looks characters up in the selected charmap, so a face without a
        // Unicode one is of no use here, nor is one without scalable outlines. A face that fails
        // either test, or whose file does not open, leaves its slot null; whoever calls Get must
        // check for that.
        if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0 && FT_IS_SCALABLE(face)) {
          s->faces[i] = face;
        } else {
          FT_Done_Face(face);
        }
      }
    }
    return s;
  }();
  return *set;
}

const char* FacePath(FaceFile file) {
  const auto i = static_cast<std::size_t>(file);
  // kCount, or any value past it, gives an empty path instead of a read beyond the table.
  return i < std::size(kFiles) ? kFiles[i] : "";
}

FaceFile FileFor(Look look, bool bold) {
  switch (look) {
    case Look::kSans: return bold ? FaceFile::kSansBold : FaceFile::kSans;
    case Look::kSerif: return bold ? FaceFile::kSerifBold : FaceFile::kSerif;
    case Look::kMono: return bold ? FaceFile::kMonoBold : FaceFile::kMono;
    // The Japanese look has a single file, so bold makes no difference to the choice.
    case Look::kJapanese: break;
  }
  return FaceFile::kJapanese;
}

}  // namespace plat::fonts

// The font files behind the window fonts and the table that maps Windows
// face names onto them.
//
// Mapping scheme: every Windows face the driver's windows may name stands for
// one of four looks, each drawn by one installed face:
//   sans      DejaVu Sans        Arial, Microsoft Sans Serif, Tahoma (and the
//                                aliases MS Shell Dlg, MS Shell Dlg 2,
//                                MS Sans Serif, Helvetica)
//   serif     DejaVu Serif       Times New Roman (alias Times)
//   mono      DejaVu Sans Mono   Courier New (alias Courier)
//   japanese  Droid Sans Fallback  MS UI Gothic and the full-width Japanese
//                                faces (English names as aliases)
// The DejaVu families answer to their own names too. A name is compared
// without ASCII case and without a leading "@". A face name not in the table
// is chosen by the character set and the pitch and family bits: Shift-JIS
// gives MS UI Gothic, FF_ROMAN Times New Roman, FF_MODERN or FIXED_PITCH
// Courier New, anything else Arial. A Shift-JIS font always draws with the
// Japanese face, whatever its name. Regular and bold come from the font
// files; italic is slanted and the Japanese bold emboldened here. The faces
// standing in for Windows sans and serif faces are narrowed to the average
// width of Arial and Times New Roman; the DejaVu names keep their widths.
//
// Per-glyph fallback: a character the chosen face lacks is drawn with the
// Japanese face, then with DejaVu Sans; a character none has is the chosen
// face's missing-glyph box.
#pragma once
#include <ft2build.h>
#include FT_FREETYPE_H

#include <mutex>
#include <span>
#include <string_view>

#include "platform/types.h"

namespace plat::fonts {

enum class Look : BYTE { kSans, kSerif, kMono, kJapanese };

// The font files, regular and bold of each look.
enum class FaceFile : BYTE { kSans, kSansBold, kSerif, kSerifBold, kMono, kMonoBold, kJapanese, kCount };

struct FaceRow {
  const char16_t* name;    // as asked for (an alias or the family itself)
  const char16_t* family;  // the family it reports
  Look look;
  BYTE charSet;          // ANSI_CHARSET 0 or SHIFTJIS_CHARSET 128
  BYTE pitchAndFamily;   // as a LOGFONTW carries it
  // The average character width in thousandths of the em that the look's
  // face is narrowed to (0: the face's own), so that text takes about the
  // room the Windows face would and dialogs laid out for it keep their fit.
  USHORT averageWidth;
};

// Every row; families are the rows whose name equals their family.
std::span<const FaceRow> FaceRows();
// Face names compare without ASCII case, as GDI compares them.
bool SameFaceName(std::u16string_view a, std::u16string_view b);
// The row for a face name, charset and pitch and family (never null).
const FaceRow& MapFace(std::u16string_view name, BYTE charSet, BYTE pitchAndFamily);

// The process's FreeType library and faces, loaded on first use. Every use of
// the library, a face or a size happens while holding lock.
struct FaceSet {
  std::mutex lock;
  FT_Library library = nullptr;
  FT_Face faces[static_cast<int>(FaceFile::kCount)] = {};
  FT_Face Get(FaceFile f) const { return faces[static_cast<int>(f)]; }
};
FaceSet& Faces();

// The file for a look and weight.
FaceFile FileFor(Look look, bool bold);
// The file's path on this machine.
const char* FacePath(FaceFile file);

}  // namespace plat::fonts

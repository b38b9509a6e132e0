// The font description of a text call and its font record: which fonts the
// printer renders by name, which go as outlines or downloaded glyphs, the
// names in ANSI, and the one-entry cache of the font last sent.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "code64/gr64/gr_text.h"

namespace {

// The longest UTF-16 name taken from the metrics.
constexpr ULONG kNameUnits = 128;

// Shift-JIS bytes of the full-width "ＤＦＧ" that names begin with.
constexpr std::string_view kSjisDfgPrefix{"\x82\x63\x82\x65\x82\x66", 6};
// The printer's resident typefaces "明朝" and "ｺﾞｼｯｸ" in Shift-JIS; with '@'
// in front their vertical forms.
constexpr std::string_view kResidentMincho{"\x96\xBE\x92\xA9", 4};
constexpr std::string_view kResidentGothic{"\xBA\xDE\xBC\xAF\xB8", 5};

std::u16string_view NameOf(const IFIMETRICS* ifi, PTRDIFF offset) {
  const auto* name = reinterpret_cast<const WCHAR*>(reinterpret_cast<const std::uint8_t*>(ifi) + offset);
  return {name, GrWideLength(name)};
}

// The first 128 units of a name as ANSI into a zeroed field, room left for
// the terminator; only whole characters go in.
void ToAnsi(std::u16string_view name, char* field, ULONG room = kGrFaceBytes - 1) {
  std::memset(field, 0, kGrFaceBytes);
  auto units = static_cast<ULONG>(name.size() < kNameUnits ? name.size() : kNameUnits);
  GrUnicodeToAnsi(field, room, name.data(), units * sizeof(WCHAR), kGrAnsiMode);
}

bool HasTmp(std::u16string_view name) {
  return name.find(u".tmp") != std::u16string_view::npos || name.find(u".TMP") != std::u16string_view::npos;
}

bool AllDigits(std::u16string_view name) {
  if (name.empty()) return false;
  for (char16_t c : name)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool IsEudcName(const char* name) { return std::strcmp(name, "EUDC") == 0; }

// The tests a family and a face share: the EUDC font, names of the
// full-width DFG prefix, and the user-defined characters' "外字" names.
void ShareNameTests(const GrPdev* pdev, std::u16string_view wide, const char* ansi, std::uint8_t* mode) {
  if (IsEudcName(ansi)) {
    if (pdev->eudcMode) *mode = 4;
    else if (*mode == 4) *mode = 2;
  }
  if (*mode != 4 && std::string_view(ansi).substr(0, kSjisDfgPrefix.size()) == kSjisDfgPrefix) *mode = 4;
  if (pdev->eudcMode && wide.find(u"\u5916\u5B57") != std::u16string_view::npos) *mode = 4;
}

// The fields both roads fill the same way, in the description's order.
void FillCommon(const STROBJ* text, const FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& transform,
                const GrTextSizes& sizes, GrFontDesc* desc) {
  std::memset(desc, 0, sizeof *desc);
  desc->italic = (font->flFontType & FO_SIM_ITALIC) ? 1 : 0;
  desc->bold = (font->flFontType & FO_SIM_BOLD) ? 1 : 0;
  desc->vertical = (text->flAccel & SO_VERTICAL) ? 1 : 0;
  desc->boldCopy = desc->bold;
  desc->weight = static_cast<std::int16_t>(ifi->usWinWeight);
  desc->escapement = static_cast<std::int16_t>(GrTextEscapement(transform));
  desc->height = static_cast<std::int16_t>(sizes.emHeight);
  desc->width = static_cast<std::int16_t>(sizes.emWidth);
  desc->averageWidth = static_cast<std::int16_t>(GrSizeAlongBaseline(transform, ifi->fwdAveCharWidth));
}

void FillTail(const STROBJ* text, const IFIMETRICS* ifi, GrFontDesc* desc) {
  desc->glyphMode = (text->flAccel & SO_GLYPHINDEX_TEXTOUT) ? 3 : 2;
  desc->charset = ifi->jWinCharSet;
  desc->pitchAndFamily = ifi->jWinPitchAndFamily;
  desc->defaultChar = ifi->wcDefaultChar;
}

// True when the font and glyph mode are the ones last sent; otherwise
// remembers them.
bool FontCached(GrPdev* pdev, const FONTOBJ* font, const GrFontDesc& desc) {
  GrGraphicsStateCache& c = pdev->graphicsState;
  if (c.fontSelected && c.lastFontId == font->iUniq && c.lastGlyphMode == desc.glyphMode) return true;
  c.lastFontId = font->iUniq;
  c.lastGlyphMode = desc.glyphMode;
  c.fontSelected = 1;
  return false;
}

// "_" and the font id in lower-case hexadecimal after the name converted
// again into what the suffix leaves of the field, cut at a character.
void AppendFontId(std::u16string_view wide, char* field, std::uint32_t id) {
  char suffix[16];
  int n = std::snprintf(suffix, sizeof suffix, "_%x", id);
  ToAnsi(wide, field, static_cast<ULONG>(kGrFaceBytes - 1 - n));
  std::strcat(field, suffix);
}

bool Mirrored(const XFORML& transform) {
  auto m11 = static_cast<std::int64_t>(GrScaleFloat(transform.eM11, 5000));
  auto m22 = static_cast<std::int64_t>(GrScaleFloat(transform.eM22, 5000));
  return (m11 > 0 && m22 < 0) || (m11 < 0 && m22 > 0);
}

bool IsResident(std::string_view name) {
  if (!name.empty() && name[0] == '@') name.remove_prefix(1);
  return name == kResidentMincho || name == kResidentGothic;
}

}  // namespace

GrTextSizes GrTextSizesOf(const IFIMETRICS* ifi, const XFORML& transform) {
  return GrTextSizes{GrSizeAlongBaseline(transform, ifi->fwdUnitsPerEm),
                     GrSizeAcrossBaseline(transform, ifi->fwdUnitsPerEm),
                     GrSizeAcrossBaseline(transform, ifi->fwdWinAscender)};
}

int GrTextOutWithFont(GrPdev* pdev, STROBJ* text, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& transform,
                      const GrTextSizes& sizes, GrFontDesc* desc) {
  FillCommon(text, font, ifi, transform, sizes, desc);

  // Fonts whose licence keeps them from being installed are drawn as
  // outlines; Windows before 6 also counts editable embedding. Mirrored
  // text cannot be rendered by name.
  const bool vista = pdev->osVersion.dwMajorVersion >= 6;
  const USHORT outlined = vista ? FM_READONLY_EMBED : (FM_READONLY_EMBED | FM_EDITABLE_EMBED);
  desc->mode = (ifi->fsType & outlined) ? 4 : 2;
  if (Mirrored(transform)) desc->mode = 4;

  // Temporary and generated family names stand for fonts the printer
  // cannot hold by name.
  const std::u16string_view family = NameOf(ifi, ifi->dpwszFamilyName);
  ToAnsi(family, desc->familyName);
  ShareNameTests(pdev, family, desc->familyName, &desc->mode);
  if (vista) {
    if (desc->mode != 4 && (HasTmp(family) || family.find(u"___") != std::u16string_view::npos || AllDigits(family)))
      desc->mode = 4;
  } else if (HasTmp(family)) {
    desc->mode = 4;
  }

  const std::u16string_view face = NameOf(ifi, ifi->dpwszFaceName);
  ToAnsi(face, desc->faceName);
  ShareNameTests(pdev, face, desc->faceName, &desc->mode);
  if ((pdev->prnMethod == 5 || pdev->apiUse || pdev->devmodeRecord) && desc->mode != 4 && HasTmp(face)) desc->mode = 4;

  if (text->flAccel & SO_GLYPHINDEX_TEXTOUT) desc->mode = 4;
  FillTail(text, ifi, desc);

  // Text of user-defined characters: the names carry the font id, and the
  // record goes every time, since each such font is a font of its own.
  bool eudc = false;
  if (pdev->eudcMode) {
    if (text->pwszOrg) {
      for (ULONG i = 0; i < text->cGlyphs; ++i) {
        if (text->pwszOrg[i] >= 0xE000 && text->pwszOrg[i] <= 0xF8FF) {
          eudc = true;
          desc->mode = 4;
          break;
        }
      }
    }
    eudc = eudc || IsEudcName(desc->familyName) || IsEudcName(desc->faceName);
  }
  eudc = eudc && desc->mode == 4;
  if (eudc) {
    AppendFontId(family, desc->familyName, font->iUniq);
    AppendFontId(face, desc->faceName, font->iUniq);
  }

  if (!eudc && FontCached(pdev, font, *desc)) return 1;
  if (eudc) {
    pdev->graphicsState.lastFontId = font->iUniq;
    pdev->graphicsState.lastGlyphMode = desc->glyphMode;
    pdev->graphicsState.fontSelected = 0;
  }
  if (CmdAddFont(&pdev->stream, *desc)) return 1;
  pdev->graphicsState.fontSelected = 0;
  return 0;
}

int GrTextOutDownload(GrPdev* pdev, STROBJ* text, FONTOBJ* font, const IFIMETRICS* ifi, const XFORML& transform,
                      const GrTextSizes& sizes, GrFontDesc* desc) {
  FillCommon(text, font, ifi, transform, sizes, desc);
  desc->mode = 5;
  // The printer's own typefaces go by name.
  ToAnsi(NameOf(ifi, ifi->dpwszFamilyName), desc->familyName);
  ToAnsi(NameOf(ifi, ifi->dpwszFaceName), desc->faceName);
  if (IsResident(desc->familyName) || IsResident(desc->faceName)) desc->mode = 2;
  FillTail(text, ifi, desc);

  if (FontCached(pdev, font, *desc)) return 1;
  std::uint8_t* record =
      desc->mode == 2 ? CmdAddFont(&pdev->stream, *desc) : CmdAddDownloadFont(&pdev->stream, *desc);
  if (record) return 1;
  pdev->graphicsState.fontSelected = 0;
  return 0;
}

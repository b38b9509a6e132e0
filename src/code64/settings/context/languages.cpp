// Language table lookups and the ANSI charset of the system.
#include "code64/settings/context/languages.h"

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "platform/text/text.h"

namespace {

constexpr std::uint16_t kLanguageUs = 1;
constexpr const WCHAR* kCodeUs = u"us";

struct CodePageCharset {
  UINT codePage;
  AnsiCharset charset;
};
// Two code pages may share one charset, as 1361 and 949 both give Hangul; the first row with a
// matching code page wins.
constexpr CodePageCharset kCharsets[] = {
    {932, AnsiCharset::ShiftJis},  {1252, AnsiCharset::Ansi},    {1250, AnsiCharset::EastEurope},
    {1253, AnsiCharset::Greek},    {1251, AnsiCharset::Russian}, {1254, AnsiCharset::Turkish},
    {1257, AnsiCharset::Baltic},   {936, AnsiCharset::Gb2312},   {950, AnsiCharset::ChineseBig5},
    {1255, AnsiCharset::Hebrew},   {1256, AnsiCharset::Arabic},  {874, AnsiCharset::Thai},
    {1361, AnsiCharset::Hangul},   {949, AnsiCharset::Hangul},
};

const LanguageRow* FindByCode(const WCHAR* code) {
  if (code == nullptr) return nullptr;
  // The table has no count: the row with value 0xFFFF ends the walk, so it must stay last.
  for (const LanguageRow* l = TblGetLanguages(); l->value != 0xFFFF; ++l) {
    if (kvdl_text::EqualI(l->code, code)) return l;
  }
  return nullptr;
}

const LanguageRow* FindByValue(std::uint16_t value) {
  // The end test runs before the comparison, so asking for 0xFFFF itself gives null and not the
  // end row.
  for (const LanguageRow* l = TblGetLanguages(); l->value != 0xFFFF; ++l) {
    if (l->value == value) return l;
  }
  return nullptr;
}

// The two characters in front of the last "." of the file name's leaf, as a
// terminated code in out; false when the leaf has no such two characters.
bool CodeFromFileName(const WCHAR* fileName, WCHAR (&out)[3]) {
  const WCHAR* leaf = fileName;
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = fileName; *p != 0; ++p) {
    if (*p == u'\\') {
      leaf = p + 1;
      // A dot seen so far belonged to a directory. Without this reset, "a.b\help" would keep a dot
      // in front of its leaf.
      dot = nullptr;
    } else if (*p == u'.') {
      dot = p;
    }
  }
  // The distance test keeps both reads inside the leaf: "helpde.chm" gives "de", while "d.chm" has
  // distance 1 and fails.
  if (dot == nullptr || dot - leaf < 2) return false;
  out[0] = dot[-2];
  out[1] = dot[-1];
  out[2] = 0;
  return true;
}

}  // namespace

int EnvGetAnsiCharsetCode() {
  UINT acp = GetACP();
  for (const CodePageCharset& c : kCharsets) {
    if (c.codePage == acp) return static_cast<int>(c.charset);
  }
  return static_cast<int>(AnsiCharset::None);
}

void CtxSetItemToAnsiCharSet(SettingsContext* ctx, std::uint16_t itemId) {
  // A system code page without a row stores 0 (None) in the item, replacing its earlier value.
  CtxSetItemValue(ctx, itemId, static_cast<std::uint32_t>(EnvGetAnsiCharsetCode()));
}

void CtxSetAuthCharSets(SettingsContext* ctx, std::uint32_t flags) {
  if ((flags & 1) != 0) CtxSetItemToAnsiCharSet(ctx, item::kdmAuthUserNameCharSet);
  if ((flags & 2) != 0) CtxSetItemToAnsiCharSet(ctx, item::kdmAuthPasswordCharSet);
}

std::uint16_t ResLanguageIdFromCode(const WCHAR* code) {
  const LanguageRow* l = FindByCode(code);
  return l != nullptr ? l->value : kLanguageUs;
}

const WCHAR* ResLanguageCodeOf(std::uint16_t value) {
  const LanguageRow* l = FindByValue(value);
  return l != nullptr ? l->code : kCodeUs;
}

const WCHAR* ResFindLanguageCode(const WCHAR* code) {
  const LanguageRow* l = FindByCode(code);
  // Returns the table's own text and not the caller's pointer, so ResLanguageCodeFromFileName can
  // pass its local array without handing it back.
  return l != nullptr ? l->code : kCodeUs;
}

int ResIsKnownLanguage(std::uint16_t value) { return FindByValue(value) != nullptr ? 1 : 0; }

std::uint16_t ResGetPrimaryLangId(std::uint16_t value, std::uint16_t* subLanguage) {
  // The high byte is dropped first, so 0x0102 is looked up as 2.
  const LanguageRow* l = FindByValue(value & 0xFF);
  // The sublanguage is written for an unknown value too, as 0; a caller that doesn't need it
  // passes null.
  if (subLanguage != nullptr) *subLanguage = l != nullptr ? l->subLangId : 0;
  return l != nullptr ? l->primaryLangId : 0;
}

std::uint16_t ResLanguageIdFromFileName(const WCHAR* fileName) {
  WCHAR code[3];
  // A null name, a name without a code and an unknown code all give 1, so the result can't tell
  // them from real "us".
  if (fileName == nullptr || !CodeFromFileName(fileName, code)) return kLanguageUs;
  return ResLanguageIdFromCode(code);
}

const WCHAR* ResLanguageCodeFromFileName(const WCHAR* fileName) {
  WCHAR code[3];
  if (fileName == nullptr || !CodeFromFileName(fileName, code)) return kCodeUs;
  return ResFindLanguageCode(code);
}

const WCHAR* CtxGetLanguageCode(SettingsContext* ctx) {
  // The item's value is cut to 16 bits before the lookup.
  return ResLanguageCodeOf(static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmLanguageID)));
}

int ResIsDecimalCommaLanguage(SettingsContext* ctx) {
  std::uint64_t v = CtxGetItemValue(ctx, item::kdmLanguageID);
  // Tests the item's uncut value against fixed bounds without consulting the table, so renumbering
  // the languages there means changing these bounds too.
  return v >= 2 && v <= 15 ? 1 : 0;
}

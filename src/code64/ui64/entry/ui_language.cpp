// The UI DLL's language selection.
#include "code64/ui64/entry/ui_language.h"

#include <string_view>

#include "code64/settings/context/languages.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/install/install_data.h"
#include "platform/text/facts.h"

namespace {

// Turns a help file name or a Windows locale into a language value or code. For a context, the
// help file's leaf is loaded into the UI record again on each request and the language is derived
// from it; UiInitLanguageCode then keeps the chosen code in the work area. A bare printer handle
// goes through a temporary buffer instead, and locales are matched against the language table.
constexpr const WCHAR* kCodeUs = u"us";
// The printer data "HelpFileName" is read into 2050 bytes.
constexpr int kHelpValueChars = 1025;

// The leaf of the context's record, or null when there is none.
const WCHAR* HelpLeaf(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || !UiLoadHelpFileLeaf(ctx)) return nullptr;
  return record->helpFileLeaf;
}

}  // namespace

bool UiLoadHelpFileLeaf(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return false;
  // Emptied first, so that a leaf from an earlier call does not survive a load that writes
  // nothing.
  record->helpFileLeaf[0] = 0;
  return InstGetHelpFileLeaf(nullptr, record->helpFileLeaf, kUiTextChars, ctx) == 1;
}

const WCHAR* UiInitLanguageCode(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return kCodeUs;
  const WCHAR* code = ctx->work->buildType == 1 ? UiGetHelpLanguageCode(ctx) : CtxGetHelpLanguageCode(ctx);
  kvdl_text::PutText(ctx->work->languageCode, kLanguageCodeChars, kvdl_text::Bounded(code, kLanguageCodeChars));
  return ctx->work->languageCode;
}

std::uint16_t UiGetHelpLanguage(SettingsContext* ctx) { return ResLanguageIdFromFileName(HelpLeaf(ctx)); }

const WCHAR* UiGetHelpLanguageCode(SettingsContext* ctx) { return ResLanguageCodeFromFileName(HelpLeaf(ctx)); }

const WCHAR* UiGetPrinterHelpLanguageCode(HANDLE printer) {
  auto* buf = static_cast<WCHAR*>(MemAllocZero(kHelpValueChars * sizeof(WCHAR)));
  if (buf == nullptr) return kCodeUs;
  const WCHAR* code = kCodeUs;
  if (UiReadHelpFileName(buf, kHelpValueChars * sizeof(WCHAR), printer) == 1) code = ResLanguageCodeFromFileName(buf);
  MemFree(buf);
  return code;
}

std::uint16_t UiGetUserLanguage() { return UiLanguageFromLcid(GetUserDefaultLCID()); }

std::uint16_t UiLanguageFromLcid(LCID lcid) {
  // The low 10 bits are the primary language and the next 6 the sublanguage: 0x0804 gives primary
  // 4 and sublanguage 2.
  return UiLanguageFromLangId(static_cast<std::uint16_t>(lcid & 0x3FF), static_cast<std::uint16_t>((lcid >> 10) & 0x3F));
}

std::uint16_t UiLanguageFromLangId(std::uint16_t primary, std::uint16_t subLanguage) {
  // The first matching row wins and a row with subLangId 0 takes every sublanguage, so rows for
  // one sublanguage must stand before it.
  for (const LanguageRow* row = TblGetLanguages(); row->value != 0xFFFF; ++row) {
    if (row->primaryLangId == primary && (row->subLangId == 0 || row->subLangId == subLanguage)) return row->value;
  }
  return kUiNoLanguage;
}

std::uint16_t UiLookupLanguage(std::uint16_t value) { return ResGetPrimaryLangId(value, nullptr); }

// The display defaults of QX44L754.ini.
#include "code64/ui64/entry/install_defaults.h"

#include <string>
#include <string_view>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/ui_language.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/text/facts.h"

namespace {

using kvdl_text::Bounded;

// Paper codes are the DEVMODE dmPaperSize values, and both pairs go as plain numbers into the ini
// file and the settings items, so changing one would misread sections already written.
constexpr std::uint16_t kPaperLetter = 1;
constexpr std::uint16_t kPaperA4 = 9;
constexpr std::uint16_t kUnitMillimetres = 0;
constexpr std::uint16_t kUnitInches = 1;

// The integer an absent key gives.
constexpr INT kAbsent = 32767;
// LOCALE_ICOUNTRY is read into 7 characters.
constexpr int kCountryChars = 7;
// A stored user code is read into more than it may hold, so that a longer
// one is seen.
constexpr int kUserCodeReadChars = 64;

// A fixed section, unlike the per-printer ones, so the code kept here is shared by the printers
// using the file.
constexpr const WCHAR* kMruSection = u"TARVO UserCode";

// Empty text passes, which lets a section without a user code be accepted; only ASCII digits
// count.
bool IsDigitText(std::u16string_view text) {
  for (WCHAR c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

void WriteNumber(const WCHAR* section, const WCHAR* key, unsigned value, const WCHAR* path) {
  std::u16string text;
  for (char c : std::to_string(value)) text += static_cast<char16_t>(c);
  IniWriteString(section, key, text.c_str(), path);
}

// These are the keys InstReadStoredDefaults reads back, so names and number format must stay
// matched on both sides.
void WriteDisplayKeys(const WCHAR* section, const InstallDefaults& d, const WCHAR* path) {
  WriteNumber(section, u"DispLang", d.displayLanguage, path);
  WriteNumber(section, u"DefPaper", d.defaultPaper, path);
  WriteNumber(section, u"DefUnit", d.defaultUnit, path);
}

// The pointer leads into the context's UI record, so writes through it last beyond the call; it is
// null when there is no record, which callers must test.
InstallDefaults* DefaultsOf(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  return record != nullptr ? &record->installDefaults : nullptr;
}

}  // namespace

const WCHAR* UiGetDefaultsSection(SettingsContext* ctx) { return CtxGetPrinterName(ctx); }

// The buffer must have room for kMaxPathChars characters, since that size is passed on without
// being checked here.
int InstGetDefaultsIniPath(WCHAR* buffer, SettingsContext* ctx) {
  return EnvMakeSettingsPath(buffer, kMaxPathChars, kInstDefaultsIniName, ctx) > 0 ? 1 : 0;
}

int InstComputeLocaleDefaults(const WCHAR*, SettingsContext* ctx) {
  InstallDefaults* d = DefaultsOf(ctx);
  if (d == nullptr) return 1;
  std::uint16_t language = UiGetUserLanguage();
  if (language == kUiNoLanguage) language = UiGetHelpLanguage(ctx);
  WCHAR country[kCountryChars] = {};
  // If the call fails, country stays zeroed and the A4 branch below is taken.
  GetLocaleInfoW(GetUserDefaultLCID(), LOCALE_ICOUNTRY, country, kCountryChars);
  d->displayLanguage = language;
  // Only the first digit of the country code decides: "1" (United States) and "52" (Mexico) give
  // Letter and inches, "81" (Japan) and "44" (United Kingdom) give A4 and millimetres. For "52"
  // the stored digit is 5.
  if (country[0] == u'1' || country[0] == u'2' || country[0] == u'5') {
    d->defaultPaper = kPaperLetter;
    d->defaultUnit = kUnitInches;
    d->countryDigit = static_cast<std::uint16_t>(country[0] - u'0');
  } else {
    d->defaultPaper = kPaperA4;
    d->defaultUnit = kUnitMillimetres;
    d->countryDigit = 0;
  }
  return 1;
}

// Takes the stored values once: they count only while KvdlInstDone is 0, and taking them sets it
// to 1. The result is 1 only when the record was filled; otherwise the record is left untouched.
int InstReadStoredDefaults(const WCHAR* section, SettingsContext* ctx) {
  InstallDefaults* d = DefaultsOf(ctx);
  auto* path = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  if (d == nullptr || section == nullptr || path == nullptr) {
    MemFree(path);
    return 0;
  }
  int taken = 0;
  // kAbsent tells a missing key from a stored 0: without KvdlInstDone the read gives 32767, not 0,
  // and the section is skipped.
  if (InstGetDefaultsIniPath(path, ctx) && EnvFileExists(path) &&
      static_cast<INT>(IniGetInt(section, u"KvdlInstDone", kAbsent, path)) == 0 &&
      static_cast<INT>(IniGetInt(section, u"DispLang", kAbsent, path)) != kAbsent) {
    // The numbers stay UINT until the range checks are done; narrowed first, a paper of 65545
    // would become 9 and pass as A4.
    UINT use = IniGetInt(section, u"UserCode", 0, path);
    UINT fixed = IniGetInt(section, u"UserCodeFIX", 0, path);
    WCHAR code[kUserCodeReadChars] = {};
    IniGetString(section, u"UserCodeString", u"", code, kUserCodeReadChars, path);
    std::u16string_view codeText = Bounded(code, kUserCodeReadChars);
    UINT language = IniGetInt(section, u"DispLang", 0, path);
    UINT paper = IniGetInt(section, u"DefPaper", 0, path);
    UINT unit = IniGetInt(section, u"DefUnit", 0, path);
    // Anyone may have written the file: a value out of its range makes the
    // stored defaults count as absent.
    bool sound = use <= 1 && fixed <= 1 && codeText.size() < static_cast<std::size_t>(kInstUserCodeChars) &&
                 IsDigitText(codeText) && language <= kInstLastLanguage && unit <= 1 &&
                 DmIsModelPaperSize(paper, ctx) == 1;
    if (sound) {
      d->userCodeUse = static_cast<BYTE>(use);
      d->userCodeFixed = static_cast<BYTE>(fixed);
      kvdl_text::PutText(d->userCode, kInstUserCodeChars, codeText);
      d->displayLanguage = static_cast<std::uint16_t>(language);
      d->defaultPaper = static_cast<std::uint16_t>(paper);
      d->defaultUnit = static_cast<std::uint16_t>(unit);
      // Set only after the values are accepted, so a rejected section keeps its 0.
      IniWriteString(section, u"KvdlInstDone", u"1", path);
      taken = 1;
    }
  }
  MemFree(path);
  return taken;
}

// Fills the record from the stored section or else from the locale, lets the help language and the
// driver type override it, and copies the result into the settings items last. Corrections also go
// to the ini file, so that it agrees with the record.
void InstApplyPendingDefaults(const WCHAR* section, SettingsContext* ctx) {
  InstallDefaults* d = DefaultsOf(ctx);
  auto* path = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  if (d == nullptr || section == nullptr || path == nullptr) {
    MemFree(path);
    return;
  }
  // Without a path only the ini writes are skipped; the items are still set.
  bool havePath = InstGetDefaultsIniPath(path, ctx) != 0;
  if (InstReadStoredDefaults(section, ctx) == 1) {
    CtxSetItemValue(ctx, item::kdmLogCodeUse, d->userCodeUse);
    CtxSetItemText(ctx, CtxFindItem(ctx, item::kdmLogCode), d->userCode);
    CtxSetUserCodeFIX(ctx, d->userCodeFixed);
    // The ini section holds no country, so the digit is fetched separately here, while the locale
    // branch sets it itself.
    d->countryDigit = static_cast<std::uint16_t>(EnvGetCountryCode(ctx));
  } else {
    InstComputeLocaleDefaults(section, ctx);
    if (havePath) WriteDisplayKeys(section, *d, path);
  }
  // The help file's language wins over the locale's.
  std::uint16_t help = UiGetHelpLanguage(ctx);
  // With stored language 2 and help language 3, both record and file become 3, and paper and unit
  // are kept. A help language of 0 resets language, paper and unit together.
  if (help != d->displayLanguage) {
    if (help != 0) {
      d->displayLanguage = help;
      if (havePath) WriteNumber(section, u"DispLang", help, path);
    } else {
      d->displayLanguage = 0;
      d->defaultPaper = kPaperA4;
      d->defaultUnit = kUnitMillimetres;
      if (havePath) WriteDisplayKeys(section, *d, path);
    }
  }
  // A model variant without inch-region papers.
  if (CtxGetConstNumber(ctx, DrvConstDriverType) == 0) {
    // Runs after both branches, so it also replaces a Letter taken from the file or the locale;
    // the unit is not changed.
    d->defaultPaper = kPaperA4;
    if (havePath) WriteNumber(section, u"DefPaper", kPaperA4, path);
  }
  CtxSetItemValue(ctx, item::kdmLanguageID, d->displayLanguage);
  CtxSetItemValue(ctx, item::kdmDspLanguageID, d->displayLanguage);
  CtxSetItemValue(ctx, item::kdmLocaleID, d->countryDigit);
  CtxSetItemValue(ctx, item::kdmDspUnit, d->defaultUnit);
  CtxSetItemValue(ctx, item::dmPaperSize, d->defaultPaper);
  MemFree(path);
}

// Writes the current settings to the ini file and reads them straight back, which brings the
// record in line with the file. Section should be the name UiGetDefaultsSection gives, because the
// user code keys are written under that one.
int InstStoreDefaults(const WCHAR* section, SettingsContext* ctx) {
  auto* path = static_cast<WCHAR*>(MemAllocZero(kMaxPathChars * sizeof(WCHAR)));
  if (path == nullptr) return 0;
  if (section != nullptr && ctx != nullptr && InstGetDefaultsIniPath(path, ctx)) {
    InstallDefaults stored{};
    stored.displayLanguage = static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmLanguageID));
    stored.defaultUnit = static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmDspUnit));
    std::uint64_t locale = CtxGetItemValue(ctx, item::kdmLocaleID);
    // Paper is derived from the locale item, not from the current paper size: 1, 2 and 5 are the
    // digits InstComputeLocaleDefaults pairs with Letter.
    stored.defaultPaper = locale == 1 || locale == 2 || locale == 5 ? kPaperLetter : kPaperA4;
    WriteDisplayKeys(section, stored, path);
    InstWriteUserCodeIni(ctx->printer, 0, ctx);
    // Must come after the other keys and before the read, which accepts the section only at 0 and
    // then sets it to 1.
    IniWriteString(section, u"KvdlInstDone", u"0", path);
    InstReadStoredDefaults(section, ctx);
  }
  MemFree(path);
  return 1;
}

// Kind 0 clears the three keys and then writes the current code; kind 1 writes without clearing
// and also records the code as most recently used; kind 2 only zeroes the two flags. Any other
// kind changes nothing and returns 1.
int InstWriteUserCodeIni(HANDLE, int kind, SettingsContext* ctx) {
  WCHAR path[kMaxPathChars] = {};
  if (ctx == nullptr || InstGetDefaultsIniPath(path, ctx) == 0) return 0;
  const WCHAR* section = UiGetDefaultsSection(ctx);
  if (kind == 0 || kind == 2) {
    IniWriteString(section, u"UserCode", u"0", path);
    IniWriteString(section, u"UserCodeFIX", u"0", path);
  }
  if (kind == 0) IniWriteString(section, u"UserCodeString", u"", path);
  if (kind != 0 && kind != 1) return 1;
  WCHAR code[kInstUserCodeChars + 1] = {};
  SettingsItem* item = CtxFindItem(ctx, item::kdmLogCode);
  // Having no code in use is a success: after kind 0 the keys stay cleared, after kind 1 they keep
  // their earlier values.
  if (CtxGetItemValue(ctx, item::kdmLogCodeUse) == 0 || item == nullptr) return 1;
  CtxGetItemText(ctx, item, code, kInstUserCodeChars + 1);
  if (code[0] == 0) return 1;
  IniWriteString(section, u"UserCode", u"1", path);
  IniWriteString(section, u"UserCodeFIX", u"1", path);
  IniWriteString(section, u"UserCodeString", code, path);
  if (kind == 1) IniWriteString(kMruSection, u"MRUUserCode", code, path);
  return 1;
}

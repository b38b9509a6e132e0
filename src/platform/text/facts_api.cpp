// The Windows calls that answer from the machine facts: version, names,
// locale.
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "platform/text/facts.h"
#include "platform/lasterror.h"
#include "platform/text/text.h"

namespace {

// Answers version, name and locale queries by reading the current machine facts afresh on each
// call, so this code keeps no state of its own beyond a constant locale table. Version checks run
// in two steps: a caller packs conditions into a 64-bit mask, and the verifier unpacks them with
// the same three-bits-per-type layout and compares the facts field by field. Locale queries turn a
// default LCID into a real one, pick a table row and render the value as narrow text, which the
// wide and ANSI entry points hand to one shared size-checking copy. Failures are reported through
// the last error together with FALSE or 0.
struct LocaleRow {
  // Held without sort bits, which is why FindLocale can compare it directly with a 16-bit LANGID.
  LCID lcid;
  int country;        // LOCALE_ICOUNTRY
  UINT ansiCodePage;  // LOCALE_IDEFAULTANSICODEPAGE
  // Answers LOCALE_IDEFAULTCODEPAGE.
  UINT oemCodePage;
  const char* lang;   // ISO 639
  const char* region; // ISO 3166
  const char* englishLanguage;
  const char* englishCountry;
  // Rendered inverted for LOCALE_IMEASURE: true gives "0", false gives "1".
  bool metric;
  char decimal;
};

// The locales this machine knows; others answer as the nearest by primary language, else US English.
constexpr LocaleRow kLocales[] = {
    {0x0409, 1, 1252, 437, "en", "US", "English", "United States", false, '.'},
    {0x0809, 44, 1252, 850, "en", "GB", "English", "United Kingdom", true, '.'},
    {0x1009, 2, 1252, 850, "en", "CA", "English", "Canada", true, '.'},
    {0x0C09, 61, 1252, 850, "en", "AU", "English", "Australia", true, '.'},
    {0x0407, 49, 1252, 850, "de", "DE", "German", "Germany", true, ','},
    {0x040C, 33, 1252, 850, "fr", "FR", "French", "France", true, ','},
    {0x0C0C, 2, 1252, 850, "fr", "CA", "French", "Canada", true, ','},
    {0x0410, 39, 1252, 850, "it", "IT", "Italian", "Italy", true, ','},
    {0x0C0A, 34, 1252, 850, "es", "ES", "Spanish", "Spain", true, ','},
    {0x080A, 52, 1252, 850, "es", "MX", "Spanish", "Mexico", true, '.'},
    {0x0413, 31, 1252, 850, "nl", "NL", "Dutch", "Netherlands", true, ','},
    {0x0416, 55, 1252, 850, "pt", "BR", "Portuguese", "Brazil", true, ','},
    {0x0816, 351, 1252, 850, "pt", "PT", "Portuguese", "Portugal", true, ','},
    {0x041D, 46, 1252, 850, "sv", "SE", "Swedish", "Sweden", true, ','},
    {0x0406, 45, 1252, 850, "da", "DK", "Danish", "Denmark", true, ','},
    {0x0414, 47, 1252, 850, "nb", "NO", "Norwegian", "Norway", true, ','},
    {0x040B, 358, 1252, 850, "fi", "FI", "Finnish", "Finland", true, ','},
    {0x0405, 420, 1250, 852, "cs", "CZ", "Czech", "Czech Republic", true, ','},
    {0x0415, 48, 1250, 852, "pl", "PL", "Polish", "Poland", true, ','},
    {0x040E, 36, 1250, 852, "hu", "HU", "Hungarian", "Hungary", true, ','},
    {0x041B, 421, 1250, 852, "sk", "SK", "Slovak", "Slovakia", true, ','},
    {0x0419, 7, 1251, 866, "ru", "RU", "Russian", "Russia", true, ','},
    {0x0408, 30, 1253, 737, "el", "GR", "Greek", "Greece", true, ','},
    {0x041F, 90, 1254, 857, "tr", "TR", "Turkish", "Turkey", true, ','},
    {0x0411, 81, 932, 932, "ja", "JP", "Japanese", "Japan", true, '.'},
    {0x0804, 86, 936, 936, "zh", "CN", "Chinese", "China", true, '.'},
    {0x0404, 886, 950, 950, "zh", "TW", "Chinese", "Taiwan", true, '.'},
    {0x0412, 82, 949, 949, "ko", "KR", "Korean", "Korea", true, '.'},
};

// Always yields a row, so callers need no null check. Table order is part of the result: the first
// row of a language serves its unlisted regions, and row 0 serves unlisted languages.
const LocaleRow& FindLocale(LCID lcid) {
  LANGID lang = LANGIDFROMLCID(lcid);
  for (const auto& r : kLocales)
    if (r.lcid == lang) return r;
  // The low 10 bits of a LANGID are the primary language. 0x0C07 has no row of its own, but 0x0C07
  // & 0x3FF is 0x07, which matches 0x0407, so it answers with the German row.
  for (const auto& r : kLocales)
    if ((r.lcid & 0x3FF) == (lang & 0x3FF)) return r;
  return kLocales[0];
}

// Maps the user and system default placeholders, and 0, to the LCIDs in the facts. Any other value
// passes through unchanged, known to the table or not.
LCID Resolve(LCID lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == 0) return plat::Facts().userLcid;
  if (lcid == LOCALE_SYSTEM_DEFAULT) return plat::Facts().systemLcid;
  return lcid;
}

// Sets *ok on every path, false only for a type it does not handle; the text is then empty and
// must not be taken for a value.
std::string LocaleValue(LCID lcid, LCTYPE type, bool* ok) {
  const LocaleRow& r = FindLocale(Resolve(lcid));
  char buf[32];
  *ok = true;
  // The high word carries option flags, so only the low word selects the value.
  switch (type & 0xFFFF) {
    // Prints the resolved id and not the row's, so an unlisted 0x0C07 still reports "0c07" while
    // its other values come from the 0x0407 row.
    case LOCALE_ILANGUAGE: std::snprintf(buf, sizeof buf, "%04x", Resolve(lcid) & 0xFFFF); return buf;
    case LOCALE_ICOUNTRY: return std::to_string(r.country);
    // Taken from the locale's row, independently of the ansiCodePage held in the facts.
    case LOCALE_IDEFAULTANSICODEPAGE: return std::to_string(r.ansiCodePage);
    case LOCALE_IDEFAULTCODEPAGE: return std::to_string(r.oemCodePage);
    case LOCALE_SISO639LANGNAME: return r.lang;
    case LOCALE_SISO3166CTRYNAME: return r.region;
    case LOCALE_SENGLANGUAGE: return r.englishLanguage;
    case LOCALE_SENGCOUNTRY: return r.englishCountry;
    case LOCALE_IMEASURE: return r.metric ? "0" : "1";
    case LOCALE_SDECIMAL: return std::string(1, r.decimal);
    default: *ok = false; return {};
  }
}

// An absent condition (0) and the suite conditions VER_AND and VER_OR fail here, so a type bit
// tested without a condition in the mask does not match.
bool Compare(DWORD actual, DWORD wanted, BYTE cond) {
  switch (cond) {
    case VER_EQUAL: return actual == wanted;
    case VER_GREATER: return actual > wanted;
    case VER_GREATER_EQUAL: return actual >= wanted;
    case VER_LESS: return actual < wanted;
    case VER_LESS_EQUAL: return actual <= wanted;
    default: return false;
  }
}

BYTE ConditionOf(ULONGLONG mask, DWORD typeBit) {
  // Each type bit owns three bits of the mask, in bit order.
  int index = 0;
  // Counts the position of the type bit: VER_BUILDNUMBER (0x04) gives index 2, so its condition
  // sits in bits 6 to 8.
  while (typeBit > 1) {
    typeBit >>= 1;
    ++index;
  }
  return static_cast<BYTE>((mask >> (index * 3)) & 7);
}

}  // namespace

extern "C" BOOL GetVersionExW(LPOSVERSIONINFOW info) {
  // The size field must be set by the caller and match one of the two layouts exactly, since it is
  // the only sign of how much memory may be written.
  if (!info || (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW) &&
                info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOEXW))) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  const plat::MachineFacts& f = plat::Facts();
  info->dwMajorVersion = f.osMajor;
  info->dwMinorVersion = f.osMinor;
  info->dwBuildNumber = f.osBuild;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::u16string sp;
  if (f.servicePackMajor) sp = plat::FromUtf8("Service Pack " + std::to_string(f.servicePackMajor));
  plat::WCopy(info->szCSDVersion, 128, sp);
  // The extra fields lie past the end of the 276-byte structure, so they are written only when the
  // caller declared the 284-byte one.
  if (info->dwOSVersionInfoSize == sizeof(OSVERSIONINFOEXW)) {
    auto* ex = reinterpret_cast<LPOSVERSIONINFOEXW>(info);
    ex->wServicePackMajor = f.servicePackMajor;
    ex->wServicePackMinor = f.servicePackMinor;
    ex->wSuiteMask = static_cast<WORD>(f.terminalServer ? VER_SUITE_TERMINAL : 0);
    ex->wProductType = f.server ? VER_NT_SERVER : VER_NT_WORKSTATION;
    ex->wReserved = 0;
  }
  return TRUE;
}

// Returns the updated mask, so calls are chained, one per condition. With VER_MAJORVERSION and
// VER_GREATER_EQUAL the index is 1 and 3 << 3 sets 0x18.
extern "C" ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  for (DWORD bit = 1; bit <= VER_PRODUCT_TYPE; bit <<= 1) {
    if (!(typeMask & bit)) continue;
    int index = 0;
    for (DWORD b = bit; b > 1; b >>= 1) ++index;
    // Clears the old three bits first, so setting a type again replaces its condition instead of
    // mixing the two.
    conditionMask &= ~(ULONGLONG{7} << (index * 3));
    conditionMask |= ULONGLONG{condition & 7u} << (index * 3);
  }
  return conditionMask;
}

// Tests the machine's version against the wanted one; major, minor and
// service pack compare as one ordered tuple when asked together.
extern "C" BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask) {
  if (!info || typeMask == 0 || conditionMask == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const plat::MachineFacts& f = plat::Facts();
  bool ok = true;
  DWORD versionBits = typeMask & (VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR | VER_SERVICEPACKMINOR);
  if (versionBits) {
    // One condition governs the whole tuple: that of the most significant field asked for.
    // Conditions stored for the lesser version fields are not consulted.
    DWORD firstBit = (versionBits & VER_MAJORVERSION) ? VER_MAJORVERSION
                     : (versionBits & VER_MINORVERSION) ? VER_MINORVERSION
                     : (versionBits & VER_SERVICEPACKMAJOR) ? VER_SERVICEPACKMAJOR
                                                            : VER_SERVICEPACKMINOR;
    BYTE cond = ConditionOf(conditionMask, firstBit);
    struct Part { DWORD bit; DWORD actual; DWORD wanted; };
    // Must stay in order of significance, because the loop below stops comparing at the first
    // difference.
    const Part parts[] = {{VER_MAJORVERSION, f.osMajor, info->dwMajorVersion},
                          {VER_MINORVERSION, f.osMinor, info->dwMinorVersion},
                          {VER_SERVICEPACKMAJOR, f.servicePackMajor, info->wServicePackMajor},
                          {VER_SERVICEPACKMINOR, f.servicePackMinor, info->wServicePackMinor}};
    int order = 0;
    for (const auto& p : parts) {
      if (!(versionBits & p.bit) || order != 0) continue;
      // With facts 10.0 and 6.1 wanted, the major numbers already give 1, and the smaller minor
      // number no longer counts.
      if (p.actual != p.wanted) order = p.actual < p.wanted ? -1 : 1;
    }
    // Shifts -1, 0, 1 to 0, 1, 2 because Compare takes unsigned values; comparing with 1 then
    // means "equal". The 10.0 against 6.1 case becomes 2 >= 1.
    ok = Compare(static_cast<DWORD>(order + 1), 1, cond);
  }
  if (ok && (typeMask & VER_BUILDNUMBER))
    ok = Compare(f.osBuild, info->dwBuildNumber, ConditionOf(conditionMask, VER_BUILDNUMBER));
  if (ok && (typeMask & VER_PLATFORMID))
    ok = Compare(VER_PLATFORM_WIN32_NT, info->dwPlatformId, ConditionOf(conditionMask, VER_PLATFORMID));
  if (ok && (typeMask & VER_PRODUCT_TYPE))
    ok = Compare(f.server ? VER_NT_SERVER : VER_NT_WORKSTATION, info->wProductType,
                 ConditionOf(conditionMask, VER_PRODUCT_TYPE));
  if (ok && (typeMask & VER_SUITENAME)) {
    WORD suites = static_cast<WORD>(f.terminalServer ? VER_SUITE_TERMINAL : 0);
    BYTE cond = ConditionOf(conditionMask, VER_SUITENAME);
    // VER_OR needs one wanted suite to be present; any other condition needs all of them.
    ok = cond == VER_OR ? (suites & info->wSuiteMask) != 0 : (suites & info->wSuiteMask) == info->wSuiteMask;
  }
  if (!ok) SetLastError(ERROR_OLD_WIN_VERSION);
  return ok ? TRUE : FALSE;
}

namespace {
// *cch is the capacity on entry and the name's length plus the NUL on return, on success and when
// the buffer is too small or null.
BOOL CopyName(const std::u16string& name, LPWSTR buf, LPDWORD cch) {
  if (!cch) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Equality fails too, as the NUL needs a place: "KVDLPC" has 6 characters, so a count of 6 is
  // refused and 7 is handed back.
  if (!buf || *cch <= name.size()) {
    *cch = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  plat::WCopy(buf, *cch, name);
  *cch = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}
}  // namespace

// The name is copied from where the platform keeps it, without a string of
// its own: the same answers and errors as CopyName.
extern "C" BOOL GetUserNameW(LPWSTR buf, LPDWORD cch) {
  if (!cch) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::size_t size = plat::CopyCurrentUserName(buf, *cch);
  // Must be worked out before *cch is overwritten with the needed size, and by the same test
  // CopyCurrentUserName uses to decide whether to write.
  const bool fits = buf != nullptr && size < *cch;
  *cch = static_cast<DWORD>(size + 1);
  if (!fits) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  return TRUE;
}

extern "C" BOOL GetComputerNameW(LPWSTR buf, LPDWORD cch) {
  BOOL ok = CopyName(plat::Facts().computerName, buf, cch);
  // Only on success: "KVDLPC" then reports 6, while a failed call keeps 7, the size to allocate.
  if (ok) --*cch;  // the computer name's count leaves out the NUL
  return ok;
}

extern "C" LCID GetUserDefaultLCID() { return plat::Facts().userLcid; }
extern "C" LCID GetSystemDefaultLCID() { return plat::Facts().systemLcid; }
extern "C" LANGID GetUserDefaultLangID() { return LANGIDFROMLCID(plat::Facts().userLcid); }
extern "C" LANGID GetSystemDefaultLangID() { return LANGIDFROMLCID(plat::Facts().systemLcid); }
extern "C" LANGID GetUserDefaultUILanguage() { return LANGIDFROMLCID(plat::Facts().userLcid); }
// Follows the user's LCID for every thread; no per-thread locale is consulted.
extern "C" LCID GetThreadLocale() { return plat::Facts().userLcid; }

namespace {
// The size protocol of GetLocaleInfoW/A: the characters written with the NUL,
// or the size needed when cch is 0; 0 with ERROR_INSUFFICIENT_BUFFER when
// the value does not fit.
template <typename Char>
int CopyLocaleValue(bool ok, const std::basic_string<Char>& v, Char* buf, int cch) {
  // A null buffer is accepted only with cch 0, the size query. Testing ok first keeps an unknown
  // type from being answered as an empty value of size 1.
  if (!ok || cch < 0 || (cch > 0 && !buf)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int need = static_cast<int>(v.size() + 1);  // locale values are a few dozen characters
  if (cch == 0) return need;
  if (cch < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(v.begin(), v.end(), buf);
  buf[v.size()] = 0;
  return need;
}
}  // namespace

extern "C" int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buf, int cch) {
  bool ok;
  // Each ASCII byte widens to one UTF-16 unit, so both entry points ask for the same count:
  // "Germany" needs 8.
  std::u16string v = plat::FromUtf8(LocaleValue(locale, type, &ok));
  return CopyLocaleValue(ok, v, buf, cch);
}

// The values are ASCII, the same in every ANSI code page.
extern "C" int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buf, int cch) {
  bool ok;
  std::string v = LocaleValue(locale, type, &ok);
  return CopyLocaleValue(ok, v, buf, cch);
}

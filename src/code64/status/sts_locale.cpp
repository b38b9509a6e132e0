// The selected language and PatSetLocale.
#include <cstdlib>
#include <cstring>

#include "code64/export_guard.h"
#include "status/sts_text.h"

namespace {
LANGID g_language = kStsDefaultLanguage;
}

LANGID StsLanguage() { return g_language; }
void StsSetLanguage(LANGID language) { g_language = language; }

const StsLocaleRow* StsFindLocale(const char* code) {
  // Only the first 9 characters count; the caller's text may be shorter and
  // is read no further than its NUL.
  char upper[10] = {};
  for (int i = 0; i < 9 && code[i] != '\0'; ++i) upper[i] = code[i];
  CharUpperA(upper);
  for (std::size_t i = 0; i < kStsLocaleCount; ++i)
    if (std::strcmp(kStsLocaleTable[i].code, upper) == 0) return &kStsLocaleTable[i];
  return nullptr;
}

UINT StsLanguageCodePage(LANGID language) {
  // The number as text: first its size, then the text (a code page has at
  // most 5 digits).
  int size = GetLocaleInfoA(language, LOCALE_IDEFAULTANSICODEPAGE, nullptr, 0);
  char text[8];
  if (size <= 0 || size > static_cast<int>(sizeof text)) return 0;
  if (GetLocaleInfoA(language, LOCALE_IDEFAULTANSICODEPAGE, text, size) <= 0) return 0;
  return static_cast<UINT>(std::strtoul(text, nullptr, 10));
}

KVDL_EXPORT BOOL WINAPI PatSetLocale(LPCSTR code) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!code) return StsFinish(kStsInvalidArg);
    const StsLocaleRow* row = StsFindLocale(code);
    if (!row) return StsFinish(kStsBadLocale);
    StsSetLanguage(row->language);
    return StsFinish(kStsOk);
  });
}

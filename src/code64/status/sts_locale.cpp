// The selected language and PatSetLocale.
#include <cstring>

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
  if (language == kStsDefaultLanguage) return GetACP();
  for (std::size_t i = 0; i < kStsLocaleCount; ++i)
    if (kStsLocaleTable[i].language == language) return kStsLocaleTable[i].codePage;
  return 0;
}

KVDL_EXPORT BOOL WINAPI PatSetLocale(LPCSTR code) {
  if (!code) return StsFinish(kStsInvalidArg);
  const StsLocaleRow* row = StsFindLocale(code);
  if (!row) return StsFinish(kStsBadLocale);
  StsSetLanguage(row->language);
  return StsFinish(kStsOk);
}

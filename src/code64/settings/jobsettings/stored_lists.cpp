// Counts, keys and section transfers of the settings ini's stored lists.
#include "code64/settings/jobsettings/stored_lists.h"

#include <algorithm>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/settings_files.h"

namespace {

std::u16string Decimal(std::int64_t value) {
  const std::string narrow = std::to_string(value);
  return std::u16string(narrow.begin(), narrow.end());
}

}  // namespace

std::int32_t PrsReadCount(SettingsContext* ctx, const WCHAR* section, const WCHAR* key) {
  WCHAR text[kStoredValueChars] = {};
  IniGetString(section, key, u"0", text, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  // Decimal digits after an optional sign; anything else ends the number.
  const WCHAR* p = text;
  while (*p == u' ') ++p;
  const bool negative = *p == u'-';
  if (*p == u'-' || *p == u'+') ++p;
  std::int64_t value = 0;
  for (; *p >= u'0' && *p <= u'9' && value <= kStoredListMaxCount; ++p) value = value * 10 + (*p - u'0');
  if (negative) return 0;
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, kStoredListMaxCount));
}

int PrsWriteCount(SettingsContext* ctx, const WCHAR* section, const WCHAR* key, std::int32_t count) {
  return IniWriteString(section, key, Decimal(count).c_str(), CtxGetSettingsIniPath(ctx)) ? 1 : 0;
}

std::u16string PrsReadPrinterValue(SettingsContext* ctx, const WCHAR* key) {
  WCHAR value[kStoredValueChars] = {};
  IniGetString(CtxGetPrinterName(ctx), key, u"", value, kStoredValueChars, CtxGetSettingsIniPath(ctx));
  return value;
}

void PrsFormatKey(WCHAR* buffer, const char16_t* prefix, std::int32_t index, const WCHAR* suffix) {
  if (buffer == nullptr) return;
  const std::u16string key = std::u16string(prefix) + Decimal(index) + (suffix != nullptr ? suffix : u"");
  kvdl_text::PutText(buffer, kStoredKeyChars, key);
}

int PrsWithSectionAsPrinter(SettingsContext* ctx, const WCHAR* section, const std::function<int()>& transfer) {
  if (ctx == nullptr || ctx->work == nullptr || section == nullptr) return 0;
  // A section that does not fit the name whole is refused, not cut. The
  // printer's own name comes back however the transfer ends.
  WCHAR name[kPrinterNameChars] = {};
  if (!kvdl_text::PutText(name, kPrinterNameChars, kvdl_text::Bounded(section, kIniSectionChars))) return 0;
  CtxPrinterNameSwap swap(ctx);
  swap.Use(name);
  return transfer();
}

int PrsTransferSection(SettingsContext* ctx, const WCHAR* section, std::uint32_t flags) {
  // A section is read or written whole under the named mutex: another
  // process's transfer of the same section never interleaves with it.
  EnvDriverMutexScope lock(ctx);
  return PrsWithSectionAsPrinter(ctx, section, [&] {
    // The ini path is rebuilt into the work area by each call: a copy of it
    // stays valid through the transfer.
    std::u16string ini = CtxGetSettingsIniPath(ctx);
    return QstTransferItems(ctx->printer, ini.c_str(), flags, ctx);
  });
}

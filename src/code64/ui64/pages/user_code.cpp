// The user code from printer data or from the user's defaults.
#include "code64/ui64/pages/user_code.h"

#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "platform/win32.h"

namespace {

// The user code: at most 8 characters and the terminator.
constexpr std::size_t kCodeChars = 9;
constexpr const WCHAR* kDefaultsIni = u"QX44L754.ini";
constexpr const WCHAR* kMruSection = u"TARVO UserCode";
// Room for a number read as text from the ini.
constexpr DWORD kNumberChars = 16;

// An item is written through its entry, so the id is looked up first; both loaders store the code
// this way.
void SetCode(SettingsContext* ctx, std::uint16_t id, const WCHAR* code) {
  CtxSetItemText(ctx, CtxFindItem(ctx, id), code);
}

}  // namespace

// Returns 0 with the items untouched for a null context or a remote printer. Printer data counts
// only while the first byte of ServerUse is nonzero; otherwise the ini defaults decide, and their
// result is returned.
int UserCodeLoadServerData(SettingsContext* ctx) {
  if (ctx == nullptr || CtxIsRemotePrinter(ctx)) return 0;
  std::vector<BYTE> value;
  const bool serverUse = JobOwnerReadValue(ctx->printer, u"ServerUse", value) && value[0] != 0;
  if (!serverUse) return UserCodeLoadDefaults(ctx);
  const bool use = JobOwnerReadValue(ctx->printer, u"UserCodeUse", value) && value[0] != 0;
  // The byte itself is stored, not a plain 1: a first byte of 2 gives the item 2.
  CtxSetItemValue(ctx, item::kdmLogCodeUse, use ? value[0] : 0);
  // ANSI text of at most 8 characters, whether or not the stored bytes end.
  WCHAR code[kCodeChars] = {};
  // The count is the smaller of the value's size and 8, so 3 stored bytes convert 3 and 12 convert
  // 8. Without the value the code stays empty and still replaces the item's text.
  if (JobOwnerReadValue(ctx->printer, u"UserCode", value))
    StrAnsiToWideN(code, kCodeChars, reinterpret_cast<const char*>(value.data()),
                   value.size() < kCodeChars - 1 ? value.size() : kCodeChars - 1);
  SetCode(ctx, item::kdmLogCode, code);
  return 1;
}

int UserCodeLoadDefaults(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR ini[kMaxPathChars] = {};
  // Leaves before any item or ini entry changes.
  if (EnvMakeSettingsPath(ini, kMaxPathChars, kDefaultsIni, ctx) == 0) return 0;
  const WCHAR* printer = CtxGetPrinterName(ctx);
  WCHAR code[kCodeChars] = {};
  if (GetFileAttributesW(ini) != INVALID_FILE_ATTRIBUTES) {
    WCHAR use[kNumberChars] = {};
    // Read as text with an empty default, so that a missing entry differs from a stored 0: "0"
    // keeps this branch and the printer's own UserCodeString.
    if (IniGetString(printer, u"UserCode", u"", use, kNumberChars, ini) != 0 && use[0] != 0) {
      CtxSetItemValue(ctx, item::kdmLogCodeUse, IniGetInt(printer, u"UserCode", 0, ini));
      IniGetString(printer, u"UserCodeString", u"", code, kCodeChars, ini);
    } else {
      CtxSetItemValue(ctx, item::kdmLogCodeUse, 0);
      // A printer without an entry starts switched off with the section's shared code; writing
      // both keys lets the next load take the branch above.
      IniGetString(kMruSection, u"MRUUserCode", u"", code, kCodeChars, ini);
      IniWriteString(printer, u"UserCode", u"0", ini);
      IniWriteString(printer, u"UserCodeString", code, ini);
    }
  } else {
    CtxSetItemValue(ctx, item::kdmLogCodeUse, 0);
    IniWriteString(printer, u"UserCode", u"0", ini);
    IniWriteString(printer, u"UserCodeString", u"", ini);
    IniWriteString(kMruSection, u"MRUUserCode", u"", ini);
  }
  SetCode(ctx, item::kdmLogCode, code);
  // Read after either branch; a missing entry gives 0.
  CtxSetUserCodeFIX(ctx, static_cast<int>(IniGetInt(printer, u"UserCodeFIX", 0, ini)));
  SetCode(ctx, item::kdmDllLogCode, code);
  return 1;
}

int UserCodeInitIfOn(SettingsContext*) { return 1; }
void UserCodeApplyProvider(SettingsContext*) {}
void UserCodeSaveIfOn(SettingsContext*) {}

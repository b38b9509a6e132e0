// Carrying a renamed printer's stored settings to its new name.
#include "code64/ui64/install/install_rename.h"

#include <string>
#include <vector>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/printer_event.h"
#include "code64/ui64/install/batch_install.h"
#include "code64/ui64/install/install_data.h"
#include "code64/ui64/install/install_defaults.h"
#include "code64/ui64/install/install_stamps.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/install/list_migration.h"
#include "code64/ui64/install/merge_keys.h"
#include "platform/win32.h"

namespace {

constexpr std::uint32_t kDefaultFileFlags = 16;
constexpr int kDefaultFileAnyKind = -1;

// The old name's section of the flag file under the new name; a section
// that does not fit whole is not copied.
void CopyFlagSection(const std::u16string& oldName, const WCHAR* newName, SettingsContext* ctx) {
  WCHAR file[kMaxPathChars] = {};
  if (oldName.empty() || BidiGetFlagFilePath(file, kMaxPathChars, ctx) == 0) return;
  // A section that does not fit comes back cut, with the length the buffer
  // less two: such a section is not copied.
  std::vector<WCHAR> text(kRenamedFlagSectionChars);
  const DWORD n = GetPrivateProfileSectionW(oldName.c_str(), text.data(), static_cast<DWORD>(text.size()), file);
  if (n == 0 || n >= static_cast<DWORD>(kRenamedFlagSectionChars - 2)) return;
  WritePrivateProfileSectionW(newName, text.data(), file);
}

// The new name recorded, so that the rename is handled once. An
// application's handle has only the use rights, with which printer data
// cannot be written: the printer is then opened again by its name with full
// rights, which an administrator's call is given.
void RecordName(HANDLE printer, const WCHAR* name) {
  if (InstWritePrinterNameData(printer) != 0) {
    InstWriteDriverNameData(printer);
    return;
  }
  HANDLE full = UiOpenPrinterByName(name, PRINTER_ALL_ACCESS);
  if (full == nullptr) return;
  if (InstWritePrinterNameData(full) != 0) InstWriteDriverNameData(full);
  ClosePrinter(full);
}

}  // namespace

int InstHandleRenamedPrinter(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || CtxIsRemotePrinter(ctx) != 0) return 0;
  HANDLE printer = ctx->printer;
  const WCHAR* name = CtxGetPrinterName(ctx);
  if (name == nullptr || InstHasClientName(ctx) != 0 || InstIsServerConfigured(printer, name) != 0) return 0;
  WCHAR stored[kInstPrinterNameChars] = {};
  const bool known = InstReadPrinterNameData(printer, stored, ctx) != 0;
  if (known && kvdl_text::EqualI(stored, kvdl_text::Bounded(name, kInstPrinterNameChars))) return 0;
  {
    // The steps write the machine settings ini, as an installation does.
    const std::uint32_t kind = ctx->work->callerKind;
    ctx->work->callerKind = kind | CallerFlagInstalling;
    InstWriteMergeKeys(ctx, 0, nullptr);
    CopyFlagSection(known ? std::u16string(stored) : std::u16string(), name, ctx);
    InstApplyDefaultSettingsFile(kDefaultFileFlags, kDefaultFileAnyKind, ctx);
    InstRepairFreeSizeAndStamps(ctx);
    InstStoreDefaults(name, ctx);
    ctx->work->callerKind = kind;
  }
  if (InstWriteStamps(printer, InstStampInstalled, InstStampMachineFirst) != 0) RecordName(printer, name);
  return 1;
}

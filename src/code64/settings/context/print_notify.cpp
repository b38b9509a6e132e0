// The print-notification client.
#include "code64/settings/context/print_notify.h"

#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/text_helpers.h"
#include "platform/win32.h"

namespace {


// A process-wide switch that would store 0 for entries of kind 1; nothing
// sets it in this system.
constexpr bool kZeroKindOneEntries = false;

}  // namespace

void CtxLoadPrintNotifyFlags(SettingsContext* ctx, std::uint32_t flags) {
  if (ctx == nullptr) return;
  // The DLL is loaded by its full path, so the usual search through other folders does not apply.
  // Without a system directory nothing is loaded.
  std::u16string dir = kvdl_text::SystemDirText();
  HMODULE module = dir.empty() ? nullptr : LoadLibraryW((dir + u"\\" + kPrintNotifyDll).c_str());
  auto capability =
      module ? reinterpret_cast<PrintNotifyCapabilityProc>(GetProcAddress(module, kPrintNotifyCapabilityExport))
             : nullptr;
  auto value = module ? reinterpret_cast<PrintNotifyValueProc>(GetProcAddress(module, kPrintNotifyValueExport))
                      : nullptr;

  char name[kPrintNotifyNameBytes];
  StrWideToAnsi(name, CtxGetPrinterName(ctx), kPrintNotifyNameBytes);
  std::uint32_t word = 0;
  // The DLL answers 0 for success. A missing DLL, a missing export or a failed call all end here
  // with both availability items at 0 and the user's choice items untouched.
  if (capability == nullptr || value == nullptr || capability(name, &word) != 0) {
    CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobComplete, 0);
    CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobErr, 0);
  } else {
    // A word of 0x2 stores 0 for job complete and 1 for job error.
    CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobComplete, (word & PrintNotifyJobComplete) ? 1 : 0);
    CtxSetItemValue(ctx, item::kdmSupportFunc2SelectJobErr, (word & PrintNotifyJobError) ? 1 : 0);
    std::uint32_t choice = 0;
    // If the choice cannot be read, its items keep their former values.
    if (!(flags & kPrintNotifyAvailabilityOnly) && value(&choice) == 0) {
      CtxSetItemValue(ctx, item::kdmFunc2SelectJobComplete, (choice & PrintNotifyJobComplete) ? 1 : 0);
      CtxSetItemValue(ctx, item::kdmFunc2SelectJobErr, (choice & PrintNotifyJobError) ? 1 : 0);
    }
  }
  // Unloading comes last because both function pointers lead into the module.
  if (module != nullptr) FreeLibrary(module);
}

void BidiStoreItemValue(std::uint32_t entryKind, std::uint16_t itemId, std::uint64_t value, SettingsContext* ctx) {
  // The && binds tighter than ?:, and with the constant false value is stored unchanged for every
  // entryKind.
  CtxSetItemValue(ctx, itemId, kZeroKindOneEntries && entryKind == 1 ? 0 : value);
}

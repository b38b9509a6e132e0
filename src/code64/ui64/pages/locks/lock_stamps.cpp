// The stamps' lock sections: while the default settings are locked each
// stored stamp keeps a copy of its settings in "Stamp<i><language>Lock" of
// the settings ini, from which the locked defaults load it back.
#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/ui64/pages/locks/lock_module.h"
#include "platform/text/text.h"

namespace {

// The stamp settings of the context moved to or from a lock section: the
// section stands in for the printer's name for the time of the transfer.
int TransferLockSection(SettingsContext* ctx, std::int32_t index, bool writing) {
  WCHAR section[kStoredKeyChars] = {};
  LockFormatStampSection(section, index, ctx);
  return PrsWithSectionAsPrinter(ctx, section, [&] {
    // The ini path is rebuilt into the work area by each call: a copy of it
    // stays valid through the transfer.
    const std::u16string ini = CtxGetSettingsIniPath(ctx);
    return writing ? QstSaveSettings(ctx->printer, ini.c_str(), QstFlagStamp, ctx)
                   : QstLoadSettings(ctx->printer, ini.c_str(), QstFlagStamp, ctx);
  });
}

}  // namespace

void LockFormatStampSection(WCHAR* buffer, std::int32_t index, SettingsContext* ctx) {
  if (buffer == nullptr) return;
  PrsFormatStampSection(buffer, index, ctx);
  const std::u16string section = std::u16string(buffer) + kLockSectionSuffix;
  plat::WCopy(buffer, kStoredKeyChars, section.c_str());
}

void LockLoadStamp(SettingsContext* ctx, std::int32_t index) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  TransferLockSection(ctx, index, false);
  CtxSetItemValueId(ctx, item::kdmWmID, static_cast<std::uint64_t>(index));
}

void LockSaveStamps(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  // Each stamp passes through the context's settings (loaded, made
  // kdmWmID, saved); the undo level puts them back as they were before the
  // event.
  PrsPushUndo(ctx);
  const std::int32_t count = PrsGetStampCount(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    PrsLoadStamp(ctx, i);
    TransferLockSection(ctx, i, true);
  }
  PrsPopUndo(ctx, 1);
}

void LockDeleteStampSections(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const std::int32_t count = PrsGetStampCount(ctx);
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR section[kStoredKeyChars] = {};
    LockFormatStampSection(section, i, ctx);
    IniWriteString(section, nullptr, nullptr, ini.c_str());
  }
}

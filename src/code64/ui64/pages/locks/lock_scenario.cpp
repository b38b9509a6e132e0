// The lock marks taken out of an exported scenario: a scenario applied to
// another printer brings the locked values, not the values they replaced.
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/ucf_module_locks.h"
#include "code64/ui64/entry/scenario_export.h"
#include "code64/ui64/pages/locks/lock_module.h"

namespace {

constexpr std::size_t kStampDigits = 6;
// A scenario file name: "Q", the six stamp digits, the index digit, "." and
// the extension.
constexpr std::size_t kStampAt = 1;

// The six stamp digits of a handed path whose leaf is a scenario file name;
// false for any other path.
bool ScenarioStamp(const WCHAR* path, WCHAR* stamp) {
  if (path == nullptr) return false;
  const std::u16string_view p = kvdl_text::Bounded(path, kMaxPathChars);
  const std::size_t cut = p.rfind(u'\\');
  if (cut == std::u16string_view::npos || p.size() >= static_cast<std::size_t>(kMaxPathChars)) return false;
  const std::u16string leaf(p.substr(cut + 1));
  if (InstIsScenarioFileName(leaf.c_str(), nullptr) == 0) return false;
  leaf.copy(stamp, kStampDigits, kStampAt);
  return true;
}

// Takes the marks of the lock's settings out of the file's language
// section: each key is written with no value. A missing file or a link is
// left alone.
void DropMarks(SettingsContext* ctx, const WCHAR* file, const UcfLockCarryRow& lock) {
  if (CtxGetItemValue(ctx, lock.lockBit) == 0 || GetFileAttributesW(file) == INVALID_FILE_ATTRIBUTES ||
      EnvIsLinkedName(file) != 0) {
    return;
  }
  const WCHAR* section = CtxGetLanguageSection(ctx);
  for (std::uint16_t item : lock.items) {
    if (item == 0) break;
    const WCHAR* name = CtxGetItemName(ctx, item);
    if (name == nullptr || section == nullptr) continue;
    const std::u16string key = std::u16string(name) + kLockSectionSuffix;
    IniWriteString(section, key.c_str(), nullptr, file);
  }
}

// Each entry's file of the scenario (stamp digits, the entry's index digit,
// the extension) in the handed path's folder.
template <typename Visit>
void ForEachEntryFile(const WCHAR* path, const WCHAR* stamp, std::int32_t count, const WCHAR* extension,
                      Visit visit) {
  if (count > kLockScenarioMaxEntries) count = kLockScenarioMaxEntries;
  for (std::int32_t i = 0; i < count; ++i) {
    WCHAR file[kMaxPathChars] = {};
    if (InstScenarioSibling(path, stamp, InstBase36Digit(i), extension, file) != 0) visit(file);
  }
}

}  // namespace

void LockClearScenarioPresets(SettingsContext* ctx, const WCHAR* path) {
  WCHAR stamp[kStampDigits] = {};
  if (ctx == nullptr || !ScenarioStamp(path, stamp)) return;
  ForEachEntryFile(path, stamp, PrsGetPresetCount(ctx), u"qsd", [&](const WCHAR* file) {
    for (const UcfLockCarryRow& lock : UcfPresetLockRows()) DropMarks(ctx, file, lock);
  });
}

void LockClearScenarioQualitySets(SettingsContext* ctx, const WCHAR* path) {
  WCHAR stamp[kStampDigits] = {};
  if (ctx == nullptr || !ScenarioStamp(path, stamp)) return;
  // The quality files carry the counter after the presets'. Past ZZZZZZ it
  // wraps to 000000, which names another scenario's files.
  InstStepBase36Name(stamp);
  if (std::u16string_view(stamp, kStampDigits) == u"000000") return;
  ForEachEntryFile(path, stamp, PrsGetQualityCount(ctx), u"qsq",
                   [&](const WCHAR* file) { DropMarks(ctx, file, UcfQualityLockRow()); });
}

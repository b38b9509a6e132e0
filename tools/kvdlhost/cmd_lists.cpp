// kvdlhost lists PRINTER show | refresh | install-sections | stamp-delete N |
// free-size-defaults: the printer's four user lists as its settings ini
// holds them (presets, quality sets, stamps, custom sizes), and the UI DLL's
// list operations run on a settings context of the printer.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/pages/list_entries.h"
#include "code64/ui64/pages/preset_entries.h"
#include "code64/ui64/pages/user_lists.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// Lists checks the arguments before it opens a settings context, then runs one action inside the
// WithSettings callback, which supplies the context and the printer handle. The printing helpers
// share no state: they are given the ini path and a section name as strings and read values back
// through Text, under keys built by Key or QualityFormatListKey. Presets and quality sets are read
// from the section named after the printer, while a stamp or custom size has a section of its own,
// named from its index and the language section. The show action returns before the settings
// folder is created; the other actions run after that step.
std::string U8(const std::u16string& s) { return plat::ToUtf8(s.c_str()); }

// The default handed to IniGetString is empty, and callers rely on an empty result: ShowPresets
// then leaves out the comment, and ShowSizes reports the slot as not stored.
std::string Text(const std::u16string& ini, const std::u16string& section, const std::u16string& key) {
  WCHAR value[kStoredValueChars] = {};
  IniGetString(section.c_str(), key.c_str(), u"", value, kStoredValueChars, ini.c_str());
  return U8(value);
}

std::u16string Key(const char16_t* prefix, std::int32_t index, const WCHAR* suffix) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatKey(key, prefix, index, suffix);
  return key;
}

void ShowPresets(SettingsContext* ctx, const std::u16string& ini, const std::u16string& printer) {
  const std::int32_t n = UserListReadCount(ini.c_str(), printer.c_str(), u"Count", kUserListMaxPresets);
  std::printf("presets: %d\n", n);
  for (std::int32_t i = 0; i < n; ++i) {
    // One base key serves three lookups: the key itself holds the preset's value, and the same key
    // with Name or Comment appended holds its texts.
    const std::u16string key = Key(u"PresetList", i, u"");
    std::printf("  %-3d %-24s %s", i, Text(ini, printer, key + u"Name").c_str(), Text(ini, printer, key).c_str());
    if (PresetIsEntryWritable(ctx, i) == 0) std::printf("  [read-only]");
    const std::string comment = Text(ini, printer, key + u"Comment");
    if (!comment.empty()) std::printf("  (%s)", comment.c_str());
    std::printf("\n");
  }
}

void ShowQualitySets(const std::u16string& ini, const std::u16string& printer) {
  const std::int32_t n = UserListReadCount(ini.c_str(), printer.c_str(), u"QualityCount", kUserListMaxQuality);
  std::printf("quality sets: %d\n", n);
  for (std::int32_t i = 0; i < n; ++i) {
    WCHAR key[kStoredKeyChars] = {}, nameKey[kStoredKeyChars] = {};
    // The last argument selects the key: 0 for the one holding the set's value, 1 for the one
    // holding its name.
    QualityFormatListKey(key, i, 0);
    QualityFormatListKey(nameKey, i, 1);
    std::printf("  %-3d %-24s %s\n", i, Text(ini, printer, nameKey).c_str(), Text(ini, printer, key).c_str());
  }
}

void ShowStamps(SettingsContext* ctx, const std::u16string& ini, const std::u16string& lang) {
  const std::int32_t n = StampReadCount(ini.c_str(), lang.c_str(), ctx);
  std::printf("stamps: %d\n", n);
  for (std::int32_t i = 0; i < n; ++i) {
    const std::u16string section = Key(u"Stamp", i, lang.c_str());
    std::printf("  %-3d %s\n", i, Text(ini, section, u"wdmWmChar").c_str());
  }
}

void ShowSizes(const std::u16string& ini, const std::u16string& lang) {
  // This number counts slots, so it includes those printed below as not stored.
  std::printf("custom sizes: %d\n", PrsCountFreeSizeSlots());
  for (std::int32_t i = 0; i < PrsCountFreeSizeSlots(); ++i) {
    const std::u16string section = Key(u"FreeSize", i, lang.c_str());
    const std::string width = Text(ini, section, u"wdmFreeSizeWidth");
    // The width alone decides whether a slot is in use. An unused slot still gets its line, so the
    // printed numbers stay equal to the slot indexes.
    if (width.empty()) {
      std::printf("  %-3d (not stored)\n", i);
      continue;
    }
    std::printf("  %-3d %-24s %s x %s  tray %s  orientation %s\n", i, Text(ini, section, u"wdmFreeSizeName").c_str(),
                width.c_str(), Text(ini, section, u"wdmFreeSizeLength").c_str(),
                Text(ini, section, u"wdmFreeSizeTray").c_str(), Text(ini, section, u"wdmFreeSizeOrient").c_str());
  }
}

int Show(SettingsContext* ctx) {
  const std::u16string ini = CtxGetSettingsIniPath(ctx);
  const std::u16string printer = CtxGetPrinterName(ctx);
  const std::u16string lang = CtxGetLanguageSection(ctx);
  std::printf("settings ini: %s (language section %s)\n", U8(ini).c_str(), U8(lang).c_str());
  ShowPresets(ctx, ini, printer);
  ShowQualitySets(ini, printer);
  ShowStamps(ctx, ini, lang);
  ShowSizes(ini, lang);
  return kOk;
}

int StampDelete(SettingsContext* ctx, const std::string& printerName, const std::string& indexText) {
  char* end = nullptr;
  const long parsed = std::strtol(indexText.c_str(), &end, 10);
  // Empty text needs its own test, because strtol would return 0 for it with end at the
  // terminator. Text such as 3x stops at the x and is refused. The upper bound is checked on the
  // long, before the value is narrowed to 32 bits for the delete.
  if (indexText.empty() || *end != 0 || parsed < 0 || parsed >= kUserListMaxStamps) {
    return Usage("lists stamp-delete: N is a stamp number from 0");
  }
  // The number checked and the stamp deleted under the named mutex.
  EnvDriverMutexScope lock(ctx);
  const std::int32_t n = StampReadCount(CtxGetSettingsIniPath(ctx), CtxGetLanguageSection(ctx), ctx);
  // With 3 stamps stored, 0 to 2 pass and 3 is refused here.
  if (parsed >= n) return Fail("printer " + printerName + " has no stamp " + indexText + " (" + std::to_string(n) + " stored)");
  // Cleared so that a code left by an earlier call is not reported as the reason for this failure.
  // If the delete fails without setting one, ERROR_WRITE_FAULT stands in.
  SetLastError(ERROR_SUCCESS);
  if (StampDeleteEntry(ctx, static_cast<std::int32_t>(parsed)) == 0) {
    const DWORD err = GetLastError();
    return Fail("cannot delete stamp " + indexText + " of " + printerName + " in " + U8(CtxGetSettingsIniPath(ctx)),
                err != ERROR_SUCCESS ? err : ERROR_WRITE_FAULT);
  }
  std::printf("deleted stamp %s of %s (%d left)\n", indexText.c_str(), printerName.c_str(), n - 1);
  return kOk;
}

int FreeSizeDefaults(SettingsContext* ctx, const std::string& printerName) {
  SetLastError(ERROR_SUCCESS);
  // The list is refreshed only once the defaults are loaded. Both failures give the same message,
  // so a failed refresh is reported after the load has already run.
  if (FreeSizeLoadDefaults(ctx) == 0 || FreeSizeRefreshList(ctx) == 0) {
    const DWORD err = GetLastError();
    return Fail("cannot store the default custom sizes of " + printerName + " in " + U8(CtxGetSettingsIniPath(ctx)),
                err != ERROR_SUCCESS ? err : ERROR_WRITE_FAULT);
  }
  std::printf("stored the driver's default custom sizes for %s\n", printerName.c_str());
  // The sizes are read back from the ini, so the output shows what was stored.
  ShowSizes(CtxGetSettingsIniPath(ctx), CtxGetLanguageSection(ctx));
  return kOk;
}

}  // namespace

int Lists(const Args& args) {
  if (args.size() < 2) return Usage("lists: PRINTER and an action are needed");
  const std::string& printerName = args[0];
  const std::string& action = args[1];
  const std::size_t extra = args.size() - 2;
  // Ties each action to its argument count. StampDelete is handed args[2], which exists because
  // stamp-delete is accepted with exactly one extra argument.
  const bool known = ((action == "show" || action == "refresh" || action == "install-sections" ||
                       action == "free-size-defaults") &&
                      extra == 0) ||
                     (action == "stamp-delete" && extra == 1);
  if (!known) return Usage("lists: unknown action or wrong arguments: " + action);

  return WithSettings(printerName, PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE printer) {
    if (CtxGetSettingsIniPath(ctx)[0] == 0) return Fail("printer " + printerName + " has no settings folder");
    if (action == "show") return Show(ctx);
    // The settings folder of a machine nobody has used the driver on yet.
    WCHAR dir[kMaxPathChars] = {};
    // CreateDirectoryW fails when the folder is already there, the usual case, so its result is
    // not used. It creates the last folder of the path, not missing parents.
    if (CtxGetSettingsDir(dir, kMaxPathChars, ctx) > 0) CreateDirectoryW(dir, nullptr);
    if (action == "stamp-delete") return StampDelete(ctx, printerName, args[2]);
    if (action == "free-size-defaults") return FreeSizeDefaults(ctx, printerName);
    if (action == "install-sections") {
      if (PresetInstallDefaultSections(ctx) == 0) return Fail("cannot copy the shipped files' sections: out of memory");
      std::printf("copied the sections of the shipped preset and quality files of %s\n", printerName.c_str());
      return kOk;
    }
    // Reached by refresh alone: the check above admits five action names, and the other four have
    // returned by now.
    PageRefreshUserLists(printer, ctx);
    std::printf("rewrote every preset, quality set, stamp and custom size of %s\n", printerName.c_str());
    return kOk;
  });
}

}  // namespace kvdlhost

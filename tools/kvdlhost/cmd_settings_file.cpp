// kvdlhost settings-file PRINTER save FILE [--scenario | --preset] | load FILE
// | delete FILE: saves a printer's settings into a settings file (with
// --scenario as the settings-file dialog saves it, exporting a scenario for
// batch installation; with --preset as the preset dialogs save a preset's
// file: its preset items in the printer's section, which applying a preset
// reads), loads one into a settings context of the printer and lists
// what it changed, or deletes one with its scenario as the dialog does. The settings library runs inside the host, as
// it runs inside the UI DLL, on a full settings context of the printer.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/ui64/entry/scenario_export.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

constexpr std::uint16_t kItemPresetNo = 37;  // kdmPresetNo
constexpr std::uint64_t kPresetNone = 255;

constexpr const char* kUsage =
    "settings-file needs PRINTER save FILE [--scenario | --preset] | load FILE | delete FILE";

// The scenario folder and its files, in name order.
void ShowScenario(const std::u16string& scenario) {
  const std::u16string folder = scenario.substr(0, scenario.rfind(u'\\'));
  std::printf("scenario folder: %s\n", plat::ToUtf8(folder.c_str()).c_str());
  std::vector<std::string> names;
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(plat::ToUtf8(data.cFileName));
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) std::printf("  %s\n", n.c_str());
}

}  // namespace

int SettingsFile(const Args& a) {
  const bool scenario = a.size() == 4 && a[1] == "save" && a[3] == "--scenario";
  const bool preset = a.size() == 4 && a[1] == "save" && a[3] == "--preset";
  if (!(a.size() == 3 && (a[1] == "save" || a[1] == "load" || a[1] == "delete")) && !scenario && !preset) {
    return Usage(kUsage);
  }
  const std::string& name = a[0];
  const std::string& file = a[2];
  const std::u16string path = plat::FromUtf8(file);
  if (path.size() < 3 || path[1] != u':' || path[2] != u'\\')
    return Usage("settings file '" + file + "' is not a Windows path of the machine (C:\\...)");

  const bool save = a[1] == "save";
  return WithSettings(name, PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE printer) {
    if (a[1] == "delete") {
      if (InstDeleteSettingsFile(path.c_str(), ctx) == 0) return Fail("cannot delete settings file " + file, GetLastError());
      std::printf("deleted settings file %s\n", file.c_str());
      return kOk;
    }
    if (scenario) {
      WCHAR made[kMaxPathChars] = {};
      if (InstSaveSettingsFile(printer, path.c_str(), ctx, made) != 1) {
        const std::uint32_t status = ctx->work->lastIniError;
        return Fail("cannot save the settings of " + name + " to " + file,
                    status != 0 ? status : static_cast<DWORD>(ERROR_WRITE_FAULT));
      }
      std::printf("saved the settings of %s to %s\n", name.c_str(), file.c_str());
      if (made[0] == 0)
        return Fail("cannot export a scenario of the settings of " + name +
                    ": a listed preset or quality set, custom size or stamp could not be copied whole");
      ShowScenario(made);
      return kOk;
    }
    if (save) {
      // A failed save leaves the platform's error of the rewrite as its
      // status (the load's own status codes would misname it).
      if (QstSaveSettings(printer, path.c_str(), preset ? QstFlagPreset : 0, ctx) != 1) {
        const std::uint32_t status = ctx->work->lastIniError;
        return Fail("cannot save the settings of " + name + " to " + file,
                    status != 0 ? status : static_cast<DWORD>(ERROR_WRITE_FAULT));
      }
      std::printf("saved the settings of %s to %s\n", name.c_str(), file.c_str());
      return kOk;
    }
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return Fail("cannot load settings file " + file, GetLastError());
    }
    // The list compares the file with the printer's own settings as a load
    // would leave them: completed as a save completes them, then with what
    // every plain load sets whatever the file holds (no preset, the
    // locale's defaults, the merge of the context's own DEVMODE).
    {
      EnvDriverMutexScope lock(ctx);
      QstCompleteForSave(ctx);
    }
    CtxSetItemValue(ctx, kItemPresetNo, kPresetNone);
    CtxApplyLocaleDefaults(ctx);
    DmMergePrivate(ctx, nullptr, DmMergeQuiet | DmMergeTake);
    const std::vector<BYTE> before(ctx->block, ctx->block + CtxGetSettingsBlockSize());
    const int loaded = QstLoadSettings(printer, path.c_str(), 0, ctx);
    const std::uint32_t status = ctx->work->lastIniError;
    // A file of another header loads nothing but answers success; the status
    // tells.
    if (loaded != 1 || status != 0) {
      return Fail("cannot load settings file " + file + " into " + name + ": " + SettingsFileStatusText(status));
    }
    ListChanges(ctx, before);
    return kOk;
  });
}

}  // namespace kvdlhost

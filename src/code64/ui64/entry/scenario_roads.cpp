// The settings-file dialog's save and delete roads with their scenario, and
// the removal of a scenario folder.
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/ui64/entry/scenario_export.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;

}  // namespace

int InstRemoveFolder(const WCHAR* filePath) {
  const std::u16string_view path = Bounded(filePath, kMaxPathChars);
  const std::size_t cut = path.rfind(u'\\');
  if (cut == std::u16string_view::npos || cut == 0) return 0;
  const std::u16string folder(path.substr(0, cut));
  if (EnvIsLinkedName(folder.c_str()) != 0) return 0;
  // Only the names a scenario gives its files go; a linked one loses only
  // its name.
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((folder + u"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::u16string name(Bounded(data.cFileName, MAX_PATH));
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || InstIsScenarioFileName(name.c_str(), nullptr) == 0)
        continue;
      EnvDeleteFileNoFollow((folder + u"\\" + name).c_str());
    } while (FindNextFileW(find, &data));
    FindClose(find);
  }
  return RemoveDirectoryW(folder.c_str()) ? 1 : 0;
}

int InstDeleteScenario(const WCHAR* settingsPath, SettingsContext* ctx) {
  WCHAR list[kMaxPathChars] = {};
  if (InstMakeScenarioListPath(settingsPath, list) == 0 || EnvFileExists(list) == 0) return 1;
  WCHAR scenario[kMaxPathChars] = {};
  WCHAR dir[kMaxPathChars] = {};
  IniGetString(kScenarioSection, u"DefaultQst", u"", scenario, kMaxPathChars, list);
  // The list file is the user's to write: it may name only a scenario
  // folder of this printer's settings directory.
  if (scenario[0] != 0 && ctx != nullptr && CtxFindSettingsDir(dir, kMaxPathChars, ctx) > 0 &&
      InstIsScenarioFilePath(scenario, dir) != 0) {
    const std::u16string_view file = Bounded(scenario, kMaxPathChars);
    const std::u16string_view folder = file.substr(0, file.rfind(u'\\'));
    const std::u16string kvdl(folder.substr(0, folder.rfind(u'\\')));
    if (EnvIsLinkedName(kvdl.c_str()) == 0) InstRemoveFolder(scenario);
  }
  EnvDeleteFile(list);
  return 1;
}

int InstSaveSettingsFile(HANDLE printer, const WCHAR* settingsPath, SettingsContext* ctx, WCHAR* scenario) {
  if (scenario != nullptr) scenario[0] = 0;
  if (settingsPath == nullptr || ctx == nullptr) return 0;
  WCHAR path[kMaxPathChars] = {};
  bool exported = false;
  if (InstMakeScenarioPath(settingsPath, path, ctx) != 0 && EnvIsLinkedName(path) == 0) {
    QstSaveSettings(printer, path, QstFlagSharedSection, ctx);
    exported = InstExportScenario(settingsPath, path, ctx) != 0;
  }
  if (!exported) {
    if (path[0] != 0) InstRemoveFolder(path);
  } else if (scenario != nullptr) {
    kvdl_text::PutText(scenario, kMaxPathChars, Bounded(path, kMaxPathChars));
  }
  return QstSaveSettings(printer, settingsPath, 0, ctx);
}

int InstDeleteSettingsFile(const WCHAR* settingsPath, SettingsContext* ctx) {
  if (settingsPath == nullptr || !DeleteFileW(settingsPath)) return 0;
  InstDeleteScenario(settingsPath, ctx);
  return 1;
}

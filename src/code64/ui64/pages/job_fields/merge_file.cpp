// The merge file's folder and the check of its name.
#include "code64/ui64/pages/job_fields/merge_file.h"

#include <string>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/win32.h"

namespace {

// Resolves the merge file's folder from the settings ini and tests a proposed name against it.
// FolderText is the shared step: JobMergeFolder copies its result into the caller's buffer, while
// JobMergeCheckName joins it with name and extension and looks for that file. Nothing is cached,
// so each call reads the ini again.
constexpr const WCHAR* kKeyFolder = u"DrvDefJobMergePath";
constexpr const WCHAR* kKeyExtension = u"DrvDefJobMergeFileExt";
constexpr const WCHAR* kDefaultFolder = u"<OS>\\Temp\\Qmp";
constexpr const WCHAR* kDefaultExtension = u"qmp";
constexpr std::u16string_view kOsPrefix = u"<OS>";
constexpr std::u16string_view kOsDrivePrefix = u"<OSDRIVE>";
constexpr std::u16string_view kRefused = u"\\/:;,*?\"<>|";
// An ini value is read into a path-sized buffer: a longer one is cut, and a
// cut folder only makes a path that is refused or not found.
constexpr DWORD kValueChars = 1025;

std::u16string IniValue(SettingsContext* ctx, const WCHAR* key, const WCHAR* fallback) {
  WCHAR value[kValueChars] = {};
  IniGetString(CtxGetPrinterName(ctx), key, fallback, value, kValueChars, CtxGetSettingsIniPath(ctx));
  return value;
}

std::u16string WindowsDirectory() {
  WCHAR dir[kMergePathChars] = {};
  const UINT n = GetWindowsDirectoryW(dir, static_cast<UINT>(kMergePathChars));
  // When the buffer is too small the call returns the size it needs, not a length, so such an n
  // must not be used to build the string.
  return n > 0 && n < kMergePathChars ? std::u16string(dir, n) : std::u16string();
}

std::u16string FolderText(SettingsContext* ctx) {
  const std::u16string value = IniValue(ctx, kKeyFolder, kDefaultFolder);
  const std::u16string_view v = value;
  // The closing ">" keeps the prefixes apart, so "<OSDRIVE>" never matches "<OS>". With
  // C:\Windows, "<OSDRIVE>\Jobs" gives "C:\Jobs".
  if (v.substr(0, kOsDrivePrefix.size()) == kOsDrivePrefix) {
    return WindowsDirectory().substr(0, 2) + std::u16string(v.substr(kOsDrivePrefix.size()));
  }
  if (v.substr(0, kOsPrefix.size()) == kOsPrefix) {
    return WindowsDirectory() + std::u16string(v.substr(kOsPrefix.size()));
  }
  return value;
}

}  // namespace

bool JobMergeFolder(SettingsContext* ctx, WCHAR* folder, std::size_t capacity) {
  if (folder == nullptr || capacity == 0) return false;
  folder[0] = 0;
  const std::u16string text = FolderText(ctx);
  // Equality fails too, because the terminator needs a place; folder then stays empty.
  if (text.size() >= capacity) return false;
  text.copy(folder, text.size());
  folder[text.size()] = 0;
  return true;
}

bool JobMergeNameIsPlain(const WCHAR* name) {
  if (name == nullptr) return false;
  const std::u16string_view n = name;
  // Also true for an empty name, as nothing is found in it.
  if (n.find_first_not_of(u'.') == std::u16string_view::npos) return false;
  for (const WCHAR c : n) {
    if (c < 0x20 || c == 0x7F || kRefused.find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

std::uint16_t JobMergeCheckName(SettingsContext* ctx, const WCHAR* name) {
  // Must precede the plain test, which would refuse an empty name.
  if (name == nullptr || name[0] == 0) return 0;
  if (!JobMergeNameIsPlain(name)) return kMergeNameRefused;
  const std::u16string path =
      FolderText(ctx) + u"\\" + name + u"." + IniValue(ctx, kKeyExtension, kDefaultExtension);
  if (path.size() >= kMergePathChars) return kMergeNameRefused;
  return DlgFileExists(path.c_str()) != 0 ? kMergeFileExists : 0;
}

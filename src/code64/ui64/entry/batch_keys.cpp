// The batch-install file's path, the tests whether a section asks for
// settings, the markers, the directory keys and the full context's finishing
// step.
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/batch_install.h"
#include "code64/ui64/entry/install_data.h"
#include "code64/ui64/entry/install_files.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/pages/job_owner_data.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::StartsWithI;

// Set to 1 once InstApplyBatchInstall has written its items, and back to 0 by
// InstFinishBatchInstall.
constexpr const WCHAR* kDrvInstSet = u"DrvInstSet";
// Where a user's process records the batch-install file it finished from.
constexpr const WCHAR* kFinishedKey = u"Software\\TARVO\\KvdlDrv\\BatchInstFinished";

// chars counts the terminator, so a longer value is cut to chars - 1 characters. A missing key
// gives def, which lets callers tell missing from empty by choosing a default.
std::u16string Read(const WCHAR* file, const WCHAR* section, const WCHAR* key, const WCHAR* def, DWORD chars) {
  std::u16string buf(chars, u'\0');
  DWORD n = IniGetString(section, key, def, buf.data(), chars, file);
  buf.resize(n);
  return buf;
}

// Eight characters are enough, because only emptiness is tested; a key with an empty value counts
// as absent.
bool Present(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  return !Read(file, section, key, u"", 8).empty();
}

// Given: a read with the default "*" that is not "*" (empty counts).
bool GivenStar(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  // Unlike Present, this takes "SetUserCode=" as given, since an empty value can be a request to
  // clear something. A literal "*" reads as absent.
  return Read(file, section, key, u"*", 8) != u"*";
}

bool FolderExists(const std::u16string& path) {
  DWORD a = GetFileAttributesW(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A redirected folder must be an absolute local folder that exists.
bool IsUsableFolder(const std::u16string& path) { return EnvIsSafeLocalDir(path.c_str()) && FolderExists(path); }

std::u16string WindowsDir() {
  WCHAR dir[kMaxPathChars] = {};
  UiGetWindowsDirectory(dir, kMaxPathChars);
  return std::u16string(Bounded(dir, kMaxPathChars));
}

// A leading "%SYSTEMDRIVE%" becomes the Windows directory's drive; with
// root, a leading "%SYSTEMROOT%" the Windows directory.
std::u16string ExpandDriveMacros(std::u16string text, bool root) {
  static constexpr std::u16string_view kDrive = u"%SYSTEMDRIVE%";
  static constexpr std::u16string_view kRoot = u"%SYSTEMROOT%";
  // With the Windows directory "C:\Windows", "%SYSTEMDRIVE%\spool" becomes "C:" plus "\spool"; the
  // macro is recognised only at the very start.
  if (StartsWithI(text, kDrive)) return WindowsDir().substr(0, 2) + text.substr(kDrive.size());
  if (root && StartsWithI(text, kRoot)) return WindowsDir() + text.substr(kRoot.size());
  return text;
}

void DeleteKey(const WCHAR* file, const WCHAR* section, const WCHAR* key) {
  // A null value removes the key instead of emptying it, which matters to GivenStar, where an
  // empty value still counts.
  IniWriteKeepTime(section, key, nullptr, file);
}

int WriteTextData(HANDLE printer, const WCHAR* name, const std::u16string& text, bool withNul) {
  // The size is in bytes: "D:\a" is 10 with its terminator and 8 without.
  DWORD bytes = static_cast<DWORD>((text.size() + (withNul ? 1 : 0)) * sizeof(WCHAR));
  return SetPrinterDataW(printer, const_cast<LPWSTR>(name), REG_SZ,
                         reinterpret_cast<LPBYTE>(const_cast<WCHAR*>(text.c_str())), bytes) == ERROR_SUCCESS
             ? 1
             : 0;
}

int WriteDriverReg(const WCHAR* name, const std::u16string& text) {
  return InstWriteDriverRegValue(name, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(WCHAR)));
}

// The last-write time of a file as one number, 0 when it cannot be had.
std::uint64_t FileTimeOf(const WCHAR* path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path, GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
}

// Gives 0 when there is no record or when its type or size is wrong. The caller compares only a
// file time other than 0, so a missing record never looks like a finished one.
std::uint64_t FinishedTime(const WCHAR* printerName) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kFinishedKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  std::uint64_t value = 0;
  DWORD type = 0, size = sizeof(value);
  if (RegQueryValueExW(key, printerName, nullptr, &type, reinterpret_cast<LPBYTE>(&value), &size) != ERROR_SUCCESS ||
      type != REG_QWORD || size != sizeof(value))
    value = 0;
  RegCloseKey(key);
  return value;
}

// Keeps one value per printer name. If the key cannot be created nothing is recorded, and the
// finishing step simply runs again next time.
void RecordFinished(const WCHAR* printerName, std::uint64_t time) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, kFinishedKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return;
  RegSetValueExW(key, printerName, 0, REG_QWORD, reinterpret_cast<const BYTE*>(&time), sizeof(time));
  RegCloseKey(key);
}

}  // namespace

// ---- Paths and key tests ----

const WCHAR* InstGetBatchFileName() { return u"KVDL.ini"; }

// Refuses a buffer shorter than kMaxPathChars and leaves it untouched, which is why callers start
// with a zeroed one.
int InstMakeSystemIniPath(WCHAR* buffer, int size) {
  if (buffer == nullptr || size < kMaxPathChars) return 0;
  return EnvMakeSystemPath(buffer, size, InstGetBatchFileName()) > 0 ? 1 : 0;
}

// Returns the buffer whatever the outcome, so the caller must provide kMaxPathChars characters and
// should have them zeroed.
WCHAR* InstGetSystemIniPath(WCHAR* buffer) {
  InstMakeSystemIniPath(buffer, kMaxPathChars);
  return buffer;
}

// Returns 1 when no batch key is found and 0 when one is, but also 0 for a null argument, so
// callers that read 0 as "has keys" need valid pointers.
int InstSectionHasNoBatchKeys(const WCHAR* file, const WCHAR* section) {
  if (file == nullptr || section == nullptr) return 0;
  if (Present(file, section, u"DefaultQst") || GivenStar(file, section, u"SetUserCode") ||
      Present(file, section, u"SetUserID") || Present(file, section, u"SetOwnerID"))
    return 0;
  // For these keys an empty value is a request too: an empty KVDLDirectory, for one, clears the
  // stored folder.
  for (const WCHAR* key : {u"SetAuthenticationMode", u"SetAuthenticationSecureMode", u"SetAuthenticationNetworkKey",
                           u"SetAuthenticationUserName", u"KVDLDirectory", u"KVDLDirectoryClient"})
    if (GivenStar(file, section, key)) return 0;
  return 1;
}

int InstHasBatchKeys(const WCHAR* printerName) {
  WCHAR ini[kMaxPathChars] = {};
  if (printerName == nullptr || InstMakeSystemIniPath(ini, kMaxPathChars) == 0 || EnvFileExists(ini) == 0) return 0;
  return InstSectionHasNoBatchKeys(ini, printerName) == 0 ? 1 : 0;
}

int InstHasDriverIniBatchKeys(const WCHAR* printerName, HANDLE printer) {
  WCHAR ini[kMaxPathChars] = {};
  if (printerName == nullptr || EnvMakeDriverPath(ini, kMaxPathChars, CtxGetConstText(nullptr, DrvConstDriverIniName), printer) == 0) return 0;
  if (EnvFileExists(ini) == 0) return 0;
  return InstSectionHasNoBatchKeys(ini, printerName) == 0 ? 1 : 0;
}

int InstHasBatchSection(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  return InstHasBatchKeys(CtxGetPrinterName(ctx));
}

int InstPrinterHasBatchSection(HANDLE printer) {
  WCHAR name[kMaxPathChars] = {};
  WCHAR ini[kMaxPathChars] = {};
  UiCopyPrinterName(printer, name, kMaxPathChars);
  if (name[0] == 0 || InstMakeSystemIniPath(ini, kMaxPathChars) == 0 || EnvFileExists(ini) == 0) return 0;
  // Four characters suffice, as only the returned length counts: it is 0 for a missing or empty
  // section, and the text itself is not used.
  WCHAR lines[4] = {};
  if (GetPrivateProfileSectionW(name, lines, 4, ini) == 0) return 0;
  return InstSectionHasNoBatchKeys(ini, name) == 0 ? 1 : 0;
}

int InstReadBatchDefaultQst(WCHAR* buffer, SettingsContext* ctx) {
  if (buffer == nullptr) return 0;
  // Emptied before the checks, so a failed call leaves an empty text and not the caller's old
  // path. The buffer must hold kMaxPathChars characters.
  buffer[0] = 0;
  WCHAR ini[kMaxPathChars] = {};
  if (ctx == nullptr || ctx->work == nullptr || InstMakeSystemIniPath(ini, kMaxPathChars) == 0) return 0;
  if (!IniIsDrivePath(ini)) return 0;
  return IniGetString(CtxGetPrinterName(ctx), u"DefaultQst", u"", buffer, kMaxPathChars, ini) > 0 ? 1 : 0;
}

// ---- Markers ----

int InstIsBatchInstallDone(HANDLE printer) {
  std::uint32_t value = 0;
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(InstGetBatchDoneSection()), &type,
                      reinterpret_cast<LPBYTE>(&value), sizeof(value), &needed) != ERROR_SUCCESS ||
      needed != sizeof(value))
    return 0;
  return value != 0 ? 1 : 0;
}

// Marks the batch file itself, whereas InstMarkBatchInstallDone marks the settings ini and, if
// asked, the printer's data.
int InstWriteBatchInstallDone(const WCHAR* iniPath, const WCHAR* section, int value) {
  if (iniPath == nullptr || section == nullptr) return 0;
  const std::u16string text = value == 0 ? u"0" : u"1";
  return IniWriteKeepTime(section, InstGetBatchDoneSection(), text.c_str(), iniPath) ? 1 : 0;
}

void InstMarkBatchInstallDone(SettingsContext* ctx, int value, int writeData) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const std::u16string ini(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars));
  value = value != 0 ? 1 : 0;
  if (!ini.empty())
    IniWriteString(CtxGetPrinterName(ctx), InstGetBatchDoneSection(), value != 0 ? u"1" : u"0", ini.c_str());
  // With writeData 0 the marker stays in the settings ini and InstIsBatchInstallDone, which reads
  // the printer's data, does not see the change.
  if (writeData == 0) return;
  auto data = static_cast<std::uint32_t>(value);
  SetPrinterDataW(ctx->printer, const_cast<LPWSTR>(InstGetBatchDoneSection()), REG_BINARY,
                  reinterpret_cast<LPBYTE>(&data), sizeof(data));
}

// The result tells whether the file could be written; InstFinishBatchInstall relies on it to
// notice a process without the right to do so.
int InstWriteDrvInstSet(const WCHAR* printerName, int value) {
  WCHAR ini[kMaxPathChars] = {};
  if (printerName == nullptr || InstMakeSystemIniPath(ini, kMaxPathChars) == 0) return 0;
  EnvClearReadOnly(ini);
  return IniWriteKeepTime(printerName, kDrvInstSet, value != 0 ? u"1" : u"0", ini) ? 1 : 0;
}

int InstHasDrvInstSet(const WCHAR* printerName) {
  WCHAR ini[kMaxPathChars] = {};
  if (printerName == nullptr || InstMakeSystemIniPath(ini, kMaxPathChars) == 0) return 0;
  if (GetFileAttributesW(ini) == INVALID_FILE_ATTRIBUTES) return 0;
  return IniHasNonZeroKey(ini, printerName, kDrvInstSet);
}

// ---- Directory keys ----

void InstApplyDirectoryKeys(HANDLE printer, const WCHAR* section, const WCHAR* file) {
  // Each directory key is used once: it is deleted after it was read, even if its folder was
  // refused, so a bad path is not tried again on every run.
  if (section == nullptr || file == nullptr) return;
  const std::u16string dir = Read(file, section, u"KVDLDirectory", u"*", kMaxPathChars);
  if (dir != u"*") {
    if (dir.empty()) {
      // An empty value clears the stored folder, while a missing key, read as "*", leaves it as it
      // is.
      WriteDriverReg(kSettingsDirRegValue, u"");
    } else {
      std::u16string path = ExpandDriveMacros(dir, true);
      if (IsUsableFolder(path)) {
        // The separator is needed because the settings folder's name is appended directly below.
        if (path.back() != u'\\' && path.size() < kMaxPathChars - 1) path += u'\\';
        // Room for the settings folder's own names below it.
        if (path.size() + 46 < kMaxPathChars) WriteDriverReg(kSettingsDirRegValue, path + kSettingsFolderName);
      }
    }
    DeleteKey(file, section, u"KVDLDirectory");
  }
  // The client folder is kept in the printer's data, and its key is left in the file when the
  // printer is not local.
  if (PrnIsLocal(printer) == 0) return;
  const std::u16string client = Read(file, section, u"KVDLDirectoryClient", u"*", kMaxPathChars);
  if (client == u"*") return;
  // No macros are expanded here, so "%SYSTEMDRIVE%\x" would have to pass the folder test as it
  // stands. The text is stored without its terminator.
  if (client.empty() || IsUsableFolder(client)) WriteTextData(printer, kSettingsDirClientValue, client, false);
  DeleteKey(file, section, u"KVDLDirectoryClient");
}

void InstApplySpoolDirectory(HANDLE printer, const WCHAR* section, const WCHAR* file) {
  if (section == nullptr || file == nullptr) return;
  const std::u16string spool = Read(file, section, u"SpoolDirectory", u"*", kMaxPathChars);
  const std::u16string all = Read(file, section, u"SpoolDirectoryAll", u"OFF", 8);
  // The comparison is exact, so "on" in small letters counts as off.
  const bool machine = all == u"ON";
  if (spool != u"*") {
    const std::u16string path = ExpandDriveMacros(spool, false);
    if (spool.empty()) {
      // Only the driver's registry value can be cleared this way. Without "ON" an empty
      // SpoolDirectory writes nothing, though its key is still removed.
      if (machine) WriteDriverReg(u"SpoolDirectory", u"");
    } else if (IsUsableFolder(path) && path.size() + 21 < kMaxPathChars) {
      // "ON" sends the folder to the driver's registry value; otherwise it goes to this printer's
      // data only.
      if (machine)
        WriteDriverReg(u"SpoolDirectory", path);
      else
        WriteTextData(printer, u"SpoolDirectory", path, true);
    }
    DeleteKey(file, section, u"SpoolDirectory");
  }
  // Tested first so that the file is not written to for a key it does not have.
  if (Present(file, section, u"SpoolDirectoryAll")) DeleteKey(file, section, u"SpoolDirectoryAll");
}

// ---- The full context's finishing step ----

void InstFinishBatchInstall(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const WCHAR* name = CtxGetPrinterName(ctx);
  // Nothing to finish unless InstApplyBatchInstall left its marker for this printer.
  if (name[0] == 0 || InstHasDrvInstSet(name) == 0) return;
  WCHAR ini[kMaxPathChars] = {};
  InstMakeSystemIniPath(ini, kMaxPathChars);
  const std::uint64_t time = FileTimeOf(ini);
  // A user who cannot reset the marker finds it set each time; the recorded file time stops the
  // step from repeating until the file's time differs. A time of 0 is unknown and does not stop
  // it.
  if (time != 0 && FinishedTime(name) == time) return;
  // The items are loaded before the attributes are written from the same context and mask.
  JobOwnerLoadItems(ctx, kBatchAttributeMask);
  JcWriteAttributesIfEnabled(ctx, kBatchAttributeMask);
  // The user code's attributes are written only if its item data can be read from the printer.
  if (JobOwnerReadItemData(ctx->printer, ctx, CtxFindItem(ctx, item::kdmUserCode)) != 0)
    JcWriteAttributesIfEnabled(ctx, kJobOwnerMaskUserCode);
  // A process that may not write the file (a user's, the file lying in the
  // system directory) keeps in the user's own hive the state it acted on.
  if (InstWriteDrvInstSet(name, 0) == 0 || InstHasDrvInstSet(name) != 0) RecordFinished(name, FileTimeOf(ini));
}

// The UI DLL's members of the settings library.
#include "code64/ui64/entry/ui_members.h"

#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/modules/modules.h"
#include "platform/text/facts.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutText;

// Text lengths of the authentication fields with their terminators.
constexpr int kAuthUserChars = 129, kAuthPasswordChars = 193, kAuthKeyChars = 33;
// Gives the UI its small accessors over the settings context and the printer: flag bytes,
// authentication state, names, file paths, preset saves and free-size trays. The flag functions
// share one byte lookup in the settings block, and the functions that fill a caller's buffer with
// a name or path share one copy helper that refuses text too long for it. Custom paper codes are
// turned into slot numbers before the work area's slot table is read.
constexpr int kPaperCustom = 256, kPaperCustomPrint = 448, kPaperUserFirst = 384, kPaperUserLast = 393;
constexpr int kSlotCustom = 10, kSlotCustomPrint = 11;

// The enum value is the flag's byte offset in the settings block. Without a context or block the
// result is null, which makes GetFlag answer 0 and SetFlag do nothing.
BYTE* FlagByte(SettingsContext* ctx, DmFlagByte flag) {
  return ctx != nullptr && ctx->block != nullptr ? ctx->block + static_cast<std::uint32_t>(flag) : nullptr;
}
int GetFlag(SettingsContext* ctx, DmFlagByte flag) {
  BYTE* b = FlagByte(ctx, flag);
  return b != nullptr ? *b : 0;
}
void SetFlag(SettingsContext* ctx, DmFlagByte flag, BYTE value) {
  if (BYTE* b = FlagByte(ctx, flag)) *b = value;
}

// An authentication text item is set when its first character is not NUL.
bool HasText(SettingsContext* ctx, std::uint16_t id, int chars) {
  // Starts zeroed, so an item whose text is not written counts as unset.
  std::u16string buf(static_cast<std::size_t>(chars), u'\0');
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return false;
  CtxGetItemText(ctx, item, buf.data(), buf.size());
  return buf[0] != 0;
}

// Text must fit together with its terminator: size 5 takes at most 4 characters. Longer text is
// refused whole, not cut, and the buffer keeps its old content, so a caller that needs an empty
// text on failure must write it itself.
int CopyIfShorter(const WCHAR* text, WCHAR* buffer, int size) {
  if (text == nullptr || buffer == nullptr || size <= 0) return 0;
  std::u16string_view s(text);
  if (s.size() >= static_cast<std::size_t>(size)) return 0;
  return PutText(buffer, static_cast<std::size_t>(size), s) ? 1 : 0;
}

// The free-size slot of a custom paper code, or -1.
int SlotOfPaper(std::int32_t code) {
  if (code == kPaperCustom) return kSlotCustom;
  if (code == kPaperCustomPrint) return kSlotCustomPrint;
  // Codes 384 to 393 take slots 0 to 9, so 386 gives 2; the two single codes above follow them as
  // slots 10 and 11.
  if (code >= kPaperUserFirst && code <= kPaperUserLast) return code - kPaperUserFirst;
  return -1;
}

}  // namespace

int CtxGetPrintLog(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::PrintLog); }
int CtxGetBiDirect(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::BiDirect); }
int CtxGetNoPermission(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::NoPermission); }
int CtxGetPresentUIMode(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::PresentUIMode); }
int CtxGetUserCodeGet(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::UserCodeGet); }
void CtxSetCallSrcOff(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::CallSrc, 0); }
void CtxSetBatchInstOff(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::BatchInst, 0); }
void CtxSetPrintLogOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::PrintLog, 1); }
void CtxSetNoPermissionOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::NoPermission, 1); }
void CtxSetUserCodeGetOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::UserCodeGet, 1); }
void CtxSetPropertyTypeOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::PropertyType, 1); }
void CtxSetUserCodeDllOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::UserCodeDLL, 1); }

// The offset is the constant public size, not the structure's own dmSize, so the result is right
// only for a DEVMODE whose public part has exactly that size.
BYTE* DmGetPrivatePart(DEVMODEW* dm) {
  return dm != nullptr ? reinterpret_cast<BYTE*>(dm) + kDmPublicSize : nullptr;
}
std::int16_t DmGetColor(const DEVMODEW* dm) { return dm != nullptr ? static_cast<std::int16_t>(dm->dmColor) : 0; }

// Bits 1, 2 and 4 stand for user name, password and network key, and a bit comes back only if it
// was asked for and its text is not empty. Asking for 5 with a user name but no key gives 1. With
// authentication off the answer is 0 whatever is stored.
std::uint16_t UiGetAuthFieldsMask(SettingsContext* ctx, std::uint16_t wanted) {
  if (CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationMode) == 0) return 0;
  std::uint16_t mask = 0;
  if ((wanted & 1) != 0 && HasText(ctx, item::wdmAuthenticationUserName, kAuthUserChars)) mask |= 1;
  if ((wanted & 2) != 0 && HasText(ctx, item::wdmAuthenticationPassword, kAuthPasswordChars)) mask |= 2;
  // The key also needs secure mode, so a stored key counts as absent while that mode is off.
  // UiDeviceAuthStep empties a key reported absent.
  if ((wanted & 4) != 0 && CtxGetItemValue(ctx, item::kdmPrnFuncAuthenticationSecureMode) != 0 &&
      HasText(ctx, item::wdmAuthenticationNetworkKey, kAuthKeyChars)) {
    mask |= 4;
  }
  return mask;
}

std::uint64_t UiIsAdminLockOn(SettingsContext* ctx) { return CtxGetItemValue(ctx, item::kdmLockInfoLockInfo); }

int UiGetPrinterName(HANDLE printer, WCHAR* buffer, int size) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  // The name points into the block that info holds, so it is copied out before info goes out of
  // scope.
  int ok = UiGetPrinterNameOf(printer, buffer, size, info.get());
  return ok;
}

int UiGetPrinterNameOf(HANDLE, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  return info != nullptr ? CopyIfShorter(info->pPrinterName, buffer, size) : 0;
}

int UiGetPrinterDriverName(HANDLE printer, WCHAR* buffer, int size) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  const WCHAR* name = info->pDriverName;
  // The fallback covers only a missing or empty driver name; when the printer information itself
  // cannot be read, the answer is already 0.
  if (name == nullptr || name[0] == 0) name = CtxGetConstText(nullptr, DrvConstFallbackDriverName);
  int ok = CopyIfShorter(name, buffer, size);
  return ok;
}

int UiGetSettingsIniPathOf(WCHAR* buffer, int size, int mode, HANDLE printer, const PRINTER_INFO_2W*) {
  WCHAR path[kPathChars] = {};
  // Any mode other than 1 is passed on as 0.
  if (EnvGetSettingsIniPath(path, mode == 1 ? 1 : 0, printer) == 0 || path[0] == 0) return 0;
  return CopyIfShorter(path, buffer, size);
}

int UiGetDriverIniPath(HANDLE printer, WCHAR* buffer, int size) {
  const WCHAR* name = CtxGetConstText(nullptr, DrvConstDriverIniName);
  if (name == nullptr) return 0;
  std::u16string_view n = Bounded(name, kPathChars);
  // A colon as second character marks a name with its own drive, which is used as it stands
  // without the driver directory.
  if (n.size() > 1 && n[1] == u':') return CopyIfShorter(std::u16string(n).c_str(), buffer, size);
  WCHAR dir[kPathChars] = {};
  PrnGetDriverDir(printer, dir);
  // The two parts are joined without adding a separator, so the directory text has to end with
  // one.
  return CopyIfShorter((std::u16string(Bounded(dir, kPathChars)) + std::u16string(n)).c_str(), buffer, size);
}

// The path is built in the UI record and its address returned, so it belongs to the context and is
// rewritten by the next call.
const WCHAR* UiGetInstallerIniPath(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return u"";
  std::u16string path(Bounded(CtxGetDriverDir(ctx), kPathChars));
  path += Bounded(CtxGetConstText(ctx, DrvConstInstallerIniName), kPathChars);
  PutText(record->installerIniPath, kPathChars, path);
  return record->installerIniPath;
}

int UiMakeDriverFilePath(HANDLE printer, WCHAR* buffer, const WCHAR* name) {
  if (buffer == nullptr || name == nullptr) return 0;
  WCHAR dir[kPathChars] = {};
  PrnGetDriverDir(printer, dir);
  // No size is passed in, so the caller's buffer must hold kPathChars characters.
  return CopyIfShorter((std::u16string(Bounded(dir, kPathChars)) + name).c_str(), buffer, kPathChars);
}

WCHAR* UiGetDriverDirectory(HANDLE printer, WCHAR* buffer, int size) {
  if (buffer == nullptr) return nullptr;
  WCHAR dir[kPathChars] = {};
  PrnGetDriverDir(printer, dir);
  // A refused copy leaves the buffer untouched, so it is emptied here. The buffer's address is
  // returned either way, and only an empty text shows the failure.
  if (CopyIfShorter(dir, buffer, size) == 0 && size > 0) buffer[0] = 0;
  return buffer;
}

int UiIsWin2000Sp4() {
  OSVERSIONINFOEXW v{};
  // GetVersionExW needs the size set beforehand; it tells the extended structure, which has the
  // service pack fields, from the shorter one.
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v))) return 0;
  return v.dwMajorVersion == 5 && v.dwMinorVersion == 0 && v.wServicePackMajor == 4 ? 1 : 0;
}

int UiIsExplorerProcess() {
  WCHAR module[kPathChars] = {};
  DWORD n = GetModuleFileNameW(nullptr, module, kPathChars);
  if (n == 0 || n >= static_cast<DWORD>(kPathChars)) return 0;
  std::u16string windows = kvdl_text::WindowsDirText();
  if (windows.empty()) return 0;
  // The whole path is compared without regard to case, so an explorer.exe in another folder
  // answers 0.
  return kvdl_text::EqualI(std::u16string_view(module, n), windows + u"\\explorer.exe") ? 1 : 0;
}

int UiSaveSettingsToKey(SettingsContext* ctx, const WCHAR* key) {
  if (ctx == nullptr || key == nullptr) return 0;
  WCHAR path[kPathChars] = {};
  // The settings ini holds the target file's path under the printer's section and the given key.
  IniGetString(CtxGetPrinterName(ctx), key, u"", path, kPathChars, CtxGetSettingsIniPath(ctx));
  int ok = QstSaveSettings(ctx->printer, path, 4, ctx);
  // Runs after a failed save too; the answer stays that of the save.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return ok;
}

int UiSavePresetIndex(SettingsContext* ctx, std::int32_t index) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, 0);
  return UiSaveSettingsToKey(ctx, key);
}

// Mode 0 answers the paper's tray, mode 1 makes that tray the paper source and answers 1, and
// other modes answer 0. In mode 0 a result of 0 can also mean that the code is not a custom paper.
std::int32_t UiGetFreeSizeTray(SettingsContext* ctx, std::int32_t paperCode, int mode) {
  if (ctx == nullptr || ctx->work == nullptr || !DmIsCustomPaperCode(static_cast<std::uint32_t>(paperCode))) return 0;
  int slot = SlotOfPaper(paperCode);
  // Keeps a code without a slot from indexing the table with -1.
  if (slot < 0) return 0;
  // Must come before the slot is read, and runs in every mode, even one that then answers 0.
  PrsCaptureCustomSize(ctx, paperCode, slot);
  std::int32_t tray = ctx->work->freeSizeSlots[slot].tray;
  if (mode == 0) return tray;
  if (mode != 1) return 0;
  CtxSetItemValue(ctx, item::dmDefaultSource, static_cast<std::uint64_t>(tray));
  return 1;
}

std::uint64_t UiReadItemValue(SettingsContext* ctx, const SettingsItem* item) { return CtxReadItemValue(ctx, item); }

std::uint64_t UiReadLockDefaultItemValue(SettingsContext* ctx, const SettingsItem* item) {
  return CtxReadLockDefaultItemValue(ctx, item);
}

int UiUseAltTraySuffix() { return 0; }

int UiIsSlotFlagOn(int index) {
  constexpr int kSlotFlags[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  // The index counts from 1: index 1 reads the first entry and answers 1, while 2 to 8 and
  // anything out of range answer 0.
  return index >= 1 && index <= 8 ? kSlotFlags[index - 1] : 0;
}

int UiDialogMarksChanged(int dialogId) { return dialogId == 1020 || dialogId == 1025 ? 0 : 1; }

// Only the low 8 bits can be tested: 0x14 answers 1 for n = 2 and 0 for n = 3, and 0x100 answers 0
// for n = 8.
int UiTestBit(std::uint32_t value, int n) { return n >= 0 && n <= 7 ? static_cast<int>((value >> n) & 1) : 0; }

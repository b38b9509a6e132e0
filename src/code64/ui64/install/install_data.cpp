// Printer data and registry values written at installation.
#include "code64/ui64/install/install_data.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/lasterror.h"
#include "platform/registry/registry.h"

namespace {

// Stores the names of a printer and of its driver's files as printer data, and the print-log
// defaults and other driver values under HKEY_LOCAL_MACHINE. File names come from the driver
// constants, the driver's ini or a DRIVER_INFO_3 block, the printer and driver names from
// PRINTER_INFO_2. DriverInfoLeaf cuts a path to its leaf and SetText writes it with a terminator.
// The text readers go through InstReadPrinterText, which bounds and terminates a value before it
// is used. Nothing is kept between calls except the stored values themselves.
constexpr const WCHAR* kPrintLogKey = u"Software\\TARVO\\PrintLog";
constexpr const WCHAR* kCustomSetupKey = u"Software\\TARVO\\KvdlDrvCustomSetup";
constexpr DWORD kDefaultMaxLogSize = 64;
// DriverEDFileName: at most 25 characters.
constexpr int kEdNameChars = 26;

// A text with its terminator.
int SetText(HANDLE printer, const WCHAR* valueName, std::u16string_view text) {
  // The copy supplies the terminator that a view need not have. The size counts it in bytes: "ab"
  // is written as (2 + 1) * 2 = 6 bytes.
  std::u16string value(text);
  return PrnSetData(printer, value.c_str(), static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)), REG_SZ, valueName);
}

// A text of the driver constants without its terminator; a missing one counts
// as written.
int SetConstTextBare(HANDLE printer, SettingsContext* ctx, int slot, const WCHAR* valueName) {
  const WCHAR* text = CtxGetConstText(ctx, slot);
  if (text == nullptr) return 1;
  std::u16string_view s(text);
  // The size leaves the terminator out, so "ab" is written as 4 bytes where SetText would write 6.
  // A reader must therefore not count on finding one.
  return PrnSetData(printer, s.data(), static_cast<DWORD>(s.size() * sizeof(WCHAR)), REG_SZ, valueName);
}

// The leaf after the last backslash of a DRIVER_INFO_3 path field; false when
// the information is missing, the path has no backslash or the leaf does not
// fit size characters.
bool DriverInfoLeaf(SettingsContext* ctx, LPWSTR DRIVER_INFO_3W::*field, WCHAR* buffer, int size) {
  // The null test on ctx also serves the callers that use ctx->printer afterwards: with a null
  // context they get false here and return first.
  if (ctx == nullptr || buffer == nullptr || size <= 0) return false;
  MemBlock<> info(PrnGetDriverInfo(ctx->printer, 3));
  if (info == nullptr) return false;
  // The member pointer selects the path field, so one body serves both the driver path and the
  // help file. The path belongs to the block that info frees, so the leaf is copied into buffer
  // before returning.
  const WCHAR* path = reinterpret_cast<DRIVER_INFO_3W*>(info.get())->*field;
  bool ok = false;
  if (path != nullptr) {
    std::u16string_view s(path);
    std::size_t slash = s.rfind(u'\\');
    if (slash != std::u16string_view::npos) ok = kvdl_text::PutText(buffer, static_cast<std::size_t>(size), s.substr(slash + 1));
  }
  return ok;
}

// The text after the last separator.
std::u16string_view LeafOf(std::u16string_view path) {
  // Both separators count and the later one wins: "C:\a/b.hlp" gives "b.hlp". Text without a
  // separator is returned whole. The result is a view into the argument, valid only while that
  // text is unchanged.
  std::size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace

bool InstIsPlainLeaf(std::u16string_view leaf) {
  // Two dots in a row are refused anywhere, so "a..b" fails as well as "..", while "a.b" passes.
  if (leaf.empty() || leaf.find(u"..") != std::u16string_view::npos) return false;
  for (WCHAR c : leaf) {
    if (c < 0x20 || std::u16string_view(u"\\/:*?\"<>|").find(c) != std::u16string_view::npos) return false;
  }
  return true;
}

int InstReadPrinterText(HANDLE printer, const WCHAR* valueName, WCHAR* buffer, int chars) {
  if (buffer == nullptr || chars <= 0) return 0;
  // Emptied first, so a caller that ignores the answer does not read what the buffer held before.
  buffer[0] = 0;
  DWORD type = 0, needed = 0;
  DWORD bytes = static_cast<DWORD>(chars) * sizeof(WCHAR);
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(valueName), &type, reinterpret_cast<LPBYTE>(buffer), bytes,
                      &needed) != ERROR_SUCCESS) {
    return 0;
  }
  // The stored text need not carry its terminator; one that fills the whole
  // buffer without one is too long.
  std::size_t n = kvdl_text::Bounded(buffer, std::min<std::size_t>(needed / sizeof(WCHAR), chars)).size();
  // One character must stay free for the terminator. With chars 4, an unterminated "ABC" gives n =
  // 3 and is closed at index 3, while "ABCD" gives n = 4 and is refused with the buffer emptied.
  if (n >= static_cast<std::size_t>(chars)) {
    buffer[0] = 0;
    return 0;
  }
  buffer[n] = 0;
  return 1;
}

int InstWriteDriverPrinterData(HANDLE printer, SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  // The single & evaluates both calls, so a failed first write does not keep the second from being
  // tried; && would skip it.
  int ok = SetConstTextBare(printer, ctx, DrvConstOutputDllName, u"SPLUserModePrinterDriver") &
           SetConstTextBare(printer, ctx, DrvConstSettingsIniName, u"DriverIniFileName");
  // These two results are dropped on purpose of the contract: the answer covers only the two
  // values above.
  InstWriteGrFileName(ctx);
  InstWriteEdFileName(ctx);
  return ok;
}

int InstGetDriverFileLeaf(void*, WCHAR* buffer, int size, SettingsContext* ctx) {
  // The unnamed first parameter is ignored, which is why the callers here pass nullptr.
  return DriverInfoLeaf(ctx, &DRIVER_INFO_3W::pDriverPath, buffer, size) ? 1 : 0;
}

int InstGetHelpFileLeaf(void*, WCHAR* buffer, int size, SettingsContext* ctx) {
  return DriverInfoLeaf(ctx, &DRIVER_INFO_3W::pHelpFile, buffer, size) ? 1 : 0;
}

int InstWriteGrFileName(SettingsContext* ctx) {
  WCHAR leaf[kPathChars];
  // This call also rejects a null context, so ctx->printer below is reached only with a valid one.
  if (InstGetDriverFileLeaf(nullptr, leaf, kPathChars, ctx) == 0) return 0;
  return SetText(ctx->printer, u"DriverGRFileName", leaf);
}

int InstWriteHelpFileName(SettingsContext* ctx) {
  WCHAR leaf[kPathChars];
  // The leaf is checked before it is stored; a refused name leaves the printer's present
  // "HelpFileName" as it is.
  if (InstGetHelpFileLeaf(nullptr, leaf, kPathChars, ctx) == 0 || !InstIsPlainLeaf(leaf)) return 0;
  return SetText(ctx->printer, u"HelpFileName", leaf);
}

int InstWriteEdFileName(SettingsContext* ctx) {
  if (ctx == nullptr) return 0;
  WCHAR name[kEdNameChars] = {};
  // The buffer holds 25 characters and a terminator. Bounded below keeps the text inside it when
  // it is handed on.
  IniGetString(u"DriversFileName", u"DriverEDFileName", u"", name, kEdNameChars, CtxGetDriverIniPath(ctx));
  return SetText(ctx->printer, u"DriverEDFileName", kvdl_text::Bounded(name, kEdNameChars));
}

int InstWriteLogFileName(int withFileName, SettingsContext* ctx) {
  // Runs before the test of withFileName, so the registry defaults are set up in both cases and
  // their result does not affect the answer.
  InstWritePrintLogDefaults(ctx);
  if (withFileName == 0) return 1;
  WCHAR leaf[kPathChars];
  if (InstGetDriverFileLeaf(nullptr, leaf, kPathChars, ctx) == 0) return 0;
  std::u16string name(leaf);
  std::size_t dot = name.rfind(u'.');
  // Only the last extension is replaced: "a.b.dll" becomes "a.b.log", and "abc" without a dot
  // becomes "abc.log".
  name = dot == std::u16string::npos ? name + u".log" : name.substr(0, dot + 1) + u"log";
  return SetText(ctx->printer, u"LogFileName", name);
}

int InstWritePrinterNameData(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  // The name points into the block that info holds, so info must outlive the write. A missing name
  // answers 0 and writes nothing.
  int ok = info->pPrinterName != nullptr ? SetText(printer, u"KVDLPrinterName", info->pPrinterName) : 0;
  return ok;
}

int InstWriteDriverNameData(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  int ok = info->pDriverName != nullptr ? SetText(printer, u"DriverName", info->pDriverName) : 0;
  return ok;
}

int InstReadPrinterNameData(HANDLE printer, WCHAR* buffer, SettingsContext*) {
  return InstReadPrinterText(printer, u"KVDLPrinterName", buffer, kInstPrinterNameChars);
}

int UiReadHelpFileName(WCHAR* buffer, DWORD sizeBytes, HANDLE printer) {
  // Rounds down to whole characters, so a size of 1 byte counts as 0 and is refused.
  int chars = static_cast<int>(sizeBytes / sizeof(WCHAR));
  if (buffer == nullptr || chars == 0) return 0;
  if (InstReadPrinterText(printer, u"HelpFileName", buffer, chars) == 0) return 0;
  // Only the leaf is taken, whatever the value holds.
  std::u16string leaf(LeafOf(buffer));
  kvdl_text::PutText(buffer, static_cast<std::size_t>(chars), leaf);
  return 1;
}

int UiProbeWritePermission(HANDLE printer, const void* data, DWORD sizeBytes) {
  // The probe is a real write: on success the given data stays stored as "Permission".
  return PrnSetData(printer, data, sizeBytes, REG_DWORD, u"Permission");
}

int InstHasPrinterDevmode(HANDLE printer) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  int has = info != nullptr && info->pDevMode != nullptr ? 1 : 0;
  return has;
}

int InstWritePrintLogDefaults(SettingsContext*) {
  auto* dir = static_cast<WCHAR*>(MemAllocZero(kPathChars * sizeof(WCHAR)));
  if (dir == nullptr) return 0;
  // An empty directory counts as missing. A value already set is kept, so running this again does
  // not undo a changed setting.
  if (!RegReadHklmValue(kPrintLogKey, u"LogFileDirectory", dir, kPathChars * sizeof(WCHAR)) || dir[0] == 0) {
    std::u16string windows = kvdl_text::WindowsDirText();
    // Without a Windows directory the value stays unwritten, and the function still goes on to the
    // size and answers 1.
    if (!windows.empty()) {
      std::u16string path = windows + u"\\temp\\PrintLog";
      RegWriteHklmValue(kPrintLogKey, u"LogFileDirectory", path.c_str(),
                        static_cast<DWORD>((path.size() + 1) * sizeof(WCHAR)), REG_SZ);
    }
  }
  DWORD size = 0;
  if (!RegReadHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size))) {
    size = kDefaultMaxLogSize;
    RegWriteHklmValue(kPrintLogKey, u"MaxLogFileSize", &size, sizeof(size), REG_DWORD);
  }
  MemFree(dir);
  return 1;
}

int RegWriteHklmValue(const WCHAR* keyPath, const WCHAR* valueName, const void* data, DWORD sizeBytes, DWORD type) {
  HKEY key = nullptr;
  // A failure leaves its code as the thread's last error for the caller's
  // message.
  LSTATUS status = RegCreateKeyExW(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
  if (status == ERROR_SUCCESS) {
    status = RegSetValueExW(key, valueName, 0, type, static_cast<const BYTE*>(data), sizeBytes);
    RegCloseKey(key);
  }
  if (status != ERROR_SUCCESS) SetLastError(static_cast<DWORD>(status));
  return status == ERROR_SUCCESS ? 1 : 0;
}

int InstWriteDriverRegValue(const WCHAR* valueName, const WCHAR* text, DWORD sizeBytes) {
  return RegWriteHklmValue(kDriverRegKey, valueName, text, sizeBytes, REG_SZ);
}

int UiIsSaveDeviceSetupOn(SettingsContext*) {
  DWORD value = 0;
  if (!RegReadHklmValue(kCustomSetupKey, u"SaveDeviceSetup", &value, sizeof(value))) return 0;
  // Only the low 16 bits decide: 0x00010001 counts as on, 0x00010000 and 2 as off.
  return (value & 0xFFFF) == 1 ? 1 : 0;
}

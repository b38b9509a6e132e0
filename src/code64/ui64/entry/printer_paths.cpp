// Names and paths from a printer handle.
#include "code64/ui64/entry/printer_paths.h"

#include <string>
#include <string_view>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/ui_record.h"

namespace {

using kvdl_text::Bounded;
using kvdl_text::PutText;

// Size counts the terminating zero: with size 260 a text of 259 characters is copied and one of
// 260 is refused. A refused text is not cut, and the buffer keeps what it held.
int CopyIfShorter(const WCHAR* text, WCHAR* buffer, int size) {
  if (text == nullptr || buffer == nullptr || size <= 0) return 0;
  std::u16string_view s(text);
  if (s.size() >= static_cast<std::size_t>(size)) return 0;
  return PutText(buffer, static_cast<std::size_t>(size), s) ? 1 : 0;
}

}  // namespace

int UiGetPrinterName(HANDLE printer, WCHAR* buffer, int size) {
  // The name lies in the fetched record's memory, so info has to live until the copy is made.
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  return UiGetPrinterNameOf(printer, buffer, size, info.get());
}

// Works from a record the caller already holds, sparing a second fetch; the handle is not used.
int UiGetPrinterNameOf(HANDLE, WCHAR* buffer, int size, const PRINTER_INFO_2W* info) {
  return info != nullptr ? CopyIfShorter(info->pPrinterName, buffer, size) : 0;
}

int UiGetPrinterDriverName(HANDLE printer, WCHAR* buffer, int size) {
  MemBlock<PRINTER_INFO_2W> info = PrnHoldPrinterInfo2(printer);
  if (info == nullptr) return 0;
  const WCHAR* name = info->pDriverName;
  // An empty name counts as missing, like a null one; if the fallback is null too, the copy below
  // answers 0.
  if (name == nullptr || name[0] == 0) name = CtxGetConstText(nullptr, DrvConstFallbackDriverName);
  return CopyIfShorter(name, buffer, size);
}

int UiGetSettingsIniPathOf(WCHAR* buffer, int size, int mode, HANDLE printer, const PRINTER_INFO_2W*) {
  WCHAR path[kPathChars] = {};
  // Any mode other than 1 asks for the machine path. An empty path counts as failure even when the
  // call succeeds.
  if (EnvGetSettingsIniPath(path, mode == 1 ? 1 : 0, printer) == 0 || path[0] == 0) return 0;
  return CopyIfShorter(path, buffer, size);
}

int UiGetDriverIniPath(HANDLE printer, WCHAR* buffer, int size) {
  const WCHAR* name = CtxGetConstText(nullptr, DrvConstDriverIniName);
  if (name == nullptr) return 0;
  std::u16string_view n = Bounded(name, kPathChars);
  // Only a colon in second place marks a full path: "D:\a.ini" is copied as it is, "a.ini" goes on
  // to the join.
  if (n.size() > 1 && n[1] == u':') return CopyIfShorter(std::u16string(n).c_str(), buffer, size);
  WCHAR dir[kPathChars] = {};
  PrnGetDriverDir(printer, dir);
  // Joined without a separator, so the directory must bring its own trailing backslash.
  return CopyIfShorter((std::u16string(Bounded(dir, kPathChars)) + std::u16string(n)).c_str(), buffer, size);
}

// The text belongs to the UI record and the next call on the same context overwrites it. Without a
// record the answer is an empty text, not null.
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
  // The name's length is not bounded beforehand; the copy refuses a joined path that is too long.
  return CopyIfShorter((std::u16string(Bounded(dir, kPathChars)) + name).c_str(), buffer, kPathChars);
}

WCHAR* UiGetDriverDirectory(HANDLE printer, WCHAR* buffer, int size) {
  if (buffer == nullptr) return nullptr;
  WCHAR dir[kPathChars] = {};
  PrnGetDriverDir(printer, dir);
  // With a size of 0 or less even the terminator is not written, yet the buffer is still returned.
  if (CopyIfShorter(dir, buffer, size) == 0 && size > 0) buffer[0] = 0;
  return buffer;
}

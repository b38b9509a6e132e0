// Printer handles of the spooler stand-in and the packing of variable-size
// spooler records into a caller's buffer.
#pragma once
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/lasterror.h"
#include "platform/spooler/spool_store.h"
#include "platform/spooler/spooler.h"

namespace plat::spool {

struct PrinterHandle {
  bool server = false;           // the local print server (forms only)
  std::u16string name;           // the printer's name when opened
  ACCESS_MASK granted = 0;
  std::vector<BYTE> devmode;     // DEVMODE of PRINTER_DEFAULTSW, if any
  std::u16string datatype;
  DWORD job = 0;                 // job started through this handle
};

// Registers a new handle and returns its value (a row of the handle table;
// values are never reused, so a closed handle stays invalid), or null with
// ERROR_NOT_ENOUGH_MEMORY when the table cannot take it.
HANDLE AddHandle(std::shared_ptr<PrinterHandle> h);
// The live handle for a value, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterHandle> FromHandle(HANDLE h);
// A live printer (not server) handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<PrinterHandle> PrinterFromHandle(HANDLE h);

// Reads the state and finds the handle's printer; null with the last error
// set (ERROR_INVALID_PRINTER_NAME when it was deleted).
const PrinterRecord* HandlePrinter(const PrinterHandle& h, StateRef& state);

// The DEVMODE bytes a caller passed (dmSize + dmDriverExtra), or empty when
// the record is too short to be one.
std::vector<BYTE> CopyDevmode(const DEVMODEW* dm);

// Lays out a record into a buffer: fixed parts first, then the texts and
// blobs they point at. Run once without a buffer to measure, then again to
// write.
class Packer {
 public:
  Packer(BYTE* buf, std::size_t fixed) : buf_(buf), used_(fixed) {}
  std::size_t used() const { return used_; }
  // Copies a text with its NUL; an empty text gives a null pointer.
  LPWSTR Text(std::u16string_view s) {
    if (s.empty()) return nullptr;
    return reinterpret_cast<LPWSTR>(Put(s.data(), (s.size() + 1) * sizeof(WCHAR), s.size() * sizeof(WCHAR), 2));
  }
  // A NUL-separated list ending with a double NUL; an empty list gives null.
  LPWSTR MultiText(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    std::u16string all;
    for (const auto& s : list) all += s + u'\0';
    return reinterpret_cast<LPWSTR>(Put(all.data(), (all.size() + 1) * sizeof(WCHAR), all.size() * sizeof(WCHAR), 2));
  }
  BYTE* Blob(const std::vector<BYTE>& b) {
    if (b.empty()) return nullptr;
    return Put(b.data(), b.size(), b.size(), 8);
  }

 private:
  BYTE* Put(const void* src, std::size_t size, std::size_t copy, std::size_t align) {
    used_ = (used_ + align - 1) / align * align;
    BYTE* at = buf_ ? buf_ + used_ : nullptr;
    if (at) {
      std::memset(at, 0, size);
      std::memcpy(at, src, copy);
    }
    used_ += size;
    return at;
  }
  BYTE* buf_;
  std::size_t used_;
};

// Runs a packing function twice: to measure, then (when the buffer is big
// enough) to write. Sets *pcbNeeded; fails with ERROR_INSUFFICIENT_BUFFER.
template <typename Fill>
BOOL PackInto(LPBYTE buf, DWORD cbBuf, LPDWORD pcbNeeded, std::size_t fixed, Fill fill) {
  Packer measure(nullptr, fixed);
  fill(measure, nullptr);
  std::size_t need = measure.used();
  if (pcbNeeded) *pcbNeeded = static_cast<DWORD>(need);
  if (!buf || cbBuf < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memset(buf, 0, need);
  Packer write(buf, fixed);
  fill(write, buf);
  return TRUE;
}

// Calls into a printer's configuration DLL: loads it by its full Windows
// path (the driver's config file) and finds an export. FreeLibrary the
// module when done. Null (last error set) when either is missing.
void* ConfigExport(const std::u16string& printerName, const char* exportName, HMODULE* module);

// Calls the config DLL's DrvPrinterEvent, when it exports it, as the
// spooler does: the caller's thread identity is restored afterwards. TRUE
// when the DLL has no such export.
BOOL NotifyPrinterEvent(const std::u16string& printerName, INT event, DWORD flags);

// A printer without a stored DEVMODE gets the driver's default, as the
// spooler asks for it after a printer's initialisation: DrvConvertDevMode
// with CDM_DRIVER_DEFAULT, first for the size, then into a buffer of that
// size. TRUE when the printer has a DEVMODE, the driver has no such export,
// or the default was stored.
BOOL SetDriverDefaultDevmode(const std::u16string& printerName);

// Ends the job still open on a handle, if any (the handle is closing).
void EndHandleJob(PrinterHandle& h);

// Jobs of a printer now being printed (in this process).
DWORD JobCount(const std::u16string& printerName);

// A local printer name: 1 to 220 characters, no backslash, comma or control
// character.
bool ValidPrinterName(std::u16string_view name);

}  // namespace plat::spool

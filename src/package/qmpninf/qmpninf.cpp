// Stand-in of the print-notification DLL of the driver package. It tells the
// driver whether a printer offers job-complete (bit 0) and job-error (bit 1)
// notification and which of them the calling user chose.
//
// Where it keeps them:
// - availability: HKLM\Software\TARVO\PrintNotification, a DWORD value named
//   by the printer (as the driver passes it); a printer without a value has
//   none (0, and the call succeeds);
// - the user's choice: HKCU\Software\TARVO\PrintNotification, DWORD "Notify";
//   without it the user has not chosen and the call fails.
#include <cstring>

#include "platform/win32.h"

namespace {

constexpr const WCHAR* kNotifyKey = u"Software\\TARVO\\PrintNotification";
constexpr const WCHAR* kChoiceValue = u"Notify";
constexpr DWORD kFlagMask = 0x3;
// The printer name arrives as narrow text of at most this many bytes.
constexpr std::size_t kMaxPrinterNameBytes = 260;

// Reads a DWORD value; false when the key or value is missing or not a DWORD.
bool ReadDword(HKEY root, const WCHAR* valueName, DWORD* out) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(root, kNotifyKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, value = 0, size = sizeof value;
  LSTATUS rc = RegQueryValueExW(key, valueName, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return false;
  *out = value;
  return true;
}

}  // namespace

// printerName: narrow text in the ANSI code page. 0 on success.
KVDL_EXPORT DWORD WINAPI QMGetPrintNotificationCapability(const char* printerName, DWORD* flags) {
  if (printerName == nullptr || flags == nullptr) return ERROR_INVALID_PARAMETER;
  std::size_t len = strnlen(printerName, kMaxPrinterNameBytes);
  if (len == 0 || len == kMaxPrinterNameBytes) return ERROR_INVALID_PARAMETER;
  std::u16string name = plat::Widen(std::string_view(printerName, len));
  DWORD value = 0;
  *flags = ReadDword(HKEY_LOCAL_MACHINE, name.c_str(), &value) ? (value & kFlagMask) : 0;
  return ERROR_SUCCESS;
}

// The calling user's choice. 0 on success.
KVDL_EXPORT DWORD WINAPI QMGetPrintNotificationValue(DWORD* flags) {
  if (flags == nullptr) return ERROR_INVALID_PARAMETER;
  DWORD value = 0;
  if (!ReadDword(HKEY_CURRENT_USER, kChoiceValue, &value)) return ERROR_FILE_NOT_FOUND;
  *flags = value & kFlagMask;
  return ERROR_SUCCESS;
}

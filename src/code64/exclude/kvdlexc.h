// The settings API of kvdlexc.dll as an application declares it: the KVDLDrv
// family (a handle per printer, the API level, status records, capability
// questions, DEVMODEs and quality data) and the Exc family (settings as PJL
// "@PJL SET" lines). Applications and tests include only this header.
#pragma once
#include <cstdint>

#include "kvdlexc_allcaps.h"
#include "kvdlexc_status.h"
#include "platform/win32.h"

extern "C" {

// ---- KVDLDrv family: ANSI printer names, signed 32-bit results ----
using KvdlApiHandle = std::uint32_t;  // 0: none

// The record given to KVDLDrvInit (8 bytes, little-endian).
struct KvdlInitRecord {
  std::uint32_t reserved;  // not read
  std::int32_t level;      // the API level the application was written for
};
static_assert(sizeof(KvdlInitRecord) == 8);

std::int32_t KVDLDrvCheckAPIVer(const char* printerName);
KvdlApiHandle KVDLDrvEnable(const char* printerName);
std::int32_t KVDLDrvInit(KvdlApiHandle handle, const KvdlInitRecord* record);
std::int32_t KVDLDrvDisable(KvdlApiHandle handle);
std::int32_t KVDLDrvGetLastError(KvdlApiHandle handle);
std::int32_t KVDLDrvGetDevmode(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out);
std::int32_t KVDLDrvGetDevmodeEx(KvdlApiHandle handle, std::uint32_t flags, DEVMODEW* out, const DEVMODEW* in);
std::int32_t KVDLDrvSaveQualityData(KvdlApiHandle handle);
std::int32_t KVDLDrvRestoreQualityData(KvdlApiHandle handle);
std::int32_t KVDLDrvGetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record, std::uint32_t version);
std::int32_t KVDLDrvGetCaps(KvdlApiHandle handle, std::uint32_t capabilityId, void* buffer);
std::int32_t KVDLDrvSetStatus(KvdlApiHandle handle, std::uint32_t statusId, void* record, void* changedItems,
                              std::int32_t mode);

// ---- Exc family: ANSI texts; a filled buffer takes (size in bytes, buffer,
// optional needed size); results 0, 1 (buffer too small, or changes
// pending), -1, -2 ----
struct ExcHandle;  // opaque to applications

ExcHandle* ExcGetExclusive(const char* printerName);
void ExcFreeExclusive(ExcHandle* handle);
std::int32_t ExcSetCommandBase(ExcHandle* handle, const char* base, std::int32_t* needed);
std::int32_t ExcUpdateCommand(ExcHandle* handle, const char* line, std::int32_t* needed);
std::int32_t ExcGetCommandChange(ExcHandle* handle, std::int32_t size, char* buffer, std::int32_t* needed);
std::int32_t ExcGetCommandBase(ExcHandle* handle, std::int32_t size, char* buffer, std::int32_t* needed);
std::int32_t ExcGetCommandValue(ExcHandle* handle, const char* option, std::int32_t offeredOnly, std::int32_t size,
                                char* buffer, std::int32_t* needed);
std::int32_t ExcGetPrinterOption(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                 std::int32_t* needed);
std::int32_t ExcGetPrinterValue(ExcHandle* handle, const char* option, std::int32_t size, char* buffer,
                                std::int32_t* needed);
std::int32_t ExcGetWaterMarkList(ExcHandle* handle, std::int32_t kind, std::int32_t size, char* buffer,
                                 std::int32_t* needed);
std::int32_t ExcGetIniFileName(const char* printerName, std::int32_t size, char* buffer, std::int32_t* needed);
std::int32_t ExcGetDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size, void* buffer,
                                 std::int32_t* needed);

}  // extern "C"

// The bit of item id n (1 to 512) in a 64-byte item bitmap: bit
// 0x80 >> ((n - 1) mod 8) of byte (n - 1) / 8. Ids outside have no bit.
inline constexpr int kKvdlBitmapBytes = 64;
inline constexpr int KvdlBitmapByte(std::uint32_t id) { return static_cast<int>((id - 1) / 8); }
inline constexpr std::uint8_t KvdlBitmapMask(std::uint32_t id) {
  return static_cast<std::uint8_t>(0x80u >> ((id - 1) % 8));
}
inline constexpr bool KvdlBitmapHasBit(std::uint32_t id) { return id >= 1 && id <= 8 * kKvdlBitmapBytes; }

// The changed-items bitmap KVDLDrvSetStatus fills: one bit per status id, as
// above. Below API level 6 only the first 32 bytes (ids 1 to 256) are
// written; from level 6 on all 64.
struct ChangedItemsBitmap {
  std::uint8_t bits[kKvdlBitmapBytes];
};
static_assert(sizeof(ChangedItemsBitmap) == 64);
inline constexpr int kKvdlChangedBytesBelowLevel6 = 32;

// Last-error codes of a handle (kept from API level 9 on).
enum KvdlApiError : std::int32_t {
  KvdlErrNone = 0,
  KvdlErrDevmodeRequest = 1,    // the flags name no known DEVMODE request
  KvdlErrNotSupported = 2,      // the item is not supported
  KvdlErrNotThisModel = 3,      // the capability does not apply to this model
  KvdlErrMissingPointer = 5,    // a required pointer argument is missing
  KvdlErrVersion = 6,           // record version too new or not at this level
  KvdlErrInvalidValue = 7,      // a value in the record is invalid
  KvdlErrFontMissing = 8,       // the named font is not installed
  KvdlErrNoWatermark = 9,       // no working watermark in the settings ini
  KvdlErrBadFile = 10,          // a file is not a full path, missing or misnamed
  KvdlErrBadCharacters = 11,    // a text holds characters that are not allowed
  KvdlErrCannotSetAtLevel = 12,
  KvdlErrCannotReadAtLevel = 13,
  KvdlErrNeedsAdmin = 14,       // administrator rights or job-control store missing
  KvdlErrConflict = 15,         // conflicts with the current settings
  KvdlErrDeviceQueryFirst = 200,  // 200 to 202: the device query failed
  KvdlErrDeviceQueryLast = 202,
  KvdlErrGeneral = 100,         // printer not reopened, or a handler failed
  KvdlErrUserMacro = 1000,      // refused while the user macro settings forbid it
  KvdlErrSettingsFile = 1001,   // a settings file cannot be loaded
  KvdlErrTerminalServer = 1002, // refused in terminal-server mode
};

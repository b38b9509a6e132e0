// The print spooler stand-in: printers, their drivers, printer data, forms
// and jobs, kept in the machine folder (<machine>/spooler) and shared safely
// between processes. Records follow the documented 64-bit Windows layouts;
// variable-size answers use the two-call size protocol (a first call without
// buffer fails with ERROR_INSUFFICIENT_BUFFER and reports the size in bytes).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/spooler/devcaps.h"
#include "platform/spooler/devmode.h"
#include "platform/registry/registry.h"
#include "platform/security/security.h"
#include "platform/types.h"

// Access rights of printer handles.
inline constexpr ACCESS_MASK PRINTER_ACCESS_ADMINISTER = 0x00000004;
inline constexpr ACCESS_MASK PRINTER_ACCESS_USE = 0x00000008;
inline constexpr ACCESS_MASK SERVER_ACCESS_ADMINISTER = 0x00000001;
inline constexpr ACCESS_MASK SERVER_ACCESS_ENUMERATE = 0x00000002;
inline constexpr ACCESS_MASK PRINTER_ALL_ACCESS =
    STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE;  // 0xF000C
inline constexpr ACCESS_MASK PRINTER_READ = READ_CONTROL | PRINTER_ACCESS_USE;     // 0x20008
inline constexpr ACCESS_MASK PRINTER_WRITE = READ_CONTROL | PRINTER_ACCESS_USE;
inline constexpr ACCESS_MASK PRINTER_EXECUTE = READ_CONTROL | PRINTER_ACCESS_USE;

// Printer attributes.
inline constexpr DWORD PRINTER_ATTRIBUTE_QUEUED = 0x00000001;
inline constexpr DWORD PRINTER_ATTRIBUTE_DIRECT = 0x00000002;
inline constexpr DWORD PRINTER_ATTRIBUTE_DEFAULT = 0x00000004;
inline constexpr DWORD PRINTER_ATTRIBUTE_SHARED = 0x00000008;
inline constexpr DWORD PRINTER_ATTRIBUTE_NETWORK = 0x00000010;
inline constexpr DWORD PRINTER_ATTRIBUTE_HIDDEN = 0x00000020;
inline constexpr DWORD PRINTER_ATTRIBUTE_LOCAL = 0x00000040;
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_DEVQ = 0x00000080;
inline constexpr DWORD PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS = 0x00000100;
inline constexpr DWORD PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST = 0x00000200;
inline constexpr DWORD PRINTER_ATTRIBUTE_WORK_OFFLINE = 0x00000400;
inline constexpr DWORD PRINTER_ATTRIBUTE_ENABLE_BIDI = 0x00000800;
inline constexpr DWORD PRINTER_ATTRIBUTE_RAW_ONLY = 0x00001000;
inline constexpr DWORD PRINTER_ATTRIBUTE_PUBLISHED = 0x00002000;

// Actions of PRINTER_INFO_7W (directory publishing).
inline constexpr DWORD DSPRINT_PUBLISH = 0x00000001;
inline constexpr DWORD DSPRINT_UPDATE = 0x00000002;
inline constexpr DWORD DSPRINT_UNPUBLISH = 0x00000004;
inline constexpr DWORD DSPRINT_REPUBLISH = 0x00000008;
inline constexpr DWORD DSPRINT_PENDING = 0x80000000;

// Events of the driver's DrvPrinterEvent.
inline constexpr INT PRINTER_EVENT_ADD_CONNECTION = 1;
inline constexpr INT PRINTER_EVENT_DELETE_CONNECTION = 2;
inline constexpr INT PRINTER_EVENT_INITIALIZE = 3;
inline constexpr INT PRINTER_EVENT_DELETE = 4;
inline constexpr DWORD PRINTER_EVENT_FLAG_NO_UI = 0x00000001;

// Form flags.
inline constexpr DWORD FORM_USER = 0x00000000;
inline constexpr DWORD FORM_BUILTIN = 0x00000001;
inline constexpr DWORD FORM_PRINTER = 0x00000002;

// Job status bits (JOB_INFO_*W Status).
inline constexpr DWORD JOB_STATUS_PAUSED = 0x00000001;
inline constexpr DWORD JOB_STATUS_SPOOLING = 0x00000008;
inline constexpr DWORD JOB_STATUS_PRINTING = 0x00000010;

// The driver environment of this machine.
#define KVDL_SPOOL_ENVIRONMENT u"Windows x64"

struct PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  DEVMODEW* pDevMode;
  ACCESS_MASK DesiredAccess;
};
struct PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
};
struct PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  DEVMODEW* pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  PVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
};
struct PRINTER_INFO_4W {
  LPWSTR pPrinterName;
  LPWSTR pServerName;
  DWORD Attributes;
};
struct PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
};
struct PRINTER_INFO_7W {
  LPWSTR pszObjectGUID;
  DWORD dwAction;
};
// The printer's global default DEVMODE (level 8) and the calling user's own
// default (level 9, null while the user has none).
struct PRINTER_INFO_8W {
  DEVMODEW* pDevMode;
};
struct PRINTER_INFO_9W {
  DEVMODEW* pDevMode;
};
struct DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
};
struct DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // NUL-separated list ending with a double NUL
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
};
struct FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;            // thousandths of a millimetre
  RECTL ImageableArea;   // thousandths of a millimetre
};
struct DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
};
struct JOB_INFO_1W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pDatatype;
  LPWSTR pStatus;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD TotalPages;
  DWORD PagesPrinted;
  SYSTEMTIME Submitted;
};
struct JOB_INFO_2W {
  DWORD JobId;
  LPWSTR pPrinterName;
  LPWSTR pMachineName;
  LPWSTR pUserName;
  LPWSTR pDocument;
  LPWSTR pNotifyName;
  LPWSTR pDatatype;
  LPWSTR pPrintProcessor;
  LPWSTR pParameters;
  LPWSTR pDriverName;
  DEVMODEW* pDevMode;
  LPWSTR pStatus;
  PVOID pSecurityDescriptor;
  DWORD Status;
  DWORD Priority;
  DWORD Position;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD TotalPages;
  DWORD Size;
  SYSTEMTIME Submitted;
  DWORD Time;
  DWORD PagesPrinted;
};

static_assert(sizeof(PRINTER_DEFAULTSW) == 24 && offsetof(PRINTER_DEFAULTSW, DesiredAccess) == 16);
static_assert(sizeof(PRINTER_INFO_1W) == 32 && offsetof(PRINTER_INFO_1W, pDescription) == 8);
static_assert(sizeof(PRINTER_INFO_2W) == 136);
static_assert(offsetof(PRINTER_INFO_2W, pDevMode) == 56 && offsetof(PRINTER_INFO_2W, pSecurityDescriptor) == 96);
static_assert(offsetof(PRINTER_INFO_2W, Attributes) == 104 && offsetof(PRINTER_INFO_2W, AveragePPM) == 132);
static_assert(sizeof(PRINTER_INFO_4W) == 24 && offsetof(PRINTER_INFO_4W, Attributes) == 16);
static_assert(sizeof(PRINTER_INFO_5W) == 32 && offsetof(PRINTER_INFO_5W, TransmissionRetryTimeout) == 24);
static_assert(sizeof(PRINTER_INFO_7W) == 16 && offsetof(PRINTER_INFO_7W, dwAction) == 8);
static_assert(sizeof(DRIVER_INFO_2W) == 48 && offsetof(DRIVER_INFO_2W, pConfigFile) == 40);
static_assert(sizeof(DRIVER_INFO_3W) == 80 && offsetof(DRIVER_INFO_3W, pDependentFiles) == 56);
static_assert(sizeof(FORM_INFO_1W) == 40 && offsetof(FORM_INFO_1W, Size) == 16 &&
              offsetof(FORM_INFO_1W, ImageableArea) == 24);
static_assert(sizeof(DOC_INFO_1W) == 24);
static_assert(sizeof(JOB_INFO_1W) == 96 && offsetof(JOB_INFO_1W, Status) == 56 &&
              offsetof(JOB_INFO_1W, Submitted) == 76);
static_assert(sizeof(JOB_INFO_2W) == 160 && offsetof(JOB_INFO_2W, pDevMode) == 80 &&
              offsetof(JOB_INFO_2W, Status) == 104 && offsetof(JOB_INFO_2W, Submitted) == 132 &&
              offsetof(JOB_INFO_2W, PagesPrinted) == 152);

// Exports of a printer driver's configuration (interface) DLL that the
// spooler calls, with their documented signatures.
using PFN_DrvDocumentProperties = LONG (*)(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                           DEVMODEW* pdmInput, DWORD fMode);
using PFN_DrvDeviceCapabilities = DWORD (*)(HANDLE hPrinter, LPWSTR pDeviceName, WORD iDevCap, PVOID pvOutput,
                                            DEVMODEW* pDevMode);
using PFN_DrvPrinterEvent = BOOL (*)(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
using PFN_PrinterProperties = BOOL (*)(HWND hWnd, HANDLE hPrinter);

extern "C" {
// Printers and handles. A null or empty name opens the local print server,
// which answers only the form calls. An administrator is granted every right
// asked for; other users only the use rights (PRINTER_READ).
BOOL OpenPrinterW(LPWSTR pPrinterName, HANDLE* phPrinter, PRINTER_DEFAULTSW* pDefault);
BOOL ClosePrinter(HANDLE hPrinter);
BOOL GetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD cbBuf, LPDWORD pcbNeeded);
BOOL SetPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pPrinter, DWORD Command);
HANDLE AddPrinterW(LPWSTR pName, DWORD Level, LPBYTE pPrinter);
BOOL DeletePrinter(HANDLE hPrinter);
BOOL AddPrinterConnectionW(LPWSTR pName);
BOOL DeletePrinterConnectionW(LPWSTR pName);

// Drivers.
BOOL AddPrinterDriverW(LPWSTR pName, DWORD Level, LPBYTE pDriverInfo);
BOOL GetPrinterDriverW(HANDLE hPrinter, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverInfo, DWORD cbBuf,
                       LPDWORD pcbNeeded);
BOOL GetPrinterDriverDirectoryW(LPWSTR pName, LPWSTR pEnvironment, DWORD Level, LPBYTE pDriverDirectory,
                                DWORD cbBuf, LPDWORD pcbNeeded);
// The document settings through the configuration DLL's
// DrvDocumentPropertySheets (with DM_IN_PROMPT, its sheet).
LONG DocumentPropertiesW(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pDevModeOutput,
                         DEVMODEW* pDevModeInput, DWORD fMode);
int DeviceCapabilitiesW(LPCWSTR pDevice, LPCWSTR pPort, WORD fwCapability, LPWSTR pOutput,
                        const DEVMODEW* pDevMode);
// Shows the device sheet: the configuration DLL's DrvDevicePropertySheets
// through the common property-sheet UI. The spooler and an older driver
// export the same name: the driver's is always found in its own module
// (GetProcAddress on the DLL's handle), and a driver DLL's calls to its own
// exports stay inside it (driver DLLs bind their symbols locally), so
// neither shadows the other.
BOOL PrinterProperties(HWND hWnd, HANDLE hPrinter);

// Printer data; these return a Win32 error code.
DWORD GetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                      LPDWORD pcbNeeded);
DWORD GetPrinterDataExW(HANDLE hPrinter, LPCWSTR pKeyName, LPCWSTR pValueName, LPDWORD pType, LPBYTE pData,
                        DWORD nSize, LPDWORD pcbNeeded);
DWORD SetPrinterDataW(HANDLE hPrinter, LPWSTR pValueName, DWORD Type, LPBYTE pData, DWORD cbData);
DWORD DeletePrinterDataW(HANDLE hPrinter, LPWSTR pValueName);

// Forms.
BOOL EnumFormsW(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded, LPDWORD pcReturned);
BOOL AddFormW(HANDLE hPrinter, DWORD Level, LPBYTE pForm);

// Jobs: a job exists from StartDocPrinterW to EndDocPrinter. Its bytes go
// to a spool file of its own in C:\Windows\System32\spool\PRINTERS. The
// job is printed when it ends (EndDocPrinter, or ClosePrinter of its
// handle), and its spool file is then deleted unless the printer keeps
// printed jobs (PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS), as on Windows.
// AbortPrinter ends it instead as aborted: its spool file is deleted
// (ERROR_SPL_NO_STARTDOC without a job).
DWORD StartDocPrinterW(HANDLE hPrinter, DWORD Level, LPBYTE pDocInfo);
BOOL EndDocPrinter(HANDLE hPrinter);
BOOL AbortPrinter(HANDLE hPrinter);
// Appends to the spool file of the job started on the handle: all cbBuf
// bytes, or FALSE (ERROR_SPL_NO_STARTDOC without a job, ERROR_DISK_FULL,
// ERROR_WRITE_FAULT) with *pcWritten telling how many went out.
BOOL WritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);
BOOL GetJobW(HANDLE hPrinter, DWORD JobId, DWORD Level, LPBYTE pJob, DWORD cbBuf, LPDWORD pcbNeeded);

// Identity: the calling thread runs as the spooler ("SYSTEM") until the
// returned token switches it back to the client.
HANDLE RevertToPrinterSelf();
BOOL ImpersonatePrinterClient(HANDLE hToken);
}

namespace plat {

// Value name of the printer-data key that GetPrinterDataW reads.
inline constexpr const char16_t* kPrinterDriverDataKey = u"PrinterDriverData";

// Names of the printers and connections of the machine, in the order added.
// When the spooler's state cannot be read (damaged, unreadable) the list is
// empty and *error, when given, holds why; else *error is ERROR_SUCCESS.
std::vector<std::u16string> SpoolPrinterNames(DWORD* error = nullptr);
// Names of the printer-data values of a printer handle under a key, in the
// order first written (a connection lists its server printer's values).
bool SpoolPrinterDataNames(HANDLE hPrinter, const std::u16string& key, std::vector<std::u16string>& names);
// Host path of the spool file of the job open on a handle, which then holds
// every byte the job's writes took; empty (last error set) when that job is
// not the handle's. The file goes when the job ends, unless the printer
// keeps printed jobs.
std::string SpoolJobFile(HANDLE hPrinter, DWORD jobId);
// The spooler's PrinterProperties under a name of its own, for a host that
// also links a driver's older export of the same name.
BOOL SpoolPrinterProperties(HWND hWnd, HANDLE hPrinter);

}  // namespace plat

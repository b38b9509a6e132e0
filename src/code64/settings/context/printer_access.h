// The spooler, printer-data and registry wrappers of the settings library.
// Variable-size spooler records come back as one zero-filled block that the
// caller frees with MemFree; printer facts that never change for a context
// are cached in its work area; every wrapper answers 1 or 0 (or null)
// instead of a platform error code.
#pragma once
#include <cstdint>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"
#include "platform/spooler/spooler.h"

// The spooler's bidirectional-support attribute.
inline constexpr std::uint32_t kPrinterAttributeEnableBidi = 0x800;

// The driver's registry key under HKLM and the companion tools' keys.
inline constexpr const WCHAR* kDriverRegKey = u"SOFTWARE\\TARVO\\KvdlDrv";
inline constexpr const WCHAR* kJobBinderRegKey = u"Software\\TARVO\\ToolMesh\\RidIzedir";
inline constexpr const WCHAR* kJobBinderRegValue = u"INSTALL_COUNT";
inline constexpr const WCHAR* kPreviewRegKey = u"Software\\TARVO\\ToolMesh\\Preview";
inline constexpr const WCHAR* kPreviewRegValue = u"VERSION";
// The key both companion tools' keys lie under.
inline constexpr const WCHAR* kCompanionToolsRegKey = u"Software\\TARVO\\ToolMesh";

enum CompanionTool : int {
  CompanionToolJobBinder = 2,
  CompanionToolPreview = 8,
};

// ---- Spooler records ----
// The printer record of the level (2: PRINTER_INFO_2W), or null.
BYTE* PrnGetPrinterInfo(HANDLE printer, DWORD level);
// The level-2 record held so that it is freed however the caller's scope
// ends, an exception included; null when it cannot be fetched.
MemBlock<PRINTER_INFO_2W> PrnHoldPrinterInfo2(HANDLE printer);
// The driver record of the level (3: DRIVER_INFO_3W) for the default
// environment, or null.
BYTE* PrnGetDriverInfo(HANDLE printer, DWORD level);
// The printer record an entry call fetched, lent to the steps of that call:
// while a scope is open on the calling thread, PrnCallRecord gives the lent
// record for the same handle (null for any other handle and outside a
// scope), so a step that would fetch the handle's level-2 record again takes
// this one. The record outlives the scope; the call itself changes no
// printer record while it is open. Scopes nest; the inner one holds until
// it closes.
class PrnCallRecordScope {
 public:
  PrnCallRecordScope(HANDLE printer, const PRINTER_INFO_2W* info);
  ~PrnCallRecordScope();
  PrnCallRecordScope(const PrnCallRecordScope&) = delete;
  PrnCallRecordScope& operator=(const PrnCallRecordScope&) = delete;

 private:
  HANDLE outerPrinter_;
  const PRINTER_INFO_2W* outerInfo_;
};
const PRINTER_INFO_2W* PrnCallRecord(HANDLE printer);
// The job-control module's copy of PrnGetPrinterInfo: it also allocates when
// the first call reports a zero size.
BYTE* JcGetPrinterInfo(HANDLE printer, DWORD level);

// ---- Cached printer facts ----
// Fills every printer fact of the work area that is still unknown or empty
// (server kind, printer and driver names, attributes). A name that does not
// fit its work-area field is left out rather than cut.
void CtxCachePrinterInfo(const PRINTER_INFO_2W* info, SettingsContext* ctx);
// CtxCachePrinterInfo from a fresh printer record of the context's printer;
// false when the record cannot be read.
bool CtxFetchPrinterFacts(SettingsContext* ctx);
int CtxIsRemotePrinter(SettingsContext* ctx);
int PrnIsRemoteHandle(HANDLE printer);
int CtxIsBidiEnabled(SettingsContext* ctx);
int CtxTestPrinterAttribute(std::uint32_t mask, SettingsContext* ctx);

// ---- The printer's stored DEVMODE ----
// The DEVMODE of a PRINTER_INFO_2 record the spooler filled (size bytes at
// record), or null when there is none or its dmSize + dmDriverExtra bytes do
// not lie whole inside the record.
const DEVMODEW* PrnDevmodeInRecord(const BYTE* record, DWORD size);
// A fresh PRINTER_INFO_2 record of the context's printer (the caller frees it
// with MemFree) and its DEVMODE as PrnDevmodeInRecord gives it; null when the
// record cannot be read.
BYTE* CtxFetchPrinterDevmode(SettingsContext* ctx, const DEVMODEW** dm);
// 1 when the stored DEVMODE has this driver's layout (known dmSpecVersion,
// public and private sizes) and was copied into the settings block.
int CtxCopyPrinterDevmode(SettingsContext* ctx);
// CtxCopyPrinterDevmode, then 1 only when the copy is this model's
// (DmIsSameModelSize); otherwise the block keeps the copied bytes.
int CtxLoadPrinterDevmode(SettingsContext* ctx);
// The driver-type rule: a driver-type constant of 0 or 1 asks for that
// kdmDriverType, any other constant accepts every kdmDriverType.
int DmIsDriverTypeAccepted(std::uint64_t driverTypeConstant, BYTE driverType);
// Tests of a whole DEVMODE's private header against the template's driver
// constants, 1 or 0 (0 for null): signature, machine id and driver type
// (same model); and the recorded private size (same model and size); and the
// private version (current version).
int DmIsSameModel(const DEVMODEW* dm);
int DmIsSameModelSize(const DEVMODEW* dm);
int DmIsCurrentVersion(const DEVMODEW* dm);

// ---- Printer data ----
int PrnGetData(HANDLE printer, void* buffer, DWORD sizeBytes, const WCHAR* valueName);
int PrnSetBinaryData(HANDLE printer, const void* data, DWORD sizeBytes, const WCHAR* valueName);
int PrnSetData(HANDLE printer, const void* data, DWORD sizeBytes, DWORD type, const WCHAR* valueName);

// ---- Registry (HKLM, read only) ----
int RegReadHklmValue(const WCHAR* keyPath, const WCHAR* valueName, void* buffer, DWORD sizeBytes);
int RegReadDriverValue(const WCHAR* valueName, void* buffer, DWORD sizeBytes);
// 1 when the tool's 32-bit value is stored as a number and is not zero.
int RegIsCompanionToolInstalled(int toolKind, SettingsContext* ctx);
// Both tools' answers, each as RegIsCompanionToolInstalled gives it. Where
// the key both lie under is missing, one look answers both (neither is
// installed); otherwise each tool is read on its own.
struct CompanionTools {
  int jobBinder;
  int preview;
};
CompanionTools RegReadCompanionTools(SettingsContext* ctx);

// What a device query leaves besides the device items: whether bidirectional
// use is on and the device-function byte, kept as printer data, or - for a
// caller that may not write printer data - with the whole answer in the
// printer's section of the machine's flag file QX44L757.ini. Also the
// import of one printer-data value through a configuration-transfer record
// and the tests for the maker's remote-status component.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr const WCHAR* kBidiFlagFile = u"QX44L757.ini";
inline constexpr const WCHAR* kBidiFlagValue = u"BidiFlag";
inline constexpr const WCHAR* kBidiFuncValue = u"BidiFunc";
inline constexpr const WCHAR* kBidiExFlagValue = u"BidiExFlag";
inline constexpr const WCHAR* kPresetRefreshValue = u"PresetRefresh";
inline constexpr const WCHAR* kRemoteConnectionValue = u"QascomConnection";

// The remote-status component (system directory) and the HKLM key of the
// maker's companion component that holds its installation flag.
inline constexpr const WCHAR* kRemoteStatusDll = u"QMBIDISS.dll";
inline constexpr const WCHAR* kRemoteStatusDllOld = u"QASCOMSV.dll";
inline constexpr const WCHAR* kRemoteStatusFlag = u"QMBIDI_FLG";
inline constexpr const WCHAR* kRemoteStatusFlagOld = u"QASCOM_FLG";
inline constexpr const WCHAR* kRemoteStatusRegKey = u"SOFTWARE\\TARVO\\QmPrinterDriver";

// ---- Printer data ----
int BidiReadStoredFlag(HANDLE printer, std::uint32_t* out, SettingsContext* ctx);
int BidiIsStoredFlagOn(HANDLE printer, SettingsContext* ctx);
int BidiSaveFlag(HANDLE printer, std::uint32_t value, SettingsContext* ctx);
// Writes the low byte.
int BidiSaveFunc(HANDLE printer, std::uint32_t value, SettingsContext* ctx);
// 1 when BidiFlag could be read and written back unchanged: the caller may
// change the printer's data.
int BidiCanRewriteStoredFlag(SettingsContext* ctx);

// ---- The flag file (the printer's section) ----
// Its path in the machine settings directory; 0 when it cannot be made.
int BidiGetFlagFilePath(WCHAR* buf, int size, SettingsContext* ctx);
int BidiIsIniFlagPresent(SettingsContext* ctx);
int BidiIsIniFlagOn(SettingsContext* ctx);
// Loads the section (the settings-file load), then kdmBidiFunc from it. Only
// the items a device query writes are taken, each only with a value its map
// offers; everything else of the context stays as it was.
int BidiLoadIniSection(SettingsContext* ctx);
int BidiLoadIniSectionFrom(const WCHAR* path, SettingsContext* ctx);
// Saves the context's device items into the section, then BidiFlag "1",
// BidiFunc and BidiExFlag "1"; the save's result.
int BidiSaveIniSection(SettingsContext* ctx);
int BidiDeleteIniSection(SettingsContext* ctx);
int BidiWriteIniFlag(SettingsContext* ctx, int flag);
int BidiWriteIniExFlag(SettingsContext* ctx, int flag);
// kdmBidiFunc := the section's BidiFunc (0 to 255, default 0); 1.
int BidiReadIniFunc(SettingsContext* ctx);
int BidiWriteIniFunc(SettingsContext* ctx, std::uint32_t value);
// Whether an item is one a device query writes (the ones a flag file may
// give).
bool BidiIsQueryItem(std::uint16_t itemId);

// ---- Migration of an old flag file ----
// The part of the UI DLL's migration record the library reads.
struct FlagFileMigrationRecord {
  const WCHAR* oldPrinterName;
};
// Carries the old printer's section of an old flag file over to this
// printer's section; 1.
int BidiMigrateOldSection(const WCHAR* oldPath, const FlagFileMigrationRecord* record, SettingsContext* ctx);

// ---- A flag file transferred from a print server ----
// The part of the UI DLL's remote-configuration record the library reads.
struct FlagFileImportRecord {
  const WCHAR* serverPrinterName;
};
// The server printer's section of the transferred file carried over to this
// printer's section as a migration does (BidiFlag 7 or absent: this
// printer's section deleted); 1.
int BidiImportFlagsIni(const WCHAR* path, const FlagFileImportRecord* record, SettingsContext* ctx);

// ---- Import through a configuration-transfer record ----
inline constexpr int kTransferTextBytes = 260;
using TransferSizeProc = int (*)(void* connection, BYTE flag, const char* printerName, const char* key,
                                 const char* valueName, DWORD* size);
using TransferDataProc = int (*)(void* connection, BYTE flag, const char* printerName, const char* key,
                                 const char* valueName, DWORD size, BYTE* buffer);
struct ConfigTransferRecord {
  void* connection;
  BYTE flag;
  const char* printerName;  // the remote printer
  char key[kTransferTextBytes];
  char valueName[kTransferTextBytes];
  TransferSizeProc sizeCallback;  // 0 on success
  TransferDataProc dataCallback;  // 0 on success
};
// Fetches the remote value; when it has exactly expectedLength bytes it is
// written into the local printer's data with valueType and copied to dest.
// 1 imported, 0 not.
int PrnImportValueViaCallback(HANDLE printer, const WCHAR* valueName, DWORD* outType, void* dest,
                              DWORD expectedLength, DWORD* outSize, DWORD valueType, ConfigTransferRecord* record);

// ---- The remote-status component ----
// 0 not in use, 1 the component serves the printer, 2 installed but not
// connected.
int BidiGetRemoteStatusMode(SettingsContext* ctx);
int BidiIsRemoteStatusInstalled(SettingsContext* ctx);
WCHAR* BidiGetRemoteStatusDllPath(WCHAR* buf, int size, SettingsContext* ctx);


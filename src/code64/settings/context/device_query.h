// Client of the driver package's bidirectional library: asks the printer
// what it has (trays with their paper, media and lock state, installed
// options, memory, version texts, default trays for covers, inserts and
// chapters) and maps the answers into the device-record items. The library
// is bound by file and export name for the time of one fetch or open test.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// The library: in the driver directory, or the Windows 9x one by name.
inline constexpr const WCHAR* kBidiLibraryFile = u"qx4man64.dll";
inline constexpr const WCHAR* kBidiLibrary9xFile = u"qxoman32.dll";
inline constexpr const char* kBidiInitExport = "TarvoInitializeBidiApiV2W";

// The call table the init export fills: an 8-byte header, then eight slots.
using BidiOpenDeviceProc = BOOL (*)(const WCHAR* printerName, HANDLE* device, DWORD* ready);
using BidiCloseDeviceProc = void (*)(HANDLE device);
using BidiStartSessionProc = BOOL (*)(HANDLE device, HANDLE* session, DWORD requestMask, DWORD* unused);
using BidiOpenRequestProc = BOOL (*)(HANDLE device, HANDLE* session, DWORD kind, DWORD one);
using BidiModelNameProc = BOOL (*)(HANDLE device, DWORD zero, WCHAR* buffer, DWORD chars);
using BidiGetInfoProc = std::int32_t (*)(HANDLE session, DWORD infoId, void* buffer, DWORD sizeBytes,
                                         DWORD* neededBytes);
using BidiQueryProc = BOOL (*)(HANDLE request, DWORD kind, DWORD subId, void* buffer, DWORD sizeBytes,
                               DWORD* neededBytes);
struct BidiCallTable {
  std::uint32_t headerSize;
  std::uint32_t headerVersion;
  BidiOpenDeviceProc openDevice;      // 0
  BidiCloseDeviceProc closeDevice;    // 1
  BidiStartSessionProc startSession;  // 2
  BidiOpenRequestProc openRequest;    // 3
  BidiModelNameProc modelName;        // 4
  void* unused5;                      // 5
  BidiGetInfoProc getInfo;            // 6
  BidiQueryProc query;                // 7
};
static_assert(sizeof(BidiCallTable) == 72);
// The init export takes the table's address untyped, as it crosses the
// library boundary.
using BidiInitProc = BOOL (*)(void* table);

// Information ids (slot 6) and request sub-ids (slot 7, kind 15).
enum BidiInfoId : DWORD {
  BidiInfoTrays = 1,
  BidiInfoOptions = 2,
  BidiInfoSystemVersion = 8,
  BidiInfoMemory = 11,
  BidiInfoTrayPaper = 20,
  BidiInfoTrayMedia = 21,
  BidiInfoTrayFlags = 23,
};
inline constexpr DWORD kBidiRequestKind = 15;
enum BidiRequestId : DWORD {
  BidiRequestEmulationVersion = 2,
  BidiRequestMemoryType = 258,
  BidiRequestOther = 259,
};
inline constexpr DWORD kBidiMaskFull = 0x2011C;
inline constexpr DWORD kBidiMaskLight = 0x104;
// The model name slot fills 33 characters.
inline constexpr DWORD kBidiModelNameChars = 33;
// No answer of the device is taken larger than this (bytes).
inline constexpr DWORD kBidiMaxAnswerBytes = 65536;

// Query flags.
inline constexpr std::uint32_t kBidiQueryInto = 0x1;
inline constexpr std::uint32_t kBidiQueryLight = 0x2;
inline constexpr std::uint32_t kBidiQueryAllow9x = 0x8;

// Tray flag word bits.
inline constexpr std::uint32_t kBidiTrayLocked = 0x1;
inline constexpr std::uint32_t kBidiTrayCoverDefault = 0x4;
inline constexpr std::uint32_t kBidiTrayInsertDefault = 0x8;
inline constexpr std::uint32_t kBidiTrayReverseCoverDefault = 0x200;

// kdmBidiFunc bits after a full query.
enum BidiFuncBit : BYTE {
  BidiFuncCover = 0x01,
  BidiFuncInsert = 0x02,
  BidiFuncChapter1 = 0x04,
  BidiFuncChapter2 = 0x08,
  BidiFuncChapter3 = 0x10,
  BidiFuncReverseCover = 0x40,
};

// Settings-API last-error codes of a failed library call.
enum class BidiApiError : std::int32_t {
  None = 0,
  Other = 200,
  NoMemory = 201,
  Busy = 202,
};
// The code a platform error maps to: 14 and 56 give 201, 10 gives 202, 102
// gives 0, every other 200.
BidiApiError BidiMapError(DWORD platformError);

// ---- Queries (1 success or nothing to do, 0 failure) ----
int BidiQueryDevice(SettingsContext* ctx);
// As BidiQueryDevice, never with the Windows 9x library; the DEVMODE is not
// changed.
int BidiQueryDeviceInto(SettingsContext* ctx, const DEVMODEW* devmode);
int BidiFetchDeviceData(std::uint32_t flags, SettingsContext* ctx);
// The session's reads on an open device whose model passed: the answers
// mapped into items (a full query restores the device record on failure).
int BidiReadDevice(const BidiCallTable& table, HANDLE device, std::uint32_t flags, SettingsContext* ctx);
// 1 when the library loads and the device opens ready.
int BidiCanOpenDevice(SettingsContext* ctx, std::uint32_t flags);

// ---- The bidirectional flag of a context ----
// The stored on/off state: on gives kdmBiDirect from the ini switch and 1;
// off queries the device with queryFlag, else kdmBiDirect := 0 and 0.
int BidiUpdateBiDirect(SettingsContext* ctx, int queryFlag);
int BidiSetBiDirectFromIni(SettingsContext* ctx);
// The settings-ini switches bIsBIDISupportForKVDL and
// bIsBIDISupportForKVDLModel (default 1; off without an absolute ini path).
int BidiIsSupportedByIni(SettingsContext* ctx);
int BidiIsModelCheckOn(SettingsContext* ctx);

// Copies the device's default trays into the job settings (unless a
// batch-install settings file is named).
void BidiApplyDefaultInsertTrays(SettingsContext* ctx);

// The driver's paper-source code of a device tray, 0 when unknown.
std::uint32_t BidiMapDeviceTray(std::uint32_t deviceTray);
// The preferred default-tray order (earlier wins) and its length.
const std::uint32_t* BidiPreferredTrays(int* count);

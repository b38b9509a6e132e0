// The flat printer record for older parts of the status monitor, the
// peripheral profile and the DLL's version record. All three are written
// into the caller's memory with fixed layouts (x64, little-endian).
#pragma once

#include <cstddef>

#include "status/sts_records.h"

// Two 4-byte values of the flat record's arrays.
struct StsPrnPair {
  DWORD first;
  DWORD second;
};

// The flat printer record (2400 bytes; texts NUL-terminated 8-bit).
struct StsPrnInfo {
  DWORD statusSummary;  // one status: its 16-bit code; else (sum mod 65536) * 65536 + 107
  DWORD online;
  DWORD trayAux;
  DWORD reserved0;
  DWORD memoryKB;
  char sysVersion[16];
  char mainProgVersion[16];
  char kvsVersion[16];
  DWORD emulAux;
  DWORD emulations[32];
  DWORD emulationCount;
  DWORD fonts[32];
  DWORD fontCount;
  StsPrnPair trayPaper[64];  // (tray id, paper size code)
  DWORD trayCount;
  char modelName[256];
  char makerName[16];
  char description[256];
  BYTE modelIndex;
  BYTE offline;
  BYTE operatorCall;
  BYTE printing;
  DWORD size;  // 2400
  BYTE reserved1[36];
  StsPrnPair trayLevel[16];  // (tray id, paper level)
  DWORD levelTrayCount;      // the same number as trayCount
  StsPrnPair bins[16];       // (bin id, bin state)
  DWORD binCount;
  DWORD duplexFeed;  // 1 with device 1
  DWORD hardDisk;    // 0x10003 with device 3
  BYTE reserved2[8];
  DWORD optionBits;  // 0x800 with device 33, 0x40 with device 26
  DWORD mailbox;     // 2 with device 15
  DWORD punch;       // 2 with any punch unit
  DWORD outBinAux;
  DWORD statusCodes[32];
  DWORD statusCount;
  DWORD reserved3;
  DWORD noResponse;
  DWORD reserved4;
  StsPrnPair trayMedia[64];  // (tray id, media code)
  BYTE reserved5[24];
};
static_assert(sizeof(StsPrnInfo) == 2400);
static_assert(offsetof(StsPrnInfo, sysVersion) == 20 && offsetof(StsPrnInfo, emulAux) == 68);
static_assert(offsetof(StsPrnInfo, emulationCount) == 200 && offsetof(StsPrnInfo, fontCount) == 332);
static_assert(offsetof(StsPrnInfo, trayPaper) == 336 && offsetof(StsPrnInfo, trayCount) == 848);
static_assert(offsetof(StsPrnInfo, modelName) == 852 && offsetof(StsPrnInfo, makerName) == 1108);
static_assert(offsetof(StsPrnInfo, description) == 1124 && offsetof(StsPrnInfo, modelIndex) == 1380);
static_assert(offsetof(StsPrnInfo, size) == 1384 && offsetof(StsPrnInfo, trayLevel) == 1424);
static_assert(offsetof(StsPrnInfo, levelTrayCount) == 1552 && offsetof(StsPrnInfo, bins) == 1556);
static_assert(offsetof(StsPrnInfo, binCount) == 1684 && offsetof(StsPrnInfo, duplexFeed) == 1688);
static_assert(offsetof(StsPrnInfo, optionBits) == 1704 && offsetof(StsPrnInfo, outBinAux) == 1716);
static_assert(offsetof(StsPrnInfo, statusCodes) == 1720 && offsetof(StsPrnInfo, statusCount) == 1848);
static_assert(offsetof(StsPrnInfo, noResponse) == 1856 && offsetof(StsPrnInfo, trayMedia) == 1864);

inline constexpr DWORD kStsPrnInfoSize = sizeof(StsPrnInfo);

// Fills the record from the flags (the query flags select the fields).
void StsFillPrnInfo(StsPrnInfoEx* record, StsPrnInfo* flat, DWORD flags);

// The fixed profile of a kind (20 bytes, five words).
struct StsPeripheralProfile {
  DWORD words[5];
};
static_assert(sizeof(StsPeripheralProfile) == 20);

// The DLL's version record: at least 32 bytes, the first word its size.
struct StsDllVersion {
  DWORD size;
  DWORD fileVersion;  // major << 24 | minor << 16 | build << 8 | revision
  DWORD fixedVersion1;
  DWORD fixedVersion2;
  BYTE reserved[16];
};
static_assert(sizeof(StsDllVersion) == 32);
inline constexpr DWORD kStsFixedVersion1 = 0x02000100;  // 2.0.1.0
inline constexpr DWORD kStsFixedVersion2 = 0x03060000;  // 3.6.0.0

KVDL_EXPORT BOOL WINAPI PatPrnInfoExToPrnInfo(StsPrnInfoEx* record, StsPrnInfo* flat, DWORD flags);
KVDL_EXPORT BOOL WINAPI PatGetPeripheralProfile(DWORD kind, StsPeripheralProfile* profile, DWORD* size);
KVDL_EXPORT BOOL WINAPI PatGetDllVersion(StsDllVersion* version);

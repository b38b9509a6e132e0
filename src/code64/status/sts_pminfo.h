// Management information: deliveries of already-parsed records from the
// printer-management library (reply kind 'd' for kind 1, 'h' for kind
// 0x8000), converted into the caller's printer-information record with the
// same codes as the PJL path.
#pragma once

#include <cstddef>

#include "status/sts_records.h"

// Reply kinds (only the low byte of the argument counts).
inline constexpr BYTE kStsReplyDevice = 'd';
inline constexpr BYTE kStsReplyHardware = 'h';

// A delivery is an array of 8-byte slots; these are the slots read.
enum StsPMSlot : std::size_t {
  kStsSlotMain = 0,         // 'd': status word address; 'h': model block address
  kStsSlotFirst = 1,        // 'd': font list; 'h': tray list
  kStsSlotSecond = 2,       // 'd': emulation list; 'h': output-bin list
  kStsSlotSixth = 6,        // 'd': engine-status list; 'h': device list
  kStsSlotSecondTray = 10,  // 'h': second tray list
};

// Flags selecting what a delivery carries.
enum StsPMFlag : DWORD {
  kStsPMStatusWord = 0x1,    // 'd'
  kStsPMEngineStatus = 0x2,  // 'd'
  kStsPMEmulations = 0x4,    // 'd'
  kStsPMFonts = 0x8,         // 'd'
  kStsPMModel = 0x1,         // 'h'
  kStsPMTrays = 0x2,         // 'h'
  kStsPMOutBins = 0x4,       // 'h'
  kStsPMDevices = 0x40,      // 'h'
  kStsPMSecondTrays = 0x400, // 'h'
};

// A source list: a count and an array of that many record addresses.
struct StsPMList {
  DWORD count;
  DWORD reserved;
  const void* const* records;
};
static_assert(sizeof(StsPMList) == 16 && offsetof(StsPMList, records) == 8);

// Source records: the fields read, at their fixed offsets.
struct StsPMModelBlock {
  const char* modelName;
  const char* sysVersion;
  DWORD memoryBytes;
  DWORD reserved;
  const char* maker;
};
static_assert(offsetof(StsPMModelBlock, memoryBytes) == 16 && offsetof(StsPMModelBlock, maker) == 24);

struct StsPMTray {
  const char* name;
  DWORD levelFlags;
  BYTE reserved0[20];
  DWORD widthMm;
  DWORD lengthMm;
  const char* mediaName;
  BYTE reserved1[12];
  LONG mediaCode;  // -1 = not available
  DWORD reserved2;
  DWORD trayFlags;  // bit 8: custom size
};
static_assert(offsetof(StsPMTray, widthMm) == 32 && offsetof(StsPMTray, mediaName) == 40);
static_assert(offsetof(StsPMTray, mediaCode) == 60 && offsetof(StsPMTray, trayFlags) == 68);

struct StsPMOutBin {
  const char* name;
  DWORD flags;  // bit 0: full
};

struct StsPMDevice {
  DWORD optionNumber;
};

struct StsPMEmulation {
  BYTE reserved[8];
  const char* version;
  const char* name;
};
static_assert(offsetof(StsPMEmulation, version) == 8 && offsetof(StsPMEmulation, name) == 16);

struct StsPMFont {
  const char* name;
};

struct StsPMEngineStatus {
  DWORD reserved;
  LONG code;
  const char* text;
  DWORD statusClass;  // 3 = operator call
};
static_assert(offsetof(StsPMEngineStatus, code) == 4 && offsetof(StsPMEngineStatus, statusClass) == 16);

// "Not available": a null or all-ones address, an all-ones number.
inline constexpr DWORD kStsPMNone = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------
// Tables (names compare exactly, byte by byte).

struct StsNameCodeRow {
  const char* name;
  WORD code;
};

struct StsValueCodeRow {
  DWORD value;
  WORD code;
};

// Paper size by dimensions in mm; a width of kStsPMNone is a row for a
// width that is not available. The end row (width kStsPMNone, length 0)
// gives the size of a paper that no row matches.
struct StsPaperDimensionRow {
  DWORD widthMm;
  DWORD lengthMm;
  SHORT paperSize;
};

inline constexpr SHORT kStsPaperCustom = 2;
inline constexpr SHORT kStsPaperNoLength = 41;

struct StsStatusBitRow {
  int bit;
  LONG code;
  bool skippedInAlternate;
};

// Each table with its row count.
template <typename Row>
struct StsTable {
  const Row* rows;
  std::size_t count;
};

extern const StsTable<StsNameCodeRow> kStsPMTrayNames;
extern const StsTable<StsNameCodeRow> kStsPMBinNames;
extern const StsTable<StsNameCodeRow> kStsPMEmulationNames;
extern const StsTable<StsNameCodeRow> kStsPMFontNames;   // no rows
extern const StsTable<StsNameCodeRow> kStsPMMediaNames;  // no rows
extern const StsTable<StsNameCodeRow> kStsPMModelNames;  // no rows
extern const StsTable<StsValueCodeRow> kStsPMOptionDevices;
extern const StsTable<StsValueCodeRow> kStsPMMediaBits;
extern const StsTable<StsPaperDimensionRow> kStsPMPaperDimensions;  // the end row included
extern const StsTable<StsStatusBitRow> kStsPMStatusBits;

// The code of a name; the table's miss value for a null name or a name not
// listed.
WORD StsPMNameCode(const StsTable<StsNameCodeRow>& table, const char* name, WORD miss);
WORD StsPMValueCode(const StsTable<StsValueCodeRow>& table, DWORD value, WORD miss);

// The paper size of a tray: custom with tray flag bit 8, else the first row
// within +-2 mm of both dimensions (+-0 for one not available), the end
// row's size when none is, and 41 when the length is not available.
SHORT StsPMPaperSize(DWORD widthMm, DWORD lengthMm, DWORD trayFlags);
// The paper level in percent of a tray's level flags.
WORD StsPMPaperLevel(DWORD levelFlags);

// Converts one delivery into the record (reply kind 'd' or 'h'); kStsOk,
// kStsNoMemory, or kStsInvalidArg for a tray item that cannot be allocated.
DWORD StsParseDeviceReply(DWORD kind, const BYTE* delivery, BYTE replyKind, DWORD flags, StsPrnInfoEx* record);

KVDL_EXPORT BOOL WINAPI PatPMInfoToPrnInfoEx(DWORD kind, const void* delivery, DWORD replyKind, DWORD flags,
                                            StsPrnInfoEx* record);

// Records of the device-status data DLL: node trees, the printer-information
// record and its item lists, the code vocabularies carried in them, the
// status-tree selection and the result codes. Every record here crosses the
// DLL boundary to the status monitor, so the layouts are fixed (x64,
// little-endian, 8-byte pointers) and checked by static_asserts below.
#pragma once

#include <cstddef>

#include "platform/win32.h"

// ---------------------------------------------------------------------------
// Result codes, reported through the thread's last-error value.

enum StsError : DWORD {
  kStsOk = 0,
  kStsNoMemory = 8,          // not enough memory
  kStsInvalidData = 13,      // the PJL tokenizer's own error
  kStsInvalidArg = 87,       // null pointer, wrong tag or kind, old record, rejected data
  kStsBufferTooSmall = 122,  // the required size has been written back
  kStsBadLocale = 0x20000001,
  kStsReplyIncomplete = 0x20000002,  // the reply does not answer the query
  kStsNoPalette = 0x20000003,
  kStsNotFound = 0x2000FFFF,  // table entry, text or resource missing
};

// Lowest record version the exports accept.
inline constexpr DWORD kStsMinVersion = 404;

// Call tags: only the low byte of the tag argument is compared.
enum StsCallTag : BYTE {
  kStsCallQuery = 2,          // query and reply exports
  kStsCallStatus = 3,         // status-tree exports
  kStsCallOptionName = 0x96,  // option name by option number
  kStsCallTrayName = 0x97,    // tray or bin name by English name
};

// Kind word passed with a status tree.
enum StsKind : DWORD {
  kStsKindGeneral = 1,
  kStsKindCustom = 0x8000,  // record child chosen by the root's data length
  kStsKindAlternate = 0x80000000u,  // bit 31: alternate status tables and picture
};

// ---------------------------------------------------------------------------
// Node trees: one global-memory block of 48 header bytes + the data bytes.

enum StsTag : DWORD {
  kStsTagQueryRoot = 1,         // root of a query tree; also that tree inside a reply tree
  kStsTagKindRecord = 1,        // status tree: address of the record of kind 1
  kStsTagReplyRoot = 2,         // root of a reply tree
  kStsTagGeneralRecord = 2,     // status tree: address of the general record
  kStsTagEmulUniqRoot = 3,      // root of an emulation-unique reply tree (data: 15)
  kStsTagStatusRoot = 10,       // root of a status tree
  kStsTagPjlText = 1000,        // PJL query or reply text, NUL included
  kStsTagDeviceId = 1002,       // query: device-ID marker; reply: the device ID text
};

struct StsNode {
  DWORD tag;
  DWORD reserved0;
  StsNode* parent;
  StsNode* firstChild;
  StsNode* nextSibling;
  StsNode* lastChild;
  DWORD dataLength;
  DWORD reserved1;
  // dataLength bytes follow.
};
static_assert(sizeof(StsNode) == 48);
static_assert(offsetof(StsNode, parent) == 8 && offsetof(StsNode, lastChild) == 32);
static_assert(offsetof(StsNode, dataLength) == 40);

inline BYTE* StsNodeBytes(StsNode* node) { return reinterpret_cast<BYTE*>(node) + sizeof(StsNode); }
inline const BYTE* StsNodeBytes(const StsNode* node) {
  return reinterpret_cast<const BYTE*>(node) + sizeof(StsNode);
}

// Size rules of StsNodeCopyData and StsNodeDataPtr.
enum StsCopyMode : DWORD {
  kStsCopyExact = 0,    // the node's length must equal the size
  kStsCopyShorter = 1,  // also a shorter node; only its bytes are copied
  kStsCopyLonger = 2,   // also a longer node; size bytes are copied
};

// Allocates a node (data may be null only with length 0), copies the data,
// and appends it to parent when one is given. Null when out of memory.
StsNode* StsNodeCreate(StsNode* parent, DWORD tag, const void* data, DWORD length);
// Links a node without parent and without next sibling as parent's last child.
BOOL StsNodeAppend(StsNode* parent, StsNode* node);
BOOL StsNodeCopyData(const StsNode* node, void* destination, DWORD size, DWORD mode);
const BYTE* StsNodeDataPtr(const StsNode* node, DWORD size, DWORD mode);
StsNode* StsNodeFirstChild(const StsNode* node);
StsNode* StsNodeNextSibling(const StsNode* node);
// First node with the tag along the sibling chain that starts at first.
StsNode* StsNodeFindSibling(StsNode* first, DWORD tag);
// The node's data as a NUL-terminated text, or null when the data holds no
// NUL within its length (outside data is never read past its length).
const char* StsNodeText(const StsNode* node);

// ---------------------------------------------------------------------------
// List items. Every item is a zero-filled global block that begins with
// {next item, size of the whole item, item id}. Integers are unsigned unless
// marked signed.

struct StsItemHeader {
  void* next;
  DWORD size;
  WORD id;
};
static_assert(offsetof(StsItemHeader, id) == 12);

struct StsEngineStatus {
  void* next;
  DWORD size;
  WORD code16;  // status code, low 16 bits (the item id)
  WORD reserved;
  LONG code;
  char text[260];
};
static_assert(sizeof(StsEngineStatus) == 280 && offsetof(StsEngineStatus, text) == 20);

struct StsTrayInfo {
  void* next;
  DWORD size;
  WORD trayId;
  SHORT paperSize;  // paper size code
  WORD level;       // paper level in percent, 0..100
  WORD media;       // media code
  DWORD flags;      // bit 0: locked (from PJL); device tray flags from 'h' data
};
static_assert(sizeof(StsTrayInfo) == 24 && offsetof(StsTrayInfo, flags) == 20);

inline constexpr DWORD kStsTrayLocked = 0x1;

struct StsOutBinInfo {
  void* next;
  DWORD size;
  WORD binId;
  WORD state;  // StsBinState
};
static_assert(sizeof(StsOutBinInfo) == 16);

enum StsBinState : WORD { kStsBinReady = 0, kStsBinPaperPresent = 1, kStsBinFull = 2 };

struct StsLoadedEmul {
  void* next;
  DWORD size;
  WORD emulation;  // StsEmulation
  char version[18];  // at most 15 characters and the NUL
};
static_assert(sizeof(StsLoadedEmul) == 32 && offsetof(StsLoadedEmul, version) == 14);

struct StsLoadedFont {
  void* next;
  DWORD size;
  WORD font;
};
static_assert(sizeof(StsLoadedFont) == 16);

struct StsDeviceInfo {
  void* next;
  DWORD size;
  WORD device;  // StsDevice
  WORD zero;
};
static_assert(sizeof(StsDeviceInfo) == 16);

struct StsEmulUniqInfo {
  void* next;
  DWORD size;
  WORD emulation;  // 15
  WORD reserved0;
  DWORD memoryUsage;    // 1 page, 2 user, 0 other
  char other[36];       // at most 32 characters and the NUL
  DWORD imageRotation;  // 1 possible, 2 impossible, 0 other
  DWORD reserved1;
};
static_assert(sizeof(StsEmulUniqInfo) == 64 && offsetof(StsEmulUniqInfo, other) == 20);
static_assert(offsetof(StsEmulUniqInfo, imageRotation) == 56);

struct StsCounterInfo {
  void* next;
  DWORD size;
  WORD counterId;  // 1 = total counter
  WORD reserved0;
  LONG value;
  DWORD reserved1;
};
static_assert(sizeof(StsCounterInfo) == 24 && offsetof(StsCounterInfo, value) == 16);

struct StsSupplyInfo {
  void* next;
  DWORD size;
  WORD supplyId;
  WORD reserved0;
  LONG value;
  DWORD reserved1;
};
static_assert(sizeof(StsSupplyInfo) == 24 && offsetof(StsSupplyInfo, value) == 16);

inline constexpr WORD kStsTotalCounter = 1;

// ---------------------------------------------------------------------------
// The printer-information record (280 bytes). The caller provides the block
// and sets dwVersion; the parsers fill it.

struct StsPrnInfoEx {
  DWORD dwVersion;
  DWORD reserved0;
  DWORD dwEngineStatusCount;
  DWORD reserved1;
  StsEngineStatus* pEngineStatus;
  char* pModelName;
  char* pMakerName;
  char* pDescription;
  char* pSYSVersion;
  char* pMainProgVersion;  // emulation 1 (KVEM)
  char* pKVSVersion;       // emulation 2 (PostScript)
  DWORD dwMemoryKB;
  BYTE bOnline;
  BYTE bModelIndex;  // 255 = not listed
  BYTE bOffline;
  BYTE bOperatorCall;
  BYTE bPrinting;
  BYTE bNoResponse;
  BYTE reserved2[2];
  DWORD dwEmulAux;
  DWORD dwLoadedEmulCount;
  DWORD reserved3;
  StsLoadedEmul* pLoadedEmul;
  DWORD dwLoadedFontCount;
  DWORD reserved4;
  StsLoadedFont* pLoadedFont;
  DWORD dwTrayAux;
  DWORD dwTrayInfoCount;
  StsTrayInfo* pTrayInfo;
  DWORD dwOutBinAux;
  DWORD dwOutBinInfoCount;
  StsOutBinInfo* pOutBinInfo;
  DWORD dwDeviceInfoCount;
  DWORD reserved5;
  StsDeviceInfo* pDeviceInfo;
  DWORD dwEmulUniqInfoCount;
  DWORD reserved6;
  StsEmulUniqInfo* pEmulUniqInfo;
  BYTE reserved7[36];
  DWORD dwCounterInfoCount;
  StsCounterInfo* pCounterInfo;
  DWORD dwSupplyInfoCount;
  DWORD reserved8;
  StsSupplyInfo* pSupplyInfo;
  DWORD dwColorCorrectionCount;
  DWORD reserved9;
  StsItemHeader* pColorCorrection;  // only located and cleared here
  DWORD dwCustomMediaInfoCount;
  DWORD reserved10;
  StsItemHeader* pCustomMediaInfo;  // only located and cleared here
};
static_assert(sizeof(StsPrnInfoEx) == 280);
static_assert(offsetof(StsPrnInfoEx, pEngineStatus) == 16 && offsetof(StsPrnInfoEx, pKVSVersion) == 64);
static_assert(offsetof(StsPrnInfoEx, dwMemoryKB) == 72 && offsetof(StsPrnInfoEx, bNoResponse) == 81);
static_assert(offsetof(StsPrnInfoEx, dwEmulAux) == 84 && offsetof(StsPrnInfoEx, pLoadedEmul) == 96);
static_assert(offsetof(StsPrnInfoEx, pLoadedFont) == 112 && offsetof(StsPrnInfoEx, dwTrayAux) == 120);
static_assert(offsetof(StsPrnInfoEx, pTrayInfo) == 128 && offsetof(StsPrnInfoEx, dwOutBinAux) == 136);
static_assert(offsetof(StsPrnInfoEx, pOutBinInfo) == 144 && offsetof(StsPrnInfoEx, pDeviceInfo) == 160);
static_assert(offsetof(StsPrnInfoEx, pEmulUniqInfo) == 176 && offsetof(StsPrnInfoEx, dwCounterInfoCount) == 220);
static_assert(offsetof(StsPrnInfoEx, pCounterInfo) == 224 && offsetof(StsPrnInfoEx, pSupplyInfo) == 240);
static_assert(offsetof(StsPrnInfoEx, pColorCorrection) == 256 && offsetof(StsPrnInfoEx, pCustomMediaInfo) == 272);

inline constexpr BYTE kStsModelNotListed = 255;

// ---------------------------------------------------------------------------
// Code vocabularies.

// Installed options (StsDeviceInfo ids).
enum StsDevice : WORD {
  kStsDevDuplexFeed = 1,
  kStsDevHardDisk = 3,
  kStsDevPunchJp2 = 12,
  kStsDevMailbox = 15,
  kStsDevBypassTray = 16,
  kStsDevBookletFinisher = 26,
  kStsDevFinisher2Tray = 33,
  kStsDevTray3Bank = 101,
  kStsDevTray34Bank = 102,
  kStsDevTray3Lct = 104,
  kStsDevPunchUs23 = 132,
  kStsDevPunchJp2Eu4 = 133,
  kStsDevPunchNeu4 = 134,
  kStsDevDuplexUnit = 135,
  kStsDevPunchEu4 = 142,
};

// Input trays (StsTrayInfo ids).
enum StsTray : WORD {
  kStsTrayUnknown = 0,
  kStsTrayBypass = 1,
  kStsTray1 = 3,
  kStsTray2 = 4,
  kStsTray3 = 5,
  kStsTray4 = 6,
  kStsTray3Lct = 11,
};

// Output bins (StsOutBinInfo ids).
enum StsBin : WORD {
  kStsBinStandard = 1,
  kStsBinFinisherShift2 = 4,  // also the single finisher shift tray
  kStsBinFinisherShift1 = 5,  // proof tray
  kStsBinMailbox1 = 7,
  kStsBinMailbox2 = 8,
  kStsBinMailbox3 = 9,
  kStsBinMailbox4 = 10,
  kStsBinBooklet = 27,
  kStsBinExternal = 34,
  kStsBinUnknown = 255,
};

// Emulations (StsLoadedEmul ids).
enum StsEmulation : WORD {
  kStsEmulUnknown = 0,
  kStsEmulKvem = 1,
  kStsEmulPostScript = 2,
  kStsEmulPcPr201h = 3,
  kStsEmulEscP = 4,
  kStsEmulIbm5577 = 7,
  kStsEmulKvGl2 = 12,
  kStsEmulTiff = 13,
  kStsEmulKvdl = 15,
  kStsEmulPcl5e = 16,
  kStsEmulPcl6 = 17,
  kStsEmulPcl5c = 18,
};

// Status code of a machine that does not answer.
inline constexpr LONG kStsNoResponseCode = -254;

// ---------------------------------------------------------------------------
// Record operations by key name. The six string keys are pModelName,
// pMakerName, pDescription, pSYSVersion, pMainProgVersion, pKVSVersion; the
// eleven list keys pEngineStatus, pLoadedEmul, pLoadedFont, pTrayInfo,
// pOutBinInfo, pDeviceInfo, pEmulUniqInfo, pCounterInfo, pSupplyInfo,
// pColorCorrection, pCustomMediaInfo. Any other key is refused.

// A located list: the record's head field and count field.
struct StsListRef {
  BYTE* headField;
  DWORD* countField;
};

BOOL StsPrnInfoList(StsPrnInfoEx* record, const char* key, StsListRef* list);
void* StsListHead(const StsListRef& list);
// A zero-filled item of size bytes with its size and id set; null when no memory.
void* StsNewItem(DWORD size, WORD id);
// Appends at the tail and increments the count. The list owns the item from
// then on: an unknown key, or a list that goes on past its count, frees the
// item and gives 0.
BOOL StsPrnInfoAddItem(StsPrnInfoEx* record, const char* key, void* item);
// Frees every item (never more than the count) and sets head and count to 0.
BOOL StsPrnInfoClearList(StsPrnInfoEx* record, const char* key);
// The first item with the id, or null.
void* StsPrnInfoFindItem(StsPrnInfoEx* record, const char* key, WORD id);
// Unlinks and frees the first item with the id and lowers the count.
BOOL StsPrnInfoRemoveItem(StsPrnInfoEx* record, const char* key, WORD id);
// Frees the old string and stores a copy; 0 (field null) when the copy fails.
BOOL StsPrnInfoSetString(StsPrnInfoEx* record, const char* key, const char* text);
BOOL StsPrnInfoHasDevice(StsPrnInfoEx* record, WORD code);
// Copies at most room - 1 bytes of a text into a record field and terminates
// it; a null text leaves the field empty. room must be at least 1.
void StsCopyField(char* field, std::size_t room, const char* text);
// Appends a StsEngineStatus with the code and an empty text (nothing when out of memory).
void StsPrnInfoAddStatus(StsPrnInfoEx* record, LONG code);

inline StsItemHeader* StsNextItem(const void* item) {
  return static_cast<StsItemHeader*>(static_cast<const StsItemHeader*>(item)->next);
}

// ---------------------------------------------------------------------------
// Status trees and the working record.

struct StsStatusRequest {
  DWORD kind;               // the caller's whole kind word
  StsPrnInfoEx* prnInfo;    // the working record built by StsSelectPrnInfo
};

// Builds the working record from the status tree's general and per-kind
// records; kStsOk or kStsInvalidArg. The working record shares strings and
// items with the caller's records.
DWORD StsSelectPrnInfo(DWORD kind, const StsNode* root, StsPrnInfoEx* working);

// True for 40001..49999 except 40342 and 40440.
bool StsIsOperatorError(LONG code);

// Extension point called after the standard work of PatGetDllVersion,
// PatGetPeripheralProfile and PatGetStatusHelpFileName (ordinal names the
// export, data/size its result area). It does nothing and returns 0; a
// nonzero value would become the export's error.
DWORD StsModelHook(DWORD ordinal, void* data, DWORD size);

// The module instance handle DllMain kept at process attach (for resources).
HINSTANCE StsModuleHandle();

// Sets the thread's last error and turns a worker's code into a BOOL.
inline BOOL StsFinish(DWORD code) {
  SetLastError(code);
  return code == kStsOk ? TRUE : FALSE;
}

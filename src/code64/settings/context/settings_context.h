// The settings context: the unit of work of the settings library. One per
// request (a property sheet, a DEVMODE conversion, a device-capability query,
// a print job, a settings-API handle), deep-copied from the template context,
// released to the context cache or destroyed.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/page_table.h"
#include "platform/types.h"

// Fixed text buffer sizes of the work area, in characters with the terminator.
inline constexpr int kLanguageCodeChars = 32;
inline constexpr int kDriverNameChars = 32;
inline constexpr int kScratchTextChars = 1025;
inline constexpr int kPrinterNameChars = 260;
inline constexpr int kPathChars = 260;
inline constexpr int kDriverIniPathChars = 261;
inline constexpr int kModelsKeyChars = 33;
inline constexpr int kUserNameChars = 257;
// Cached item references of the computed items' inputs (one per input; 90
// are used).
inline constexpr int kJudgeInputSlots = 96;

// ---- Caller kinds (32-bit, given at creation, kept in the work area) ----
enum CallerKind : std::uint32_t {
  CallerKindUi = 0x80000000u,        // property sheets, events, upgrade, conversion, installation
  CallerKindDevCaps = 0x01000000u,   // device-capability queries (own cache table)
  CallerKindDocNoUi = 0x02000000u,   // document properties without UI
  CallerKindGraphics = 0x00010000u,  // the graphics DLL; stored as 0x20000000
  CallerKindExc = 0x00100000u,       // the settings API's Exc calls
  CallerKindDrvApi = 0x00200000u,    // the settings API's KVDLDrv handles
  CallerFlagInstalling = 0x00040000u,
};
// What creation stores for CallerKindGraphics.
inline constexpr std::uint32_t kCallerKindGraphicsStored = 0x20000000u;

// ---- Creation flags (16-bit word; the low byte is the build type) ----
enum CtxFlag : std::uint16_t {
  CtxFlagBuildTypeMask = 0x00FF,
  CtxFlagNoMutex = 0x0100,       // the context never takes the driver mutex
  CtxFlagNoAdminCheck = 0x0200,  // the administrator test answers yes
  CtxFlagSyncItems = 0x0400,     // synchronise items for build types 1 to 3 too
  CtxFlagReuse = 0x0800,         // a parked context may be reused with a non-zero word
  CtxFlagAnyHandle = 0x1000,     // reuse whatever the parked context's printer handle
};

// Build types: 0 full (model, block, item synchronisation); 1 to 3 model and
// block (synchronisation only with CtxFlagSyncItems); 4 and above neither.
inline constexpr std::uint16_t kBuildTypeFull = 0;
inline constexpr std::uint16_t kBuildTypeLight = 4;

// ---- Release types ----
enum CtxReleaseType : std::uint16_t {
  CtxReleaseNormal = 0,       // may park in the general table
  CtxReleaseKeepFonts1 = 1,   // destroy; the caller took over the font-list buffers
  CtxReleaseKeepFonts2 = 2,
  CtxReleaseKeepFonts3 = 3,
  CtxReleaseDevCaps = 4,      // may park in the device-capability table
  CtxReleaseDestroy = 5,      // destroy at once (the purge)
};

// ---- DriverConstants: 65 slots of 64 bits; texts are wide-string pointers,
// numbers are read from a slot's low bytes. ----
struct ModelEntry {
  const WCHAR* driverName;
  std::uint64_t zero;
  std::uint32_t flags;
};
struct ModelList {
  std::uint16_t count;
  const ModelEntry* rows;
};

union DriverConstantSlot {
  std::uint64_t number;
  const WCHAR* text;
  const ModelList* models;
};

inline constexpr int kDriverConstantCount = 65;
struct DriverConstants {
  DriverConstantSlot slot[kDriverConstantCount];
};

// Slots with a reader.
enum DrvConst : int {
  DrvConstSpecVersion = 0,
  DrvConstDriverVersion = 1,
  DrvConstSettingsIniName = 2,
  DrvConstOutputDllName = 3,
  DrvConstFields = 4,
  DrvConstMaxCopies = 5,
  DrvConstLandscapeAngle = 8,
  DrvConstDefaultResolution = 9,
  DrvConstDefOrientation = 11,  // 11 to 23: public field defaults in this order
  DrvConstDefPaperSize = 12,
  DrvConstDefPaperLength = 13,
  DrvConstDefPaperWidth = 14,
  DrvConstDefScale = 15,
  DrvConstDefCopies = 16,
  DrvConstDefDefaultSource = 17,
  DrvConstDefPrintQuality = 18,
  DrvConstDefColor = 19,
  DrvConstDefDuplex = 20,
  DrvConstDefYResolution = 21,
  DrvConstDefTTOption = 22,
  DrvConstDefCollate = 23,
  DrvConstDefFormName = 24,
  DrvConstDefICMMethod = 25,
  DrvConstDefICMIntent = 26,
  DrvConstDefMediaType = 27,
  DrvConstDefDitherType = 28,
  DrvConstPrivSignature = 33,
  DrvConstPrivVersion = 35,
  DrvConstMachineId = 36,
  DrvConstDriverType = 37,
  DrvConstDstResolutionW = 38,
  DrvConstDstResolutionH = 39,
  DrvConstDefLanguageId = 40,
  DrvConstDefDspLanguageId = 41,
  DrvConstDefDspUnit = 42,
  DrvConstDefExtPrintArea = 44,
  DrvConstDefKvdlVer = 45,
  DrvConstVersionText1 = 47,
  DrvConstVersionText2 = 48,
  DrvConstFallbackDriverName = 49,
  DrvConstDriverIniName = 51,
  DrvConstSiblingDllName = 52,
  DrvConstApiDllName = 53,
  DrvConstStatusDllName = 55,
  DrvConstModelVersion = 57,
  DrvConstIniVersion = 58,
  DrvConstCustomWidthMin = 59,
  DrvConstCustomWidthMax = 60,
  DrvConstCustomLengthMin = 61,
  DrvConstCustomLengthMax = 62,
  DrvConstInstallerIniName = 63,
  DrvConstModelList = 64,
};

// ---- Work-area records owned by other parts of the library ----
// The installed feature modules: the context's copy of the DLL's module
// table, each row with its own buffer.
struct UcfModule;
struct HookList {
  UcfModule* rows;
  std::int32_t count;
  std::int32_t depth;  // sends running inside one another
};
// The connection to the job-control library.
struct JobControlState {
  HMODULE module;
  std::uint64_t session;  // null while closed
  void* getInterface;
  void* disposeInterface;
  void* table;
  std::uint16_t version;
  // The last connect found no library to load (its file missing or refusing
  // to load); every connect starts without the note.
  std::uint8_t loadFailed;
};
struct ApiState;  // the settings API's per-handle state
struct JobSide;   // the job-settings state of a context (created and freed with it)
struct UiRecord;  // the UI DLL's state of a context (created and freed with it)
// An undo level: a settings-block-sized copy and its change-flag word.
struct UndoLevel {
  BYTE* block;  // null: a level whose copy could not be had (restores nothing)
  std::uint32_t flags;
};

// A custom paper size: slots 0-9 the user's sizes (paper codes 384-393), 10
// the current custom paper (256), 11 the current custom print paper (448).
inline constexpr int kFreeSizeSlotCount = 12;
inline constexpr int kFreeSizeNameBytes = 64;
struct FreeSizeSlot {
  char listName[kFreeSizeNameBytes];      // ANSI, not always terminated
  char resourceName[kFreeSizeNameBytes];  // ANSI
  char userName[kFreeSizeNameBytes];      // ANSI, the name the user gave
  std::int32_t width;                     // in the unit of wdmFreeSizeWidth
  std::int32_t length;
  std::int16_t tray;
  std::int16_t orientation;
};

// Per-context work area (one zero-initialised heap record). The fields that
// more than one part of the library shares.
struct SettingsWorkArea {
  BYTE* undoSnapshot[3];  // settings-block-sized undo copies
  std::int32_t requestMode;  // document-properties mode without UI; the cache match reads it
  std::int32_t* evalStack;   // the rule evaluator's value stack
  std::int16_t evalTop;
  std::int16_t evalDepth;   // evaluations running inside one another
  std::int32_t modified;  // 1 after any item write
  std::uint16_t buildType;
  WCHAR languageCode[kLanguageCodeChars];
  WCHAR driverName[kDriverNameChars];
  WCHAR scratchText[kScratchTextChars];
  WCHAR printerName[kPrinterNameChars];  // also the key of the cache match
  std::uint32_t undoFlags[3];  // change-flag words of the undo snapshots
  std::uint32_t changeFlags;   // the context's change-flag word
  std::uint32_t lastIniError;  // status of the last settings-file transfer
  std::uint32_t workFlags;     // merge flags of the current DEVMODE merge
  std::uint32_t qualityNote;   // print-quality note; every merge of dmPrintQuality clears it
  BYTE* openSnapshot;  // settings-block-sized copy taken at creation
  std::uint32_t useMutex;    // 1 unless CtxFlagNoMutex
  std::uint32_t checkAdmin;  // 1 unless CtxFlagNoAdminCheck
  std::uint32_t callerKind;
  HookList hookList;
  BYTE* lockDefault;  // settings-block-sized administrator lock defaults
  std::uint32_t modelFlags;  // flags of the model-list row of driverName
  std::uint32_t serverKind;  // 1 remote, 2 local, 0 not known yet
  std::uint32_t attributesKnown;
  std::uint32_t printerAttributes;
  // Paths and names kept by the path helpers.
  WCHAR settingsIniPath[kPathChars];
  WCHAR modelsKey[kModelsKeyChars];
  WCHAR driverIniPath[kDriverIniPathChars];
  WCHAR driverDir[kPathChars];
  // Locale defaults.
  std::uint16_t defaultPaper;  // a DEVMODE paper code
  std::uint16_t defaultUnit;   // 1 inch, 0 millimetres
  std::uint16_t localeCode;
  JobControlState jobControl;
  FreeSizeSlot freeSizeSlots[kFreeSizeSlotCount];  // custom paper sizes
  ApiState* apiState;        // set by the settings API, null elsewhere
  void* pendingFontTable;    // freed on destruction when set
  HANDLE uiDrawHandles[2];   // the UI DLL's drawing handles, deleted on destruction
  // The identity the context was created for; a parked context is handed
  // only to a request of the same identity.
  WCHAR creatorUser[kUserNameChars];
  std::uint32_t modulesInstalled;  // 1 once the feature modules are installed
  // The items the computed items' inputs read, remembered at each input's
  // first read; they point into this context's own item table, so creation
  // clears them.
  SettingsItem* judgeInputs[kJudgeInputSlots];
  JobSide* jobSide;  // null while the job settings are not linked in
  UiRecord* uiRecord;  // null outside the UI DLL
  // The undo stack beyond undoSnapshot[0..2] (level 0 the newest): older
  // levels, oldest first, and the number of levels pushed and not popped.
  UndoLevel* undoOverflow;
  std::int32_t undoOverflowCount;
  std::int32_t undoDepth;
  // The colour-matching selection remembered while a user-quality dialog is
  // open: raw values of kdmColorMatchingMode and of its text, line and image
  // twins, and a mask with bit 1, 2, 4 or 8 for each byte that holds one.
  BYTE cmmRemembered[4];
  BYTE cmmRememberedMask;
  // 1 when the last sub-dialog closed with OK; set by the property-sheet engine.
  std::uint32_t subDialogAccepted;
};

struct SettingsContext {
  HANDLE printer;
  HANDLE printer2;
  std::uint64_t dialogId;
  ItemTable* items;  // owned
  PageTable* pages;  // owned (the graphics DLL keeps the template's)
  const SymbolTable* symbols;
  const ValueNameTable* valueNames;
  const ValueNameTable* displayStrings;
  const MessageTable* messages;
  DriverConstants* constants;  // owned copy
  BYTE* block;                 // the SettingsBlock; null for build types 4 and above
  const void* model;           // the shared compiled model; null for build types 4 and above
  SettingsWorkArea* work;      // owned
  HMODULE resDll;
  HMODULE resDll2;
};

// Copies item definitions into a new per-context item table: every row gets
// a side record with its value map and field name, flags keep bits 0 to 9 and
// changeBits is 0. Null when memory runs out.
ItemTable* CtxCopyItemTable(const ItemDefTable* defs);
void CtxFreeItemTable(ItemTable* table);
// Frees the undo levels a work area holds (its three snapshots and the
// overflow array) and empties the stack.
void CtxFreeUndoLevels(SettingsWorkArea* work);

// ---- The template and the driver constants ----
const SettingsContext* CtxGetTemplate();
const DriverConstants* CtxGetTemplateConstants();
// A slot of the context's constants (the template's without a context). A
// text read of a slot that holds no text (a number, the model list) is null.
std::uint64_t CtxGetConstNumber(const SettingsContext* ctx, int slot);
const WCHAR* CtxGetConstText(const SettingsContext* ctx, int slot);
// The model list.
const ModelEntry* CtxFindModelEntry(const SettingsContext* ctx, const WCHAR* driverName);
int CtxCountModels(const SettingsContext* ctx);
const ModelEntry* CtxGetModelEntry(const SettingsContext* ctx, int index);

// ---- Creation and release ----
struct PRINTER_INFO_2W;
// printerInfo: the printer's PRINTER_INFO_2 or null (then fetched). The third
// argument is not used. Null on failure; the caller owns the context.
SettingsContext* CtxCreate(HANDLE printer, HANDLE printer2, void* unused, std::uint16_t flags,
                           std::int32_t callerKind, std::int32_t requestMode,
                           const PRINTER_INFO_2W* printerInfo);
SettingsContext* CtxOpen(HANDLE printer, HANDLE printer2, void* unused, std::int32_t callerKind);
// The parked context CtxCreate (build flags 0, request mode 0) would hand
// back for the printer's PRINTER_INFO_2, or null: never builds one.
SettingsContext* CtxOpenParked(HANDLE printer, HANDLE printer2, std::int32_t callerKind,
                               const PRINTER_INFO_2W* printerInfo);
// Parks (types 0 and 4) or destroys the context; null is ignored.
void CtxRelease(SettingsContext* ctx, std::uint16_t releaseType);
void CtxClose(SettingsContext* ctx);

// ---- The context cache ----
// all != 0: destroys every parked context; 0: those parked more than 500 ms ago.
void CtxPurgeCache(std::int32_t all);
// Empties both tables without destroying anything (process attach only).
void CtxClearCache();

// ---- Open-time snapshot ----
int CtxTakeOpenSnapshot(SettingsContext* ctx);
int CtxFreeSnapshotLists(SettingsContext* ctx);

// ---- Names ----
// The work area's printer name, filled on first use from the printer's
// PRINTER_INFO_2; "" when unknown. Never null for a context with a work area.
const WCHAR* CtxGetPrinterName(SettingsContext* ctx);
// A newly allocated copy (MemAllocZero) of the printer's name, or null.
WCHAR* PrnGetPrinterName(HANDLE printer);

// The installation scope of the calling thread: an installation step enters
// it before it makes its contexts and leaves it when done; scopes nest. The
// flag answers 1 while this thread is inside at least one scope, and creation
// then ORs CallerFlagInstalling into the kind. Other threads are not
// affected.
void CtxEnterInstallScope();
void CtxLeaveInstallScope();
std::int32_t CtxGetInstallFlag();

// The codes of the feature-module events and commands, and the payload
// record of every event that carries one. Payloads are laid out in 64-bit
// slots unless a field has a narrower width; the sender zeroes (or sets)
// the answer fields before the send and reads them after it, so a send no
// module answers leaves every answer as the sender set it.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"
#include "platform/types.h"

enum UcfEvent : std::uint32_t {
  UcfEvInstalled = 1,
  UcfEvRemoving = 2,
  UcfEvControlLock = 3,
  UcfEvSyncSaveItem = 4,
  UcfEvSyncLoadItem = 5,
  UcfEvTransferItem = 6,
  UcfEvPaintPicture = 7,
  UcfEvChapterTrayFlags = 8,
  UcfEvChapterDefaultTray = 9,
  UcfEvChapterTraysReset = 10,
  UcfEvSettingsApplied = 11,
  UcfEvLoadChapters = 12,
  UcfEvMergeChapters = 13,
  UcfEvHiddenClick = 14,
  UcfEvDefaultFileFill = 15,
  UcfEvModuleText = 16,
  UcfEvDeviceQueryInto = 17,
  UcfEvSyncLoaded = 18,
  UcfEvReadExtendedData = 21,
  UcfEvDeviceQueryRead = 22,
  UcfEvSyncSaved = 23,
  UcfEvFileTransferred = 24,
  UcfEvSubDialogButton = 25,
  UcfEvUndoPushed = 26,
  UcfEvUndoPopped = 27,
  UcfEvDocumentApplied = 28,
  UcfEvPaintControl = 29,
  UcfEvListDisabledResolutions = 30,
  UcfEvQualityNotAccepted = 32,
  UcfEvListDisabledSources = 33,
  UcfEvSubDialogOk = 34,
  UcfEvSubDialogCancel = 35,
  UcfEvProfilesChanged = 36,
  UcfEvJobRefreshed = 37,
  UcfEvEditValue = 38,
  UcfEvSpinChanged = 39,
  UcfEvEditValue2 = 40,
  UcfEvEditTaken = 41,
  UcfEvValueChanged = 42,
  UcfEvScrolled = 43,
  UcfEvPublicCustomSize = 44,
  UcfEvSrcCustomPaper = 45,
  UcfEvControlRange = 46,
  UcfEvControlCommitted = 47,
  UcfEvFirstInit = 48,
  UcfEvFirstInitKind = 49,
  UcfEvEditHundredths = 51,
  UcfEvMergeDone = 52,
  UcfEvDefaultBuilt = 53,
  UcfEvFitPaperClass = 54,
  UcfEvEditTaken2 = 55,
  UcfEvSamplePicture = 56,
  UcfEvJobVersionText = 57,
  UcfEvScrollReversed = 58,
  UcfEvLockedPresets = 59,
  UcfEvLockedQualitySets = 60,
  UcfEvLockDefaultsStored = 61,
  UcfEvLockDefaultsNotStored = 62,
  UcfEvScenarioSaved = 63,
  UcfEvScenarioSaved2 = 64,
  UcfEvTerminalTransfer = 65,
  UcfEvRefreshControl = 66,
  UcfEvControlOwnChange = 67,
};

enum UcfCommand : std::uint16_t {
  UcfCmdAddProfile = 111,
  UcfCmdDeleteProfile = 112,
  UcfCmdSaveProfile = 113,
  UcfCmdSelectProfileFirst = 114,  // 114 to 117: by the four selection items
  UcfCmdStoreProfileFirst = 118,   // 118 to 121
  UcfCmdResendSave = 122,
  UcfCmdResendAdd = 123,
  UcfCmdLoadSelectedProfile = 124,
  UcfCmdRememberLocks = 312,
  UcfCmdStoreStamp = 327,
  UcfCmdCopySeparationCycle = 901,
  UcfCmdRestoreLockFirst = 10000,
  UcfCmdRestoreLockLast = 11976,
};

// ---- Payload records, one per event code (shared shapes are aliases) ----

// 3: a control's lock state is being worked out.
struct UcfControlLockEvent {
  ControlEntry* control;
  PageDescriptor* page;
  std::uint64_t handled;  // in 0
};
// 4, 5: item synchronisation in mode 2, before each item.
struct UcfSyncItemEvent {
  std::uint64_t mode;
  SettingsItem* item;
  std::uint64_t veto;  // in 0; 1 skips the item
};
using UcfSyncSaveItemEvent = UcfSyncItemEvent;
using UcfSyncLoadItemEvent = UcfSyncItemEvent;
// 6: the settings-file transfer, before each item.
struct UcfTransferItemEvent {
  SettingsItem* item;
  std::uint64_t veto;  // in 0
};
// 7: a picture control paints its first orientation preview: the page's
// frame inside the picture, the DC the pictures are layered in, the
// control's rectangle and the preview's placement row.
struct UcfPaintPictureEvent {
  ControlEntry* control;
  std::int32_t frameWidth;   // 50 portrait, 68 landscape
  std::int32_t frameHeight;  // 69 portrait, 50 landscape
  HDC dc;
  const RECT* rect;
  const void* placement;  // the preview's PlacementRow, null when it has none
};
// 8: do a device tray's flags make it chapter tray n?
struct UcfChapterTrayFlagsEvent {
  std::uint32_t trayFlags;
  std::uint32_t chapterTray;  // 0 to 3
  std::uint16_t answer;
};
// 9: a device tray offered as a chapter default tray.
struct UcfChapterDefaultTrayEvent {
  std::uint32_t trayFlags;
  std::uint32_t trayCode;
  BYTE* mask;
};
// 12: the chapter settings are loaded once per context.
struct UcfLoadChaptersEvent {
  std::uint64_t result;  // in 1
};
// 14, 25, 34, 35, 66: page-level notices.
struct UcfPageControlEvent {
  PageDescriptor* page;
  ControlEntry* control;
};
using UcfHiddenClickEvent = UcfPageControlEvent;
using UcfRefreshControlEvent = UcfPageControlEvent;
struct UcfSubDialogButtonEvent {
  PageDescriptor* page;
  ControlEntry* control;
  std::uint64_t button;
};
struct UcfSubDialogEvent {
  PageDescriptor* page;
};
using UcfSubDialogOkEvent = UcfSubDialogEvent;
using UcfSubDialogCancelEvent = UcfSubDialogEvent;
// 15: the settings ini is filled from a default file; keepCount 1 when the
// settings ini is current and keeps its own counts.
struct UcfDefaultFileFillEvent {
  const WCHAR* source;
  const WCHAR* target;
  std::uint64_t keepCount;
};
// 16: a module may put its own text for a string id. The buffer holds
// capacity characters, the terminator included; a module writes at most
// that many.
struct UcfModuleTextEvent {
  std::uint64_t stringId;
  WCHAR* text;
  std::uint64_t capacity;
};
// 17: a device query into a DEVMODE copy.
struct UcfDeviceQueryIntoEvent {
  DEVMODEW* devmode;
  std::uint64_t result;
};
// 18, 23: an area was loaded or saved.
struct UcfSyncAreaEvent {
  std::uint64_t area;
  std::uint64_t mode;
};
using UcfSyncLoadedEvent = UcfSyncAreaEvent;
using UcfSyncSavedEvent = UcfSyncAreaEvent;
// 21, 30, 33, 54, 65: a yes/no question, answer in 0.
struct UcfAnswerEvent {
  std::uint32_t answer;
};
using UcfReadExtendedDataEvent = UcfAnswerEvent;
using UcfListDisabledResolutionsEvent = UcfAnswerEvent;
using UcfListDisabledSourcesEvent = UcfAnswerEvent;
using UcfFitPaperClassEvent = UcfAnswerEvent;
using UcfTerminalTransferEvent = UcfAnswerEvent;
// 24: a settings file was read or written.
struct UcfFileTransferredEvent {
  std::uint64_t flags;
  const WCHAR* path;
};
// 29: a control is painted.
struct UcfPaintControlEvent {
  ControlEntry* control;
  RECT* rect;
};
// 32: the public print quality is not accepted.
struct UcfQualityNotAcceptedEvent {
  DEVMODEW* devmode;
  SettingsItem* item;
  std::uint32_t value;
};
// 38, 39, 40, 43: the value an edit, spin or scroll control shows.
struct UcfControlValueEvent {
  ControlEntry* control;
  std::uint64_t value;
};
// 41, 55: an edit control's value was taken (1200-dpi dots).
struct UcfControlDotsEvent {
  ControlEntry* control;
  std::uint32_t dots;
};
// 44: a custom public paper size from an incoming DEVMODE.
struct UcfPublicCustomSizeEvent {
  DEVMODEW* devmode;
};
// 45: the source custom paper's public size.
struct UcfSrcCustomPaperEvent {
  DEVMODEW* devmode;
  std::uint64_t replaced;  // in 0
};
// 46: a numeric control's range.
struct UcfControlRangeEvent {
  ControlEntry* control;
  std::int64_t minimum;
  std::int64_t maximum;
  std::uint64_t found;  // in 0
};
// 47: a control's value was committed.
struct UcfControlCommittedEvent {
  PageDescriptor* page;
  const void* node;
};
// 49: the first-time initialisation's kind.
struct UcfFirstInitKindEvent {
  std::uint64_t kind;
  std::uint64_t answer;  // in 0
};
// 51, 58: a yes/no question about a control.
struct UcfControlAnswerEvent {
  ControlEntry* control;
  std::uint64_t answer;  // in 0
};
using UcfEditHundredthsEvent = UcfControlAnswerEvent;
using UcfScrollReversedEvent = UcfControlAnswerEvent;
// 52: the merge flags of the finished merge.
struct UcfMergeDoneEvent {
  std::uint64_t flags;
};
// 56: the picture a sample-bitmap control shows.
struct UcfSamplePictureEvent {
  ControlEntry* control;
  std::uint16_t pictureId;
  std::uint16_t pictureOffset;  // in 0xFFFF
};
// 57: the driver-version text for the job-control library.
struct UcfJobVersionTextEvent {
  WCHAR* text;
  std::uint32_t chars;  // 16
};
// 63, 64: a scenario file was saved.
struct UcfScenarioSavedEvent {
  const WCHAR* path;
};
// 67: a control's own handler changed its value.
struct UcfControlOwnChangeEvent {
  ControlEntry* control;
};

// The layouts modules and senders rely on.
static_assert(sizeof(UcfControlLockEvent) == 24 && offsetof(UcfControlLockEvent, handled) == 16);
static_assert(sizeof(UcfSyncItemEvent) == 24 && offsetof(UcfSyncItemEvent, veto) == 16);
static_assert(sizeof(UcfTransferItemEvent) == 16 && offsetof(UcfTransferItemEvent, veto) == 8);
static_assert(sizeof(UcfPaintPictureEvent) == 40 && offsetof(UcfPaintPictureEvent, dc) == 16 &&
              offsetof(UcfPaintPictureEvent, placement) == 32);
static_assert(offsetof(UcfChapterTrayFlagsEvent, chapterTray) == 4 && offsetof(UcfChapterTrayFlagsEvent, answer) == 8);
static_assert(sizeof(UcfChapterDefaultTrayEvent) == 16 && offsetof(UcfChapterDefaultTrayEvent, mask) == 8);
static_assert(sizeof(UcfLoadChaptersEvent) == 8);
static_assert(sizeof(UcfPageControlEvent) == 16 && sizeof(UcfSubDialogButtonEvent) == 24);
static_assert(sizeof(UcfSubDialogEvent) == 8);
static_assert(sizeof(UcfDefaultFileFillEvent) == 24 && offsetof(UcfDefaultFileFillEvent, keepCount) == 16);
static_assert(sizeof(UcfModuleTextEvent) == 24 && offsetof(UcfModuleTextEvent, text) == 8 &&
              offsetof(UcfModuleTextEvent, capacity) == 16);
static_assert(sizeof(UcfDeviceQueryIntoEvent) == 16);
static_assert(sizeof(UcfSyncAreaEvent) == 16);
static_assert(sizeof(UcfAnswerEvent) == 4);
static_assert(sizeof(UcfFileTransferredEvent) == 16);
static_assert(sizeof(UcfPaintControlEvent) == 16);
static_assert(offsetof(UcfQualityNotAcceptedEvent, value) == 16);
static_assert(sizeof(UcfControlValueEvent) == 16 && offsetof(UcfControlDotsEvent, dots) == 8);
static_assert(sizeof(UcfPublicCustomSizeEvent) == 8 && sizeof(UcfSrcCustomPaperEvent) == 16);
static_assert(sizeof(UcfControlRangeEvent) == 32 && offsetof(UcfControlRangeEvent, found) == 24);
static_assert(sizeof(UcfControlCommittedEvent) == 16 && sizeof(UcfFirstInitKindEvent) == 16);
static_assert(sizeof(UcfControlAnswerEvent) == 16 && sizeof(UcfMergeDoneEvent) == 8);
static_assert(offsetof(UcfSamplePictureEvent, pictureId) == 8 && offsetof(UcfSamplePictureEvent, pictureOffset) == 10);
static_assert(offsetof(UcfJobVersionTextEvent, chars) == 8);
static_assert(sizeof(UcfScenarioSavedEvent) == 8 && sizeof(UcfControlOwnChangeEvent) == 8);

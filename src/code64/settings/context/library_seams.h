// Calls from the settings core into modules of the library that join it
// later: the rule evaluator, the presets, the settings-file transfer, the
// feature modules, the custom sizes, the paper geometry, item
// synchronisation, the model readers and the settings API's PJL layer. Each
// module sets its pointer when it is linked in (tests set stand-ins); a null
// pointer gives the answer noted beside it, so the core works,
// conservatively, without them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// What the PJL layer reads of an item's model node: its command texts and its
// values by node kind. The model's records are not aligned in its image, so
// the readers copy them into these views; only texts point into the image.
struct MdlNodeChoice {
  const void* next;  // the next choice (read it with mdlReadChoice), or null
  std::uint16_t value;
  const char* name;
};
struct MdlNodeRange {
  std::uint16_t numerator;  // display ratio of a number; a 0 term counts as 1
  std::uint16_t denominator;
  std::int32_t minimum;
  std::int32_t maximum;
};
struct MdlNodeView {
  std::uint32_t variant;
  const void* nextOfItem;     // the item's next node (another variant), or null
  const char* commandBefore;  // null: the node writes no command
  const char* commandAfter;
  const void* firstChoice;    // list nodes: the first choice (mdlReadChoice)
  const char* trueText;       // boolean nodes
  const char* falseText;
  bool hasRange;              // number nodes with a range record
  MdlNodeRange range;
};

struct SettingsSeams {
  // The model's rule node named by a model symbol; null: no node.
  const void* (*findRuleNodeBySymbol)(SettingsContext* ctx, const char* symbolName);
  // 1 when the item node's rules disable the value id (0: the whole item);
  // null: 0.
  int (*ruleIsDisabled)(const void* node, std::uint16_t valueId, SettingsContext* ctx);
  // The same test on a rule node found by symbol; null: 0.
  int (*ruleNodeIsDisabled)(const void* ruleNode, std::uint16_t valueId, SettingsContext* ctx);
  // Presets: append an entry; push and pop the undo stack. Null: nothing
  // happens (the append then counts as failed).
  int (*appendPreset)(SettingsContext* ctx, const WCHAR* path, const WCHAR* name, const WCHAR* comment);
  int (*pushUndo)(SettingsContext* ctx);
  // The 16 preset snapshots: mode 0 marks them all "none" without freeing,
  // mode 3 frees them; null: nothing.
  void (*prsPresetSnapshots)(SettingsContext* ctx, int mode);
  // The chapter list of the work area: cleared with its loaded flag (0) or
  // freed (1); null: nothing.
  void (*chapterListReset)(SettingsContext* ctx, int freeList);
  void (*popUndo)(SettingsContext* ctx, int restore);
  // Settings files: load a file into the context, save the context into a
  // file; 1 success, 0 failure. Null: 0.
  int (*loadSettings)(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
  int (*saveSettings)(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
  // Feature modules: an event with its payload, answers travel in the
  // payload; null: no module answers.
  void (*ucfSendEvent)(SettingsContext* ctx, std::uint32_t code, void* payload);
  // Custom-size limits in 1200-dpi dots for a tray and orientation, 1 when
  // found; null: none found.
  int (*ucfGetFreeSizeLimits)(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation,
                              std::int32_t* minimum, std::int32_t* maximum, int lengthFlag);
  // Readies the custom-size slot of a paper code for the page geometry:
  // loads the slots, captures the current custom size into the code's slot
  // and copies the slot into the source (920-924) or custom-size (915-919)
  // items. The slot's index in the work area, or -1 for a code without a
  // slot; null: -1.
  int (*prsPrepareFreeSizeSlot)(SettingsContext* ctx, std::uint32_t code, int sourceItems);
  // Loads custom-size slot index (0-9) into its items; null: nothing.
  void (*prsLoadFreeSize)(SettingsContext* ctx, int index);
  // Fills the work area's custom-size slots 0-9 from the stored list, and
  // captures the current custom size of paper code 256 or 448 into a slot;
  // null: the slots stay as they are.
  void (*prsLoadFreeSizeSlots)(SettingsContext* ctx);
  void (*prsCaptureCustomSize)(SettingsContext* ctx, std::uint32_t paperCode, int slot);
  // Source and destination paper geometry (landscape-swapped) of a paper
  // code translated through the value map of itemId; null: nothing.
  void (*dmSetSrcPaperOriented)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  void (*dmSetDstPaperOriented)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  // The same without the landscape swap, the user-defined size of
  // dmPaperLength and dmPaperWidth as the source paper, and the resolution
  // items made equal to dmPrintQuality (FromQuality) or to
  // kdmDstResolutionW (FromDst); null: nothing recomputed.
  void (*dmSetSrcPaper)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  void (*dmSetDstPaper)(std::int32_t paper, std::uint16_t itemId, SettingsContext* ctx, BYTE* block);
  void (*dmSetCustomPaperArea)(BYTE* block, SettingsContext* ctx);
  void (*dmSyncResolutionFromQuality)(BYTE* block, SettingsContext* ctx);
  void (*dmSyncResolutionFromDst)(BYTE* block, SettingsContext* ctx);
  // Saves the changed items of a settings-block part; null: nothing.
  int (*syncSaveArea)(SettingsContext* ctx, int area, std::uint32_t flags);
  // The job settings' record of a context: made at creation (0 when memory
  // runs out) and freed at destruction; null: the context has none.
  int (*jobSideCreate)(SettingsContext* ctx);
  void (*jobSideFree)(SettingsContext* ctx);
  // The UI DLL's record of a context, made the same way before the language
  // step of creation and freed at destruction; null: the context has none.
  int (*uiRecordCreate)(SettingsContext* ctx);
  void (*uiRecordFree)(SettingsContext* ctx);
  // Reads a printer-data value of exactly sizeBytes through a configuration
  // transfer record into the buffer and keeps it as the local printer's data
  // of the value type; 1 when read; null: nothing read.
  int (*prnImportValueViaCallback)(HANDLE printer, void* record, const WCHAR* valueName, void* buffer,
                                   DWORD sizeBytes, DWORD valueType);
  // The model's language resource DLL name and an item's model node; null:
  // none.
  const WCHAR* (*mdlGetUiResDllName)(SettingsContext* ctx);
  const void* (*mdlFindItemNode)(std::uint16_t itemId, SettingsContext* ctx);
  // A numeric control's limits in 1200-dpi dots, 1 when found: the custom-size
  // limits of the feature modules, and the range of the control's model node;
  // null: none.
  int (*ucfGetControlSizeLimits)(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                                 std::int32_t* maximum);
  int (*mdlGetControlNodeRange)(SettingsContext* ctx, const ControlEntry* control, std::int32_t* minimum,
                                std::int32_t* maximum);
  // The settings API's PJL layer: the allowed values of an item's PJL row (0
  // copied or nothing listed, 1 values exist but the array is missing or too
  // small, -1 no work buffer); null: nothing listed.
  int (*pjlListAllowedValues)(SettingsContext* ctx, std::uint16_t itemId, std::int32_t capacity,
                              std::int32_t* values, std::int32_t* count);
  // An item's model default (a value id for choice items); null: none.
  std::uint32_t (*mdlGetItemDefault)(std::uint16_t itemId, SettingsContext* ctx);
  // Read a model node and one choice of a list node for the PJL layer, 1
  // when read; null: no node (choice) is read.
  int (*mdlReadNode)(const void* node, MdlNodeView* view);
  int (*mdlReadChoice)(const void* choice, MdlNodeChoice* out);
  // The rules: the consequences of one node's current value, and of every
  // item's; null: nothing applied.
  void (*ruleApply)(const void* node, SettingsContext* ctx);
  void (*ruleApplyAll)(BYTE* block, SettingsContext* ctx);
  // Judges of the rules: the fallback resolution when the page does not fit
  // (0 when it fits), and whether finishing needs feed kind 1 (short edge)
  // or 2 (long edge); null: 0.
  std::uint32_t (*judgeFitPageResolution)(SettingsContext* ctx, int side);
  int (*judgeFinishFeed)(SettingsContext* ctx, int feedKind);
  // Recomputes the source page geometry; null: nothing.
  void (*dmUpdateSrcGeometry)(SettingsContext* ctx);
  // The item check's verdict on a value (1 allowed, 0 not, 2 or 3 not
  // checkable); null: every value allowed.
  int (*ctxTestItemValue)(SettingsContext* ctx, std::uint16_t itemId, std::uint32_t value);
  // A custom paper code's size in 0.1 mm (the current paper's when asked),
  // 1 when given; null: no size.
  int (*prsCustomPaperSize)(SettingsContext* ctx, std::int32_t* width, std::int32_t* length, std::uint32_t code,
                            int currentPaper);
  // The UI DLL's answer to an application's exchange request carried in an
  // incoming DEVMODE (the whole DEVMODE, 1236 bytes, which it may rewrite): 1
  // also without a request, 0 when its buffer cannot be allocated; null: no
  // request is ever applied.
  int (*uiApplyExchangeRequest)(SettingsContext* ctx, BYTE* incoming);
  // The quality set in use (0-7), -1 for none; null: -1.
  int (*prsCurrentQualityIndex)(SettingsContext* ctx);
  // Stores the context's quality items as quality set index; null: nothing.
  int (*prsSaveQualityIndex)(SettingsContext* ctx, int index);
  // The UI DLL's save of a quality set by its list key (its file and its
  // name); null: the library writes the quality items into the file alone.
  int (*qualitySaveByKey)(SettingsContext* ctx, const WCHAR* key);
  // The raw values quality set index gives the count items, the context left
  // as it was (undo pushed and popped around an import); 1 when read; null: 0.
  int (*prsPeekQualitySet)(SettingsContext* ctx, int index, const std::uint16_t* itemIds, int count,
                           std::uint32_t* values);
  // A device query into a DEVMODE copy; its result; null: 0.
  int (*bidiQueryDeviceInto)(SettingsContext* ctx, const DEVMODEW* devmode);
  // 1 when the printer names a batch-install settings file; null: none.
  int (*qstGetBatchInstQst)(SettingsContext* ctx);
  // Stores a code in the last-error field of the context's settings-API
  // handle state (only called for a context that has one); null: nothing
  // recorded.
  void (*apiStoreLastError)(SettingsContext* ctx, std::int32_t code);
  // The job settings' checks of a value against an item's model node: the
  // full verdict (a DmVerdict; the N-up type may change items as it is
  // checked) and the choice test alone (1 or 0); null: every value allowed.
  int (*dmCheckItemValue)(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx,
                          const void* node);
  int (*dmIsValueAllowed)(SettingsItem* item, std::uint16_t itemId, std::uint32_t value, SettingsContext* ctx);
  // The item := its model default; null: the item stays as it is.
  void (*dmResetItemToDefault)(SettingsContext* ctx, SettingsItem* item);
  // The printer-data value "HelpFileName" into a buffer of size characters,
  // 1 when read; null: nothing read (0).
  int (*syncReadHelpFileName)(WCHAR* buf, int size, SettingsContext* ctx);
  // The UI DLL's delete of the numbered rows of the current substitution
  // table last written, run before a new current table's rows are written;
  // null: the old rows stay.
  int (*fontDeleteCurrentRows)(HANDLE printer);
  // The administrator's defaults: the printer's default section of the
  // settings ini (load: 1 when the section exists and was read; save: 1 when
  // written) and the lock-default copy in printer data (1 when read or
  // written); null: 0, nothing moved.
  int (*prsLoadDefaultSection)(SettingsContext* ctx);
  int (*prsSaveDefaultSection)(SettingsContext* ctx);
  int (*lockReadDefaultData)(HANDLE printer, SettingsContext* ctx);
  int (*lockWriteDefaultData)(HANDLE printer, SettingsContext* ctx);
  // Forces the administrator's locked values onto the context's items and
  // the public fields that mirror them (1 when every set lock was applied);
  // null: nothing forced.
  int (*lockEnforceLockedValues)(HANDLE printer, SettingsContext* ctx);
  // The job-owner page's session with the job-control library: open it,
  // read or write the attributes of a mask, close it; null: nothing.
  void (*jobOwnerOpenSession)(SettingsContext* ctx);
  void (*jobOwnerReadAttributes)(SettingsContext* ctx, std::uint32_t mask);
  void (*jobOwnerWriteAttributes)(SettingsContext* ctx, std::uint32_t mask);
  void (*jobOwnerCloseSession)(SettingsContext* ctx);
};

// Verdicts of the job settings' value check.
enum DmVerdict : int {
  DmVerdictNotAllowed = 0,
  DmVerdictAllowed = 1,
  DmVerdictDisabled = 4,  // a choice, but disabled by a rule
  DmVerdictHidden = 5,    // allowed, but hidden by a rule
};

inline constexpr int kPresetSnapshotsReset = 0;
inline constexpr int kPresetSnapshotsFree = 3;

// The process's seams (zero until set).
SettingsSeams& CtxSeams();

// Calls through the seams that give the null answer without a module.
void SeamSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload);
int SeamGetFreeSizeLimits(SettingsContext* ctx, std::int32_t tray, std::int32_t orientation, std::int32_t* minimum,
                          std::int32_t* maximum, int lengthFlag);

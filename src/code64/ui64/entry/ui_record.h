// The UI DLL's per-context record, hung off the work area: made when a
// context is created and freed when it is destroyed. It is the one home of
// every per-context field only this DLL keeps (sheet, installation,
// property-sheet engine and feature-module state); nothing per sheet lives in
// process-wide statics.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/ui64/pages/zulmo_page.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "platform/spooler/devmode.h"

// The text buffer shared by the engine's message boxes and captions, and the
// buffer that receives the driver help file's leaf (1025 characters each).
inline constexpr int kUiTextChars = 1025;

enum class UiSheetKind : std::uint16_t { None = 0, Document = 1, Device = 2 };

// The display defaults of a new printer within one context: the user code
// (in use, fixed, its text of at most 8 characters and the terminator) and
// the display language, default paper, unit and country digit (1, 2, 5 or 0).
inline constexpr int kInstUserCodeChars = 9;
struct InstallDefaults {
  BYTE userCodeUse;
  BYTE userCodeFixed;
  WCHAR userCode[kInstUserCodeChars];
  std::uint16_t displayLanguage;
  std::uint16_t defaultPaper;
  std::uint16_t defaultUnit;
  std::uint16_t countryDigit;
};

// One device item's value id remembered by the preset maintenance dialog's
// Refresh: the item's index in the context's item table. A list of them ends
// with a pair of zeros.
struct PresetDeviceValue {
  std::uint32_t itemIndex;
  std::uint32_t valueId;
};

struct UiRecord {
  // ---- The sheet and its caller ----
  UiSheetKind sheetKind;
  void* sheetCallback;           // the sheet's pfnComPropSheet
  HANDLE sheetHandle;            // the sheet's hComPropSheet
  DEVMODEW* callerDevmodeIn;     // pdmIn of the document header
  DEVMODEW* callerDevmodeOut;    // pdmOut of the document header
  std::uint32_t callerMode;      // fMode of the document header
  std::uint32_t callerOutSize;   // cbOut the caller gave (bytes pdmOut holds); 0 when it gave none
  std::int32_t acceptFlag;       // 1 when the last change or dialog was accepted; 1 at destruction commits
  std::int32_t appliedMark;      // set by the device sheet's Apply
  BYTE* savedBlock;              // document sheet: settings-block copy of a pending refresh; freed with the record
  std::uint32_t savedBlockSize;  // bytes of savedBlock

  // ---- Language and installation ----
  WCHAR helpFileLeaf[kUiTextChars];     // the driver help file's leaf, empty when there is none
  WCHAR installerIniPath[kPathChars];   // driver directory + installer ini name
  std::int32_t batchInstallDone;        // the batch-install step ran for this context
  std::int32_t batchCodeFlag;           // the batch file set or cleared the user code (0/1)
  std::int32_t batchUserCodeFlag;       // print log on or the batch user code changed (0/1)
  BYTE batchAuthKeys;                   // authentication keys the batch file gave (kBatchAuth*)
  std::int32_t pendingDefaults;         // installation defaults still to apply
  InstallDefaults installDefaults;

  // ---- The property-sheet engine ----
  WCHAR textBuffer[kUiTextChars];
  std::int32_t refreshGuard;        // 1 while a refresh runs
  std::int32_t followUpOpen;        // a follow-up dialog is open for followUpNode
  const void* followUpNode;
  BYTE installOptionDialog;         // 1 while installation shows the option page as a dialog
  std::uint16_t captionOverride;    // button caption: 0 "...", 0xFFFF empty, else a string id
  std::uint16_t currentPage;        // id of the page shown, 0 when none
  HWND tipWindow;                   // tooltip
  HWND tipControlWindow;
  std::uint16_t tipControlId;
  std::uintptr_t tipTimer;
  std::int32_t tipKey;
  HWND tipPageWindow;               // the page that owns the tip and runs its timer
  void* fileDialogState;            // the open file dialog, null when none
  std::int32_t fileAction;          // what a file dialog's hook left to do: 0, 5001 save, 5002 load, 5003 delete
  void* pictureCache;               // decoded pictures of the pages, null when none
  HDC paintDC;                      // set while a picture control paints
  HDC pictureDC;
  std::int32_t colourAdjust[6];     // 50 each when neutral
  std::int32_t colourOverridden;
  // The layering cache of one picture paint (armed until it is flushed) and
  // the size of the background picture drawn in it.
  std::int32_t cacheArmed;
  HDC cacheDc;
  HBITMAP cacheOldBitmap;
  HBITMAP previewBitmap;            // made by a preview painter for picture 0
  std::int32_t pictureSizeKnown;
  std::int32_t pictureWidth;
  std::int32_t pictureHeight;
  // The page engine's state of the sheet or dialog being shown (the accept
  // flag is the work area's subDialogAccepted; the brushes are the work
  // area's drawing handles, deleted with it).
  std::int32_t pageInitInProgress;  // from WM_INITDIALOG until the rescale step ends
  std::int32_t applyInProgress;     // while the sheet's apply runs
  // OK's sheet-level apply found no job-control library to load (its
  // destruction, which follows, does not look for it again).
  std::int32_t okFoundNoJobLibrary;
  std::uint16_t firstPageId;        // the first page initialised in this context, 0 none
  std::uint16_t lastCommandId;      // low word of the last WM_COMMAND
  std::int32_t lockSettingsChanged; // the limitation dialog's OK took locks; the device sheet's apply clears it
  HICON cursorOver;                 // hover and pressed cursors of the language DLL
  HICON cursorPressed;
  HICON cursorSaved;                // the cursor cursorOver replaced, null when none
  std::uint32_t buttonFaceColour;
  BYTE* chapterBuffer;              // (wdmChapterMax + 1) x 38 bytes, allocated once

  // ---- Feature modules ----
  std::int32_t pendingDeviceItems;  // device items waiting for a device query
  PresetDeviceValue* presetDeviceValues;  // the maintenance dialog's Refresh left them, null when none
  std::int32_t customSizeSlot;      // the custom-size slot being edited, -1 when none
  std::uint32_t customSizesEdited;  // bit i: slot i changed here since the slots were loaded
  BYTE* pictureCopy;                // the picture settings copied when a page opened
  BYTE* chapterListCopy;            // the chapter list copied when a page opened
  // The driver version a version dialog replaced by the driver directory's
  // dummy text (its 8 characters and the terminator), put back when the
  // dialog closes; driverVersionSaved is 1 while a copy is held.
  WCHAR savedDriverVersion[9];
  std::int32_t driverVersionSaved;
  ZulmoPageState plugInPage;        // the UI plug-in bound for the device sheet's page
  // The substitution table the context had before its first change (buffer
  // reference and row count), set aside by that change and freed with the
  // record; openFontTableSet is 1 from then on.
  std::uint32_t openFontTable;
  std::uint16_t openFontTableCount;
  std::int32_t openFontTableSet;
  WCHAR settingsFilePath[kUiTextChars];  // the path last chosen in a settings-file dialog
  // The balance sample picture's extra data per object kind (text, line,
  // image, whole page), its slots naming that kind's six items; the control
  // points at one of them after the quality module re-bound it.
  SamplePictureBlock qualitySamples[4];
};

// The record of a context, or null.
UiRecord* UiRecordOf(SettingsContext* ctx);
// The creation and destruction steps of the settings library's seams.
int UiRecordCreate(SettingsContext* ctx);
void UiRecordFree(SettingsContext* ctx);

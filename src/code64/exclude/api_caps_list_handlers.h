// The capability handlers that answer a list (values, names, pairs), beside
// the first families of api_caps_handlers.h. Each follows the two-call
// pattern: a null buffer answers the count, a buffer gets at most the room of
// the running call and the number written is answered; -1 is a failure.
// Handlers that change settings for the query put them back on every path.
#pragma once
#include "api_caps_handlers.h"

// ---- Allowed values and their names ----
CapsHandlerFn CapsAllowedNames;      // 3, 5, 7, 16, 127
CapsHandlerFn CapsColourValues;      // 107
// ---- Model lists ----
CapsHandlerFn CapsPaperCodes;        // 10
CapsHandlerFn CapsPaperNames;        // 11
CapsHandlerFn CapsPaperDimensions;   // 12
CapsHandlerFn CapsResolutionCodes;   // 54
CapsHandlerFn CapsPrintMethods;      // 18
CapsHandlerFn CapsEmulations;        // 45
CapsHandlerFn CapsModelCodeList;     // 47, 266, 268
CapsHandlerFn CapsMacroNames;        // 267, 269
CapsHandlerFn CapsMarkPaperTypes;    // 56
CapsHandlerFn CapsColourModes;       // 61
CapsHandlerFn CapsFinishingCodes;    // 66, 67, 109
CapsHandlerFn CapsTonerSaveValues;   // 275
CapsHandlerFn CapsIntentCodes;       // 277, 278
CapsHandlerFn CapsIntentNames;       // 279
CapsHandlerFn CapsMatchingModes;     // 281
CapsHandlerFn CapsMatchingNames;     // 282
// ---- Duplex and N-up types ----
CapsHandlerFn CapsDuplexTypes;       // 103, 104
CapsHandlerFn CapsNupTypes;          // 105
CapsHandlerFn CapsNupTypesPerKind;   // 106
// ---- Stored and fixed lists ----
CapsHandlerFn CapsWatermarkKinds;    // 30
CapsHandlerFn CapsStamps;            // 32
CapsHandlerFn CapsStampNames;        // 33
CapsHandlerFn CapsFoldingValues;     // 75
CapsHandlerFn CapsPrinterStampKinds; // 77
CapsHandlerFn CapsPresets;           // 85
CapsHandlerFn CapsPresetNames;       // 86
CapsHandlerFn CapsAuthenticationModes;  // 92
CapsHandlerFn CapsLoadShareValues;   // 93
CapsHandlerFn CapsQualitySets;       // 271
CapsHandlerFn CapsQualitySetNames;   // 272

// The capability handlers that the capability table names: flags and small
// enumerations, numbers, margin ranges, the packed records and the value
// lists. Each takes (settings context of the handle, capability id, caller's
// buffer) and runs after the dispatch; handlers serving several ids find
// their row by id.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// The handler type of CapabilityItemRow, to declare the handlers with.
using CapsHandlerFn = std::int32_t(SettingsContext* ctx, std::uint32_t capabilityId, void* buffer);

// ---- Flags and small enumerations ----
CapsHandlerFn CapsAlwaysOne;         // 1, 24
CapsHandlerFn CapsColourPrinting;    // 8
CapsHandlerFn CapsLandscape;         // 9
CapsHandlerFn CapsScaleTypes;        // 19
CapsHandlerFn CapsCoverWithSort;     // 22
CapsHandlerFn CapsMarkSources;       // 23
CapsHandlerFn CapsDuplex;            // 25
CapsHandlerFn CapsOffered;           // "S is offered" rows
CapsHandlerFn CapsShiftMarginY;      // 34
CapsHandlerFn CapsJobBinder;         // 49
CapsHandlerFn CapsHardDisk;          // 50, 51
CapsHandlerFn CapsFunc1Bit2;         // 57
CapsHandlerFn CapsFromLevel;         // 74, 95
CapsHandlerFn CapsAuthentication;    // 82
CapsHandlerFn CapsCoverMedia;        // 98
CapsHandlerFn CapsMarginOverlap;     // 110
CapsHandlerFn CapsFunc1Level15;      // 118
CapsHandlerFn CapsFolding;           // 126
CapsHandlerFn CapsTonerSavePage;     // 274
CapsHandlerFn CapsColourMatching;    // 276
CapsHandlerFn CapsModelSupports;     // "the model supports" rows

// ---- Numbers ----
CapsHandlerFn CapsMachineColour;     // 0x30000
CapsHandlerFn CapsMaxCopies;         // 17
CapsHandlerFn CapsSeparationCycle;   // 76
CapsHandlerFn CapsTextLimit;         // 83, 90, 91
CapsHandlerFn CapsAuthenticationMode;  // 89
CapsHandlerFn CapsChapterMax;        // 100
CapsHandlerFn CapsColourRange;       // 258 to 265

// ---- Margin ranges and records ----
CapsHandlerFn CapsMarginRange;       // 26 to 29, 35 to 38, 113 to 116
CapsHandlerFn CapsCustomSize16;      // 13, 14
CapsHandlerFn CapsCustomSize32;      // 124, 125
CapsHandlerFn CapsScaleLimit;        // 20, 21

// ---- Value lists ----
CapsHandlerFn CapsAllowedValues;     // 2, 4, 6, 15, 39 to 41: the allowed values of a setting

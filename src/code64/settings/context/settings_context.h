// The settings context: the unit of work of the settings library. This header
// holds the record and the work-area fields the item access uses; context
// creation, release and the context cache complete it.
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

// Per-context work area (zero-initialised). Only the fields that more than
// one part of the library shares are listed here.
struct SettingsWorkArea {
  BYTE* undoSnapshot[3];  // settings-block-sized undo copies
  std::int32_t requestMode;
  std::int32_t modified;  // 1 after any item write
  std::uint16_t buildType;
  WCHAR languageCode[kLanguageCodeChars];
  WCHAR driverName[kDriverNameChars];
  WCHAR scratchText[kScratchTextChars];
  WCHAR printerName[kPrinterNameChars];
  std::uint32_t undoFlags[3];  // change-flag words of the undo snapshots
  std::uint32_t changeFlags;   // the context's change-flag word
  std::uint32_t lastIniError;
  std::uint32_t workFlags;
  BYTE* openSnapshot;  // settings-block-sized copy taken at creation
  std::uint32_t useMutex;
  std::uint32_t checkAdmin;
  std::uint32_t callerKind;
  BYTE* lockDefault;  // settings-block-sized administrator lock defaults
  std::uint32_t modelFlags;
  std::uint32_t serverKind;
  std::uint32_t attributesKnown;
  std::uint32_t printerAttributes;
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
  void* constants;  // the context's DriverConstants copy
  BYTE* block;      // the SettingsBlock; null for build types 4 and above
  const void* model;
  SettingsWorkArea* work;
  HMODULE resDll;
  HMODULE resDll2;
};

// Copies item definitions into a new per-context item table: every row gets
// a side record with its value map and field name, flags keep bits 0 to 9 and
// changeBits is 0. Null when memory runs out.
ItemTable* CtxCopyItemTable(const ItemDefTable* defs);
void CtxFreeItemTable(ItemTable* table);

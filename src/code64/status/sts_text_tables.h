// Constant tables of the status texts: the languages, the code-to-text tables
// of the four groups, the status priorities, the text-entry tables that name
// the affected locations, the placeholder groups and the tray and bin names.
// The data lives in sts_text_tables.cpp; look rows up by their key, never by
// index.
#pragma once

#include <cstddef>
#include <iterator>

#include "platform/win32.h"

// One selectable language: its locale code (upper case) and language
// identifier.
struct StsLocaleRow {
  const char* code;
  LANGID language;
};

// A status, location or option code and the string id of its text.
struct StsCodeTextRow {
  LONG code;
  WORD stringId;
};

// A status-code pattern (see StsMatchCodePattern) and its urgency; lower is
// more urgent.
struct StsPriorityRow {
  const char* pattern;
  WORD priority;
};

// A status-code pattern, the text code whose text it shows, and a location
// that fills the text's "%s" (0 = none).
struct StsEntryRow {
  const char* pattern;
  LONG textCode;
  DWORD location;
};

// A text code whose n-th "%s" takes only the location listed for position n.
struct StsPlaceholderGroup {
  LONG textCode;
  DWORD locations[2];
};

enum class StsNameKind : BYTE { kInputTray = 1, kOutputBin = 2 };

// An English tray or bin name, the string id of its localized name, and the
// tray or bin id the printer record uses for it.
struct StsNameRow {
  const char* english;
  WORD stringId;
  StsNameKind kind;
  WORD id;
};

extern const StsLocaleRow kStsLocaleTable[];
extern const std::size_t kStsLocaleCount;
extern const StsCodeTextRow kStsGroup1Status[];  // normal tables
extern const std::size_t kStsGroup1StatusCount;
extern const StsCodeTextRow kStsGroup2Status[];  // alternate tables
extern const std::size_t kStsGroup2StatusCount;
extern const StsCodeTextRow kStsGroup3Locations[];  // row order = listing order
extern const std::size_t kStsGroup3LocationsCount;
extern const StsCodeTextRow kStsGroup4Options[];
extern const std::size_t kStsGroup4OptionsCount;
extern const StsPriorityRow kStsPriorityTable[];
extern const std::size_t kStsPriorityCount;
extern const StsEntryRow kStsNormalEntries[];
extern const std::size_t kStsNormalEntriesCount;
extern const StsEntryRow kStsAlternateEntries[];
extern const std::size_t kStsAlternateEntriesCount;
extern const StsPlaceholderGroup kStsPlaceholderGroups[];
extern const std::size_t kStsPlaceholderGroupCount;
extern const StsNameRow kStsNameTable[];
extern const std::size_t kStsNameCount;

// Group 1 and 2 short titles add 0 to their string id, long messages add
// kStsLongMessageOffset.
inline constexpr WORD kStsLongMessageOffset = 1000;
// The separator placed between location names.
inline constexpr WORD kStsSeparatorId = 3500;

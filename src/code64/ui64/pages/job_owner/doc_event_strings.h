// The texts the graphics DLL prints for some job-header values in the
// user's language: at the start of every document the UI DLL loads them from
// the language resource DLL and hands them over by the private escape 122 on
// the document's device context. Each call fills its own copy of the table,
// so documents on different threads do not disturb one another.
#pragma once
#include <cstdint>

#include "platform/win32.h"

// The private escape that carries the table.
inline constexpr int kEscapeTextsEscape = 122;
// A row's text: 261 UTF-16 characters with the terminating NUL.
inline constexpr int kEscapeTextChars = 261;

// One row as the graphics DLL reads it: 526 bytes, little-endian; a value id
// of 0 ends the table.
struct EscapeTextRow {
  std::uint16_t valueId;
  std::uint16_t stringId;
  WCHAR text[kEscapeTextChars];
};
static_assert(sizeof(EscapeTextRow) == 526);

// Three rows and the end row: 4 x 526 = 2104 bytes in every escape.
inline constexpr int kEscapeTextRows = 4;
inline constexpr int kEscapeTextBytes = kEscapeTextRows * static_cast<int>(sizeof(EscapeTextRow));

// The path of the language resource DLL: the driver directory followed by
// the printer data "HelpFileName" with its extension (the characters after
// the last dot; the whole name when it has none) replaced by "dll". Only a
// plain leaf counts: a value with a separator, "..", a drive or a reserved
// character, a missing value or a path longer than 259 characters gives 0
// and an empty text. buffer holds kPathChars (260) characters.
int DocEventLanguageDllPath(HANDLE printer, WCHAR* buffer);

// Fills a copy of the table with strings 15000 to 15002 of the language
// resource DLL (loaded as data only, at most 260 characters and a NUL each;
// a missing DLL or string leaves a text empty) and sends all four rows with
// escape 122 on hdc; the escape goes out in every case, its answer unused.
void DocEventSendStrings(HANDLE printer, HDC hdc);

// Status texts: the selected language, the string tables, the choice of the
// most urgent statuses, the text entries that name the affected locations,
// and the filling of "%s" placeholders. Texts are handed out as 8-bit text in
// the ANSI code page of the selected language.
#pragma once

#include <string>
#include <vector>

#include "status/sts_records.h"
#include "status/sts_text_tables.h"

// ---------------------------------------------------------------------------
// Language and string tables.

// The process-wide language word: 0x0400 (the user's language) until
// PatSetLocale replaces it. Read and written without a lock.
inline constexpr LANGID kStsDefaultLanguage = 0x0400;
LANGID StsLanguage();
void StsSetLanguage(LANGID language);

// The locale row whose code equals the first 9 characters of code, upper-cased;
// null when none does.
const StsLocaleRow* StsFindLocale(const char* code);

// The default ANSI code page of a language, which its texts are handed out
// in; 0 when the platform cannot tell it.
UINT StsLanguageCodePage(LANGID language);

// Where string-table blocks come from: a Windows RT_STRING block (16 strings,
// each a WORD length and that many UTF-16 units) of block number id / 16 + 1
// in a language, or null when there is none. By default the DLL's own
// resources; tests and benchmarks may give another source (null restores the
// default).
using StsStringBlockFinder = const BYTE* (*)(LANGID language, WORD block, DWORD* size);
void StsSetStringBlockFinder(StsStringBlockFinder finder);

// The UTF-16 text of a string id in a language, read within the block's
// bounds. False when the block is missing or malformed; a string the block
// leaves empty is found as an empty text.
bool StsFindStringW(LANGID language, UINT id, std::u16string* text);

// Loads a string of the selected language as 8-bit text, cut to capacity - 1
// bytes without splitting a double-byte character and always terminated.
// kStsOk, kStsBadLocale (no code page) or kStsNotFound.
DWORD StsLoadString(UINT id, char* destination, DWORD capacity);

// Copies at most capacity - 1 bytes of an 8-bit text of the code page,
// never splitting a double-byte character, and terminates. Returns the
// number of bytes copied.
std::size_t StsCopyText(UINT codePage, char* destination, std::size_t capacity, const char* text,
                        std::size_t length);

// ---------------------------------------------------------------------------
// Status codes and their priorities.

// A status code as its unsigned decimal text ("%lu": -254 is "4294967042").
// 11 bytes hold the longest, 4294967295, and its NUL.
struct StsCodeText {
  char text[12];
};
StsCodeText StsFormatCode(LONG code);

// Lower-case letters of the pattern match any one character, others must be
// equal, and the lengths must be equal ("410yy" matches 41000 to 41099).
bool StsMatchCodePattern(const char* pattern, const char* codeText);

// The priority table of a kind word (only 1 and 0x80000001 have one).
bool StsFindPriorityTable(DWORD kind, const StsPriorityRow** rows, std::size_t* count);

// The first exact row, else the first wildcard row, else 0xFFFF.
inline constexpr WORD kStsUnlistedPriority = 0xFFFF;
WORD StsStatusPriority(const StsPriorityRow* rows, std::size_t count, LONG code);

// The codes of the most urgent statuses of the working record, sorted as
// unsigned values. kStsOk, kStsNotFound (no priority table) or kStsNoMemory.
DWORD StsSelectTopStatuses(const StsStatusRequest& request, std::vector<LONG>* codes);

// ---------------------------------------------------------------------------
// Text entries.

struct StsTextEntry {
  LONG textCode;
  DWORD location;  // 0 = none
  char name[256];  // 8-bit text
};
static_assert(sizeof(StsTextEntry) == 264);

DWORD StsCollectStatusEntries(const StsStatusRequest& request, std::vector<StsTextEntry>* entries);
DWORD StsStatusEntriesForCode(const StsStatusRequest& request, LONG code, std::vector<StsTextEntry>* entries);
// Entries from the text-entry table of the kind word's bit 31: every exact
// row, or when there is none every wildcard row.
DWORD StsLookupStatusEntries(DWORD kind, LONG code, std::vector<StsTextEntry>* entries);

// The part of text from the last "SC" to its end, cut to capacity - 1; empty
// when "SC" does not occur.
void StsExtractServiceCode(const char* text, std::size_t textLength, char* destination, std::size_t capacity);

// ---------------------------------------------------------------------------
// Code-to-text tables and formatting.

enum class StsGroup : int { kStatus = 1, kAlternateStatus = 2, kLocation = 3, kOption = 4 };
enum class StsVariant : int { kShortTitle = 1, kLongMessage = 2 };

struct StsTextTable {
  const StsCodeTextRow* rows;
  std::size_t count;
  WORD idOffset;  // added to a row's string id
};

bool StsFindTextTable(StsGroup group, int variant, StsTextTable* table);
// The text of the first row with the code; kStsNotFound (empty text) when no
// row has it, else the result of StsLoadString.
DWORD StsLookupText(const StsTextTable& table, LONG code, char* destination, DWORD capacity);

// Size of the work areas of a status text and of one location list.
inline constexpr DWORD kStsTextCapacity = 512;
inline constexpr DWORD kStsNameCapacity = 256;
inline constexpr DWORD kStsSeparatorCapacity = 16;

// The location names that fill the n-th "%s" (n from 1), joined by the
// separator, at most 255 bytes.
DWORD StsFormatLocations(const std::vector<StsTextEntry>& entries, int n, char* destination);
DWORD StsFormatStatusText(DWORD kind, const std::vector<StsTextEntry>& entries, int variant, char* destination,
                          DWORD capacity);
DWORD StsGetStatusText(DWORD kind, const std::vector<StsTextEntry>& entries, int variant, char* destination,
                       DWORD capacity);

// The localized name of an option number (group 4), or of an English tray or
// bin name of the name table.
DWORD StsOptionName(DWORD option, char* destination, DWORD capacity);
DWORD StsTrayOrBinName(StsNameKind kind, const char* english, char* destination, DWORD capacity);

// The two-call size pattern: writes the required size (length + 1) to *size
// and copies the text when buffer is set and *size is large enough, else
// kStsBufferTooSmall.
DWORD StsReturnText(const char* text, char* buffer, DWORD* size);

// ---------------------------------------------------------------------------
// Exports.

KVDL_EXPORT BOOL WINAPI PatSetLocale(LPCSTR code);
KVDL_EXPORT BOOL WINAPI PatGetStatusString(DWORD kind, const StsNode* root, DWORD callTag, DWORD variant,
                                           LPSTR buffer, LPDWORD size);
KVDL_EXPORT BOOL WINAPI PatGetDeviceName(DWORD kind, const void* key, DWORD callTag, LPSTR buffer, LPDWORD size);
KVDL_EXPORT BOOL WINAPI PatGetStatusHelpFileName(DWORD kind, StsPrnInfoEx* record, LPVOID reserved, LPSTR buffer,
                                                 LPDWORD size);

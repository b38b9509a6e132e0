// Tokenizer of PJL replies: a 14-state machine over a NUL-terminated 8-bit
// text. The cursor never passes the closing NUL, and every token text is cut
// to the caller's capacity.
#pragma once

#include <cstdint>

#include "status/sts_records.h"

enum StsTokenKind : DWORD {
  kStsTokPjl = 1,          // "@PJL" found
  kStsTokCommand = 2,      // first word after "@PJL"
  kStsTokLineEnd = 3,      // line end, or a word that closes a "@PJL" line
  kStsTokCategory = 4,     // second word
  kStsTokCategoryColon = 5,
  kStsTokColonValue = 6,   // value after a category and ':'
  kStsTokEqualsValue = 7,  // value after a category and '='
  kStsTokSection = 8,      // body word (may hold spaces)
  kStsTokSectionValue = 9, // value after a section and '='
  kStsTokCount = 10,       // first word inside square brackets
  kStsTokBracketWord = 11, // further words inside the brackets
  kStsTokKey = 12,         // key of a TAB-indented line
  kStsTokKeyValue = 13,    // value of a TAB-indented line
  kStsTokFormFeed = 14,    // end of one reply
  kStsTokTab = 15,
  kStsTokEnd = 255,
};

struct StsTokenizer {
  const char* cursor;
  DWORD state;
};

// Token texts of the reply handlers: up to 32 characters.
inline constexpr DWORD kStsTokenCapacity = 33;

void StsTokenizerInit(StsTokenizer* tokenizer, const char* text);
// Reads the next token into text (capacity bytes, at least 1): kStsOk or
// kStsInvalidData, with the token's kind and, when length is given, the
// length of its text (so that a caller need not measure it again).
DWORD StsReadToken(StsTokenizer* tokenizer, char* text, DWORD capacity, DWORD* kind, DWORD* length = nullptr);

// A decimal number with optional leading spaces and sign, up to the first
// non-digit; saturates at the 64-bit limits instead of overflowing.
std::int64_t StsParseNumber(const char* text);
// The same, clamped to [low, high].
std::int64_t StsParseNumberIn(const char* text, std::int64_t low, std::int64_t high);

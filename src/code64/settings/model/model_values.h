// Readers of words, numbers and quoted texts in a statement's value. They
// work on the field with its length used as a read cursor (MdlBeginRead sets
// it to 0); blanks and line ends are skipped before words and numbers.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/model/model_lexer.h"

// A row of a word table; the end row has a null word and the value of
// words not in the table.
struct ModelWordRow {
  const char* word;
  std::uint32_t value;
};

// The next word (up to a word stop, a leading '*' left out), or null at the
// end of the text. The stop byte is replaced by NUL and passed; at the end
// of the text the cursor stays there and stop is 0.
char* MdlReadNextWord(StatementField* f, char* stop);
// The next signed decimal number (0 when there is none); the stop byte is
// the byte after it, not consumed. A number outside the signed 32-bit range
// comes back wrapped and sets the field's numberTooLarge.
std::int32_t MdlReadNextInt(StatementField* f, char* stop);
// Moves past the next occurrence of c; false (cursor at the end) without it.
bool MdlSkipPastChar(StatementField* f, char c);
// Moves past the '}' that ends the braced group the cursor is in; quoted
// parts are passed whole, so a double-byte character's second byte in a
// quoted name never ends the group. False (cursor at the end) without it.
bool MdlSkipPastGroupEnd(StatementField* f);
// The next quoted text, unescaped ('%' takes the next byte, "<1B 45>" hex
// bytes, line ends dropped), in a new allocation; null for no text or an
// empty one. stop is the byte after the closing quote.
char* MdlCopyQuotedText(StatementField* f, char* stop);
// The same text unescaped in place inside the field: its length (0 for no
// text or an empty one) and, in text, where it starts. It is not
// terminated, and later reads of the field write only past it.
std::size_t MdlUnquoteInPlace(StatementField* f, char* stop, const char** text);
WCHAR* MdlCopyQuotedTextWide(StatementField* f, char* stop);
// Skips blanks and line ends; the byte at the cursor (0 at the end).
char MdlPeekNonBlank(StatementField* f);
// True at the end of the text.
bool MdlAtEnd(const StatementField* f);

// An optional '-' and digits; length receives the bytes taken (0 when there
// is no digit). Digit runs of any length are taken; the number is kept
// modulo 2^32, as two's complement. tooLarge, when given, is set when the
// number lies outside the signed 32-bit range (and left alone otherwise).
std::int32_t MdlParseSignedDecimal(const char* text, int* length, bool* tooLarge = nullptr);
// The digits of a word up to its end, a blank or '='; other bytes are
// ignored and any '-' makes the number negative. tooLarge as above.
std::int32_t MdlNumberInWord(const char* text, bool* tooLarge = nullptr);
// Whether a number read lies within [low, high].
inline bool MdlNumberIn(std::int64_t n, std::int64_t low, std::int64_t high) { return n >= low && n <= high; }
// 1 when every byte is a digit (also for an empty text).
int MdlIsDecimalText(const char* text);
std::uint32_t MdlLookupWord(const ModelWordRow* table, const char* word);
// 0 to 15 for a hex digit, 0 for any other byte.
int MdlHexDigitValue(BYTE c);

// The tables of the kind words, string character sets and display styles.
const ModelWordRow* MdlItemKindTable();
const ModelWordRow* MdlStringCharsetTable();
const ModelWordRow* MdlStringDisplayTable();

// PJL command text: the growable text buffer, the "@PJL SET key = value"
// line grammar with its parser, and the one line writer that every PJL line
// of the driver goes through.
#pragma once
#include <cstddef>
#include <cstdint>
#include <new>

// A growable byte text. The length never counts the NUL that follows the
// text unless a NUL was appended as content. failed turns 1 when an append
// could not grow the text (memory ran out or kPjlTextMax would be passed)
// and stays 1 until the text is freed: a writer that goes on past such a
// refusal still knows that its text misses a line and must not pass it on
// as complete.
struct PjlText {
  std::int32_t capacity;
  std::int32_t length;
  char* data;
  std::int32_t failed;
};

inline constexpr std::int32_t kPjlTextStep = 4096;
// No text grows beyond this; a larger request fails.
inline constexpr std::int32_t kPjlTextMax = 16 * 1024 * 1024;
// Key and value fields of a parsed line: a token of up to 271 bytes and its
// NUL. A longer token makes the line malformed rather than being cut (a cut
// token could name another option or choice).
inline constexpr std::size_t kPjlFieldSize = 272;

// 0, or -1 (capacity 0) when the first 4096 bytes cannot be had.
int PjlTextInit(PjlText* text);
// 0 when length + n fits, growing in steps of 4096 into a new block when
// needed; -1 when memory runs out or the text would pass kPjlTextMax (the
// text stays as it was, marked failed).
int PjlTextReserve(PjlText* text, std::int32_t n);
// Appends bytes, a NUL-terminated text (the NUL stored but not counted), or
// one byte (counted). 0, or -1 when the text cannot grow (nothing appended).
int PjlTextAppendBytes(PjlText* text, const char* bytes, std::size_t n);
int PjlTextAppend(PjlText* text, const char* s);
int PjlTextAppendByte(PjlText* text, char byte);
// Cuts the text back to length n (n <= length).
void PjlTextTruncate(PjlText* text, std::int32_t n);
void PjlTextFree(PjlText* text);

// A text freed when its scope ends. Starting it throws std::bad_alloc when
// its first block cannot be had: for code inside an export's guard, where an
// answer made without the text would be a wrong answer, not a failure.
struct PjlOwnedText : PjlText {
  PjlOwnedText() : PjlText{} {
    if (PjlTextInit(this) != 0) throw std::bad_alloc();
  }
  ~PjlOwnedText() { PjlTextFree(this); }
  PjlOwnedText(const PjlOwnedText&) = delete;
  PjlOwnedText& operator=(const PjlOwnedText&) = delete;
};

// Parses the first line of text. Returns the bytes consumed (leading blanks
// and the CR LF included), 0 when only blanks remain (or an argument is
// null), -1 for a malformed line. key and value receive kPjlFieldSize bytes.
int PjlParseSetLine(const char* text, char* key, char* value);
// The offset of the first line whose key equals key (its value copied); when
// none matches, or a malformed line comes first, value is empty and the
// offset is that of the end or of the bad line.
std::int32_t PjlFindKeyValue(const char* text, const char* key, char* value);

// 1 when the bytes may stand in a written line: no byte below 0x21 (controls,
// blank, NUL), no 0x7F, and no '"' except as one enclosing pair (values only;
// a key takes no '"'); at most 271 bytes, and a key is not empty. Bytes are
// tested one by one: the trail bytes of double-byte code pages are at least
// 0x40, so they never pass for a control byte.
int PjlIsSafeKey(const char* key);
int PjlIsSafeValue(const char* value);
// The same for the value inside a model node's command texts, which may be
// a quoted text with blanks: no controls, no 0x7F, no inner '"'.
int PjlIsSafeQuotedText(const char* value, std::size_t n);

// Appends "@PJL SET " key " = " value " \r\n". 0 written; -1 when the key or
// value is refused (nothing written) or the text cannot grow. Every line it
// writes parses back to the same key and value.
int PjlWriteSetLine(PjlText* text, const char* key, const char* value);

// Writes one line per pair whose key and value are both present; the number
// of pairs refused.
struct PjlExtraLine;
int PjlWriteExtraLines(PjlText* text, const PjlExtraLine* lines, std::uint32_t count);

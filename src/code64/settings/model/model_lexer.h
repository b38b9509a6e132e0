// The model description lexer: character classes, statement fields, the
// reader over a mapped file or a span of memory, and the statement reader.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Character classes of the description's bytes.
enum ModelCharClass : std::uint8_t {
  kCharLineEnd = 1,
  kCharBlank = 2,
  kCharKeyword = 4,
  kCharOption = 8,
  kCharWordStop = 16,
  kCharDigit = 32,
  kCharHexLetter = 64,
};
// The class bits of a byte.
std::uint8_t MdlCharClass(BYTE c);
inline bool MdlIsLineEnd(BYTE c) { return c == '\r' || c == '\n'; }
inline bool MdlIsBlank(BYTE c) { return c == ' ' || c == '\t'; }
inline bool MdlIsDigit(BYTE c) { return c >= '0' && c <= '9'; }

// A growable text buffer, always NUL-terminated after its length. After
// lexing the compiler uses length as a read cursor; end keeps the lexed
// length.
struct StatementField {
  std::uint32_t capacity;  // bytes usable for text
  std::uint32_t length;
  char* text;               // capacity + 1 bytes
  std::uint32_t end;
  // Set when a number read from the field lies outside the range of the
  // place it is read for (MdlReadNextInt: the signed 32-bit range, the
  // number coming back wrapped); cleared by MdlBeginRead.
  bool numberTooLarge;
};

// One statement: keyword, option, qualifier, value (empty when absent).
struct ModelStatement {
  StatementField keyword;
  StatementField option;
  StatementField qualifier;
  StatementField value;
};

// Results of reading one statement.
enum class LexResult : int { Statement = 0, EndOfData = 1, Invalid = 3, NoMemory = 4 };

// The bytes of a description: a mapped view (unmapped on close) or a span.
struct ModelFileReader {
  const BYTE* base;
  const BYTE* pos;
  std::size_t left;
  std::size_t size;         // the whole size when opened
  bool mapped;              // the view is unmapped on close
  bool owned;               // the bytes were read into a block freed on close
  bool partial;             // only the head of a larger file was read
  const BYTE* statementStart;  // the '*' of the statement read last
  bool leadBytes[256];      // double-byte lead bytes of the ANSI code page
};

// Largest description read (64 MiB): more has never been a model description.
inline constexpr std::size_t kModelFileMaxBytes = 64u << 20;
inline constexpr std::uint32_t kFieldInitialCapacity = 1024;
// Files up to this size (4 MiB) are read with one read into a block: that
// costs less than setting up and tearing down a view of the file.
inline constexpr std::size_t kModelReadWholeBytes = 4u << 20;

// A new statement with four empty fields, or null.
ModelStatement* MdlNewStatement();
void MdlFreeStatement(ModelStatement* st);

// Opens a reader on a file: null when it cannot be opened, sized or mapped
// (an empty file cannot be mapped) or when it is larger than
// kModelFileMaxBytes (last error ERROR_FILE_TOO_LARGE).
ModelFileReader* MdlOpenReader(const WCHAR* path);
// The same over at most the first head bytes of the file (read, never
// mapped); partial is set when the file holds more.
ModelFileReader* MdlOpenReaderHead(const WCHAR* path, std::size_t head);
// The same on a file the caller has open (for reading) and keeps open,
// over at most its first head bytes; the bytes are read from the file
// pointer on, so a file read before must be set back to its start.
ModelFileReader* MdlOpenFileReader(HANDLE file, std::size_t head);
// A reader over bytes the caller keeps alive until the reader is closed;
// null for no memory or more than kModelFileMaxBytes.
ModelFileReader* MdlOpenMemoryReader(const void* data, std::size_t size);
void MdlCloseReader(ModelFileReader* reader);

// Reads one statement into st.
LexResult MdlReadStatement(ModelFileReader* reader, ModelStatement* st);
// The line (from 1) of the statement read last: line ends counted from
// the start of the data, a CR LF as one.
std::uint64_t MdlStatementLine(const ModelFileReader* reader);

// Field helpers shared with the compiler.
void MdlClearField(StatementField* f);
// Appends a byte, growing the buffer up to limit bytes; false when it cannot.
bool MdlFieldAppend(StatementField* f, char c, std::size_t limit);
// Starts reading the field's text: end := length, cursor := 0, and no
// number read too large yet.
void MdlBeginRead(StatementField* f);

// Copies between narrow text in the ANSI code page and UTF-16.
#pragma once
#include <cstddef>

#include "platform/types.h"

// Converts the narrow source into dst. len is the destination's capacity in
// characters; a length below 1 means the source's length plus one (the caller
// promises that much room). The result is cut to len - 1 characters and always
// terminated. Returns dst.
WCHAR* StrAnsiToWide(WCHAR* dst, const char* src, int len);
// Converts the wide source into dst. len is the capacity in bytes, zero-filled
// first; a length of 0 or less means the source's length plus one. The result
// is cut to len - 1 bytes without splitting a double-byte character and always
// terminated. Returns dst.
char* StrWideToAnsi(char* dst, const WCHAR* src, int len);

// Bounded forms: read at most srcMax units of the source (it need not be
// terminated within them) and write at most dstCap units including the
// terminator. dstCap must be at least 1.
void StrAnsiToWideN(WCHAR* dst, std::size_t dstCap, const char* src, std::size_t srcMax);
void StrWideToAnsiN(char* dst, std::size_t dstCap, const WCHAR* src, std::size_t srcMax);

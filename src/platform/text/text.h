// UTF-16 text helpers and the ANSI code-page conversions.
#pragma once
#include <string>
#include <string_view>

#include "platform/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_UTF8 = 65001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;
inline constexpr DWORD MB_PRECOMPOSED = 0x01;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x400;

extern "C" {
// Converts between 8-bit text in a code page and UTF-16. cb/cch -1 means
// "up to and including the terminating NUL". A zero output size asks for the
// needed size. Output never runs past its capacity and never splits a
// double-byte character; when the output is too small the call fails with
// ERROR_INSUFFICIENT_BUFFER.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int cbSrc, LPWSTR dst, int cchDst);
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int cchSrc, LPSTR dst, int cbDst,
                        LPCSTR defaultChar, LPBOOL usedDefault);
UINT GetACP();
UINT GetOEMCP();
BOOL IsDBCSLeadByte(BYTE c);
BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c);
LPSTR CharUpperA(LPSTR text);
LPSTR CharNextA(LPCSTR p);
int lstrlenW(LPCWSTR s);
int lstrlenA(LPCSTR s);
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrcmpiA(LPCSTR a, LPCSTR b);
}

namespace plat {

// Sets the process ANSI code page (1252 by default; 932, 936, 949, 950, 1250
// and the other Windows code pages iconv knows). Returns false for a code page
// that cannot be converted.
bool SetProcessCodePage(UINT codePage);

// Lossless UTF-8 <-> UTF-16 for the platform's own use (host paths, files).
std::string ToUtf8(std::u16string_view s);
std::u16string FromUtf8(std::string_view s);

// Narrow text in a code page <-> UTF-16, whole strings (no capacity limit).
std::u16string Widen(std::string_view s, UINT codePage = CP_ACP);
std::string Narrow(std::u16string_view s, UINT codePage = CP_ACP);

// The number of leading bytes of an ANSI text in codePage that fit capacity
// bytes without splitting a double-byte character: a lead byte takes its
// trail byte along; a lead byte that ends the text counts as one byte. The
// text is taken as it stands, NULs included; callers bound it first.
std::size_t AnsiCutPoint(std::string_view text, std::size_t capacity, UINT codePage = CP_ACP);

// Length of a NUL-terminated UTF-16 text, and one bounded by max.
std::size_t WLen(const WCHAR* s);
std::size_t WLenMax(const WCHAR* s, std::size_t max);

// Copies at most cap-1 units and always terminates (when cap > 0). Returns the
// number of units copied.
std::size_t WCopy(WCHAR* dst, std::size_t cap, std::u16string_view src);

// Case-insensitive comparison and folding of UTF-16 text, as Windows compares
// file, key and printer names (ASCII and Latin-1 letters fold).
WCHAR WFold(WCHAR c);
int WCompareI(std::u16string_view a, std::u16string_view b);
bool WEqualI(std::u16string_view a, std::u16string_view b);

}  // namespace plat

// u"..." literals are the WCHAR literals of this platform.
#define KVDL_TEXT(s) u##s

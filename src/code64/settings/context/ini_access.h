// Ini access of the settings library: single values through the profile
// functions (bracket-safe section names, every write flushed), whole files
// read as narrow text and searched in memory, and the rewrite of one section
// of a file in one piece.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Section names hold at most 260 characters; a longer name is refused.
inline constexpr int kIniSectionChars = 260;
// Ini file paths hold fewer than 260 characters.
inline constexpr std::size_t kIniPathChars = 260;
// Section images of the settings-file writer hold this many bytes.
inline constexpr std::uint32_t kIniSectionImageBytes = 32768;

// Ini files are reached only by paths that begin with a drive letter and a
// colon: a UNC or drive-less path is neither read nor written, so a folder
// that could never be written back is never read either.
bool IniIsDrivePath(const WCHAR* path);

// ---- Single values (section names with '[' and ']' turned into ',') ----
// The default when the safe section name cannot be made or the file path has
// no drive letter.
UINT IniGetInt(const WCHAR* section, const WCHAR* key, INT defaultValue, const WCHAR* file);
// Characters copied; on a refused section name or path the default (at most
// size - 1 characters) and its length.
DWORD IniGetString(const WCHAR* section, const WCHAR* key, const WCHAR* defaultValue, WCHAR* buf, DWORD size,
                   const WCHAR* file);
// A null key deletes the section, a null value the key. The file's cached
// state is flushed after the write. 0 when the name is refused or the file
// path has no drive letter.
BOOL IniWriteString(const WCHAR* section, const WCHAR* key, const WCHAR* value, const WCHAR* file);
// Turns '[' and ']' into ',' in place; returns text.
WCHAR* IniSanitizeSectionName(WCHAR* text);

// ---- Ini images: the whole file as zero-terminated narrow text ----
// Absolute paths only (created empty when missing); largeOnly: null for a
// file shorter than 65536 bytes; null for a file that cannot be read, and
// std::bad_alloc when memory runs out (an export's guard answers failure).
// Free with IniFreeImage.
char* IniReadImage(const WCHAR* path, int largeOnly);
int IniFreeImage(char* image);
// The start of the line after the section's header, or null.
const char* IniImageFindSection(const WCHAR* section, const char* image);
// Reads key=value from a section text, starting at *readPos (an offset into
// the section text kept between reads) and wrapping once to its start. The
// number of narrow bytes copied, or the default's length when absent.
int IniImageGetString(const WCHAR* key, const WCHAR* defaultValue, WCHAR* buf, int size, const char* sectionText,
                      std::uint32_t* readPos);
int IniImageGetInt(const WCHAR* key, int defaultValue, const char* sectionText, std::uint32_t* readPos);
// Append "[name]\r\n" or "key=value\r\n" at *length of a buffer of capacity
// bytes; 0 (and nothing written) for a null argument or when it would not fit.
int IniImageAppendSection(std::uint32_t* length, const WCHAR* section, char* buffer, std::uint32_t capacity);
int IniImageAppendKey(std::uint32_t* length, const WCHAR* key, const WCHAR* value, char* buffer,
                      std::uint32_t capacity);
// The header line of a section in narrow text of textLength bytes, or null;
// *outLength counts the header and the section's lines.
const char* IniTextFindSection(const char* section, const char* text, std::uint32_t textLength,
                               std::uint32_t* outLength);
// Writes the new section text at the front of the file and the rest of the
// old text after it, without the old section. The file is replaced whole
// (a new file, then a rename), so a failure leaves the old file. 1 or 0; the
// platform error goes to the context's lastIniError.
int IniRewriteSection(SettingsContext* ctx, const WCHAR* path, const WCHAR* section, const char* text,
                      std::uint32_t length);

// ---- Files that must hold text the ANSI code page cannot carry ----
// 1 when every character of the text (at most 260) has a form in the ANSI
// code page.
int IniIsAnsiText(const WCHAR* text);
// Makes an ini file UTF-16, so the profile functions keep any name and
// value in it: a missing or empty file is created with the mark FF FE, an
// ANSI file is rewritten whole as UTF-16 (a new file, then a rename). 1 when
// the file is UTF-16, 0 when it cannot be made so (the profile functions
// then refuse text it cannot carry).
int IniMakeUnicode(const WCHAR* path);

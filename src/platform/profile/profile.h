// The private-profile (ini file) API.
//
// Files are read in the process ANSI code page, or as UTF-16LE when they begin
// with the byte-order mark FF FE; writes keep the file's encoding and new
// files are ANSI. CR, LF and CR LF each end a line read; lines are written
// with CR LF and keys as "key=value". A NUL in the file reads as a blank. Section and
// key names compare without regard to case; blanks around names and values
// are trimmed, and a value in matching quotes ('...' or "...") is read without
// them.
//
// Reads come from a per-process cache of parsed files, revalidated by each
// file's identity, size and modification time; a file changed too recently
// for its stamp to tell (within the file system's clock tick) is read again,
// its parse reused while the bytes are the same, unless this process wrote
// it and a watch on the file shows nobody has touched it since
// (written_files.h). A read scope (profile_scope.h) lets a stretch of reads,
// and the writes among them that change nothing, take each file's state
// once. Every write rewrites the file through a temporary file and a rename,
// under a lock of its folder shared by all processes, so a crash leaves the
// file whole and concurrent writers keep each other's keys.
//
// A file name without a folder names a file in the Windows folder.
//
// Deliberate differences from Windows (the file calls' own are in files.h):
// names and values holding CR or LF, and keys holding "=", are refused on
// write (ERROR_INVALID_PARAMETER) instead of written as lines that would read
// back as other keys or sections; and a name or value that the ANSI code
// page cannot carry is refused on a write to an ANSI file (or a new one)
// with ERROR_NO_UNICODE_TRANSLATION, leaving the file as it was, instead of
// written with '?' in its place, which would never read back under its name
// and would add another section at every write. A file that must hold such
// text is made UTF-16 first (it begins with the mark FF FE).
#pragma once
#include "platform/types.h"

extern "C" {
// section null: the section names; key null: the keys of the section; both as
// NUL-separated lists ending in a double NUL; only "key=value" lines name
// keys. Returns the characters copied without the final NUL. When the buffer is too small the text is truncated
// and the result is size - 1 (a value) or size - 2 (a list). An absent key
// copies the default (null means empty) without its trailing blanks.
DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buf, DWORD size,
                               LPCWSTR file);
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buf, DWORD size,
                               LPCSTR file);
// Leading blanks, an optional sign, then decimal digits or "0x" and hex
// digits; text without digits reads 0. An absent key or an empty value gives
// the default. A null section or key reads the number at the start of the
// first name of the list GetPrivateProfileStringW gives (the default when the
// list is empty).
UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file);
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR file);
// The lines of a section ("key=value", values as written, comments left out),
// as a NUL-separated list ending in a double NUL; size - 2 when truncated.
// Last error: ERROR_INVALID_PARAMETER for a null section or buffer,
// ERROR_FILE_NOT_FOUND for a missing file, else ERROR_SUCCESS.
DWORD GetPrivateProfileSectionW(LPCWSTR section, LPWSTR buf, DWORD size, LPCWSTR file);
// The section names as a list; truncated (size - 2) unless one character
// is left over after the final NUL. A missing file gives one NUL, result 0.
DWORD GetPrivateProfileSectionNamesW(LPWSTR buf, DWORD size, LPCWSTR file);
// key null deletes the section; value null deletes the key; all three null
// is a flush and returns FALSE, as Windows does (the cache has nothing to
// flush: reads revalidate it); a null section alone is ERROR_FILE_NOT_FOUND.
// A missing file is created when its folder exists (else
// ERROR_PATH_NOT_FOUND), also by a delete, which leaves it empty. Names and
// values holding a line break, and keys holding "=", are refused
// (ERROR_INVALID_PARAMETER).
BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file);
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// Replaces the whole section with the lines of a double-NUL-terminated list
// (created at the end of the file when absent); lines null deletes the section.
BOOL WritePrivateProfileSectionW(LPCWSTR section, LPCWSTR lines, LPCWSTR file);
}

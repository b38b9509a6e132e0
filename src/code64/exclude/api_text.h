// The text checks of the settings API: ANSI texts that applications send
// (file names, paths, overlay paths, face names), read double-byte aware in
// the process's ANSI code page; the bounded reader of a text field of an
// application's record and the check that a text to be stored holds no
// control bytes.
#pragma once
#include <cstddef>
#include <cstdint>

#include "code64/settings/context/settings_context.h"

// Size in bytes, with the NUL, of the path buffers of these checks.
inline constexpr int kApiPathBytes = 260;

// 1 when every character is 0-9, A-Z or a-z (the empty text passes); 0 for null.
int ApiIsAlnum(const char* text);
// 1 unless a single-byte character is one of / : ; , * ? < > | " or a
// backslash; a double-byte character is skipped whole, and a lead byte
// without its trail byte makes the text invalid. 0 for null.
int ApiIsValidFileName(const char* text);
// As ApiIsValidFileName with backslashes allowed and a leading drive ("x:")
// skipped when the text is longer than one character.
int ApiIsValidPath(const char* text);
// A valid path whose leaf (after the last backslash) is a valid file name,
// not the whole text, with the extension "qpo" in any case.
int ApiIsValidOverlayPath(const char* text);
// The part after the last backslash (the whole text when there is none); a
// trail byte never counts as a backslash.
const char* ApiGetLeafName(const char* text);
// The part of the leaf after its last '.' and its length; the text itself
// and length 0 when the leaf has no '.'.
const char* ApiGetExtension(const char* text, int* length);
// 1 when the single-byte character occurs outside double-byte characters.
int ApiHasChar(const char* text, char ch);
// 1 for the method kinds 1, 2 and 3.
int ApiIsMethodKind(int value);
// 1 when a TrueType family of exactly that face name (at most 32 UTF-16
// characters compared) is installed, as a screen DC of the desktop window
// enumerates them; faces beginning with '@' never match. 0 when no DC is had.
int ApiIsFontInstalled(SettingsContext* ctx, const char* face);
// Kind 2: an absolute path of at most 260 characters that opens as a bitmap
// file; kind 3: an absolute path of an existing file with the extension
// "qpo"; any other kind 0.
int ApiIsValidFileRef(SettingsContext* ctx, int kind, const char* path);
// 1 when a file of that name exists or can be created, with its full path in
// out (kApiPathBytes, may be null); 0 otherwise. A missing file is created
// with CREATE_NEW and deleted again, in a missing folder of one level that is
// made and removed again; nothing that existed before is opened for writing,
// and nothing this call did not create is deleted.
int ApiMakeFullPath(const char* path, char* out);
// Called between the existence test and the creation of ApiMakeFullPath with
// the wide path (tests: another process creating the file in between).
using ApiMakeFullPathHook = void (*)(const WCHAR* path);
void ApiSetMakeFullPathHook(ApiMakeFullPathHook hook);

// The text of a field of an application's record: the field of size bytes at
// offset; the text only when a NUL ends it inside the field, else null.
const char* ApiRecordText(const void* record, std::size_t offset, std::size_t size);
// 1 when a text to be stored holds no control byte (below 0x20, or 0x7F,
// backspace included): such bytes would reach PJL and job-header lines.
int ApiIsStorableText(const char* text);

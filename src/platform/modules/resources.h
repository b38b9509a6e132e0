// Module resources: string tables, bitmaps, raw data and version resources.
//
// A module carries its resources as one blob: the ".kvdlrsrc" section of its
// shared object (attached at build time by kvdl_resources() in
// cmake/kvdl.cmake from plain-text .rct descriptions compiled by kvdlrc), or
// the blob given to plat::RegisterModule. Resource handles and data point
// into that blob and stay valid while the module is loaded.
//
// Language choice (FindResourceW, FindResourceEx*, LoadString*): the asked
// language, then its primary language, then neutral, then English, then any.
// Calls without a language ask for the thread's UI language.
#pragma once
#include "platform/types.h"

using PUINT = UINT*;

namespace plat {
// An integer resource id usable where either a narrow or a wide resource
// name is expected (RT_STRING, MAKEINTRESOURCE(n)), as the Windows macros
// are with or without UNICODE.
struct IntResource {
  WORD id;
  operator LPCSTR() const { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id)); }
  operator LPCWSTR() const { return reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(id)); }
  operator LPSTR() const { return reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(id)); }
  operator LPWSTR() const { return reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(id)); }
};
}  // namespace plat

#ifndef MAKEINTRESOURCE
#define MAKEINTRESOURCE(i) (::plat::IntResource{static_cast<WORD>(i)})
#endif

// Predefined resource types.
inline constexpr plat::IntResource RT_CURSOR{1};
inline constexpr plat::IntResource RT_BITMAP{2};
inline constexpr plat::IntResource RT_ICON{3};
inline constexpr plat::IntResource RT_MENU{4};
inline constexpr plat::IntResource RT_DIALOG{5};
inline constexpr plat::IntResource RT_STRING{6};
inline constexpr plat::IntResource RT_FONTDIR{7};
inline constexpr plat::IntResource RT_FONT{8};
inline constexpr plat::IntResource RT_ACCELERATOR{9};
inline constexpr plat::IntResource RT_RCDATA{10};
inline constexpr plat::IntResource RT_MESSAGETABLE{11};
inline constexpr plat::IntResource RT_GROUP_CURSOR{12};
inline constexpr plat::IntResource RT_GROUP_ICON{14};
inline constexpr plat::IntResource RT_VERSION{16};
inline constexpr plat::IntResource RT_MANIFEST{24};

// The fixed part of a version resource (the value of its root block "\").
struct VS_FIXEDFILEINFO {
  DWORD dwSignature;  // 0xFEEF04BD
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;  // major << 16 | minor
  DWORD dwFileVersionLS;  // build << 16 | revision
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);
inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;

extern "C" {
// Finding and loading. A null module means the running program. Types and
// names are MAKEINTRESOURCE ids, "#123" texts or names (any case).
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HRSRC FindResourceExA(HMODULE module, LPCSTR type, LPCSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL data);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL data);  // nothing to free; FALSE as on Windows

// Strings of the string tables, in the thread's UI language. Copies at most
// capacity - 1 characters (bytes for the A form, never splitting a
// character), terminates, and returns the count; 0 when the string is
// missing. LoadStringW with capacity 0 stores a read-only pointer to the
// (unterminated) string in *(const WCHAR**)buffer and returns its length.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int capacity);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int capacity);

// The UI language of the calling thread (the user's language until set).
// Setting 0 returns to the user's language. Returns the language now in use.
LANGID SetThreadUILanguage(LANGID language);
LANGID GetThreadUILanguage();

// A BITMAP resource as a GDI bitmap; free it with DeleteObject.
HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name);
HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

// Version resources of a module file, found as LoadLibrary finds it (a bare
// name) or by its path; a module already loaded from that path is used as
// is. The size covers the resource and room for the 8-bit texts that
// VerQueryValueA hands out from the same buffer.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, LPDWORD handle);
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD size, LPVOID data);
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// Sub-blocks: "\" (VS_FIXEDFILEINFO), "\VarFileInfo\Translation",
// "\StringFileInfo\<lang><codepage>\<key>". Texts come back with their
// length in characters including the terminator.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* value, PUINT length);
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* value, PUINT length);
}

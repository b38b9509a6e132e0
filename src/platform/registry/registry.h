// The registry: HKEY_LOCAL_MACHINE for the machine and HKEY_CURRENT_USER for
// each user of it, kept in <machine>/registry. Key names compare without
// regard to case; value names too; value data keep their bytes and type as
// written. Subkeys enumerate in name order (without regard to case), values in
// the order they were first written.
//
// Each hive is one file, rewritten whole through a temporary file and a rename
// under a lock shared by all processes, so it survives a crash and concurrent
// writers do not lose each other's changes. HKEY_CURRENT_USER is the hive of
// the calling thread's identity when the key is opened (impersonation counts).
//
// Access: administrators (and SYSTEM) may write everywhere; other users may
// read HKEY_LOCAL_MACHINE and write their own HKEY_CURRENT_USER. Asking for a
// write right the caller lacks fails with ERROR_ACCESS_DENIED.
#pragma once
#include "platform/security/security.h"
#include "platform/types.h"

using REGSAM = ACCESS_MASK;
using LSTATUS = LONG;

// Only the low 32 bits name a predefined key: the sign-extended
// 0xFFFFFFFF80000001 is HKEY_CURRENT_USER too.
inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));
inline const HKEY HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u));

// Value types.
inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

// Access rights (READ_CONTROL and the generic rights are in security.h).
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM WRITE_DAC = 0x00040000;
inline constexpr REGSAM WRITE_OWNER = 0x00080000;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = 0x00020019;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;

// Options and dispositions of RegCreateKeyExW.
inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

extern "C" {
// Trailing backslashes of subKey are left out. Creating a key needs the
// caller's right to create it, whatever rights the parent handle carries.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
                        LPSECURITY_ATTRIBUTES sa, PHKEY result, LPDWORD disposition);
// Two-call size protocol: data null gives the size in *cbData; a buffer too
// small gives ERROR_MORE_DATA with the size in *cbData; a missing value with
// data null sets *cbData to 0. type and cbData may be one variable: it ends
// holding the size.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD cbData);
// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ data whose byte count leaves out
// the final NUL are stored with one added.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD cbData);
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// *cchName in: the buffer's size in characters; out: the name's length.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved, LPWSTR keyClass,
                      LPDWORD cchClass, PFILETIME lastWrite);
// ERROR_MORE_DATA: with the name too small, only the type and the data size
// needed are set; with only the data too small, the name, its length, the
// type and the data size needed.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD cchName, LPDWORD reserved, LPDWORD type,
                      LPBYTE data, LPDWORD cbData);
LSTATUS RegCloseKey(HKEY key);
}

// Windows base types, limits and error codes of this platform stand-in.
// Widths follow the 64-bit Windows data model: DWORD and LONG are 32-bit,
// BOOL is int, WCHAR is a UTF-16 code unit, handles are pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// Marks a function a driver DLL exports; the DLL's export list decides what
// stays visible.
#define KVDL_EXPORT extern "C" __attribute__((visibility("default")))

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using INT = int;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using BOOL = int;
using BOOLEAN = std::uint8_t;
using CHAR = char;
using UCHAR = unsigned char;
using WCHAR = char16_t;
using LONGLONG = std::int64_t;
using ULONGLONG = std::uint64_t;
using DWORD64 = std::uint64_t;
using INT_PTR = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using LONG_PTR = std::intptr_t;
using ULONG_PTR = std::uintptr_t;
using DWORD_PTR = std::uintptr_t;
using SIZE_T = std::size_t;
using WPARAM = UINT_PTR;
using LPARAM = LONG_PTR;
using LRESULT = LONG_PTR;
using HRESULT = LONG;
using LCID = DWORD;
using LANGID = WORD;
using ATOM = WORD;
using COLORREF = DWORD;
using ACCESS_MASK = DWORD;

using PVOID = void*;
using LPVOID = void*;
using LPCVOID = const void*;
using LPBYTE = BYTE*;
using PBYTE = BYTE*;
using LPDWORD = DWORD*;
using PDWORD = DWORD*;
using LPWORD = WORD*;
using LPLONG = LONG*;
using PLONG = LONG*;
using LPBOOL = BOOL*;
using LPSTR = char*;
using LPCSTR = const char*;
using PSTR = char*;
using PCSTR = const char*;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PWSTR = WCHAR*;
using PCWSTR = const WCHAR*;
using PWCHAR = WCHAR*;

// Handles are distinct pointer types, as with STRICT on Windows.
#define KVDL_DECLARE_HANDLE(name) \
  struct name##__ { int unused; };  \
  using name = name##__*
// Each handle is a pointer to its own empty-bodied struct type, so passing an HDC where an HWND is
// wanted fails to compile. Any of them converts silently to the void pointer HANDLE or HGDIOBJ,
// but the way back needs a cast, which nothing checks.
KVDL_DECLARE_HANDLE(HINSTANCE);
KVDL_DECLARE_HANDLE(HKEY);
KVDL_DECLARE_HANDLE(HWND);
KVDL_DECLARE_HANDLE(HDC);
KVDL_DECLARE_HANDLE(HBITMAP);
KVDL_DECLARE_HANDLE(HRSRC);
KVDL_DECLARE_HANDLE(HICON);
KVDL_DECLARE_HANDLE(HMENU);
KVDL_DECLARE_HANDLE(HPALETTE);
KVDL_DECLARE_HANDLE(HFONT);
KVDL_DECLARE_HANDLE(HBRUSH);
KVDL_DECLARE_HANDLE(HPEN);
#undef KVDL_DECLARE_HANDLE
using HANDLE = void*;
using PHANDLE = HANDLE*;
using LPHANDLE = HANDLE*;
using HMODULE = HINSTANCE;
using HGLOBAL = HANDLE;
using HLOCAL = HANDLE;
using HGDIOBJ = HANDLE;
using PHKEY = HKEY*;
// A generic function pointer; void(*)() converts to any function type
// without a cast warning.
using FARPROC = void (*)();

// BOOL is a plain int, so a function may report success with a nonzero value other than 1. Test
// results against FALSE or zero, not for equality with TRUE.
inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;
// The count includes the terminating NUL, so a buffer of this size holds a path of at most 259
// units.
inline constexpr DWORD MAX_PATH = 260;
// This is const and not constexpr because a constant expression may not contain reinterpret_cast.
// Going through LONG_PTR sets all pointer bits, and since the value is not null, a null test does
// not catch it.
inline const HANDLE INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
inline constexpr DWORD INFINITE = 0xFFFFFFFFu;

// The first argument is the low byte: MAKEWORD(0x34, 0x12) is 0x1234. Each argument is masked to 8
// bits, so excess bits cannot spill into the other half.
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
// The high word is widened to DWORD before the shift, which keeps the shift unsigned. The result
// is signed: MAKELONG(0x5678, 0x1234) is 0x12345678, but a high word of 0x8000 or more gives a
// negative LONG.
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
// The result is unsigned, so a packed coordinate of -1 comes back as 65535. Cast to SHORT where
// the value may be negative.
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)((DWORD_PTR)(l) >> 16))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)((DWORD_PTR)(w) >> 8))
// The sublanguage starts at bit 10: MAKELANGID(0x09, 0x01) is 0x0409. The primary language is not
// masked to its field, so it must stay below 0x400.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define MAKELCID(lgid, srtid) ((DWORD)((((DWORD)((WORD)(srtid))) << 16) | ((DWORD)((WORD)(lgid)))))
#define LANGIDFROMLCID(lcid) ((WORD)(lcid))
// Only the bits above the low 16 decide, so null counts as an integer id too. Make this test
// before reading a resource name as text.
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
// The result is an id dressed as a pointer, 101 becoming address 0x65, and must not be
// dereferenced.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))

// The two halves form one 64-bit count. Join them by shifting the high part; the struct is only
// 4-byte aligned, so casting its address to a ULONGLONG pointer is not valid.
struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};
using LPFILETIME = FILETIME*;
using PFILETIME = FILETIME*;

struct SYSTEMTIME {
  WORD wYear, wMonth, wDayOfWeek, wDay, wHour, wMinute, wSecond, wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
using LPSECURITY_ATTRIBUTES = SECURITY_ATTRIBUTES*;

// LowPart comes first, so the halves line up with QuadPart on a little-endian machine. Only
// HighPart carries the sign: a QuadPart of -1 reads as LowPart 0xFFFFFFFF and HighPart -1.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
};
using PLARGE_INTEGER = LARGE_INTEGER*;

struct POINT { LONG x, y; };
struct SIZE { LONG cx, cy; };
// Right and bottom lie just outside the area, so the width is right - left: {0, 0, 10, 5} covers
// 10 by 5 pixels.
struct RECT { LONG left, top, right, bottom; };
// Same layout as RECT but a separate type, so converting between the two means copying the fields.
struct RECTL { LONG left, top, right, bottom; };
struct POINTL { LONG x, y; };
struct SIZEL { LONG cx, cy; };

// Win32 error codes, with their documented numbers.
enum : DWORD {
  // Both names for zero are the same value, so a switch cannot have a case for each.
  ERROR_SUCCESS = 0,
  NO_ERROR = 0,
  ERROR_INVALID_FUNCTION = 1,
  ERROR_FILE_NOT_FOUND = 2,
  ERROR_PATH_NOT_FOUND = 3,
  ERROR_TOO_MANY_OPEN_FILES = 4,
  ERROR_ACCESS_DENIED = 5,
  ERROR_INVALID_HANDLE = 6,
  ERROR_NOT_ENOUGH_MEMORY = 8,
  ERROR_INVALID_DATA = 13,
  ERROR_OUTOFMEMORY = 14,
  ERROR_INVALID_DRIVE = 15,
  // The list is not strictly in numeric order, so search for a number before adding one.
  ERROR_NO_MORE_FILES = 18,
  ERROR_NOT_SAME_DEVICE = 17,
  ERROR_WRITE_PROTECT = 19,
  ERROR_NOT_READY = 21,
  ERROR_BAD_LENGTH = 24,
  ERROR_WRITE_FAULT = 29,
  ERROR_READ_FAULT = 30,
  ERROR_SHARING_VIOLATION = 32,
  ERROR_LOCK_VIOLATION = 33,
  ERROR_HANDLE_EOF = 38,
  ERROR_HANDLE_DISK_FULL = 39,
  ERROR_NOT_SUPPORTED = 50,
  ERROR_BAD_NETPATH = 53,
  ERROR_FILE_EXISTS = 80,
  ERROR_CANNOT_MAKE = 82,
  ERROR_INVALID_PARAMETER = 87,
  ERROR_BROKEN_PIPE = 109,
  ERROR_BUFFER_OVERFLOW = 111,
  ERROR_DISK_FULL = 112,
  ERROR_CALL_NOT_IMPLEMENTED = 120,
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INVALID_NAME = 123,
  ERROR_INVALID_LEVEL = 124,
  ERROR_MOD_NOT_FOUND = 126,
  ERROR_PROC_NOT_FOUND = 127,
  ERROR_NEGATIVE_SEEK = 131,
  ERROR_DIR_NOT_EMPTY = 145,
  ERROR_BAD_PATHNAME = 161,
  ERROR_ALREADY_EXISTS = 183,
  ERROR_BAD_EXE_FORMAT = 193,
  ERROR_ENVVAR_NOT_FOUND = 203,
  ERROR_FILE_TOO_LARGE = 223,
  ERROR_FILENAME_EXCED_RANGE = 206,
  ERROR_MORE_DATA = 234,
  ERROR_NO_MORE_ITEMS = 259,
  ERROR_DIRECTORY = 267,
  ERROR_NOT_OWNER = 288,
  ERROR_TOO_MANY_POSTS = 298,
  ERROR_MR_MID_NOT_FOUND = 317,
  ERROR_INVALID_ADDRESS = 487,
  ERROR_ARITHMETIC_OVERFLOW = 534,
  ERROR_IO_PENDING = 997,
  ERROR_NOACCESS = 998,
  ERROR_CANTOPEN = 1011,
  ERROR_CANTREAD = 1012,
  ERROR_CANTWRITE = 1013,
  ERROR_FILE_INVALID = 1006,
  ERROR_MAPPED_ALIGNMENT = 1132,
  ERROR_USER_MAPPED_FILE = 1224,
  ERROR_KEY_DELETED = 1018,
  ERROR_RESOURCE_DATA_NOT_FOUND = 1812,
  ERROR_RESOURCE_TYPE_NOT_FOUND = 1813,
  ERROR_RESOURCE_NAME_NOT_FOUND = 1814,
  ERROR_RESOURCE_LANG_NOT_FOUND = 1815,
  ERROR_INVALID_PRINTER_NAME = 1801,
  ERROR_PRINTER_ALREADY_EXISTS = 1802,
  ERROR_INVALID_PRINTER_COMMAND = 1803,
  ERROR_INVALID_DATATYPE = 1804,
  ERROR_INVALID_ENVIRONMENT = 1805,
  ERROR_UNKNOWN_PRINTER_DRIVER = 1797,
  ERROR_INVALID_FORM_NAME = 1902,
  ERROR_INVALID_FORM_SIZE = 1903,
  ERROR_ALREADY_WAITING = 1904,
  ERROR_PRINTER_DELETED = 1905,
  ERROR_INVALID_PRINTER_STATE = 1906,
  ERROR_SPL_NO_STARTDOC = 3003,
  ERROR_INVALID_FLAGS = 1004,
  ERROR_NOT_ALL_ASSIGNED = 1300,
  ERROR_NO_TOKEN = 1008,
  ERROR_BAD_USERNAME = 2202,
  ERROR_NO_UNICODE_TRANSLATION = 1113,
  ERROR_INVALID_WINDOW_HANDLE = 1400,
  ERROR_TIMEOUT = 1460,
  ERROR_INVALID_OWNER = 1307,
  ERROR_PRIVILEGE_NOT_HELD = 1314,
  ERROR_INVALID_ACL = 1336,
  ERROR_INVALID_SID = 1337,
  ERROR_INVALID_SECURITY_DESCR = 1338,
  ERROR_NOT_A_REPARSE_POINT = 4390,
};

// Shell folders and the system's message texts. SHGetFolderPathW answers
// the folders of the machine and of the calling identity (S_FALSE when the
// folder does not exist and CSIDL_FLAG_CREATE was not given; the path is
// filled in either case). FormatMessageW gives the system texts of the
// common error codes (FORMAT_MESSAGE_FROM_SYSTEM), each ending with CR LF;
// other sources are refused with ERROR_INVALID_PARAMETER, an unknown code
// with ERROR_MR_MID_NOT_FOUND.
#pragma once
#include "platform/types.h"

inline constexpr int CSIDL_PERSONAL = 0x0005, CSIDL_APPDATA = 0x001A, CSIDL_LOCAL_APPDATA = 0x001C,
                     CSIDL_COMMON_APPDATA = 0x0023, CSIDL_WINDOWS = 0x0024, CSIDL_SYSTEM = 0x0025,
                     CSIDL_PROGRAM_FILES = 0x0026, CSIDL_PROFILE = 0x0028, CSIDL_FLAG_CREATE = 0x8000;
inline constexpr DWORD SHGFP_TYPE_CURRENT = 0, SHGFP_TYPE_DEFAULT = 1;
inline constexpr DWORD FORMAT_MESSAGE_ALLOCATE_BUFFER = 0x0100, FORMAT_MESSAGE_IGNORE_INSERTS = 0x0200,
                       FORMAT_MESSAGE_FROM_STRING = 0x0400, FORMAT_MESSAGE_FROM_HMODULE = 0x0800,
                       FORMAT_MESSAGE_FROM_SYSTEM = 0x1000, FORMAT_MESSAGE_ARGUMENT_ARRAY = 0x2000,
                       FORMAT_MESSAGE_MAX_WIDTH_MASK = 0x00FF;

extern "C" {
HRESULT SHGetFolderPathW(HWND hwnd, int csidl, HANDLE token, DWORD flags, LPWSTR path);
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, buffer receives a LocalAlloc block
// (the caller frees it with LocalFree). The characters written, without the
// terminator; 0 on failure.
DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size,
                     void* arguments);
}

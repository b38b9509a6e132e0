// Visual styles and the common-controls version, as loaded at run time from
// UxTheme.DLL and comctl32.dll. Themes are off unless the machine's facts
// turn them on (themes=1): then OpenThemeData gives a theme, IsThemeActive
// answers TRUE and comctl32 reports version 6.10 (else 5.82). Drawing a theme
// part paints the classic raised face (sunken for the pressed state 3).
#pragma once
#include "platform/types.h"

struct ThemeTag;
using HTHEME = ThemeTag*;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

struct DLLVERSIONINFO {
  DWORD cbSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformID;
};
static_assert(sizeof(DLLVERSIONINFO) == 20);
inline constexpr DWORD DLLVER_PLATFORM_NT = 2;

using PFN_IsThemeActive = BOOL (*)();
using PFN_OpenThemeData = HTHEME (*)(HWND hwnd, LPCWSTR classList);
using PFN_CloseThemeData = HRESULT (*)(HTHEME theme);
using PFN_DrawThemeBackground = HRESULT (*)(HTHEME theme, HDC dc, int part, int state, const RECT* rect,
                                            const RECT* clip);
using PFN_SetWindowTheme = HRESULT (*)(HWND hwnd, LPCWSTR appName, LPCWSTR idList);
using PFN_DllGetVersion = HRESULT (*)(DLLVERSIONINFO* info);

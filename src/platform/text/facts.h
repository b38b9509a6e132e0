// Facts of the simulated machine that tests and the host set: Windows
// version, users and administrators, the current identity, locale.
// They live in <machine>/facts.ini as plain "key=value" lines.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct MachineFacts {
  DWORD osMajor = 10;
  DWORD osMinor = 0;
  DWORD osBuild = 19045;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  bool server = false;          // a server edition (product type)
  bool terminalServer = false;  // the terminal-server suite is installed
  bool themes = false;          // visual styles are on (UxTheme answers)
  std::u16string computerName = u"KVDLPC";
  std::u16string user = u"user";            // the interactive user of this machine
  std::vector<std::u16string> admins = {u"admin"};  // members of Administrators
  LCID userLcid = 0x0409;
  LCID systemLcid = 0x0409;
  UINT ansiCodePage = 1252;
};

// The facts of the current machine, read on first use and after SetFacts.
const MachineFacts& Facts();
// Replaces the facts and writes them to the machine folder.
bool SetFacts(const MachineFacts& facts);
// Re-reads the facts file (after another process or the host changed it).
void ReloadFacts();
// Whether the current machine's facts file is sound: ERROR_SUCCESS; the read
// error (ERROR_FILE_NOT_FOUND when there is none); ERROR_INVALID_DATA when a
// line is neither blank, a comment nor "key=value" with a well-formed value
// (badLine: the first such line, from 1). Facts() skips such lines.
DWORD CheckFactsFile(std::size_t& badLine);

// The identity the calling thread runs as: the process user unless the thread
// impersonates. The spooler runs as "SYSTEM", which counts as administrator.
std::u16string CurrentUserName();
// The same name copied into buffer with its terminator when it fits chars
// (the buffer is left alone otherwise); answers the name's length.
std::size_t CopyCurrentUserName(char16_t* buffer, std::size_t chars);
bool CurrentUserIsAdmin();
bool IsAdmin(const std::u16string& user);
// Sets the process user (tests, the host's --user).
void SetProcessUser(const std::u16string& user);
// Switches the calling thread to another identity; an empty name returns it
// to the process user.
void SetThreadIdentity(const std::u16string& user);
// Takes the identity over without allocating (a client token's, handed back).
void SetThreadIdentity(std::u16string&& user) noexcept;
std::u16string ThreadIdentity();  // empty unless impersonating

// A user's name as a host file-name stem, for per-user files of the machine
// (registry hive, protection key): folded to upper case, letters, digits, '-'
// and '_' kept, every other byte of its UTF-8 form written %XX, so no name can
// climb out of its folder or collide with another. Empty when the stem would
// be longer than 200 bytes or the name is empty.
std::string UserFileStem(const std::u16string& user);

// Profile folder of a user, as a Windows path: C:\Users\<user>.
std::u16string UserProfileDirectory(const std::u16string& user);

}  // namespace plat

// ---- Windows calls over the facts -------------------------------------

struct OSVERSIONINFOW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
};
struct OSVERSIONINFOEXW {
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
};
static_assert(sizeof(OSVERSIONINFOW) == 276);
static_assert(sizeof(OSVERSIONINFOEXW) == 284);
using LPOSVERSIONINFOW = OSVERSIONINFOW*;
using LPOSVERSIONINFOEXW = OSVERSIONINFOEXW*;

inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
inline constexpr BYTE VER_NT_WORKSTATION = 1;
inline constexpr BYTE VER_NT_DOMAIN_CONTROLLER = 2;
inline constexpr BYTE VER_NT_SERVER = 3;
inline constexpr WORD VER_SUITE_TERMINAL = 0x0010;
inline constexpr WORD VER_SUITE_SINGLEUSERTS = 0x0100;
// VerifyVersionInfoW type bits and conditions.
inline constexpr DWORD VER_MINORVERSION = 0x01;
inline constexpr DWORD VER_MAJORVERSION = 0x02;
inline constexpr DWORD VER_BUILDNUMBER = 0x04;
inline constexpr DWORD VER_PLATFORMID = 0x08;
inline constexpr DWORD VER_SERVICEPACKMINOR = 0x10;
inline constexpr DWORD VER_SERVICEPACKMAJOR = 0x20;
inline constexpr DWORD VER_SUITENAME = 0x40;
inline constexpr DWORD VER_PRODUCT_TYPE = 0x80;
inline constexpr BYTE VER_EQUAL = 1;
inline constexpr BYTE VER_GREATER = 2;
inline constexpr BYTE VER_GREATER_EQUAL = 3;
inline constexpr BYTE VER_LESS = 4;
inline constexpr BYTE VER_LESS_EQUAL = 5;
inline constexpr BYTE VER_AND = 6;
inline constexpr BYTE VER_OR = 7;
inline constexpr DWORD ERROR_OLD_WIN_VERSION = 1150;

using LCTYPE = DWORD;
inline constexpr LCTYPE LOCALE_ILANGUAGE = 0x0001;
inline constexpr LCTYPE LOCALE_SENGLANGUAGE = 0x1001;
inline constexpr LCTYPE LOCALE_ICOUNTRY = 0x0005;
inline constexpr LCTYPE LOCALE_SENGCOUNTRY = 0x1002;
inline constexpr LCTYPE LOCALE_IDEFAULTANSICODEPAGE = 0x1004;
inline constexpr LCTYPE LOCALE_IDEFAULTCODEPAGE = 0x000B;
inline constexpr LCTYPE LOCALE_SDECIMAL = 0x000E;
inline constexpr LCTYPE LOCALE_IMEASURE = 0x000D;
inline constexpr LCTYPE LOCALE_SISO639LANGNAME = 0x0059;
inline constexpr LCTYPE LOCALE_SISO3166CTRYNAME = 0x005A;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
inline constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

extern "C" {
BOOL GetVersionExW(LPOSVERSIONINFOW info);  // takes OSVERSIONINFOW or OSVERSIONINFOEXW by its size field
BOOL VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, ULONGLONG conditionMask);
ULONGLONG VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition);
BOOL GetUserNameW(LPWSTR buf, LPDWORD cch);  // cch in and out, NUL included
BOOL GetComputerNameW(LPWSTR buf, LPDWORD cch);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
LANGID GetUserDefaultUILanguage();
LCID GetThreadLocale();
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR buf, int cch);
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR buf, int cch);
}

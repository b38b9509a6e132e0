// GetTempPathW and GetTempFileNameW.
#include <atomic>
#include <cstdio>

#include "platform/api_edge.h"
#include "platform/sync/clock.h"
#include "platform/files/files.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/text/machine.h"
#include "platform/text/text.h"

namespace {

// The value of an environment variable, empty when unset.
std::u16string Env(const char16_t* name) {
  WCHAR buf[MAX_PATH + 1];
  DWORD n = GetEnvironmentVariableW(name, buf, MAX_PATH + 1);
  // A value longer than MAX_PATH units makes the call return the size it needs, which is above
  // MAX_PATH, so it counts as unset and GetTempPathW goes on to its next choice.
  return n > 0 && n <= MAX_PATH ? std::u16string(buf, n) : std::u16string();
}

// Shared by all threads, so calls within one clock tick start at different numbers.
std::atomic<unsigned> g_nextUnique{0};

}  // namespace

extern "C" DWORD GetTempPathW(DWORD cch, LPWSTR buf) {
  return plat::ApiEdge<DWORD>(0, [&]() -> DWORD {
    std::u16string path = Env(u"TMP");
    if (path.empty()) path = Env(u"TEMP");
    if (path.empty()) path = Env(u"USERPROFILE");
    if (path.empty()) path = plat::WindowsDirectory();
    if (path.back() != u'\\') path += u'\\';
    // The size asked for counts the terminator, the length on success does not: for "C:\Temp\" a
    // cch of 8 gives 9 and a cch of 9 gives 8.
    if (!buf || cch <= path.size()) return static_cast<DWORD>(path.size() + 1);
    plat::WCopy(buf, cch, path);
    return static_cast<DWORD>(path.size());
  });
}

extern "C" UINT GetTempFileNameW(LPCWSTR pathName, LPCWSTR prefixString, UINT unique, LPWSTR tempFileName) {
  return plat::ApiEdge<UINT>(0, [&]() -> UINT {
    if (!pathName || !tempFileName) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    std::u16string folder(pathName, plat::WLenMax(pathName, MAX_PATH));
    // An empty folder stays empty, since a lone backslash would turn a relative name into one at
    // the root.
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    std::u16string prefix = prefixString ? std::u16string(prefixString, plat::WLenMax(prefixString, 3)) : u"";
    // The name: folder, prefix, up to four hex digits, ".TMP" (at most
    // 3 + 4 + 4 units after the folder).
    if (folder.size() + 3 + 4 + 4 >= MAX_PATH) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    auto nameOf = [&](unsigned number) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "%X", number & 0xFFFFu);
      return folder + prefix + plat::FromUtf8(hex) + u".TMP";
    };
    // A number given by the caller only forms the name; no file is made or looked for.
    if (unique != 0) {
      plat::WCopy(tempFileName, MAX_PATH, nameOf(unique));
      return unique;
    }
    // Try the numbers after a starting point until a new file can be made.
    unsigned start = (static_cast<unsigned>(GetTickCount()) + g_nextUnique++) & 0xFFFFu;
    for (unsigned i = 0; i < 0x10000; ++i) {
      unsigned number = (start + i) & 0xFFFFu;
      // Zero is the failure result, so it cannot serve as a number.
      if (number == 0) continue;
      std::u16string name = nameOf(number);
      // CREATE_NEW tests and claims the name in one step; the empty file stays to hold it.
      HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        plat::WCopy(tempFileName, MAX_PATH, name);
        SetLastError(ERROR_SUCCESS);
        return number;
      }
      DWORD err = GetLastError();
      // Without the folder no other number can succeed.
      if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
      }
      if (err != ERROR_FILE_EXISTS && err != ERROR_ACCESS_DENIED) return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
  });
}

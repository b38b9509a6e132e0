// Tests of the operating system and the process.
#include "code64/ui64/entry/system_checks.h"

#include <string>
#include <string_view>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_context.h"
#include "platform/modules/modules.h"
#include "platform/win32.h"

// Answers two yes-or-no questions, whether Windows reports version 5.0 with service pack 4 and
// whether the process runs from explorer.exe in the Windows directory; a failed query counts as
// no.
int UiIsWin2000Sp4() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof(v);
  if (!GetVersionExW(reinterpret_cast<LPOSVERSIONINFOW>(&v))) return 0;
  return v.dwMajorVersion == 5 && v.dwMinorVersion == 0 && v.wServicePackMajor == 4 ? 1 : 0;
}

int UiIsExplorerProcess() {
  WCHAR module[kPathChars] = {};
  DWORD n = GetModuleFileNameW(nullptr, module, kPathChars);
  // A length that reaches the buffer size means the path was cut short.
  if (n == 0 || n >= static_cast<DWORD>(kPathChars)) return 0;
  std::u16string windows = kvdl_text::WindowsDirText();
  if (windows.empty()) return 0;
  return kvdl_text::EqualI(std::u16string_view(module, n), windows + u"\\explorer.exe") ? 1 : 0;
}

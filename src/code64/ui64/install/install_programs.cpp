// Programs of the driver package run at installation.
#include "code64/ui64/install/install_programs.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/install_data.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;

constexpr const WCHAR* kExpandSection = u"Expand File";
// "SystemDir%d" / "DriverDir%d" with any int index fit 64 characters.
constexpr int kKeyChars = 64;

// One list of the section: its count key and the stem of its entry keys.
struct ProgramList {
  const WCHAR* countKey;
  const char* keyStem;
};
constexpr ProgramList kSystemList{u"SystemDirfiles", "SystemDir"};
constexpr ProgramList kDriverList{u"DriverDirfiles", "DriverDir"};

// "<stem><index>" as the ini key.
std::u16string EntryKey(const ProgramList& list, int index) {
  char key[kKeyChars];
  std::snprintf(key, sizeof key, "%s%d", list.keyStem, index);
  std::u16string out;
  for (const char* p = key; *p != 0; ++p) out += static_cast<WCHAR>(*p);
  return out;
}

// Starts one program hidden in the working folder and waits for it; one
// that outlives the bound is ended.
void RunProgram(const std::u16string& program, const std::u16string& folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_HIDE;
  PROCESS_INFORMATION process{};
  WCHAR commandLine[1] = {0};
  if (!CreateProcessW(program.c_str(), commandLine, nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                      &process))
    return;
  if (WaitForSingleObject(process.hProcess, kExpandProgramTimeoutMs) == WAIT_TIMEOUT) {
    TerminateProcess(process.hProcess, 1);
    WaitForSingleObject(process.hProcess, kExpandProgramTimeoutMs);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// Runs the entries of one list in the working folder.
void RunList(SettingsContext* ctx, const ProgramList& list, int count, const std::u16string& folder) {
  for (int i = 1; i <= count; ++i) {
    WCHAR value[kMaxPathChars] = {};
    IniGetString(kExpandSection, EntryKey(list, i).c_str(), u"", value, kMaxPathChars, CtxGetDriverIniPath(ctx));
    std::u16string_view name = Bounded(value, kMaxPathChars);
    // Only a file of the driver directory itself runs: a value may not
    // climb out of it or name a link that leads elsewhere.
    if (name.empty() || !InstIsPlainLeaf(name)) continue;
    std::u16string program = std::u16string(Bounded(CtxGetDriverDir(ctx), kPathChars)) + std::u16string(name);
    if (program.size() >= static_cast<std::size_t>(kMaxPathChars)) continue;
    DWORD attributes = GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        EnvIsLinkedName(program.c_str()))
      continue;
    RunProgram(program, folder);
  }
}

}  // namespace

void InstRunExpandPrograms(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  const WCHAR* ini = CtxGetDriverIniPath(ctx);
  int systemCount = static_cast<int>(IniGetInt(kExpandSection, kSystemList.countKey, 0, ini));
  int driverCount = static_cast<int>(IniGetInt(kExpandSection, kDriverList.countKey, 0, ini));
  if (systemCount == 0 && driverCount == 0) return;
  if (systemCount > 0) {
    std::u16string system = kvdl_text::SystemDirText();
    if (!system.empty()) RunList(ctx, kSystemList, systemCount, system);
  }
  if (driverCount > 0) {
    std::u16string driverDir(Bounded(CtxGetDriverDir(ctx), kPathChars));
    if (!driverDir.empty()) RunList(ctx, kDriverList, driverCount, driverDir);
  }
}

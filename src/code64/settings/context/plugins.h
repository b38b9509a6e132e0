// The plug-in registry: plug-ins of a kind listed in the machine's registry
// (HKLM\Software\TARVO\KvdlPlugins\<kind>\<id>) and in KVDLPLUG.ini in the
// driver directory, read into one list of records; the ZulmoUI page plug-in
// tests; and the settings functions that UI-control plug-ins claim.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

inline constexpr const WCHAR* kPluginRegKey = u"Software\\TARVO\\KvdlPlugins";
inline constexpr const char* kPluginIniName = "KVDLPLUG.ini";
// Kinds in use.
inline constexpr const char* kPluginKindUiControl = "UIControl";
inline constexpr const char* kPluginKindZulmo = "ZulmoUI";
inline constexpr const char* kPluginKindFilter = "iKVDLFilter";
// The ZulmoUI page plug-in's identifier (a setting of the build).
inline constexpr const char* kZulmoPluginId = "com.tarvo.kvdl.zulmoui";
// Ids hold at most 250 characters; registry texts are taken when shorter
// than 252 bytes; install paths from the list file at most 250 characters.
inline constexpr int kPluginIdMaxChars = 250;
inline constexpr int kPluginRegTextBytes = 252;
inline constexpr int kPluginIniPathMaxChars = 250;
// The list file's Count is read up to this many entries.
inline constexpr int kPluginIniMaxCount = 1024;
// Printer data of the plug-ins enabled for a printer.
inline constexpr const WCHAR* kPluginIdCountValue = u"PluginIDCount";
inline constexpr int kPluginIdValueBytes = 260;

// One registered plug-in; narrow strings in the ANSI code page, owned by the
// record (MemAllocZero), null when absent.
struct PluginRecord {
  char* id;
  char* name;
  char* installPath;  // an absolute local path, or null
  std::uint32_t forceRaw;
  std::uint32_t perPrinter;
};
// A counted list of records, packed: registry rows first, then list-file rows.
struct PluginList {
  std::uint32_t count;
  PluginRecord** rows;
};
// The same shape with narrow ids, used while building.
struct PluginIdList {
  std::uint32_t count;
  char** ids;
};

// kind: narrow; driverDir: narrow, without its trailing backslash. Null when
// neither source lists a plug-in, or on failure.
PluginList* PlugEnumerate(const char* kind, const char* driverDir);
int PlugFreeList(PluginList* list);
int PlugFreeIdList(PluginIdList* list);

// 1 when the printer data PluginIDCount / PluginID%d name the ZulmoUI id.
int PlugIsZulmoListed(SettingsContext* ctx);
// 1 when the ZulmoUI plug-in is registered with an install path; the path
// goes into buffer (260 bytes) when one is given.
int PlugGetZulmoPath(SettingsContext* ctx, char* buffer);

// UI-control plug-ins: UICTRLGetInterface(256, out interface) answers
// non-zero with the interface; UICTRLDisposeInterface(interface).
inline constexpr const char* kUiCtrlGetExport = "UICTRLGetInterface";
inline constexpr const char* kUiCtrlDisposeExport = "UICTRLDisposeInterface";
inline constexpr std::uint32_t kUiCtrlVersion = 256;
enum UiCtrlFunction : std::uint32_t {
  UiCtrlFunctionCopyGuard = 1,
  UiCtrlFunctionWaterMark = 2,
};
struct UiControlInterface {
  void* reserved[2];  // not used by the settings library
  BOOL (*open)(HANDLE printer, void** instance);
  void (*close)(void* instance);
  BOOL (*ask)(void* instance, std::uint32_t function, std::uint32_t* claimed);
};
// The exports take the interface untyped, as the plug-in declares them.
using UiCtrlGetInterfaceProc = BOOL (*)(std::uint32_t version, void** iface);
using UiCtrlDisposeInterfaceProc = BOOL (*)(void* iface);

// Items 541 and 542 := whether a UI-control plug-in claims the copy guard
// and the watermark; a claimed function's own switch (79, 60) := 0.
void PlugApplyUiControlFlags(SettingsContext* ctx);

// Whether a narrow path is one a plug-in may be loaded from: an absolute
// local drive path ("C:\..."), not UNC, no ".." component, no further ':'.
bool PlugIsSafeInstallPath(const char* path);

// The feature modules: a fixed table of ten rows per DLL, each context's
// copy of it (its HookList), the walk that hands commands and events to the
// rows in order, and the values of the hook items that rules read.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/ucf_events.h"

// A handler answers 0 when the code is not its own (or when the higher rows
// are to see it too) and non-zero when it handled the code.
using UcfCommandHandler = std::uint32_t (*)(SettingsContext* ctx, std::uint16_t code, void* buffer);
using UcfUiHandler = std::uint32_t (*)(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                       std::uint32_t message, std::uint64_t wParam, std::int64_t lParam,
                                       void* buffer);
using UcfEventHandler = std::uint32_t (*)(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer);

struct UcfModule {
  std::int64_t bufferSize;  // bytes of the module's private buffer; 0 none
  void* buffer;             // null in the static table, the context's own in a HookList
  UcfCommandHandler onCommand;
  UcfUiHandler onUi;  // called only by the UI DLL's property-sheet engine
  UcfEventHandler onEvent;
};
static_assert(sizeof(UcfModule) == 40);

// The rows in their order of priority.
enum UcfModuleRow : int {
  UcfRowPresets = 0,
  UcfRowStamps = 1,
  UcfRowQuality = 2,
  UcfRowCustomSize = 3,
  UcfRowChapters = 4,
  UcfRowPaperOptions = 5,
  UcfRowFonts = 6,
  UcfRowSummary = 7,
  UcfRowLocks = 8,
  UcfRowJobType = 9,
};
inline constexpr std::int32_t kUcfModuleCount = 10;
// Sends running inside one another on one context (a module resending a
// command, an event whose handler sends another); a deeper send is dropped
// and leaves its payload as the sender set it.
inline constexpr std::int32_t kUcfMaxSendDepth = 8;

// The DLL's module table and its row count. Each DLL installs its own table
// at process attach (the UI DLL its feature pages' rows); without one the
// settings side's rows serve. Null restores the settings side's.
const UcfModule* GetUcfModuleTable(std::int32_t* count);
void UcfSetModuleTable(const UcfModule* rows, std::int32_t count);

// Creation and release of a context's HookList; event 1 is the first and
// event 2 the last event its modules see.
void UcfInstallModules(SettingsContext* ctx);
void UcfRemoveModules(SettingsContext* ctx);

// The walk from row 0 upward; the first non-zero answer ends it. A context
// without rows ignores every code.
void UcfSendCommand(SettingsContext* ctx, std::uint16_t code);
void UcfSendEvent(SettingsContext* ctx, std::uint32_t code, void* payload);

// The hook items wdmJudgeHookUcf00 (1260) to wdmJudgeHookUcf915 (1419):
// 1260 + 16 x module + bit.
inline constexpr std::uint16_t kUcfHookCmmBuiltIn = 1292;
inline constexpr std::uint16_t kUcfHookCmmFull = 1293;
inline constexpr std::uint16_t kUcfHookCmmFileReadable = 1294;
inline constexpr std::uint16_t kUcfHookSeparationShort = 1404;
std::int32_t JudgeUcfHook(SettingsContext* ctx, std::uint16_t itemId);

// Puts the dispatch behind the settings core's event seam and the hook
// items behind the rule evaluator's source (process attach).
void UcfInstallSeams();

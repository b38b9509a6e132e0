// The UI DLL's table of the ten feature modules. The settings library's
// handlers serve unchanged where the UI adds nothing; where a row's UI
// handler shares codes with the library's handler of that row it hands those
// codes to it. The UI's own hooks and handlers answer 0 until the feature
// pages fill them.
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/ui64/pages/covers/cover_module.h"
#include "code64/ui64/pages/fonts/font_subst.h"
#include "code64/ui64/pages/free_sizes/free_sizes.h"
#include "code64/ui64/pages/job_fields/job_field_pages.h"
#include "code64/ui64/pages/job_fields/job_fields.h"
#include "code64/ui64/pages/locks/lock_module.h"
#include "code64/ui64/pages/options/option_dialog.h"
#include "code64/ui64/pages/presets/preset_page.h"
#include "code64/ui64/pages/quality/quality_page.h"
#include "code64/ui64/pages/stamps/stamp_module.h"
#include "code64/ui64/pages/summary/settings_summary.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

// A handler not filled yet: every code is another row's.
std::uint32_t NoCommand(SettingsContext*, std::uint16_t, void*) { return 0; }
std::uint32_t NoEvent(SettingsContext*, std::uint32_t, void*, void*) { return 0; }

// Row 9: the library's events; the hidden-functions click (14) is the UI's.
std::uint32_t JobEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  if (code == UcfEvHiddenClick) return JobHiddenFunctionsEvent(ctx, payload);
  return UcfJobOnEvent(ctx, code, payload, buffer);
}

// The chapter module keeps its 8-byte buffer; the others keep their state in
// the context's UI record.
constexpr UcfModule kUiModules[kUcfModuleCount] = {
    {0, nullptr, NoCommand, PresetControlHook, PresetStateHook},     // presets
    {0, nullptr, UcfStampsOnCommand, StampControlHook, StampStateHook},  // stamps, overlays, margins
    {0, nullptr, QualityCommand, QualityControlHook, UcfQualityOnEvent},  // print quality and colour profiles
    {0, nullptr, FreeSizeCommand, FreeSizeControlHook, UcfCustomSizeOnEvent},  // custom paper and print sizes
    {8, nullptr, ChaptersCommand, CoverControlHook, ChaptersEvent},  // covers, separator sheets, chapters
    {0, nullptr, NoCommand, OptionControlHook, OptionStateEvent},    // installable options and tray paper
    {0, nullptr, NoCommand, FontControlHook, UcfFontsOnEvent},       // font substitution
    {0, nullptr, NoCommand, SummaryControlHook, NoEvent},            // settings summary
    {0, nullptr, LockCommand, LockControlHook, LockEventHook},       // limitation and locks
    {0, nullptr, JobFieldCommand, JobFieldControlHook, JobEvent},    // job type, storage, authentication
};

// The rows (bit n for row n) whose UI hook leaves a control's message alone
// (answers 0 and changes nothing). Every row leaves the hit test, as no
// feature page acts on where the pointer is over a control, and the combo
// box's read-only questions (count, selection, top entry, an entry's text,
// its length and its data), which a list's refresh asks for each entry it
// holds: each hook acts only on its own codes (WM_COMMAND and the hook's
// commands, WM_DRAWITEM, the paint, focus, key and mouse messages, the init
// and refresh codes), none of which is one of these.
constexpr std::uint32_t kEveryRow = (1u << kUcfModuleCount) - 1;

}  // namespace

const UcfModule* UiGetModuleTable() { return kUiModules; }

std::uint32_t UiRowsLeavingControlMessage(std::uint32_t message) {
  // Asked for every message of a control: one switch.
  switch (message) {
    case WM_NCHITTEST:
    case CB_GETCOUNT:
    case CB_GETCURSEL:
    case CB_GETTOPINDEX:
    case CB_GETLBTEXT:
    case CB_GETLBTEXTLEN:
    case CB_GETITEMDATA:
      return kEveryRow;
    default:
      return 0;
  }
}

void UiInstallModuleTable() { UcfSetModuleTable(kUiModules, kUcfModuleCount); }

// The re-initialisation lists and the foreign-subclass workaround.
#include "code64/ui64/sheet/reinit_lists.h"

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/sheet/control_types.h"

namespace {

// Re-runs control initialisation for fixed sets of page and control ids. Each refresh hands a
// zero-ended table to one walker, which resolves every pair through a shared lookup and passes
// over pages without a window. The preset and stamp refreshes first correct the stored value or
// empty the combo, because the initialisation that follows works from that state. The subclass
// workaround is independent of the tables and changes only window procedures.
constexpr ReinitPair kTrayControls[] = {{1001, 2007}, {1002, 2007}, {0, 0}};
constexpr ReinitPair kPaperControls[] = {{1001, 2017}, {1001, 2023}, {1002, 2017}, {1002, 2053}, {0, 0}};
constexpr ReinitPair kOutputControls[] = {{1001, 2011}, {1002, 2066}, {0, 0}};
constexpr ReinitPair kNupDuplexControls[] = {{1003, 2085}, {1003, 2087}, {0, 0}};
constexpr ReinitPair kPresetControls[] = {
    {1007, 2139}, {1001, 2001}, {1002, 2036}, {1002, 2388}, {1003, 2078}, {1003, 2389},
    {1004, 2095}, {1004, 2390}, {4016, 2921}, {4016, 2924}, {4030, 3112}, {4030, 3113},
    {1005, 2109}, {1005, 2391}, {1042, 2713}, {1042, 2733}, {0, 0}};
// The preset lists, checked against the preset count first.
constexpr ReinitPair kPresetLists[] = {{1007, 2139}, {1001, 2001}, {0, 0}};
// Value id of the first preset entry; subtracting it gives a zero-based index, so 121 is index 2.
constexpr std::uint16_t kPresetFirstValue = 119;
constexpr std::uint16_t kStampPage = 1003;
constexpr std::uint16_t kStampCombo = 2089;

// Null when the page is unknown or has no window, and pageOut is then left untouched; callers test
// the returned control before using the page.
ControlEntry* OpenControl(SettingsContext* ctx, const ReinitPair& pair, PageDescriptor** pageOut) {
  PageDescriptor* page = CtxFindPage(ctx, static_cast<std::int16_t>(pair.pageId));
  if (page == nullptr || page->hwnd == nullptr) return nullptr;
  *pageOut = page;
  return CtxFindControlById(ctx, page, static_cast<std::int16_t>(pair.controlId));
}

// The two host window classes known to subclass the dialog controls.
constexpr const char16_t* kForeignHosts[] = {u"CorelDRAW 8.0", u"CorelDRAW 9.0"};
constexpr int kClassNameChars = 48;

BOOL CALLBACK RestoreClassProc(HWND child, LPARAM) {
  WCHAR name[kClassNameChars + 1] = {};
  if (GetClassNameW(child, name, kClassNameChars) <= 0) return TRUE;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // The null instance looks up system classes such as buttons and list boxes; a child whose class
  // is not found this way keeps its procedure.
  if (GetClassInfoExW(nullptr, name, &wc) && wc.lpfnWndProc != nullptr) {
    SetWindowLongPtrW(child, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wc.lpfnWndProc));
  }
  // TRUE on every path keeps the enumeration going past a child that could not be restored.
  return TRUE;
}

}  // namespace

void DlgReinitControls(SettingsContext* ctx, const ReinitPair* list) {
  if (ctx == nullptr || list == nullptr) return;
  // Only a page id of 0 stops the walk, so every list must end with {0, 0}.
  for (const ReinitPair* p = list; p->pageId != 0; ++p) {
    PageDescriptor* page = nullptr;
    ControlEntry* control = OpenControl(ctx, *p, &page);
    if (control != nullptr) CtlInitControl(ctx, page, control);
  }
}

void DlgRefreshTrayControls(SettingsContext* ctx) { DlgReinitControls(ctx, kTrayControls); }
void DlgRefreshPaperControls(SettingsContext* ctx) { DlgReinitControls(ctx, kPaperControls); }
void DlgRefreshOutputControls(SettingsContext* ctx) { DlgReinitControls(ctx, kOutputControls); }
void DlgRefreshNupDuplexControls(SettingsContext* ctx) { DlgReinitControls(ctx, kNupDuplexControls); }

void DlgRefreshPresetControls(SettingsContext* ctx) {
  if (ctx == nullptr) return;
  const std::int64_t count = PrsGetPresetCount(ctx);
  for (const ReinitPair* p = kPresetLists; p->pageId != 0; ++p) {
    PageDescriptor* page = nullptr;
    ControlEntry* control = OpenControl(ctx, *p, &page);
    if (control == nullptr || control->item == nullptr) continue;
    // Signed arithmetic: a value id below 119 gives a negative index and is left alone. With 3
    // presets, 121 gives 2 and stays, while 122 gives 3 and falls back to 119.
    const auto index = static_cast<std::int64_t>(CtxReadItemValueId(ctx, control->item)) - kPresetFirstValue;
    if (index >= count) CtxWriteItemValueId(ctx, control->item, kPresetFirstValue);
  }
  // Runs after the correction, so the controls are initialised from values already within the
  // preset count.
  DlgReinitControls(ctx, kPresetControls);
}

void DlgRefreshStampControls(SettingsContext* ctx) {
  if (ctx == nullptr || PrsCurrentStampIndex(ctx) == -1) return;
  const ReinitPair stamp{kStampPage, kStampCombo};
  PageDescriptor* page = nullptr;
  ControlEntry* control = OpenControl(ctx, stamp, &page);
  if (control == nullptr) return;
  // Drops the old entries and the selection; a control without a window skips this but is still
  // initialised.
  if (control->hwnd != nullptr) SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
  CtlInitControl(ctx, page, control);
}

void DlgUndoForeignSubclass(SettingsContext*, HWND hwnd) {
  if (hwnd == nullptr) return;
  bool found = false;
  // Matches top-level windows by class name, whatever their title or process.
  for (const char16_t* host : kForeignHosts) found = found || FindWindowW(host, nullptr) != nullptr;
  // The enumeration also reaches nested children, but not hwnd itself.
  if (found) EnumChildWindows(hwnd, RestoreClassProc, 0);
}

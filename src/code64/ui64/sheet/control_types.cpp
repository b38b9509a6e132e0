// The control-type table and its dispatchers, and the refreshes of the
// passive kinds.
#include "code64/ui64/sheet/control_types.h"

#include <algorithm>
#include <iterator>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/bar_controls.h"
#include "code64/ui64/sheet/button_controls.h"
#include "code64/ui64/sheet/control_input.h"
#include "code64/ui64/sheet/edit_controls.h"
#include "code64/ui64/sheet/list_controls.h"
#include "code64/ui64/sheet/message_format.h"
#include "code64/ui64/sheet/ui_hooks.h"

namespace {

// Routes the work on a settings page's controls to handlers looked up by control type in one
// constant table. Set-up, refresh and the two dispatch functions ask the UI hooks first and go on
// to the table only when the hooks leave the work to them. Set-up can be postponed: CtlInitControl
// leaves a flag in the entry's lockFlags, and CtlInitOwedEntries later acts on it. On one page the
// display unit held in the settings context is swapped around each handler call. The passive kinds
// are refreshed here as well, by loading a text or by invalidating the window.
constexpr std::uint16_t kPresetIconList = 2001;

// The 34 rows in their lookup order. The passive kinds share one refresh;
// the control-kind handlers fill the other slots as they are built. Every
// kind but the push buttons takes the common window procedure; the push
// buttons take it once their window is bound.
constexpr ControlType kControlTypes[kControlTypeCount] = {
    {1, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {2, CtlCycleValue, nullptr, CtlInvalidateRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {3, CtlCycleValue, nullptr, CtlValuePictureRefresh, nullptr, nullptr, CtlSubclassProc},
    {4, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {5, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {6, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {21, nullptr, CtlButtonInit, CtlStaticRefresh, CtlButtonCommand, CtlButtonMessage, CtlButtonSubclassProc},
    {24, nullptr, CtlCaptionButtonInit, CtlStaticRefresh, CtlButtonCommand, CtlButtonMessage, CtlButtonSubclassProc},
    {22, CtlCheckActivate, nullptr, CtlCheckRefresh, CtlCheckCommand, nullptr, CtlSubclassProc, true},
    {41, CtlRadioActivate, nullptr, CtlRadioRefresh, CtlRadioCommand, nullptr, CtlSubclassProc, true},
    {42, nullptr, CtlListInit, CtlListSelectValue, CtlListCommand, nullptr, CtlSubclassProc, true},
    {43, nullptr, CtlComboInit, CtlComboSelectValue, CtlComboCommand, nullptr, CtlSubclassProc, true},
    {44, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {45, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {46, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {47, nullptr, CtlImageListInit, nullptr, CtlListCommand, CtlImageListMessage, CtlSubclassProc, true},
    {48, nullptr, CtlComboInit, CtlComboRefresh, CtlComboCommand, CtlComboMessage, CtlSubclassProc, true},
    {49, nullptr, CtlImageListInit, nullptr, CtlListCommand, CtlCheckListMessage, CtlSubclassProc, true},
    {50, nullptr, CtlIconListInit, nullptr, CtlIconListCommand, CtlIconListMessage, CtlSubclassProc},
    {61, nullptr, CtlTextEditInit, CtlTextEditRefresh, CtlTextEditCommand, nullptr, CtlSubclassProc},
    {62, nullptr, CtlTextEditInit, CtlTextEditRefresh, CtlTextEditCommand, nullptr, CtlSubclassProc},
    {63, nullptr, CtlNumEditInit, CtlNumEditRefresh, CtlNumEditCommand, CtlNumEditMessage, CtlSubclassProc},
    {23, nullptr, CtlSpinBarInit, CtlSpinBarRefresh, nullptr, CtlSpinBarMessage, CtlSubclassProc},
    {64, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {65, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {81, nullptr, CtlSpinBarInit, CtlSpinBarRefresh, nullptr, CtlSpinBarMessage, CtlSubclassProc},
    {82, nullptr, CtlSliderInit, CtlScrollBarRefresh, nullptr, CtlSliderMessage, CtlSubclassProc},
    {83, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {84, nullptr, CtlSliderInit, CtlSliderRefresh, nullptr, CtlSliderMessage, CtlSubclassProc},
    {85, nullptr, CtlTrackBarInit, CtlTrackBarRefresh, nullptr, CtlTrackBarMessage, CtlSubclassProc},
    {101, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {102, nullptr, nullptr, CtlStaticRefresh, nullptr, nullptr, CtlSubclassProc, true},
    {104, nullptr, CtlTabInit, nullptr, nullptr, CtlTabMessage, CtlSubclassProc},
    {105, nullptr, CtlTreeInit, nullptr, nullptr, CtlTreeMessage, CtlSubclassProc},
};

// Only the value 1 in the low two bits counts: state 5 (binary 101) matches, while 2 and 3 do not.
// DlgControlAtPoint is stricter and passes over any nonzero value.
bool IsHiddenOne(const ControlEntry* control) { return (control->state & 0x3) == 1; }

// The custom-size dialog shows its sizes in three groups: the millimetre
// edits and spins always in millimetres, the inch ones always in inches, the
// third group in the unit the user chose for display. While a control of a
// fixed group works, the context's display unit is that group's; the stored
// unit is put back when it is done, unmarked (nothing was set).
constexpr std::uint16_t kFreeSizePage = 1017;
constexpr std::uint16_t kMmControls[] = {2220, 2221, 2224, 2225};
constexpr std::uint16_t kInchControls[] = {2392, 2393, 2394, 2395};

// Works by scope: the constructor swaps the unit byte and the destructor puts it back, so an
// instance must be declared before the handler call and live until it returns. An instance that
// has nothing to swap keeps unit_ null and does nothing at the end.
class FixedUnitScope {
 public:
  // The null checks on ctx and page let callers pass either as null, but control is read unchecked
  // once the page matches, so callers test it first.
  FixedUnitScope(SettingsContext* ctx, const PageDescriptor* page, const ControlEntry* control) {
    if (ctx == nullptr || page == nullptr || page->pageId != kFreeSizePage) return;
    const auto in = [control](const auto& ids) {
      return std::find(std::begin(ids), std::end(ids), control->controlId) != std::end(ids);
    };
    const bool mm = in(kMmControls);
    // Controls in neither list belong to the third group and keep the unit the user chose. For
    // example, 2221 gives 0 for millimetres, 2393 gives 1 for inches, and any other id leaves
    // here.
    if (!mm && !in(kInchControls)) return;
    SettingsItem* unit = CtxFindItem(ctx, item::kdmDspUnit);
    // The cast allows a direct write into the context's storage, which goes round any setter and
    // so leaves no mark of a change.
    unit_ = unit != nullptr ? const_cast<BYTE*>(CtxGetItemAddress(ctx, unit)) : nullptr;
    if (unit_ == nullptr) return;
    // Must be read before the overwrite below, or the user's unit is lost.
    saved_ = *unit_;
    *unit_ = mm ? 0 : 1;
  }
  // Restores unconditionally, so anything a handler writes to the unit byte while the scope is
  // alive is overwritten. Nested scopes unwind in reverse order and end at the user's unit.
  ~FixedUnitScope() {
    if (unit_ != nullptr) *unit_ = saved_;
  }
  // A copy would hold the same address and write the saved byte back a second time, possibly over
  // a later change.
  FixedUnitScope(const FixedUnitScope&) = delete;
  FixedUnitScope& operator=(const FixedUnitScope&) = delete;

 private:
  BYTE* unit_ = nullptr;
  BYTE saved_ = 0;
};

// A display text used as the format of one number, through the UI's one
// bounded formatter: no text of the resource DLL is handed to a printf. The
// first number placeholder takes the value id; other placeholders stay as
// written.
std::u16string FormatWithNumber(const WCHAR* format, std::uint64_t number) {
  WCHAR text[kScratchTextChars];
  // Keeps the low 32 bits of the value id. The formatter is given the address of this local, so it
  // has to outlive the DlgFormatText call.
  const std::int32_t value = static_cast<std::int32_t>(number);
  FormatArgs args;
  args.kind = FormatArgKind::Numbers;
  args.numbers = &value;
  args.count = 1;
  args.keepMissing = true;
  DlgFormatText(text, kScratchTextChars, format, args);
  return text;
}

}  // namespace

// Points at the first of kControlTypeCount rows; no end marker follows them, so callers must bound
// their walk by that count.
const ControlType* CtlGetTypeTable() { return kControlTypes; }

// Linear search, since the rows are not sorted by number (24 stands before 22, and 23 after 63).
// The row is static and stays valid; an unknown type gives null, which callers have to handle.
const ControlType* CtlFindType(std::uint16_t type) {
  for (const ControlType& row : kControlTypes) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

// Reads the start of the extra block as its kind tag, so every block hung on a control must begin
// with an ExtraKind. A mismatch gives null, which lets the caller cast a non-null result to the
// structure of the kind it asked for.
const void* CtlGetExtraData(const ControlEntry* control, ExtraKind kind) {
  if (control == nullptr || control->extra == nullptr) return nullptr;
  return *static_cast<const ExtraKind*>(control->extra) == kind ? control->extra : nullptr;
}

bool CtlOnlySetsWindow(std::uint16_t type) {
  const ControlType* row = CtlFindType(type);
  return row != nullptr && row->onlySetsWindow;
}

// Order matters: hooks, then subclassing, then the type's init. A hook answer of 1 replaces
// everything after it, subclassing included, and also cancels postponed work.
int CtlInitControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, ControlWork work) {
  if (control == nullptr) return 0;
  if (UiRunControlHooks(ctx, page, control, kHookInitControl, 0, 0) == 1) {
    control->lockFlags &= ~kLockEntriesOwed;
    return 0;
  }
  const ControlType* type = CtlFindType(control->controlType);
  if (type == nullptr) return 0;
  // Subclassed once, however often the control is initialised again.
  if (type->subclass != nullptr && control->savedWndProc == nullptr && control->hwnd != nullptr) {
    // The previous procedure is kept here and doubles as the mark that the window is already
    // subclassed. A second pass would otherwise save our own procedure as the previous one.
    control->savedWndProc = reinterpret_cast<void*>(
        SetWindowLongPtrW(control->hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(type->subclass)));
    // The window now holds the entry's address, so the entry must stay where it is while that
    // pointer is in use.
    SetWindowLongPtrW(control->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
  }
  if (type->init == nullptr) return 0;
  // In a settings-only pass, a kind that only sets its window is not filled; the flag records the
  // debt for CtlInitOwedEntries. Subclassing has already been done by this point if the window
  // exists.
  if (work == ControlWork::Settings && type->onlySetsWindow) {
    control->lockFlags |= kLockEntriesOwed;
    return 0;
  }
  control->lockFlags &= ~kLockEntriesOwed;
  FixedUnitScope unit(ctx, page, control);
  return type->init(ctx, page, control);
}

// Pays the debt left by CtlInitControl and does nothing without the flag, so it can be called
// repeatedly. The hooks are not asked again, as they already let this control through when the
// flag was set.
void CtlInitOwedEntries(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control) {
  if (control == nullptr || (control->lockFlags & kLockEntriesOwed) == 0) return;
  // Cleared before init runs, so a call back into this function from the handler finds nothing
  // owed.
  control->lockFlags &= ~kLockEntriesOwed;
  const ControlType* type = CtlFindType(control->controlType);
  FixedUnitScope unit(ctx, page, control);
  if (type != nullptr && type->init != nullptr) type->init(ctx, page, control);
}

// Hooks run even in a settings-only pass; the skip for window-only kinds comes after them. Only an
// answer of 1 suppresses the type's refresh.
void CtlRefreshControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, ControlWork work) {
  if (control == nullptr) return;
  if (UiRunControlHooks(ctx, page, control, kHookRefreshControl, 0, 0) == 1) return;
  const ControlType* type = CtlFindType(control->controlType);
  if (type == nullptr || (work == ControlWork::Settings && type->onlySetsWindow)) return;
  FixedUnitScope unit(ctx, page, control);
  if (type->refresh != nullptr) type->refresh(ctx, page, control);
}

// Runs the type's handler without asking the hooks. CtlDispatchCommand is the entry with hooks,
// and CtlSelectComboData calls this one directly.
int CtlOnCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  const ControlType* type = CtlFindType(control->controlType);
  FixedUnitScope unit(ctx, page, control);
  return type != nullptr && type->command != nullptr ? type->command(ctx, page, control, wParam, lParam) : 0;
}

int CtlDispatchCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                       LPARAM lParam) {
  if (control == nullptr) return 0;
  std::int64_t answer = UiRunControlHooks(ctx, page, control, kHookCommand, wParam, static_cast<std::int64_t>(lParam));
  // The hooks see every command passed in, but the type's handler runs only for the control's own
  // id, held in the low word of wParam. Any nonzero hook answer keeps the handler from running.
  if (answer == 0 && control->controlId == LOWORD(wParam)) answer = CtlOnCommand(ctx, page, control, wParam, lParam);
  // Posted rather than sent, so the page handles it after the current command has returned.
  if (answer != 0 && page != nullptr && page->hwnd != nullptr) PostMessageW(page->hwnd, WM_PAINT, 0, 0);
  return static_cast<int>(answer);
}

int CtlOnMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                 LPARAM lParam) {
  if (control == nullptr) return 0;
  // A left press on this type ends here with 0 and never reaches the row's message handler.
  if (message == WM_LBUTTONDOWN && control->controlType == kCtlSlider) return 0;
  const ControlType* type = CtlFindType(control->controlType);
  FixedUnitScope unit(ctx, page, control);
  return type != nullptr && type->message != nullptr ? type->message(ctx, page, control, message, wParam, lParam)
                                                     : 0;
}

int CtlDispatchMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  if (control == nullptr) return 0;
  // Leaves before the hooks, so neither they nor the type's handler see a right click on this
  // control.
  if (message == WM_RBUTTONDOWN && control->controlId == kPresetIconList) return 0;
  if (IsHiddenOne(control)) return 0;
  std::int64_t answer = UiRunControlHooks(ctx, page, control, message, wParam, static_cast<std::int64_t>(lParam));
  if (answer == 0) answer = CtlOnMessage(ctx, page, control, message, wParam, lParam);
  // The three excluded messages arrive as part of drawing, so answering them with another paint
  // request would keep the page repainting.
  if (answer != 0 && message != WM_DRAWITEM && message != WM_CTLCOLORLISTBOX && message != WM_CTLCOLORSCROLLBAR &&
      page != nullptr && page->hwnd != nullptr) {
    PostMessageW(page->hwnd, WM_PAINT, 0, 0);
  }
  return static_cast<int>(answer);
}

// Selects the first entry whose item data equals value and then acts as if the user had picked it.
// Without a match, neither the selection nor the setting changes.
void CtlSelectComboData(SettingsContext* ctx, PageDescriptor* page, std::uint16_t controlId, LPARAM value) {
  ControlEntry* control = CtxFindControlById(ctx, page, static_cast<std::int16_t>(controlId));
  if (control == nullptr || control->hwnd == nullptr) return;
  // A failed count comes back as CB_ERR, which is negative, so the loop does not run.
  const LRESULT count = SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (SendMessageW(control->hwnd, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) != value) continue;
    SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE, so the notification is made by hand. Its low word is 0
    // instead of the control id, which the check in CtlDispatchCommand would normally reject;
    // hence the direct call.
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(CBN_SELCHANGE) << 16, 0);
    return;
  }
}

// Walks the node's choices and writes each usable text to the window, so the last usable one stays
// visible. If none is usable, the window keeps its present text.
void CtlStaticRefresh(SettingsContext* ctx, PageDescriptor*, ControlEntry* control) {
  if (control == nullptr || control->hwnd == nullptr || control->node == nullptr) return;
  const auto* node = static_cast<const ItemNode*>(control->node);
  WCHAR format[kScratchTextChars];
  const std::uint64_t current = control->item != nullptr ? CtxReadItemValueId(ctx, control->item) : 0;
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    // A value of 0 ends the whole walk, whereas a disabled choice or an empty text only moves on
    // to the next one.
    if (value == 0) break;
    // The rule is evaluated only for choices that came with a rule entry; the others count as
    // enabled.
    if (entry != nullptr && RuleIsDisabled(node, value, ctx) != 0) continue;
    // Emptied on each round, so a load that writes nothing is skipped below instead of showing the
    // previous choice's text.
    format[0] = 0;
    ResLoadString(ctx, value, format, kScratchTextChars, 0);
    if (format[0] == 0) continue;
    std::u16string text = FormatWithNumber(format, current);
    SetWindowTextW(control->hwnd, text.c_str());
  }
}

// FALSE leaves the background unerased before the repaint.
void CtlInvalidateRefresh(SettingsContext*, PageDescriptor*, ControlEntry* control) {
  if (control != nullptr && control->hwnd != nullptr) InvalidateRect(control->hwnd, nullptr, FALSE);
}

// Takes screen coordinates, since GetWindowRect reports them. The search runs from the end of the
// table, so where controls overlap the later entry wins.
ControlEntry* DlgControlAtPoint(PageDescriptor* page, int x, int y) {
  if (page == nullptr || page->controls == nullptr) return nullptr;
  for (int i = page->controlCount - 1; i >= 0; --i) {
    ControlEntry* control = &page->controls[i];
    if (control->hwnd == nullptr || (control->state & 0x3) != 0) continue;
    RECT r{};
    if (!GetWindowRect(control->hwnd, &r)) continue;
    // Right and bottom edges are outside: a control spanning 10 to 20 is hit at x = 10 and x = 19
    // but not at 20, so touching neighbours never share a point.
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return control;
  }
  return nullptr;
}

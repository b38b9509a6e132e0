// The face combos of the text-stamp, margin and copy-protection dialogs and
// their Default buttons, the margin edits, and the margin dialog's layout
// without its optional area.
#include <string_view>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/pages/fonts/font_subst.h"
#include "code64/ui64/pages/stamps/stamp_module.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "platform/text/text.h"
#include "platform/win32.h"

const std::uint16_t kMarginOptionalArea[kMarginOptionalCount + 1] = {
    3181, 3182, 3183, 3184, 3185, 3186, 3187, 3188, 3189, 3190, 3191, 3192, 3193, 3194, 3195, 3198, 3209, 0};

namespace {

// One face combo: its dialog, its Default button, its face item, and
// whether the administrator's locked defaults give the face Default puts
// back (the item's own text after the button restored it).
struct FontChoice {
  std::uint16_t page;
  std::uint16_t combo;
  std::uint16_t defaultButton;
  std::uint16_t item;
  bool lockedFace;
};
constexpr FontChoice kFontChoices[] = {
    {1022, 2314, 2330, 945, false},
    {1024, 2647, 2357, 115, true},
    {4017, 2948, 2973, 525, true},
};

constexpr std::uint16_t kMarginEdits[] = {2352, 2355, 2396, 2605};
constexpr std::uint16_t kMarginAnchor = 3199, kMarginUnitButton = 2505, kMarginUnitAnchor = 2664;
constexpr int kClosingButtons[] = {IDOK, IDCANCEL, 9, 2357};
// Build feature that lets a Default button follow the administrator's lock.
constexpr int kFeatureLockedDefaults = 2;
// An entry of a face combo; faces hold fewer characters.
constexpr int kEntryChars = 256;

bool IsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return control != nullptr && message == WM_COMMAND && control->controlId == LOWORD(wParam);
}

// The characters a face item keeps (its field less the terminator).
std::size_t FaceCapacity(const SettingsItem* item) {
  const std::uint32_t bytes = ItemTypeSize(item->type);
  const std::uint32_t chars = IsWideTextKind(ItemTypeKind(item->type)) ? bytes / 2 : bytes;
  return chars > 0 ? chars - 1 : 0;
}

// The first entry whose text, cut to the item's capacity, is the face; -1
// when none.
LRESULT FindFace(HWND combo, std::u16string_view face, std::size_t capacity) {
  if (face.empty()) return -1;
  const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    WCHAR text[kEntryChars] = {};
    if (SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) >= kEntryChars) continue;
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    std::u16string_view listed(text);
    if (listed.substr(0, capacity) == face) return i;
  }
  return -1;
}

// Selects entry i (entry 0 when i is none) and stores its text as the face.
void ChooseEntry(SettingsContext* ctx, ControlEntry* control, SettingsItem* item, LRESULT i) {
  if (i < 0) i = 0;
  WCHAR text[kEntryChars] = {};
  if (SendMessageW(control->hwnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < kEntryChars) {
    SendMessageW(control->hwnd, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
  }
  SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  if (text[0] != 0) CtxSetItemText(ctx, item, text);
}

// The wanted face selected when listed, else entry 0.
void SelectFace(SettingsContext* ctx, ControlEntry* control, SettingsItem* item, const WCHAR* face) {
  ChooseEntry(ctx, control, item, FindFace(control->hwnd, face, FaceCapacity(item)));
}

const FontChoice* ChoiceOf(const PageDescriptor* page, std::uint16_t controlId) {
  for (const FontChoice& c : kFontChoices) {
    if (c.page == page->pageId && (c.combo == controlId || c.defaultButton == controlId)) return &c;
  }
  return nullptr;
}

}  // namespace

void StampFillFontCombo(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, std::uint16_t fontItem) {
  SettingsItem* item = CtxFindItem(ctx, fontItem);
  if (control == nullptr || control->hwnd == nullptr || item == nullptr) return;
  FontEnumFaces({ctx, control->hwnd, control->controlId});
  for (LRESULT i = 0, n = SendMessageW(control->hwnd, CB_GETCOUNT, 0, 0); i < n; ++i) {
    SendMessageW(control->hwnd, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
  }
  // The stored face, else the default face, else the first listed face.
  const std::size_t capacity = FaceCapacity(item);
  WCHAR face[kFontNameBufChars] = {};
  CtxGetItemText(ctx, item, face, kFontNameBufChars);
  const LRESULT stored = FindFace(control->hwnd, face, capacity);
  if (stored >= 0) {
    SendMessageW(control->hwnd, CB_SETCURSEL, static_cast<WPARAM>(stored), 0);
    return;
  }
  FontGetDefaultFace(ctx, face, kFontNameBufChars);
  SelectFace(ctx, control, item, face);
}

void StampStoreFontChoice(SettingsContext* ctx, PageDescriptor*, ControlEntry* control, std::uint16_t fontItem) {
  SettingsItem* item = CtxFindItem(ctx, fontItem);
  if (control == nullptr || control->hwnd == nullptr || item == nullptr) return;
  const LRESULT i = SendMessageW(control->hwnd, CB_GETCURSEL, 0, 0);
  if (i >= 0) ChooseEntry(ctx, control, item, i);
}

void StampResetFontChoice(SettingsContext* ctx, PageDescriptor* page, ControlEntry*, std::uint16_t fontItem,
                          std::uint16_t fontComboId) {
  SettingsItem* item = CtxFindItem(ctx, fontItem);
  ControlEntry* combo = CtxFindControlById(ctx, page, static_cast<std::int16_t>(fontComboId));
  if (combo == nullptr || combo->hwnd == nullptr || item == nullptr) return;
  const FontChoice* choice = ChoiceOf(page, fontComboId);
  WCHAR face[kFontNameBufChars] = {};
  if (choice != nullptr && choice->lockedFace && EnvIsFeatureOn(ctx, kFeatureLockedDefaults) != 0 &&
      CtxIsDefaultLocked(ctx) != 0) {
    CtxGetItemText(ctx, item, face, kFontNameBufChars);
  } else {
    FontGetDefaultFace(ctx, face, kFontNameBufChars);
  }
  SelectFace(ctx, combo, item, face);
}

std::uint32_t StampFontChoiceHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                  std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  const FontChoice* choice = control != nullptr ? ChoiceOf(page, control->controlId) : nullptr;
  if (choice == nullptr) return 0;
  if (control->controlId == choice->combo) {
    if (message == kHookInitControl) {
      if (control->hwnd != nullptr) SendMessageW(control->hwnd, CB_RESETCONTENT, 0, 0);
      StampFillFontCombo(ctx, page, control, choice->item);
      CtlRefreshControl(ctx, page, control);
      return 1;
    }
    if (!IsCommandOf(control, message, wParam)) return 0;
    StampStoreFontChoice(ctx, page, control, choice->item);
    return 1;
  }
  if (!IsCommandOf(control, message, wParam)) return 0;
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  StampResetFontChoice(ctx, page, control, choice->item, choice->combo);
  return 1;
}

std::uint32_t MarginDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                               std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (control == nullptr) return 0;
  for (std::uint16_t edit : kMarginEdits) {
    if (control->controlId != edit) continue;
    if (!IsCommandOf(control, message, wParam) || (HIWORD(wParam) != EN_KILLFOCUS && HIWORD(wParam) != EN_CHANGE)) {
      return 0;
    }
    // A margin typed changes the page the previews show.
    CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
    DlgRefreshPage(ctx, page, 1);
    return 1;
  }
  return StampFontChoiceHook(ctx, page, control, message, wParam, lParam);
}

std::uint32_t CopyProtectDialogHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                                    std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  return StampFontChoiceHook(ctx, page, control, message, wParam, lParam);
}

void RectScreenToClient(HWND window, RECT* rect) {
  POINT corners[2] = {{rect->left, rect->top}, {rect->right, rect->bottom}};
  for (POINT& p : corners) ScreenToClient(window, &p);
  *rect = {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// The optional area's controls shrink to a point at the anchor (3199); the
// closing buttons and Default rise to the anchor's top, the unit button to
// the header-and-footer form label's; the dialog loses the area's height
// and sits at its parent's left edge, an OK button's height below its top.
void MarginFoldOptionalArea(HWND dialog) {
  HWND anchor = GetDlgItem(dialog, kMarginAnchor);
  HWND ok = GetDlgItem(dialog, IDOK);
  if (anchor == nullptr || ok == nullptr) return;
  RECT dialogRect{}, anchorScreen{}, okScreen{};
  GetWindowRect(dialog, &dialogRect);
  GetWindowRect(anchor, &anchorScreen);
  GetWindowRect(ok, &okScreen);
  const int height = (anchorScreen.bottom - dialogRect.top) + (dialogRect.bottom - okScreen.top);
  RECT at = anchorScreen;
  RectScreenToClient(dialog, &at);
  for (const std::uint16_t* id = kMarginOptionalArea; *id != 0; ++id) {
    if (HWND child = GetDlgItem(dialog, *id)) MoveWindow(child, at.left, at.top, 1, 1, TRUE);
  }
  // A control keeps its size and left edge; its top moves to top.
  const auto raise = [dialog](HWND child, int top) {
    if (child == nullptr) return;
    RECT r{};
    GetWindowRect(child, &r);
    RectScreenToClient(dialog, &r);
    MoveWindow(child, r.left, top, r.right - r.left, r.bottom - r.top, TRUE);
  };
  for (int id : kClosingButtons) raise(GetDlgItem(dialog, id), at.top);
  if (HWND label = GetDlgItem(dialog, kMarginUnitAnchor)) {
    RECT r{};
    GetWindowRect(label, &r);
    RectScreenToClient(dialog, &r);
    raise(GetDlgItem(dialog, kMarginUnitButton), r.top);
  }
  HWND parent = GetParent(dialog);
  if (parent == nullptr) return;
  RECT parentRect{};
  GetWindowRect(parent, &parentRect);
  POINT origin{parentRect.left, parentRect.top + (okScreen.bottom - okScreen.top)};
  if ((GetWindowLongW(dialog, GWL_STYLE) & WS_CHILD) != 0) ScreenToClient(parent, &origin);
  MoveWindow(dialog, origin.x, origin.y, dialogRect.right - dialogRect.left, height, TRUE);
}

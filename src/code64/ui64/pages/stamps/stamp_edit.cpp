// The edit page's stamps: the list of stored stamps, the stamp switch, the
// new, edit, delete and Default buttons, and the stamp dialogs' start-up.
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/pages/lists/list_entries.h"
#include "code64/ui64/pages/lists/user_lists.h"
#include "code64/ui64/pages/stamps/stamp_module.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/messages.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet/ui_hooks.h"
#include "code64/ui64/sheet/value_change.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace {

// Pages and controls.
constexpr std::uint16_t kPageEdit = 1003, kPageStampChar = 1022, kPageStampImage = 1023, kPageOverlay = 1037;
constexpr std::uint16_t kStampSwitch = 2088, kStampList = 2089, kEditStamp = 2090, kNewChar = 2091,
                        kNewImage = 2092, kNewOverlay = 2407, kDeleteStamp = 2406, kPageDefault = 2093;
constexpr std::uint16_t kStampCharDefault = 2330;
// Items.
// A dialog title: a string of the language DLL.
constexpr int kTitleChars = 261;
// Messages.
constexpr std::uint16_t kMsgFixedStamp = 10041, kMsgDeleteStamp = 10029, kMsgDeleteOverlay = 10063;
// Build feature that lets the edit page tell the dialog it edits a stamp.
constexpr int kFeatureDefaultStamp = 2;
// A stamp name: the name items hold 32 characters and the terminator.
constexpr int kStampNameChars = 33;

// One kind of stamp: its dialog, the name edit its name comes from, the
// Default button a new stamp starts from, the title of an edited one and the
// button that makes a new one.
struct StampKind {
  std::uint32_t kind;
  std::uint16_t dialog;
  std::uint16_t nameEdit;
  std::uint16_t defaultButton;
  std::uint16_t title;
  std::uint16_t newButton;
};
constexpr StampKind kStampKinds[] = {
    {1, kPageStampChar, 2310, kStampCharDefault, 5005, kNewChar},
    {2, kPageStampImage, 2339, 2347, 5006, kNewImage},
    {3, kPageOverlay, 2584, 2581, 5007, kNewOverlay},
};
// The texts a new stamp starts without: names, text and files.
constexpr std::int16_t kStampTexts[] = {2310, 2339, 2584, 2312, 2341, 2586};

const StampKind* KindOf(std::uint32_t kind) {
  for (const StampKind& k : kStampKinds) {
    if (k.kind == kind) return &k;
  }
  return nullptr;
}
const StampKind* KindOfDialog(std::uint16_t dialog) {
  for (const StampKind& k : kStampKinds) {
    if (k.dialog == dialog) return &k;
  }
  return nullptr;
}
const StampKind* KindOfNewButton(std::uint16_t button) {
  for (const StampKind& k : kStampKinds) {
    if (k.newButton == button) return &k;
  }
  return nullptr;
}

bool IsCommandOf(const ControlEntry* control, std::uint32_t message, std::uint64_t wParam) {
  return control != nullptr && message == WM_COMMAND && control->controlId == LOWORD(wParam);
}

LRESULT ComboSend(const ControlEntry* combo, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return combo != nullptr && combo->hwnd != nullptr ? SendMessageW(combo->hwnd, message, wParam, lParam) : CB_ERR;
}
LRESULT EntryCount(const ControlEntry* combo) {
  const LRESULT n = ComboSend(combo, CB_GETCOUNT);
  return n > 0 ? n : 0;
}

// Every entry's item data is its index: entry i is stamp i.
void RenumberEntries(const ControlEntry* combo) {
  for (LRESULT i = 0, n = EntryCount(combo); i < n; ++i) ComboSend(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), i);
}

// The name of the stamp the work items hold, from its kind's name edit;
// another kind reads "read error".
void StampName(SettingsContext* ctx, WCHAR* name) {
  name[0] = 0;
  const StampKind* kind = KindOf(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmWmKind)));
  if (kind == nullptr) {
    plat::WCopy(name, kStampNameChars, u"read error");
    return;
  }
  if (UiGetControlText(ctx, static_cast<std::int16_t>(kind->nameEdit), name, kStampNameChars) == nullptr) name[0] = 0;
}

// Algorithm 1: the list filled once from the stored stamps, the sheet's
// settings as before, the entry of the list's value selected.
std::uint32_t FillStampList(SettingsContext* ctx, ControlEntry* list) {
  if (list->hwnd == nullptr || EntryCount(list) > 0) return 1;
  const std::int32_t count = PrsGetStampCount(ctx);
  {
    UserListUndoLevel undo(ctx);
    for (std::int32_t i = 0; i < count; ++i) {
      PrsLoadStamp(ctx, i);
      UiSetControlValue(ctx, list, static_cast<std::uint64_t>(i));
      WCHAR name[kStampNameChars];
      StampName(ctx, name);
      const LRESULT at = ComboSend(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
      if (at >= 0) ComboSend(list, CB_SETITEMDATA, static_cast<WPARAM>(at), i);
    }
  }
  ComboSend(list, CB_SETCURSEL, static_cast<WPARAM>(UiGetControlValue(ctx, list)));
  return 1;
}

// The buttons' enabled state asked again (event 3 and the rules), and the
// buttons repainted.
void RepaintButtons(SettingsContext* ctx, PageDescriptor* page) {
  for (std::uint16_t id : {kEditStamp, kNewChar, kNewImage, kNewOverlay, kDeleteStamp}) {
    ControlEntry* button = CtxFindControlById(ctx, page, static_cast<std::int16_t>(id));
    if (button == nullptr || button->hwnd == nullptr) continue;
    const bool grey = UiEvalLockState(ctx, page, button) != 0;
    button->state = static_cast<std::uint16_t>((button->state & kControlStateHiddenMask) |
                                               ((grey ? 1u : 0u) << kControlStateGreyShift));
    EnableWindow(button->hwnd, grey ? FALSE : TRUE);
    InvalidateRect(button->hwnd, nullptr, TRUE);
  }
}

// Algorithm 6: an accepted dialog's stamp saved as stamp i and selected.
// A place beyond the list's capacity is never written.
std::uint32_t FinishStampDialog(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, LRESULT i) {
  if (EntryCount(list) > 0 && ctx->work->subDialogAccepted != 0 && i >= 0 && i < kStampListMax) {
    UiSetControlValue(ctx, list, static_cast<std::uint64_t>(i));
    ComboSend(list, CB_SETCURSEL, static_cast<WPARAM>(i));
    PrsSaveStamp(ctx, static_cast<std::int32_t>(i));
    RenumberEntries(list);
  }
  RepaintButtons(ctx, page);
  return 1;
}

// Opens a stamp dialog with its request in the change flags; a request the
// dialog did not take (it never opened) does not outlive the call.
void OpenStampDialog(SettingsContext* ctx, PageDescriptor* page, std::uint16_t dialog, std::uint32_t request) {
  CtxAddChangeFlags(ctx, request);
  DlgOpenSubDialog(ctx, 4, dialog, page->hwnd);
  CtxClearChangeFlags(ctx, request & (kStampNewRequest | kStampEditRequest));
}

// Algorithm 4: a new stamp of the button's kind, appended after OK. A full
// list takes none, whatever reached the button.
std::uint32_t NewStamp(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list, const StampKind& kind) {
  if (list == nullptr || list->hwnd == nullptr) return 1;
  LRESULT i = ComboSend(list, CB_GETCURSEL);
  if (EntryCount(list) >= kStampListMax) {
    RepaintButtons(ctx, page);
    return 1;
  }
  if (kind.kind == 1 && EnvIsFeatureOn(ctx, kFeatureDefaultStamp) != 0)
    CtxSetItemValue(ctx, item::wdmWorkFuncValidDefaultStamp, 0);
  OpenStampDialog(ctx, page, kind.dialog, kStampNewRequest | kind.defaultButton);
  if (ctx->work->subDialogAccepted == 0) return FinishStampDialog(ctx, page, list, i);
  CtxSetItemValue(ctx, item::kdmWmKind, kind.kind);
  // The new stamp goes after the stored ones, counted and saved under the
  // named mutex: when another program changed the stored list since the
  // page filled its list, the list is filled again first, so that stamp is
  // neither overwritten nor hidden. A list that is full by then takes none.
  EnvDriverMutexScope lock(ctx);
  if (PrsGetStampCount(ctx) != static_cast<std::int32_t>(EntryCount(list))) {
    ComboSend(list, CB_RESETCONTENT);
    FillStampList(ctx, list);
  }
  if (EntryCount(list) >= kStampListMax) {
    RepaintButtons(ctx, page);
    return 1;
  }
  WCHAR name[kStampNameChars];
  StampName(ctx, name);
  i = ComboSend(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
  return FinishStampDialog(ctx, page, list, i);
}

// Algorithm 5: the selected stamp edited in its kind's dialog and renamed
// after OK; a stamp of another kind opens nothing.
std::uint32_t EditStamp(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list) {
  if (EntryCount(list) == 0) return 1;
  const LRESULT i = ComboSend(list, CB_GETCURSEL);
  CtxSetItemValue(ctx, item::wdmWorkFuncValidDefaultStamp, 1);
  const StampKind* kind = KindOf(static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmWmKind)));
  if (kind == nullptr) {
    ctx->work->subDialogAccepted = 0;
  } else {
    OpenStampDialog(ctx, page, kind->dialog, kStampEditRequest | kind->title);
  }
  if (kind != nullptr && ctx->work->subDialogAccepted != 0 && i >= 0) {
    WCHAR name[kStampNameChars];
    StampName(ctx, name);
    ComboSend(list, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    ComboSend(list, CB_DELETESTRING, static_cast<WPARAM>(i + 1));
  }
  return FinishStampDialog(ctx, page, list, i);
}

// Algorithm 8: a stamp after the printer's own deleted once the user
// agrees; the selection stays at its place (or goes to stamp 0 when the
// last one went) and stamp printing is turned off.
std::uint32_t DeleteStamp(SettingsContext* ctx, PageDescriptor* page, ControlEntry* list) {
  if (list == nullptr || list->hwnd == nullptr) return 1;
  LRESULT i = ComboSend(list, CB_GETCURSEL);
  if (i < kStampFixedCount) {
    DlgMessageBox(ctx, page->hwnd, kMsgFixedStamp, MB_ICONWARNING, MB_OK);
    return 1;
  }
  const ControlEntry* overlay = CtxFindControlById(ctx, page, static_cast<std::int16_t>(kNewOverlay));
  const bool overlayHidden = overlay != nullptr && (overlay->state & kControlStateHiddenMask) == 1;
  const std::uint16_t ask = overlayHidden ? kMsgDeleteOverlay : kMsgDeleteStamp;
  if (DlgMessageBox(ctx, page->hwnd, ask, MB_ICONWARNING, MB_OKCANCEL) != IDOK) return 1;
  // The stored list first: a failed delete leaves the list as it is.
  if (StampDeleteEntry(ctx, static_cast<std::int32_t>(i)) == 0) return 1;
  ComboSend(list, CB_DELETESTRING, static_cast<WPARAM>(i));
  RenumberEntries(list);
  i = static_cast<LRESULT>(CtxReadItemValueId(ctx, list->item));
  if (i >= EntryCount(list)) i = 0;
  PrsLoadStamp(ctx, static_cast<std::int32_t>(i));
  UiSetControlValue(ctx, list, static_cast<std::uint64_t>(i));
  ComboSend(list, CB_SETCURSEL, static_cast<WPARAM>(i));
  InvalidateRect(list->hwnd, nullptr, TRUE);
  ControlEntry* stampOn = CtxFindControlById(ctx, CtxFindPage(ctx, kPageEdit), static_cast<std::int16_t>(kStampSwitch));
  if (stampOn != nullptr) {
    UiSetControlValue(ctx, stampOn, 0);
    if (stampOn->hwnd != nullptr) SendMessageW(stampOn->hwnd, BM_SETCHECK, BST_UNCHECKED, 0);
  } else {
    CtxSetItemValue(ctx, item::kdmFuncSelectWaterMark, 0);
  }
  return 1;
}

// Algorithm 3: the switch newly ticked takes the stamp selected in the list.
std::uint32_t SwitchStamp(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint64_t wParam,
                          std::int64_t lParam) {
  const bool ticked = control->hwnd != nullptr && SendMessageW(control->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
  const bool on = control->item != nullptr && CtxReadItemValue(ctx, control->item) != 0;
  if (ticked == on) return 0;
  if (ticked) {
    ControlEntry* list = CtxFindControlById(ctx, page, static_cast<std::int16_t>(kStampList));
    const LRESULT i = ComboSend(list, CB_GETCURSEL);
    if (i >= 0) {
      PrsLoadStamp(ctx, static_cast<std::int32_t>(i));
      UiSetControlValue(ctx, list, static_cast<std::uint64_t>(i));
    }
  }
  CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
  return 1;
}

// Algorithm 7: the dialog opens from defaults for a new stamp (its texts
// empty, the face the dialog's own), titled for an edited one, and the work
// items take its kind. The engine's initialisation follows.
std::uint32_t StartStampDialog(SettingsContext* ctx, PageDescriptor* page, const StampKind& kind) {
  const std::uint32_t flags = CtxGetChangeFlags(ctx);
  if ((flags & kStampNewRequest) != 0) {
    CtxClearChangeFlags(ctx, kStampNewRequest);
    const ControlEntry* button = CtxFindControlById(ctx, page, static_cast<std::int16_t>(LOWORD(flags)));
    if (button != nullptr) DlgResolveConflict(ctx, page, button->node, button->eventCode);
    for (std::int16_t id : kStampTexts) UiSetControlText(ctx, id, u"");
    HFONT font = page->hwnd != nullptr ? reinterpret_cast<HFONT>(SendMessageW(page->hwnd, WM_GETFONT, 0, 0)) : nullptr;
    LOGFONTW face{};
    if (font != nullptr && GetObjectW(font, sizeof(face), &face) != 0) {
      CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmFontName), face.lfFaceName);
    }
  }
  if ((flags & kStampEditRequest) != 0) {
    CtxClearChangeFlags(ctx, kStampEditRequest);
    WCHAR title[kTitleChars] = {};
    ResLoadString(ctx, LOWORD(flags), title, kTitleChars, 0);
    if (title[0] != 0 && page->hwnd != nullptr) SetWindowTextW(page->hwnd, title);
  }
  CtxSetItemValue(ctx, item::kdmWmKind, kind.kind);
  return 0;
}

// The edit page's stamp controls (algorithms 1 to 6, 8 and 9).
std::uint32_t EditPageHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
                           std::uint64_t wParam, std::int64_t lParam) {
  const std::uint16_t id = control->controlId;
  if (id == kStampList && message == kHookInitControl) return FillStampList(ctx, control);
  if (!IsCommandOf(control, message, wParam)) return 0;
  ControlEntry* list = CtxFindControlById(ctx, page, static_cast<std::int16_t>(kStampList));
  switch (id) {
    case kStampList: {
      if (HIWORD(wParam) != CBN_SELCHANGE) return 0;
      const LRESULT i = ComboSend(control, CB_GETCURSEL);
      if (i >= 0) {
        PrsLoadStamp(ctx, static_cast<std::int32_t>(i));
        UiSetControlValue(ctx, control, static_cast<std::uint64_t>(i));
      }
      CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
      // Delete is offered for a stamp after the printer's own only.
      RepaintButtons(ctx, page);
      return 1;
    }
    case kStampSwitch:
      return SwitchStamp(ctx, page, control, wParam, lParam);
    case kNewChar:
    case kNewImage:
    case kNewOverlay:
      return NewStamp(ctx, page, list, *KindOfNewButton(id));
    case kEditStamp:
      return EditStamp(ctx, page, list);
    case kDeleteStamp:
      return DeleteStamp(ctx, page, list);
    case kPageDefault:
      CtlOnCommand(ctx, page, control, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam));
      PrsLoadStamp(ctx, static_cast<std::int32_t>(CtxGetItemValueId(ctx, item::kdmWmID)));
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::uint32_t StampEditHook(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control,
                            std::uint32_t message, std::uint64_t wParam, std::int64_t lParam) {
  if (page->pageId == kPageEdit) {
    return control != nullptr ? EditPageHook(ctx, page, control, message, wParam, lParam) : 0;
  }
  const StampKind* kind = KindOfDialog(page->pageId);
  if (kind == nullptr) return 0;
  if (control == nullptr) return message == WM_INITDIALOG ? StartStampDialog(ctx, page, *kind) : 0;
  return StampFontChoiceHook(ctx, page, control, message, wParam, lParam);
}

// The controls that offer a settings item's values as entries: combo boxes
// (types 43 and 48), text lists (42), owner-drawn image lists (47) and check
// lists (49); and the controls that arrange others: tab controls (104) and
// the tree of every page's controls (105). An entry carries its value id as
// item data; the value id is also the string id of its display text.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Posted to a combo box when its list drops down while entry 1, 2 or 3 is
// selected; the engine changes nothing for it (a hook may watch for it).
inline constexpr UINT kMsgComboDropped = WM_APP + 5;
// The image lists whose entries are the value's picture, not its text.
inline constexpr std::uint32_t kCtlFlagPictureEntries = 0x8000000;
// The check-list pictures: unchecked, unchecked grey, checked, checked grey.
inline constexpr std::uint16_t kCheckListUnchecked = 7001, kCheckListUncheckedGrey = 7002,
                               kCheckListChecked = 7003, kCheckListCheckedGrey = 7004;

// ---- Combo boxes ----
// Fills the combo with every value the rules do not disable, then selects
// the item's value. 0.
int CtlComboInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// Selects the entry of the item's value (16-bit kinds compared as 16-bit);
// no entry carries it: no selection.
void CtlComboSelectValue(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The same while the item carries a change mark; no entry carrying the
// value keeps the selection.
void CtlComboRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// CBN_SELCHANGE on the current page: a greyed value with a refusal block and
// a note is refused with the note and the former entry selected again; the
// value it already is runs the alert test only; another is set through the
// value-change flow. CBN_DROPDOWN posts kMsgComboDropped.
int CtlComboCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
// Owner drawing of the entries: greyed values in grey text with the refusal
// picture, values with a value picture, plain texts; the highlighted entry's
// tooltip while the list is down.
int CtlComboMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                    LPARAM lParam);

// ---- Lists ----
// Type 42: one entry with the display text per value the rules do not
// disable. 0.
int CtlListInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// Types 47 and 49: one empty entry per offered value, then the selection. 0.
int CtlImageListInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The index of the first entry whose data is the value; -1 when none.
LRESULT CtlFindListEntry(HWND list, std::uint64_t value);
// Selects the entry of the item's value; none carries it: no selection.
void CtlListSelectValue(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// LBN_SELCHANGE of types 42, 47 and 49: a greyed value with a refusal block
// and a note is refused with the note; another value is set.
int CtlListCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
// Type 47: the list's background and the entries, a picture per value or a
// text (greyed values with the refusal picture).
int CtlImageListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                        WPARAM wParam, LPARAM lParam);
// Type 49: each entry shows and toggles its own single-bit item (a click or
// the space bar); a disabled list toggles nothing but tells the sheet.
int CtlCheckListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                        WPARAM wParam, LPARAM lParam);

// ---- The preset icon list (type 50) ----
// One entry per offered value, never more than the preset count; the text
// of an entry is the key its preset is applied by. 0.
int CtlIconListInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// LBN_SELCHANGE applies the chosen preset; an alert that refuses it undoes
// it with a beep and applies the first entry's preset. 1.
int CtlIconListCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam,
                       LPARAM lParam);
// WM_DRAWITEM: the entry as its preset's preview (the buddy picture) with
// the preset's name below; the settings are as they were afterwards. 1.
int CtlIconListMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                       WPARAM wParam, LPARAM lParam);

// ---- Tabs and the tree ----
// One tab per tab page of the control's block, then the first page shown.
int CtlTabInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// Hides the controls of every other tab page, then shows those of index;
// nothing without tab pages.
void CtlTabShowPage(PageDescriptor* page, ControlEntry* control, int index);
// TCN_SELCHANGE shows the selected tab's page. 0.
int CtlTabMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                  LPARAM lParam);
// On a tree view: every page of the context, and under each its controls
// as "symbol：value", or "none" for a control without a symbol. 0.
int CtlTreeInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlTreeMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                   LPARAM lParam);

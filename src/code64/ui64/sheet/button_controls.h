// The slots of the button kinds and the value pictures: owner-drawn push
// buttons (one caption, or a title over a subtitle beside a free square),
// check boxes whose value id is their state, radio buttons that each stand
// for the value id equal to their control id, and pictures of the current
// value.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// Type 3: the icon of the item's value, or of every offered value when the
// item is not a one-choice item or the picture has a buddy.
void CtlValuePictureRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);

// Push buttons (types 21 and 24). Init: a fixed caption replaces the
// template's title; a two-line button's title is its title, a blank and its
// subtitle. A click opens the follow-up dialog of the button's node unless
// the node's check shows a conflict.
int CtlButtonInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlCaptionButtonInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlButtonCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
// WM_MEASUREITEM: the button's client size. WM_DRAWITEM: the face, the
// caption (or title, subtitle and separator right of a square as wide as the
// button is high) and the pictures of the node's offered values. 1 for
// these, 0 for other messages.
int CtlButtonMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                     LPARAM lParam);

// Check boxes (type 22): value id 0 unchecked, 1 checked, 2 indeterminate. A
// click on the box changes the item only when box and item disagree as 0
// and 1; a click on its label switches 0 to 1 and anything else to 0.
void CtlCheckRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// Whether the box and its item disagree as 0 and 1 (one checked, the other
// not); an indeterminate item (2) never does.
bool CtlCheckDisagrees(SettingsContext* ctx, const PageDescriptor* page, const ControlEntry* control);
int CtlCheckCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
int CtlCheckActivate(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                     LPARAM lParam);

// Radio buttons (type 41): checked while the low 16 bits of the value id are
// the control id; a click sets the item to the control id whenever the
// button and the item disagree.
void CtlRadioRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlRadioCommand(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, WPARAM wParam, LPARAM lParam);
int CtlRadioActivate(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                     LPARAM lParam);

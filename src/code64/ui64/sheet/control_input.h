// The mouse and keyboard of the sheets' controls: the window procedure the
// engine installs on every control (hover and pressed cursors, clicks that
// reach a buddy, repeat buttons, edit key and paste filters, arrow-key
// stepping of numeric edits), the hit test of the printer picture and the
// value steps the clicks and repeat buttons take.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "platform/win32.h"

// The auto-repeat message a repeat button posts itself: wParam names the
// message that started the press (0 ends a running loop).
inline constexpr UINT kCtlRepeatMessage = WM_APP + 2;

// The window procedure of every control kind but the push buttons.
LRESULT CALLBACK CtlSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The push buttons' procedure: the common one once the window is bound to
// its control entry, else 0.
LRESULT CALLBACK CtlButtonSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// What a click on a control activates: its buddy by control id in any page
// (with this page; none when the buddy is hidden or greyed), else the next
// shown, live button after the checked one of the radio group whose symbol is
// the buddy (wrapping, with the page that holds it), else without a buddy the
// control itself. 0 when there is nothing to activate.
int CtlFindClickTarget(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, ControlEntry** target,
                       PageDescriptor** targetPage);

// The first applicable row of the hit table whose rectangle, moved by its
// offsets, holds the point; null when none. rect receives each tested row's
// moved rectangle, so on a hit the hit row's. Right and bottom edges are
// outside; a point with x < 0 (measured from a picture's right edge) is
// tested against the mirrored rectangle (right <= x < left).
const PictureHitRow* PicHitTest(SettingsContext* ctx, HitRect* rect, POINT point, const PictureHitRow* table);

// One step of a repeat button: every entry's control on the page that has an
// item and a numeric range moves by its step, clamped to the range. Entries
// whose control is missing are skipped. Returns 1.
int CtlRepeatStep(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);

// The activate slot of the picture kinds: the item moves to the next offered
// value that is not disabled, wrapping to the first; a value that is not
// among the options is left alone (0). Written straight into the item.
int CtlCycleValue(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message, WPARAM wParam,
                  LPARAM lParam);

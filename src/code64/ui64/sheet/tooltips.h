// The sheets' tooltip: one small pale-yellow popup per context, shown near
// the mouse after it rests one second on a control with a tip text, a combo
// entry or a preset icon. Every command, notification, value change and
// mouse move elsewhere hides it.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// The timer of the page window that shows a pending tip.
inline constexpr UINT_PTR kTipTimerId = 1;
inline constexpr UINT kTipDelayMs = 1000;

// Asks for the tip of control at (x, y), the page window's client
// coordinates; value is the entry index of a combo kind, -1 for none. A null
// control hides the tip, unless a pending tip still waits for its timer. A
// request for the control and key (combo entry, else the point's x, or y for
// the printer pictures) of the pending or shown tip changes nothing.
void DlgShowTooltip(SettingsContext* ctx, ControlEntry* control, HWND pageWindow, int x, int y, int value);
// The same without an entry: what hides the tip and follows the mouse.
void DlgUpdateTooltip(SettingsContext* ctx, ControlEntry* control, HWND pageWindow, int x, int y);
// Paints the tip window: its text in black on pale yellow.
void DlgPaintTooltip(SettingsContext* ctx);
// The tip timer of the page window fired: the pending tip shows when the
// pointer lies on its control and the focus is on the control's page or
// sheet, else it stays hidden until the next request.
void DlgOnTooltipTimer(SettingsContext* ctx, HWND pageWindow);
// The page window goes: a tip it owns is destroyed with its timer and
// forgotten, so that no later request acts on a stale handle.
void DlgForgetPageTooltip(SettingsContext* ctx, HWND pageWindow);

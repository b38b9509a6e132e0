// Drawing in the classic look, shared by the controls, the window frame and
// the dialogs: 3-D faces, check boxes and radio buttons, arrows, texts in the
// control's font (grayed when disabled) and focus rectangles.
#pragma once
#include <string>

#include "platform/gdi/dc.h"
#include "platform/ui/layout_check.h"
#include "platform/ui/user.h"

namespace plat::ui {

// The font a control draws with: the one WM_SETFONT gave it, else the
// default GUI font.
HFONT ControlFont(HWND control);
std::u16string WindowText(HWND hwnd);

// Text in the rectangle under the DT_* format, in the window's font; a
// disabled text is etched (highlight offset by one pixel, then gray).
void DrawLabel(HDC dc, HWND hwnd, const std::u16string& text, RECT r, UINT format, bool disabled,
               COLORREF color = GetSysColor(COLOR_BTNTEXT));
// A push button face: raised (sunken when pushed), a black frame for the
// default button, the caption centred, the focus rectangle inside.
void DrawButtonFace(HDC dc, HWND hwnd, RECT r, const std::u16string& text, bool pushed, bool isDefault, bool focus,
                    bool disabled);
// The 13 x 13 box of a check box (state BST_*) or the circle of a radio
// button, at its top-left corner.
void DrawCheckBox(HDC dc, POINT at, UINT state, bool disabled);
void DrawRadio(HDC dc, POINT at, bool checked, bool disabled);
// A raised square button with a solid triangle pointing left, up, right or
// down (0..3), as on scroll bars and combo boxes.
void DrawArrowButton(HDC dc, RECT r, int direction, bool disabled);
// Fills with the brush: a brush handle or COLOR_* + 1.
void FillBackground(HDC dc, RECT r, HBRUSH brush);

// The non-client parts of a window: border, edges, caption and its own
// scroll bars.
void PaintFrame(HWND hwnd);
// The window's own scroll bars on its window DC.
void PaintWindowBars(HWND hwnd, HDC windowDc);
// A press on a window's own bar (SB_HORZ, SB_VERT) at a screen point,
// tracked until the button goes up; the bar reports to the window.
void TrackWindowBar(HWND hwnd, int bar, POINT screen);

}  // namespace plat::ui

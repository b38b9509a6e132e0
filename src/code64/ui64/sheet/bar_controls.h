// The bar controls bound to a numeric item: spin bars beside a numeric edit
// (types 23 and 81), slider bars (82), plus-minus sliders whose ends, thumb
// and track picture the engine paints (84) and trackbars (85). A feature
// module may run a bar reversed (event 58): position = maximum - value.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "platform/win32.h"

// The control's slider steps when they carry a track bitmap, else null (the
// steps count only with one).
const SliderSteps* SliderStepsOf(const ControlEntry* control);
// The width of a bar's end buttons and thumb.
int CtlArrowWidth();
// Whether a feature module runs the bar reversed.
int CtlIsBarReversed(SettingsContext* ctx, ControlEntry* control);
// Greys a disabled bar's window; enabling again is the page refresh's task.
void CtlDisableBarWindow(const ControlEntry* control);

int CtlSpinBarInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlSpinBarRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlSpinBarMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                      WPARAM wParam, LPARAM lParam);

int CtlSliderInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlScrollBarRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlSliderRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlSliderMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                     WPARAM wParam, LPARAM lParam);
// The plus-minus slider's painting: minus at the left and plus at the right,
// or swapped when reversed.
void CtlSliderDraw(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, int reversed);
void CtlSliderPaint(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlSliderPaintReversed(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
// The subclass procedure's part of a plus-minus slider. A screen point on an
// end button while the value stands at that end is refused: the click is
// swallowed and the hover answers HTERROR. A press on an end button shows
// the pressed button in a popup kept in the holder (destroyed by the caller
// once the system tracked the press); a press on the track leaves it empty.
int CtlSliderRefusesPoint(SettingsContext* ctx, ControlEntry* control, int screenX, int screenY);
void CtlSliderPress(SettingsContext* ctx, ControlEntry* control, LPARAM lParam, HWND* holder);

int CtlTrackBarInit(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
void CtlTrackBarRefresh(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control);
int CtlTrackBarMessage(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                       WPARAM wParam, LPARAM lParam);

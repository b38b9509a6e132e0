// The owner-drawn tray labels of the tray and option pages: a tray's name,
// the paper loaded in it, the feed picture and its media type, painted by
// the feature pages' hooks on WM_PAINT and WM_ERASEBKGND.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// How much of the label is drawn after the tray's own text.
enum class TrayLabelMode : std::uint8_t {
  PaperMedia = 0,  // string 854, the paper, the feed picture, "/" and the media
  Paper = 1,       // string 854, the paper and the feed picture
  TrayOnly = 2,    // the tray's text alone
};

// The tray without paper or media line.
inline constexpr std::uint16_t kTrayNoPaperLine = 29;

// The texts and picture one label shows; empty texts and picture 0 are
// left out.
inline constexpr int kTrayLabelChars = 257;
struct TrayLabelParts {
  WCHAR trayText[kTrayLabelChars];
  WCHAR paperText[kTrayLabelChars];
  WCHAR mediaText[kTrayLabelChars];
  std::uint16_t feedPicture;
  bool showPaper;  // the paper part is drawn (even when its text is empty)
  bool showMedia;  // "/" and the media text are drawn
};
void CtlGetTrayLabelParts(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint16_t tray,
                          TrayLabelMode mode, TrayLabelParts* parts);

// WM_ERASEBKGND (20) posts a paint and answers 1; WM_PAINT (15) paints the
// label and answers 1; other messages answer 0.
int CtlDrawTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                     std::uint16_t tray, TrayLabelMode mode);
int CtlPaintTrayPaperMediaLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                                std::uint16_t tray);
int CtlPaintTrayPaperLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                           std::uint16_t tray);
int CtlPaintTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message,
                      std::uint16_t tray);
// The label painter of the pages that list several labels: on WM_ERASEBKGND
// without a control the first listed label of the page that has a window
// and is shown is painted; a listed, shown control is painted with the full
// label of its tray. 0 for a missing, hidden or unlisted control.
int CtlPaintFirstTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, UINT message);

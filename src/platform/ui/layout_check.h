// The layout check of a dialog or property-sheet page as a person sees it:
// every shown text fits the room its control gives it in the control's own
// font, no control lies outside the window or over another that does not
// frame it nor over the title of the group box that frames it, every tab has a title and every drop-down list shows a value
// and has no entry its selection field would cut.
// Only texts are measured; nothing is painted.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat::ui {

// Where the classic look puts a button's text, the room the check measures
// against: a push button's caption is inset on each side, a check box's or
// radio button's starts right of its box, a group box's title lies between
// its two margins.
inline constexpr int kButtonTextInset = 4;
inline constexpr int kCheckTextLeft = 17;
inline constexpr int kGroupTitleLeft = 10, kGroupTitleRight = 8;

enum class LayoutFault {
  TextTooWide,    // a one-line text (button, check box, group title, label) wider than its room
  TextTooTall,    // a wrapping label whose lines need more height than it has
  Outside,        // the control reaches out of the window's client area
  Overlaps,       // the control lies over another that is not a frame (group box, tab control) holding it
  OverTitle,      // a control a group box holds lies over the group's title
  UntitledTab,    // a tab without a title
  NoValue,        // a drop-down list without a current entry
  EntryTooWide,   // an entry of a drop-down list wider than the selection field shows
};

struct LayoutFinding {
  int controlId = 0;  // the control's dialog id (-1: a template label)
  LayoutFault fault = LayoutFault::TextTooWide;
  int overflow = 0;   // pixels beyond the room (Overlaps, OverTitle: the overlap's smaller side)
  int other = 0;      // Overlaps: the other control's id; OverTitle: the group box's id;
                      // UntitledTab, EntryTooWide: the tab's or entry's index
  std::u16string text;
};

// The findings of the window's shown child controls, in child order, once
// the thread's waiting messages have run.
std::vector<LayoutFinding> CheckLayout(HWND window);
// The resource id of the template a dialog or page was made from; 0 for a
// window made otherwise.
int DialogTemplateOf(HWND dialog);
// One line per finding: "control ID: WHAT".
std::string DescribeFinding(const LayoutFinding& finding);

}  // namespace plat::ui

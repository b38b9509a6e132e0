// Control rows of the pages whose controls the settings side looks up before
// the property-sheet tables exist: the colour-profile pages, the custom-size
// pages, the chapter page, the edit page's plug-in controls and the
// device-font choice.
//
// Scheme: a row holds the control's symbol number and control id; the rest
// is left to the property-sheet engine. A control bound to a named item
// carries that item's symbol number (so its symbol names the item it edits).
// Every other control has a symbol row of its own, "KPD_IDC_" + the control
// name, numbered from 644 in control-id order; for a control that shows a
// control-value item (1544-1560) that row names the item, else no item.
//
// The arrays are writable: the graphics DLL's contexts share the template's
// page table, and the engine keeps run-time state in the rows.
#include "code64/settings/context/page_controls.h"

namespace settings_data {

namespace {

// Symbol numbers of the bound items.
enum : std::uint16_t {
  kSymColorMatchingMode = 95,
  kSymPaperFreeSizeWidth = 208,
  kSymPaperFreeSizeLength = 209,
  kSymPrintFreeSizeWidth = 212,
  kSymPrintFreeSizeLength = 213,
  kSymFreeSizeWidth = 358,
  kSymFreeSizeLength = 359,
};

constexpr ControlEntry Row(std::uint16_t symbol, std::uint16_t controlId) {
  ControlEntry c{};
  c.symbol = symbol;
  c.controlId = controlId;
  return c;
}

}  // namespace

ControlEntry g_editPageControls[kEditPageControls] = {
    Row(644, 2088), Row(645, 2089), Row(646, 2090), Row(647, 2091), Row(648, 2092),
    Row(650, 2406), Row(651, 2407), Row(655, 2928), Row(656, 2929), Row(657, 2974),
};
ControlEntry g_freeSizePageControls[kFreeSizePageControls] = {
    Row(kSymFreeSizeLength, 2220), Row(kSymFreeSizeLength, 2221), Row(kSymFreeSizeLength, 2392),
    Row(kSymFreeSizeLength, 2393), Row(kSymFreeSizeLength, 2400), Row(kSymFreeSizeLength, 2401),
    Row(kSymFreeSizeWidth, 2224),  Row(kSymFreeSizeWidth, 2225),  Row(kSymFreeSizeWidth, 2394),
    Row(kSymFreeSizeWidth, 2395),  Row(kSymFreeSizeWidth, 2398),  Row(kSymFreeSizeWidth, 2399),
};
// Edits 1 to 3 and their spins: the paper's, the print paper's and the
// stored custom size.
ControlEntry g_freeSizeInputPageControls[kFreeSizeInputPageControls] = {
    Row(kSymPaperFreeSizeLength, 2682), Row(kSymPrintFreeSizeLength, 2683), Row(kSymFreeSizeLength, 2684),
    Row(kSymPaperFreeSizeLength, 2685), Row(kSymPrintFreeSizeLength, 2686), Row(kSymFreeSizeLength, 2687),
    Row(kSymPaperFreeSizeWidth, 2689),  Row(kSymPrintFreeSizeWidth, 2690),  Row(kSymFreeSizeWidth, 2691),
    Row(kSymPaperFreeSizeWidth, 2692),  Row(kSymPrintFreeSizeWidth, 2693),  Row(kSymFreeSizeWidth, 2694),
};
ControlEntry g_chapterPageControls[kChapterPageControls] = {Row(652, 2800)};
ControlEntry g_userIcmPageControls[kUserIcmPageControls] = {Row(kSymColorMatchingMode, 2256)};
ControlEntry g_cmmAddProfilePageControls[kCmmAddProfilePageControls] = {Row(653, 2823), Row(654, 2825)};
ControlEntry g_userTtfPageControls[kUserTtfPageControls] = {Row(649, 2384)};

}  // namespace settings_data

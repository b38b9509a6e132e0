// The row's tray labels by control id, each with its painter: the tray with
// paper and media, the tray with paper, or the tray alone.
#include "code64/ui64/pages/cover_tray_labels.h"

#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/ui64/entry/control_items.h"

namespace {

enum class TrayLabelPainter : std::uint8_t { PaperMedia, Paper, Tray };

struct TrayLabelRow {
  std::uint16_t controlId;
  TrayLabelPainter painter;
};
constexpr TrayLabelRow kTrayLabels[] = {
    {2458, TrayLabelPainter::PaperMedia},  // front cover
    {2462, TrayLabelPainter::PaperMedia},  // the normal tray of every cover dialog
    {2518, TrayLabelPainter::PaperMedia},  // separator sheets
    {2754, TrayLabelPainter::PaperMedia},  // back cover
    {2772, TrayLabelPainter::PaperMedia},  // chapter
    {2847, TrayLabelPainter::PaperMedia},  // reverse cover
    {2459, TrayLabelPainter::Paper},
    {2519, TrayLabelPainter::Paper},
    {2760, TrayLabelPainter::Paper},
    {2782, TrayLabelPainter::Paper},
    {2848, TrayLabelPainter::Paper},
    {2463, TrayLabelPainter::Tray},
};

const TrayLabelRow* FindLabel(std::uint16_t controlId) {
  for (const TrayLabelRow& row : kTrayLabels) {
    if (row.controlId == controlId) return &row;
  }
  return nullptr;
}

// The sheet engine's tray-label painters are not part of this build yet:
// until they are, a label is left to the engine's own painting.
int Paint(SettingsContext*, PageDescriptor*, ControlEntry*, std::uint32_t, TrayLabelPainter, std::uint32_t) {
  return 0;
}

}  // namespace

int CoverPaintTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message) {
  const TrayLabelRow* row = control != nullptr ? FindLabel(control->controlId) : nullptr;
  if (row == nullptr) return 0;
  const auto trayBit = UcfTrayBitOfCode(static_cast<std::uint32_t>(UiGetControlValue(ctx, control)));
  return Paint(ctx, page, control, message, row->painter, trayBit);
}

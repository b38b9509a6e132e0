// The row's tray labels by control id, each with its painter: the tray with
// paper and media, the tray with paper, or the tray alone.
#include "code64/ui64/pages/covers/cover_tray_labels.h"

#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/ui64/entry/control_items.h"
#include "code64/ui64/sheet/tray_labels.h"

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

// The label in its row's form, for the tray the control's value names.
int Paint(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message,
          TrayLabelPainter painter, std::uint32_t trayBit) {
  const auto tray = static_cast<std::uint16_t>(trayBit);
  switch (painter) {
    case TrayLabelPainter::PaperMedia:
      return CtlPaintTrayPaperMediaLabel(ctx, page, control, message, tray);
    case TrayLabelPainter::Paper:
      return CtlPaintTrayPaperLabel(ctx, page, control, message, tray);
    case TrayLabelPainter::Tray:
      return CtlPaintTrayLabel(ctx, page, control, message, tray);
  }
  return 0;
}

}  // namespace

int CoverPaintTrayLabel(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, std::uint32_t message) {
  const TrayLabelRow* row = control != nullptr ? FindLabel(control->controlId) : nullptr;
  if (row == nullptr) return 0;
  const auto trayBit = UcfTrayBitOfCode(static_cast<std::uint32_t>(UiGetControlValue(ctx, control)));
  return Paint(ctx, page, control, message, row->painter, trayBit);
}

// The picture painter of the picture controls: the bound node's value
// pictures layered in the paint cache, recoloured by the colour settings or
// a feature module's answer, with the feature modules asked to add the page
// preview's stamp and a control's own drawing.
#include <algorithm>
#include <iterator>

#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

constexpr std::int32_t kNeutral = 50;
// The colour sliders run from -50 to +50 around neutral.
constexpr std::int32_t kAdjustReach = 50;
// Event 56's answer field before the send: no module answered.
constexpr std::uint16_t kNoSampleAnswer = 0xFFFF;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The page previews of each orientation and the page's frame inside them.
constexpr std::uint16_t kPortraitPreviews[] = {6001, 6004, 6005, 6008, 6009, 6011, 6013, 6016, 6017, 6019, 6021,
                                               6023, 6025, 6027, 6029, 6031, 6033, 6037, 6040, 6043, 6046, 7414};
constexpr std::uint16_t kLandscapePreviews[] = {6002, 6003, 6006, 6007, 6010, 6012, 6014, 6015, 6018,
                                                6020, 6022, 6024, 6026, 6028, 6030, 6032, 6034, 6035,
                                                6036, 6038, 6039, 6041, 6042, 6044, 6045, 7415};
struct PreviewFrame {
  std::int32_t width, height;
};
constexpr PreviewFrame kPortraitFrame{50, 69}, kLandscapeFrame{68, 50};

bool OrientationPreview(std::uint16_t value, PreviewFrame* frame) {
  if (std::find(std::begin(kPortraitPreviews), std::end(kPortraitPreviews), value) != std::end(kPortraitPreviews)) {
    *frame = kPortraitFrame;
    return true;
  }
  if (std::find(std::begin(kLandscapePreviews), std::end(kLandscapePreviews), value) != std::end(kLandscapePreviews)) {
    *frame = kLandscapeFrame;
    return true;
  }
  return false;
}

// A colour value as the recolouring takes it: 50 is neutral. A value beyond
// the sliders' reach (an application's DEVMODE may carry one) is held at
// the slider's end.
std::int32_t AdjustOf(std::int32_t value) { return kNeutral + std::clamp(value, -kAdjustReach, kAdjustReach); }

void SetAllAdjust(UiRecord* record, std::int32_t adjust) { std::fill(std::begin(record->colourAdjust), std::end(record->colourAdjust), adjust); }

}  // namespace

void PicPaintControl(SettingsContext* ctx, PageDescriptor* page, ControlEntry* control, HDC dc, const RECT* rect) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || control == nullptr) return;
  const auto* node = static_cast<const ItemNode*>(control->node);
  if (node == nullptr || MdlNodeData(node) == nullptr) return;
  const std::uint32_t face = record->buttonFaceColour;
  const HDC paintBefore = record->paintDC;
  // A one-of node shows its current value alone; a control bound to a node
  // without an item has no current value, so its rules pick the pictures.
  const bool single = (MdlNodeKind(node) & 0xFF) == 1 && control->buddyId == 0 && control->item != nullptr;

  // The sample picture shows the six colour settings of its slots.
  if (const auto* sample = static_cast<const SamplePictureBlock*>(CtlGetExtraData(control, ExtraKind::SamplePicture))) {
    for (int i = 0; i < 6; ++i)
      record->colourAdjust[i] = AdjustOf(static_cast<std::int32_t>(CtxGetItemValueId(ctx, sample->slots[i])));
  }
  // A given DC takes the pictures in place of the window; a page preview
  // painted in its window stands on white.
  HWND window = dc != nullptr ? nullptr : control->hwnd;
  if (dc != nullptr) {
    record->pictureDC = dc;
    record->paintDC = dc;
  } else if (CtlGetExtraData(control, ExtraKind::Preview) != nullptr) {
    record->buttonFaceColour = kWhite;
  }
  const int givenDc = dc != nullptr ? 1 : 0;

  PicBeginCache(ctx);
  const std::uint64_t current = single ? CtxReadItemValueId(ctx, control->item) : 0;
  bool drawn = false, framed = false;
  for (const void* choice = MdlNodeData(node); choice != nullptr;
       choice = MdlNextOptionNode(node, static_cast<const ChoiceEntry*>(choice))) {
    const ValueRule* entry = nullptr;
    const std::uint16_t value = UiResolveOptionValue(node, choice, &entry);
    if (value == 0) break;
    if (single && value != current) continue;
    // A feature module may give the picture one colour value for all six.
    UcfSamplePictureEvent sampleEvent{control, value, kNoSampleAnswer};
    UcfSendEvent(ctx, UcfEvSamplePicture, &sampleEvent);
    if (sampleEvent.pictureOffset != kNoSampleAnswer) {
      SetAllAdjust(record, AdjustOf(static_cast<std::int16_t>(sampleEvent.pictureOffset)));
      record->colourOverridden = 1;
    }
    // A value the rules disable is not drawn, nor one they hide (the
    // pictures of options not installed).
    if (entry != nullptr && (RuleIsDisabled(node, value, ctx) != 0 || RuleIsHidden(node, value, ctx) != 0)) continue;
    PicPlaceBitmap(ctx, page, control, window, rect, value, drawn ? std::uint32_t{kPicTransparent} : 0u, givenDc);
    drawn = true;
    // The first page preview gets the stamp the modules draw over it.
    PreviewFrame frame{};
    if (!framed && OrientationPreview(value, &frame)) {
      framed = true;
      HDC layer = record->cacheDc != nullptr ? record->cacheDc : CtlGetPaintDC(ctx, window);
      UcfPaintPictureEvent paintEvent{control, frame.width, frame.height, layer, rect, UiFindPlacement(value)};
      UcfSendEvent(ctx, UcfEvPaintPicture, &paintEvent);
      if (layer != record->cacheDc) CtlReleasePaintDC(ctx, window, layer);
    }
    if (single) break;
  }
  // A picture without an id of its own is drawn by the modules.
  if (control->controlId == 0) {
    RECT area{};
    if (rect != nullptr) {
      area = *rect;
    } else if (control->hwnd != nullptr) {
      GetClientRect(control->hwnd, &area);
    }
    UcfPaintControlEvent controlEvent{control, &area};
    UcfSendEvent(ctx, UcfEvPaintControl, &controlEvent);
  }

  PicFlushCache(ctx, window, rect);
  record->pictureDC = nullptr;
  record->paintDC = paintBefore;
  SetAllAdjust(record, kNeutral);
  record->colourOverridden = 0;
  record->buttonFaceColour = face;
}

// The typed extra blocks a control row may point at. Every block but the
// check list's starts with a u16 naming its kind, and a handler asks for a
// block by kind, so a block of another kind reads as none.
#pragma once
#include <cstddef>
#include <cstdint>
#include <iterator>

// Kinds of the first u16 of an extra block.
enum class ExtraKind : std::uint16_t {
  SamplePicture = 1,  // SamplePictureBlock
  SliderSteps = 3,    // SliderSteps
  Refusal = 4,        // RefusalInfo on list and combo kinds; SummaryList on the summary panes
  Repeat = 5,         // RepeatList
  Tabs = 6,           // TabPages
  Preview = 8,        // PreviewBlock
  Caption = 9,        // CaptionPair
};

// Kind 1: a sample picture; two values, then six slots holding the ids of the
// controls whose items the picture shows (0: the default item of the slot).
struct SamplePictureBlock {
  ExtraKind kind;
  std::uint16_t values[2];
  std::uint16_t slots[6];
};

// Kind 3: steps of a slider; the steps count only with a track bitmap.
struct SliderSteps {
  ExtraKind kind;
  std::int16_t lineStep;
  std::int16_t pageStep;
  std::uint16_t trackBitmapId;  // 0: none
};

// Kind 4 on list and combo kinds: greyed values are shown and, with the
// refuse flag, refused with the control's note; the icon is drawn beside them.
struct RefusalInfo {
  ExtraKind kind;
  std::uint32_t refuse;
  std::uint32_t iconBitmapId;
};

// Kind 4 on the summary panes: one line per entry, a label and the symbols of
// the items that switch the line and give its value (0: none).
struct SummaryLine {
  std::uint16_t labelStringId;
  std::uint16_t switchSymbol;
  std::uint16_t valueSymbol;
};
struct SummaryList {
  ExtraKind kind;
  std::int16_t count;
  const SummaryLine* lines;
};

// Kind 5: the controls a push button steps while held down.
struct RepeatEntry {
  std::uint16_t controlId;
  std::int16_t step;
};
struct RepeatList {
  ExtraKind kind;
  std::int16_t count;
  const RepeatEntry* entries;
};

// Kind 6: the controls each tab of a tab control shows.
struct TabPage {
  std::uint16_t labelStringId;
  std::int16_t controlCount;
  const std::uint16_t* controlIds;
};
struct TabPages {
  ExtraKind kind;
  std::int16_t count;
  const TabPage* pages;
};

// Kind 8: preview items; slots 1 to 13 hold the symbols of the stamp items
// the preview draws, slot 14 is zero.
struct PreviewBlock {
  ExtraKind kind;
  std::uint16_t slots[14];
};

// Kind 9: a push button's title and subtitle strings.
struct CaptionPair {
  ExtraKind kind;
  std::uint16_t titleStringId;
  std::uint16_t subtitleStringId;
  std::uint32_t separator;  // non-zero: a line between title and subtitle
};

// The check list (type 49) has no kind word: its block is an array of u16
// item ids, entry i toggling the single-bit item at index i.

// The extra blocks the page sources name (extra=<name>). Constants, so every
// module that carries the page rows has them and nothing writes them.
namespace sheet_blocks {

// The list kinds that show greyed values and refuse them with their note.
inline constexpr RefusalInfo kRefuseGreyed{ExtraKind::Refusal, 1, 7005};

// The page preview's stamp items, by symbol number, in the order the stamp
// preview reads them: text, font name (slot 2), style, effect, colour,
// density, angle, size, image, image scale, position, tiling and opaque;
// slot 14 stays 0.
inline constexpr PreviewBlock kPreviewStamp{ExtraKind::Preview, {367, 502, 508, 495, 504, 494, 501, 503, 368, 509, 496, 497, 492, 0}};

// The user-quality sliders: line step 1, page step 10 over their track
// bitmaps.
inline constexpr SliderSteps kSliderBrightness{ExtraKind::SliderSteps, 1, 10, 6162};
inline constexpr SliderSteps kSliderContrast{ExtraKind::SliderSteps, 1, 10, 6163};
inline constexpr SliderSteps kSliderSaturation{ExtraKind::SliderSteps, 1, 10, 6164};
inline constexpr SliderSteps kSliderBalanceR{ExtraKind::SliderSteps, 1, 10, 6165};
inline constexpr SliderSteps kSliderBalanceG{ExtraKind::SliderSteps, 1, 10, 6166};
inline constexpr SliderSteps kSliderBalanceB{ExtraKind::SliderSteps, 1, 10, 6167};

// The colour-balance repeat buttons: held down, each steps the red, green
// and blue sliders together.
inline constexpr RepeatEntry kRepeatBalanceDownEntries[] = {{2273, -1}, {2275, -1}, {2277, -1}};
inline constexpr RepeatList kRepeatBalanceDown{ExtraKind::Repeat, 3, kRepeatBalanceDownEntries};
inline constexpr RepeatEntry kRepeatBalanceUpEntries[] = {{2273, 1}, {2275, 1}, {2277, 1}};
inline constexpr RepeatList kRepeatBalanceUp{ExtraKind::Repeat, 3, kRepeatBalanceUpEntries};

// The balance page's sample picture: its slots name the six sliders, whose
// items (brightness, contrast, saturation, red, green, blue) it shows.
inline constexpr SamplePictureBlock kSampleQuality{ExtraKind::SamplePicture, {0, 0}, {2264, 2267, 2270, 2273, 2275, 2277}};

// The hidden-functions check list: kdmHiddenFunc0 to kdmHiddenFunc31, then
// kdmHidden2Func0 to kdmHidden2Func31, every one a single-bit item, so a
// click toggles only a function bit.
inline constexpr std::uint16_t kHiddenFunctions[64] = {
    349, 350, 351, 352, 353, 354, 355, 356, 357, 358, 359, 360, 361, 362, 363, 364,
    365, 366, 367, 368, 369, 370, 371, 372, 373, 374, 375, 376, 377, 378, 379, 380,
    447, 448, 449, 450, 451, 452, 453, 454, 455, 456, 457, 458, 459, 460, 461, 462,
    463, 464, 465, 466, 467, 468, 469, 470, 471, 472, 473, 474, 475, 476, 477, 478,
};

// Every check list's item array with its length: a check list's extra points
// at one of these arrays, and an entry past its end has no item.
struct CheckListItems {
  const std::uint16_t* ids;
  std::size_t count;
};
inline constexpr CheckListItems kCheckListItems[] = {{kHiddenFunctions, std::size(kHiddenFunctions)}};

// The stamp and header-and-footer sliders: plus and minus steps of 1 and 10,
// drawn without a track bitmap.
inline constexpr SliderSteps kSliderPlusMinus{ExtraKind::SliderSteps, 1, 10, 0};

// The margin dialog's tab control: the margins with the optional area (edge
// and corner, creep, crop marks), then the header and footer. Each tab shows
// its controls and hides the other tab's; the labels are strings of the
// language DLL.
inline constexpr std::uint16_t kTabMarginControls[34] = {
    3913, 2349, 3914, 2352, 3916, 3915, 2355, 3918, 3917, 2396, 3920, 3919, 2605, 3921, 3922, 3923,
    2505, 3183, 3181, 3182, 3184, 3209, 3187, 3188, 3189, 3186, 3185, 3191, 3192, 3193, 3190, 3198,
    3194, 3195,
};
inline constexpr std::uint16_t kTabHeaderFooterControls[28] = {
    2647, 3924, 3925, 2649, 2650, 3926, 3927, 2653, 3928, 2655, 3929, 3930, 3931, 2658, 3932, 2660,
    3933, 3934, 3935, 2663, 3936, 2665, 2664, 3937, 3938, 3939, 3940, 3941,
};
inline constexpr TabPage kTabsMarginPages[] = {{13197, 34, kTabMarginControls}, {13198, 28, kTabHeaderFooterControls}};
inline constexpr TabPages kTabsMargin{ExtraKind::Tabs, 2, kTabsMarginPages};

}  // namespace sheet_blocks

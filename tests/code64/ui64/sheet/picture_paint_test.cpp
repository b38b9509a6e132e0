// The picture painter of the picture controls: which value pictures it
// draws, the colour settings of the sample picture and of a module's answer,
// the events it raises for the page preview and for a control without id,
// and the settings it leaves as they were.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

// The canvas starts filled with kFace, which differs from the other two colours, so a pixel read
// back shows whether it was painted and with what.
constexpr COLORREF kFace = RGB(0x10, 0x20, 0x30);
constexpr COLORREF kBackdrop = RGB(0xE0, 0xE8, 0xF0);
constexpr COLORREF kPaper = RGB(0xF8, 0xF8, 0xF0);

// What the feature modules were asked while a picture painted.
struct Seen {
  std::vector<std::uint16_t> sampleValues;  // event 56, in order
  std::vector<UcfPaintPictureEvent> previews;  // event 7
  std::vector<RECT> controlPaints;             // event 29
  std::vector<std::int32_t> adjustAtPreview;   // brightness when event 7 came
  // 0xFFFF means the spy gives no answer of its own; any other value is handed to the painter as
  // the picture offset.
  std::uint16_t sampleAnswer = 0xFFFF;         // answered to event 56
};
// Held globally because the event handler is a plain function with no parameter for the test's
// state. BeforeContext resets it for each test.
Seen g_seen;
UcfModule g_spyTable[kUcfModuleCount];

// Stands in for the first module's handler. Previews and control paints are recorded and claimed
// with 1; a sample question is recorded and then claimed if sampleAnswer is set. Everything else,
// including an unanswered sample question, goes on to the real handler.
std::uint32_t SpyEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  switch (code) {
    case UcfEvSamplePicture: {
      auto* e = static_cast<UcfSamplePictureEvent*>(payload);
      g_seen.sampleValues.push_back(e->pictureId);
      if (g_seen.sampleAnswer != 0xFFFF) {
        e->pictureOffset = g_seen.sampleAnswer;
        return 1;
      }
      break;
    }
    case UcfEvPaintPicture:
      // The event is copied by value, and below the rectangle behind its pointer, so the tests can
      // read them after the painter has returned.
      g_seen.previews.push_back(*static_cast<UcfPaintPictureEvent*>(payload));
      return 1;
    case UcfEvPaintControl:
      g_seen.controlPaints.push_back(*static_cast<UcfPaintControlEvent*>(payload)->rect);
      return 1;
    default:
      break;
  }
  // This must reach the original table. If it found g_spyTable here, the handler would call itself
  // without end.
  return UiGetModuleTable()[0].onEvent != nullptr ? UiGetModuleTable()[0].onEvent(ctx, code, payload, buffer) : 0;
}

// An off-screen drawing surface whose pixels can be read back. It owns its DC and bitmap and
// releases them when it leaves scope.
struct Canvas {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  Canvas(int w, int h) {
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc = CreateCompatibleDC(screen);
    // The bitmap is made compatible with the screen, not with the new memory DC: a fresh memory DC
    // holds a monochrome bitmap, and one made to match it would lose the colours.
    bitmap = CreateCompatibleBitmap(screen, w, h);
    DeleteDC(screen);
    old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(kFace);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  ~Canvas() {
    // The old bitmap goes back first, because a bitmap must not be deleted while it is selected
    // into a DC.
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
};

// Every pixel of the canvas, to tell two paintings apart.
std::vector<COLORREF> Pixels(const Canvas& canvas, int w, int h) {
  std::vector<COLORREF> all;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) all.push_back(canvas.at(x, y));
  return all;
}

// Gives each test a context whose first module is spied on, controls bound to real windows, and a
// way to paint one of them into a canvas.
class PicturePaintTest : public PageWindowTest {
 protected:
  void BeforeContext() override {
    // The whole table is copied and one handler replaced, so the other modules keep answering as
    // usual.
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_spyTable);
    g_spyTable[0].onEvent = &SpyEvent;
    UcfSetModuleTable(g_spyTable, kUcfModuleCount);
    g_seen = Seen{};
  }
  void SetUp() override {
    PageWindowTest::SetUp();
    InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll");
    // The same colour as the canvas fill, so areas painted in the button face colour blend with
    // untouched ones. PaintWith later checks that painting leaves this setting alone.
    record()->buttonFaceColour = kFace;
  }
  void TearDown() override {
    // The windows go before the base class tears down the context whose controls refer to them.
    for (HWND w : windows_) DestroyWindow(w);
    PageWindowTest::TearDown();
  }
  void Option(const char* symbol, std::uint64_t value) {
    const SymbolRow* row = CtxFindSymbolByName(symbol);
    ASSERT_NE(row, nullptr) << symbol;
    CtxSetItemValue(ctx(), row->itemId, value);
  }
  // A control of any page painted in a window of w x h whose pixels land in
  // the canvas.
  ControlEntry* Bind(std::uint16_t id, int w, int h) {
    ControlEntry* control = CtxFindControlById(ctx(), nullptr, static_cast<std::int16_t>(id));
    if (control == nullptr) return nullptr;
    // A popup without border or caption has a client area of exactly w by h, the size the canvas
    // is given. It is never shown, and TearDown destroys it.
    control->hwnd = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, w, h, nullptr, nullptr, nullptr, nullptr);
    windows_.push_back(control->hwnd);
    return control;
  }
  void Paint(Canvas& canvas, ControlEntry* control) {
    // The painter takes its target from the record rather than from a parameter. It must leave the
    // field as it found it; the field is then cleared so that it does not outlive the canvas.
    record()->paintDC = canvas.dc;
    PicPaintControl(ctx(), nullptr, control, nullptr, nullptr);
    EXPECT_EQ(record()->paintDC, canvas.dc);
    record()->paintDC = nullptr;
  }
  std::vector<HWND> windows_;
};

// Checks the choice of values twice: by the order in which the modules are asked about them, and
// by pixels at points the finisher covers.
TEST_F(PicturePaintTest, EveryOfferedValueInModelOrderAndNoneTheRulesLeaveOut) {
  ControlEntry* printer = Bind(2067, 147, 123);
  ASSERT_NE(printer, nullptr);
  // With these options off, the expected list holds exactly the values the rules still offer.
  Option("KPD_SourceOptionTypeBank", 0);
  Option("KPD_OutputOptionTypeCFUnit", 0);
  Option("KPD_OutputOptionTypeMailbox2", 0);
  Option("KPD_OutputOptionTypeFin2000NA", 0);
  {
    Canvas canvas(147, 123);
    Paint(canvas, printer);
    EXPECT_EQ(g_seen.sampleValues, (std::vector<std::uint16_t>{6205, 6501, 6502, 6503, 6504}));
    EXPECT_EQ(canvas.at(0, 0), kBackdrop);
    EXPECT_EQ(canvas.at(47, 29), kBackdrop);  // no finisher
  }
  Option("KPD_OutputOptionTypeFin2000NA", 1);
  {
    // A new canvas is used, so pixels of the first painting cannot pass for the finisher. The
    // record of asked values is not cleared in between and would hold both paintings, which is why
    // only pixels are checked here.
    Canvas canvas(147, 123);
    Paint(canvas, printer);
    EXPECT_EQ(canvas.at(47, 29), kPaper);  // the finisher's bins
    EXPECT_EQ(canvas.at(47, 48), kPaper);
  }
}

TEST_F(PicturePaintTest, AControlWithoutIdIsLeftToTheModules) {
  ControlEntry* printer = Bind(2067, 147, 123);
  ASSERT_NE(printer, nullptr);
  // The copy keeps the node and window of the bound control, so the missing id is the one
  // difference between the two paintings.
  ControlEntry anonymous = *printer;
  anonymous.controlId = 0;
  Canvas canvas(147, 123);
  Paint(canvas, printer);
  EXPECT_TRUE(g_seen.controlPaints.empty());
  Paint(canvas, &anonymous);
  ASSERT_EQ(g_seen.controlPaints.size(), 1u);
  // The event's rectangle is the whole window of the control.
  EXPECT_EQ(g_seen.controlPaints[0].right, 147);
  EXPECT_EQ(g_seen.controlPaints[0].bottom, 123);
}

TEST_F(PicturePaintTest, TheFirstOrientationPreviewRaisesEvent7OncePerPaintWithItsFrame) {
  struct Case {
    std::uint64_t orientation;
    std::int32_t width, height;
  };
  // Turning the page roughly swaps the frame's sides, 50 x 69 against 68 x 50. Both frames are
  // larger than the 55 x 50 window in one direction, so the frame is not simply the window's size.
  const Case cases[] = {{1, 50, 69}, {2, 68, 50}};
  ControlEntry* preview = Bind(2039, 55, 50);
  ASSERT_NE(preview, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    Option("KPD_Orientation", c.orientation);
    // Cleared for each orientation, so the count of 1, and of 2 after the repeat, belongs to this
    // case alone.
    g_seen = Seen{};
    Canvas canvas(55, 50);
    Paint(canvas, preview);
    ASSERT_EQ(g_seen.previews.size(), 1u);
    EXPECT_EQ(g_seen.previews[0].control, preview);
    EXPECT_EQ(g_seen.previews[0].frameWidth, c.width);
    EXPECT_EQ(g_seen.previews[0].frameHeight, c.height);
    EXPECT_NE(g_seen.previews[0].dc, nullptr);
    // A second paint raises it again, once.
    Paint(canvas, preview);
    EXPECT_EQ(g_seen.previews.size(), 2u);
  }
}

TEST_F(PicturePaintTest, AValueTheRulesDisableIsNotDrawn) {
  // A picture bound to the staple positions, whose pictures are layered; the
  // rules disable position 65 (picture 6362) on A3 paper.
  ControlEntry* printer = Bind(2067, 147, 123);
  ASSERT_NE(printer, nullptr);
  const SymbolRow* staple = CtxFindSymbolByName("KPD_StapleType");
  ASSERT_NE(staple, nullptr);
  // Works on a copy, leaving the model's own control entry bound to its original node. The item is
  // cleared so that the printer picture's item does not go along with the new node.
  ControlEntry positions = *printer;
  positions.node = CtxGetItemNode(ctx(), staple->itemId);
  positions.item = nullptr;
  ASSERT_NE(positions.node, nullptr);
  const auto paintOn = [&](std::uint64_t paper, int disabled) {
    Option("KPD_PaperSize", paper);
    // The rule is checked directly first; otherwise equal pictures could mean that the paper size
    // never disabled the value.
    EXPECT_EQ(RuleIsDisabled(static_cast<const ItemNode*>(positions.node), 6362, ctx()), disabled);
    g_seen.sampleValues.clear();
    Canvas canvas(147, 123);
    Paint(canvas, &positions);
    // Every offered value is still asked about.
    EXPECT_NE(std::find(g_seen.sampleValues.begin(), g_seen.sampleValues.end(), 6362), g_seen.sampleValues.end());
    return Pixels(canvas, 147, 123);
  };
  const std::vector<COLORREF> a4 = paintOn(9, 0);
  // Rules out an untouched canvas, which would make the comparisons below meaningless.
  EXPECT_NE(a4, std::vector<COLORREF>(a4.size(), kFace));
  // Painting the same state twice must give the same pixels. That makes the difference on the
  // other paper a result of the disabled value and not of chance.
  EXPECT_EQ(a4, paintOn(9, 0));
  EXPECT_NE(a4, paintOn(8, 1));
}

// The sample picture of the colour page, bound to a picture node the
// sample printer's model carries (it gives the sample control none).
class SamplePictureTest : public PicturePaintTest {
 protected:
  static constexpr int kW = 147, kH = 123;
  void SetUp() override {
    PicturePaintTest::SetUp();
    ControlEntry* printer = Bind(2067, kW, kH);
    ControlEntry* sample = CtxFindControlById(ctx(), nullptr, 2249);
    ASSERT_NE(printer, nullptr);
    ASSERT_NE(sample, nullptr);
    // The copy keeps the sample control's identity, and with it the colour slots, but borrows the
    // node and window of the printer picture so that there is something to draw.
    sample_ = *sample;
    sample_.node = printer->node;
    sample_.item = nullptr;
    sample_.hwnd = printer->hwnd;
  }
  // The six colour settings, in slider order, then a painting.
  std::vector<COLORREF> PaintWith(const std::array<std::int64_t, 6>& values) {
    const auto* block = static_cast<const SamplePictureBlock*>(CtlGetExtraData(&sample_, ExtraKind::SamplePicture));
    EXPECT_NE(block, nullptr);
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded above and an empty picture returned.
    if (block == nullptr) return {};
    // Negative settings are stored as their 64-bit pattern: -30 goes in as 2^64 - 30 and has to be
    // read back as signed.
    for (int i = 0; i < 6; ++i) CtxSetItemValue(ctx(), block->slots[i], static_cast<std::uint64_t>(values[i]));
    Canvas canvas(kW, kH);
    Paint(canvas, &sample_);
    // The painter may change the shared adjustments while it draws, but each must be back at the
    // neutral 50 when it returns, or later pictures would be tinted.
    EXPECT_TRUE(std::all_of(std::begin(record()->colourAdjust), std::end(record()->colourAdjust),
                            [](std::int32_t v) { return v == 50; }));
    EXPECT_EQ(record()->buttonFaceColour, kFace);
    return Pixels(canvas, kW, kH);
  }
  ControlEntry sample_{};
};

TEST_F(SamplePictureTest, BrightnessRecoloursTheSample) {
  const std::vector<COLORREF> neutral = PaintWith({0, 0, 0, 0, 0, 0});
  // Repeating the neutral painting shows that the settings alone decide the pixels; the
  // comparisons after it rest on that.
  EXPECT_EQ(neutral, PaintWith({0, 0, 0, 0, 0, 0}));
  EXPECT_NE(neutral, PaintWith({30, 0, 0, 0, 0, 0}));
  EXPECT_NE(PaintWith({30, 0, 0, 0, 0, 0}), PaintWith({-30, 0, 0, 0, 0, 0}));
}

TEST_F(SamplePictureTest, ValuesBeyondTheSlidersAreHeldAtTheirEnds) {
  struct Case {
    std::array<std::int64_t, 6> beyond, end;
  };
  // The sliders run from -50 to 50. In the third row 90, -90 and 127 must paint like 50, -50 and
  // 50, and -128 in the last row like -50, so each of the six slots is held separately.
  const Case cases[] = {
      {{100, 0, 0, 0, 0, 0}, {50, 0, 0, 0, 0, 0}},
      {{-100, 0, 0, 0, 0, 0}, {-50, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 90, -90, 127}, {0, 0, 0, 50, -50, 50}},
      {{0, 75, -128, 0, 0, 0}, {0, 50, -50, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.beyond));
    EXPECT_EQ(PaintWith(c.beyond), PaintWith(c.end));
  }
}

TEST_F(SamplePictureTest, AModulesAnswerOverridesAllSixValues) {
  const std::vector<COLORREF> neutral = PaintWith({0, 0, 0, 0, 0, 0});
  // Set after the neutral painting, so that one is done without an answer; from here on the spy
  // answers each sample question with 20.
  g_seen.sampleAnswer = 20;
  const std::vector<COLORREF> answered = PaintWith({0, 0, 0, 0, 0, 0});
  EXPECT_NE(answered, neutral);
  // Quite different slider values must give the same pixels, so none of the six may show through
  // the answer.
  EXPECT_EQ(PaintWith({-40, 30, -10, 25, -25, 45}), answered);
  EXPECT_EQ(PaintWith({50, -50, 50, -50, 50, -50}), answered);
  EXPECT_FALSE(g_seen.sampleValues.empty());
  // The override lasts for one painting; if the flag stayed set, the next picture would ignore its
  // own settings.
  EXPECT_EQ(record()->colourOverridden, 0);
}

}  // namespace
}  // namespace kvdltest

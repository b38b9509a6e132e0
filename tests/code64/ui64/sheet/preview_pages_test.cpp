// The stamp and pattern previews on their pages: a feature-module row that
// answers the picture painter's event 7 as the stamps page does (the stamp
// painter, then the pattern painter) makes the basic page's preview show a
// tiled text stamp and the copy-protection page's two previews show the
// pattern. Each page is written as a PNG for a person to look at, into
// KVDL_PICTURE_DIR when it is set, else beside the test machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "code64/settings/context/ucf_events.h"
#include "code64/ui64/preview_fixture.h"
#include "code64/ui64/sheet/pictures.h"
#include "platform/ui/render.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

UcfModule g_modules[kUcfModuleCount];

std::uint32_t PreviewEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  if (code == UcfEvPaintPicture) {
    auto* e = static_cast<UcfPaintPictureEvent*>(payload);
    PicDrawStampPreview(ctx, e->control, e->frameWidth, e->frameHeight, e->dc, e->rect);
    PicDrawWatermarkPreview(ctx, e->control, e->frameWidth, e->frameHeight, e->dc, e->rect);
    return 1;
  }
  const UcfModule& row = UiGetModuleTable()[1];
  return row.onEvent != nullptr ? row.onEvent(ctx, code, payload, buffer) : 0;
}

class PreviewPagesTest : public PreviewTest {
 protected:
  void BeforeContext() override {
    std::copy(UiGetModuleTable(), UiGetModuleTable() + kUcfModuleCount, g_modules);
    g_modules[1].onEvent = &PreviewEvent;
    UcfSetModuleTable(g_modules, kUcfModuleCount);
  }
  // The page rendered, written for a person to look at; the count of
  // pixels of the stamp's or pattern's colour (the channel named high, the
  // others low, as the picture below may tint it) inside the control.
  int Inside(PageDescriptor* page, std::uint16_t controlId, COLORREF colour, const std::string& png) {
    ControlEntry* control = Control(page, controlId);
    EXPECT_NE(control, nullptr);
    if (control == nullptr || control->hwnd == nullptr) return -1;
    ShowWindow(frame_, SW_SHOW);
    ShowWindow(page->hwnd, SW_SHOW);
    ui::Image image;
    EXPECT_TRUE(ui::Render(page->hwnd, image));
    const char* dir = std::getenv("KVDL_PICTURE_DIR");
    EXPECT_TRUE(ui::WritePng(image, std::string(dir != nullptr ? dir : machine_.root().c_str()) + "/" + png));
    RECT whole{}, box{};
    GetWindowRect(page->hwnd, &whole);
    GetWindowRect(control->hwnd, &box);
    const auto near = [](int channel, int want) { return want == 0 ? channel <= 0x50 : channel >= 0xB0; };
    int n = 0;
    for (LONG y = box.top - whole.top; y < box.bottom - whole.top; ++y)
      for (LONG x = box.left - whole.left; x < box.right - whole.left; ++x) {
        if (x < 0 || y < 0 || x >= image.width || y >= image.height) continue;
        const std::uint32_t p = image.pixels[static_cast<std::size_t>(y) * image.width + x];
        n += near((p >> 16) & 0xFF, GetRValue(colour)) && near((p >> 8) & 0xFF, GetGValue(colour)) &&
                     near(p & 0xFF, GetBValue(colour))
                 ? 1
                 : 0;
      }
    return n;
  }
};

TEST_F(PreviewPagesTest, TheBasicPagesPreviewShowsATiledTextStamp) {
  SetText(929, u"COPY");
  SetText(945, u"Arial");
  SetAll({{60, 1}, {117, 1}, {940, 1}, {947, 1}, {937, 100}, {946, 120}, {944, 0}, {938, 0}, {935, 0}});
  PageDescriptor* page = Open(1002);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->hwnd, nullptr);
  EXPECT_GT(Inside(page, 2039, RGB(255, 0, 0), "stamp-preview-1002.png"), 0);
  // Without the stamp the preview has none of its colour.
  Set(60, 0);
  InvalidateRect(Control(page, 2039)->hwnd, nullptr, TRUE);
  EXPECT_EQ(Inside(page, 2039, RGB(255, 0, 0), "stamp-preview-1002-off.png"), 0);
}

TEST_F(PreviewPagesTest, TheCopyProtectionPageShowsThePatternOnBothPreviews) {
  SetText(524, u"COPY");
  SetText(525, u"Arial");
  SetAll({{79, 1}, {512, 3}, {513, 5}, {515, 0}, {519, 1}, {520, 1}, {527, 120}, {529, 140}});
  PageDescriptor* page = Open(4017);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(page->hwnd, nullptr);
  // The sample binds both previews to the orientation, whose values are not
  // pictures; they take the page preview's pictures, as a model that gives
  // them preview pictures would.
  ControlEntry* basic = CtxFindControlById(ctx(), CtxFindPage(ctx(), 1002), 2039);
  ASSERT_NE(basic, nullptr);
  for (std::uint16_t id : {2931, 2943}) {
    ControlEntry* preview = Control(page, id);
    ASSERT_NE(preview, nullptr);
    preview->node = basic->node;
    preview->item = nullptr;
  }
  const int printed = Inside(page, 2931, RGB(0, 0, 255), "pattern-preview-4017.png");
  const int copied = Inside(page, 2943, RGB(0, 0, 255), "pattern-preview-4017.png");
  // The printed page is tinted all over; the copy only where its text lies.
  EXPECT_GT(printed, copied);
  EXPECT_GT(copied, 0);
}

}  // namespace
}  // namespace kvdltest

// Support of the stamp and pattern preview tests: a page of the sample
// printer's size (the short side 4961 dots at 600 dpi, 8 inches), item
// setters, preview DCs whose drawing log and pixels the tests read, and the
// text origins of a log.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/page_window_fixture.h"
#include "code64/ui64/sheet/preview_draw.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/win32.h"

namespace kvdltest {

inline constexpr std::int64_t kShortSide = 4961, kLongSide = 7016, kDpi = 600;

// A memory DC over a bitmap of w x h, white, 32 bits a pixel unless an
// 8-bit grey bitmap is asked for.
struct PreviewDc {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  int w, h;
  PreviewDc(int width, int height, bool eightBit = false) : w(width), h(height) {
    dc = CreateCompatibleDC(nullptr);
    if (eightBit) {
      std::vector<BYTE> dib(40 + 256 * 4 + static_cast<std::size_t>((w + 3) / 4 * 4) * h, 0xFF);
      BITMAPINFOHEADER header{};
      header.biSize = 40;
      header.biWidth = w;
      header.biHeight = h;
      header.biPlanes = 1;
      header.biBitCount = 8;
      std::memcpy(dib.data(), &header, sizeof header);
      for (int i = 0; i < 256; ++i) {
        BYTE* entry = dib.data() + 40 + i * 4;
        entry[0] = entry[1] = entry[2] = static_cast<BYTE>(i);
        entry[3] = 0;
      }
      bitmap = plat::CreateBitmapFromPackedDib(dib.data(), dib.size());
    } else {
      HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
      bitmap = CreateCompatibleBitmap(screen, w, h);
      DeleteDC(screen);
    }
    old = SelectObject(dc, bitmap);
    PatBlt(dc, 0, 0, w, h, WHITENESS);
  }
  ~PreviewDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  // The log since the fill.
  std::vector<std::string> Log() const {
    std::vector<std::string> log = plat::dc::DrawLog(dc);
    if (!log.empty() && log.front().rfind("PatBlt", 0) == 0) log.erase(log.begin());
    return log;
  }
  bool Has(COLORREF colour) const {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) == colour) return true;
    return false;
  }
  bool AllWhite() const {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) return false;
    return true;
  }
};

// The text origins a log's TextOut entries name, in order.
inline std::vector<POINT> TextOrigins(const std::vector<std::string>& log) {
  std::vector<POINT> origins;
  for (const std::string& line : log) {
    int x = 0, y = 0;
    if (std::sscanf(line.c_str(), "TextOut %d,%d", &x, &y) == 2) origins.push_back(POINT{x, y});
  }
  return origins;
}
inline std::size_t Count(const std::vector<std::string>& log, const std::string& prefix) {
  std::size_t n = 0;
  for (const std::string& line : log) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}
inline bool Same(const std::vector<POINT>& a, const std::vector<POINT>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

class PreviewTest : public PageWindowTest {
 protected:
  void SetUp() override {
    PageWindowTest::SetUp();
    Set(item::kdmDstResolutionW, kDpi);
    Set(item::kdmDstPaperLengthDot, kLongSide);
    Set(item::kdmDstPaperWidthDot, kShortSide);
  }
  void Set(std::uint16_t id, std::int64_t value) { CtxSetItemValue(ctx(), id, static_cast<std::uint64_t>(value)); }
  struct ItemValue {
    std::uint16_t id;
    std::int64_t value;
  };
  void SetAll(std::initializer_list<ItemValue> values) {
    for (const ItemValue& v : values) Set(v.id, v.value);
  }
  void SetText(std::uint16_t id, const char16_t* text) { CtxSetItemText(ctx(), CtxFindItem(ctx(), id), text); }
  // The text box the previews build for a text in a font of the page's
  // short side, as a test sees it through the same font.
  static SIZE BoxOf(const char16_t* text, std::int64_t points, std::int64_t style, int angle) {
    HDC dc = CreateCompatibleDC(nullptr);
    HFONT font =
        PreviewMakeFont(nullptr, PreviewFontChoice{u"Arial", points, style, angle, kShortSide, kDpi}, angle * 10);
    HGDIOBJ old = SelectObject(dc, font);
    const SIZE size = PreviewTextBox(dc, text, static_cast<int>(std::char_traits<char16_t>::length(text)));
    SelectObject(dc, old);
    DeleteObject(font);
    DeleteDC(dc);
    return size;
  }
};

}  // namespace kvdltest

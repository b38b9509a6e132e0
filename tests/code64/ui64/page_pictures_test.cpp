// The pictures the pages show: every picture id a page, a list or the engine
// can name is carried by the DLL its range names and has a placement row;
// the placement table has one row per picture; key colours never cut into
// a drawing; the cursors load; and the printer picture, layered with its
// option overlays, shows a drawn tray or bin under each hit rectangle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_extra_blocks.h"
#include "code64/ui64/sheet/sheet_tables.h"
#include "code64/ui64/sheet_support.h"
#include "platform/image/png.h"
#include "support/print_machine.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

constexpr std::int32_t kFirstPicture = 6001;
constexpr std::int32_t kLastPicture = 8917;
// The pictures each stand-in carries: the drawn ones and the fixed test
// pictures (2 in the language DLL, 7 in the bitmap DLL).
constexpr int kLanguagePictures = 138 + 2;
constexpr int kBitmapPictures = 45 + 7;
// Fixed test pictures of one colour at the ends of the ranges: 4-bit, so
// their only colour is their key; they mark which DLL answered and are
// never drawn on a page.
constexpr std::int32_t kSolidTestPictures[] = {6228, 6229, 8213};
// COLORREF 0x3300CC: the key colour of 8-bit pictures.
constexpr std::uint8_t kKeyRed = 0xCC, kKeyGreen = 0x00, kKeyBlue = 0x33;

// Control types that show pictures as their values: plain pictures, image
// lists and icon lists.
constexpr std::uint16_t kPictureTypes[] = {2, 47, 50};
// The summary panes' kind-4 block is their line list, not a refusal.
constexpr std::uint16_t kSummaryPane = 61;

// The fields of a packed DIB the checks read.
struct PackedDib {
  std::int32_t width = 0, height = 0;
  int bits = 0;
  std::vector<std::uint32_t> table;  // 0x00RRGGBB
  const std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  // The colour-table index of pixel (x, y), y counted from the top.
  int Index(int x, int y) const {
    const std::uint8_t* row = rows + static_cast<std::size_t>(height - 1 - y) * stride;
    if (bits == 8) return row[x];
    return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
  }
};

bool ReadPackedDib(const void* data, DWORD size, PackedDib& out) {
  const auto* b = static_cast<const std::uint8_t*>(data);
  if (size < 40) return false;
  auto get32 = [&](std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b + at, 4);
    return v;
  };
  out.width = static_cast<std::int32_t>(get32(4));
  out.height = static_cast<std::int32_t>(get32(8));
  out.bits = b[14] | (b[15] << 8);
  std::uint32_t used = get32(32);
  if (out.bits > 8) return true;
  if (used == 0) used = 1u << out.bits;
  out.stride = static_cast<std::size_t>((out.width * out.bits + 31) / 32 * 4);
  if (40 + 4 * used + out.stride * static_cast<std::size_t>(out.height) > size) return false;
  for (std::uint32_t i = 0; i < used; ++i) {
    const std::uint8_t* e = b + 40 + 4 * i;
    out.table.push_back(static_cast<std::uint32_t>(e[2] << 16 | e[1] << 8 | e[0]));
  }
  out.rows = b + 40 + 4 * used;
  return true;
}

class PagePicturesTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    InstallDll(machine_, "QX36C7XX.dll", u"QX36C7XX.dll");
    c_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(c_->ctx, nullptr);
    ASSERT_NE(c_->ctx->resDll, nullptr);
    ASSERT_NE(ResLoadBitmapDll(*c_), nullptr);
  }
  void TearDown() override {
    c_.reset();
    SheetTest::TearDown();
  }
  // The module the picture id ranges name for the id; null outside them.
  HMODULE DllOf(std::int32_t id) const {
    switch (UiFindPictureSource(id)) {
      case PictureSource::LanguageDll: return c_->ctx->resDll;
      case PictureSource::BitmapDll: return c_->ctx->resDll2;
      default: return nullptr;
    }
  }
  static bool Carries(HMODULE dll, std::int32_t id) {
    return dll != nullptr && FindResourceW(dll, MAKEINTRESOURCEW(id), RT_BITMAP) != nullptr;
  }
  // Every picture id a page can show, with where it was found.
  std::map<std::int32_t, std::string> PicturesThePagesName();
  std::unique_ptr<UiContext> c_;
};

std::map<std::int32_t, std::string> PagePicturesTest::PicturesThePagesName() {
  std::map<std::int32_t, std::string> ids;
  auto add = [&](std::int32_t id, const std::string& where) { ids.emplace(id, where); };
  SettingsContext* ctx = c_->ctx;
  // The offered values of the picture controls and image lists of every
  // page, from the sample's model nodes, and the icons and tracks their
  // extra blocks name.
  for (std::int16_t p = 0; p < ctx->pages->count; ++p) {
    PageDescriptor& page = ctx->pages->rows[p];
    for (std::int16_t i = 0; i < page.controlCount; ++i) {
      const ControlEntry& control = page.controls[i];
      const std::string where = "page " + std::to_string(page.pageId) + " control " + std::to_string(control.controlId);
      if (const auto* refusal = static_cast<const RefusalInfo*>(CtlGetExtraData(&control, ExtraKind::Refusal));
          refusal != nullptr && control.controlType != kSummaryPane && refusal->iconBitmapId != 0) {
        add(static_cast<std::int32_t>(refusal->iconBitmapId), where + " refusal icon");
      }
      if (const auto* steps = static_cast<const SliderSteps*>(CtlGetExtraData(&control, ExtraKind::SliderSteps));
          steps != nullptr && steps->trackBitmapId != 0) {
        add(steps->trackBitmapId, where + " track");
      }
      if (std::find(std::begin(kPictureTypes), std::end(kPictureTypes), control.controlType) == std::end(kPictureTypes))
        continue;
      const SymbolRow* row = CtxFindSymbol(control.symbol);
      if (row == nullptr) continue;
      const ItemNode* node =
          row->itemId != 0 ? MdlFindNodeSlot(row->itemId, ctx) : MdlFindNodeBySymbol(row->number, ctx);
      if (node == nullptr) continue;
      for (const auto* choice = static_cast<const ChoiceEntry*>(MdlNodeData(node)); choice != nullptr;
           choice = MdlChoiceNext(choice)) {
        const std::uint16_t value = UiResolveOptionValue(node, choice, nullptr);
        if (value >= kFirstPicture && value <= kLastPicture) add(value, where + " value");
      }
    }
  }
  // Value ids of settings that double as picture ids (N-up, duplex, staple,
  // punch, quality-set slot) and the pictures named by resource name.
  const ValueNameTable* names = TblGetValueNames();
  for (std::uint64_t i = 0; i < names->count; ++i) {
    const ValueNameRow& r = names->rows[i];
    if (r.valueId >= kFirstPicture && r.valueId <= kLastPicture) add(r.valueId, std::string("value name ") + r.name);
  }
  // The pictures the engine names itself.
  for (std::int32_t id = 6001; id <= 6046; ++id) add(id, "orientation preview");
  for (std::int32_t id : {7414, 7415}) add(id, "orientation preview");
  for (std::int32_t k = 0; k < 8; ++k) {
    add(6137 + k, "quality set");
    add(6152 + k, "grey quality set");
  }
  for (std::int32_t id : {6193, 6194}) add(id, "tray label bitmap");
  for (std::int32_t id = 6205; id <= 6208; ++id) add(id, "printer background");
  for (std::int32_t id = 7001; id <= 7004; ++id) add(id, "check-list icon");
  add(7006, "lock indicator");
  for (std::int32_t id : {6801, 6802}) add(id, "mark");
  for (const ValueBitmapRow* r = UiGetValueBitmapTable(); r->valueId != 0; ++r) {
    add(r->bitmapId, "value bitmap");
    if (r->disabledBitmapId != 0) add(r->disabledBitmapId, "grey value bitmap");
  }
  return ids;
}

// ---- The placement table ----

TEST(PicturePlacementTable, RowsAreUniqueKnownAndTheToldRowsExact) {
  std::set<std::uint16_t> seen;
  int rows = 0;
  for (const PlacementRow* r = UiGetPicturePlacementTable(); r->pictureId != 0; ++r, ++rows) {
    // A second row of an id would never be found: the first one shadows it.
    EXPECT_TRUE(seen.insert(r->pictureId).second) << "row of " << r->pictureId << " twice";
    EXPECT_GE(r->pictureId, kFirstPicture);
    EXPECT_LE(r->pictureId, kLastPicture);
    EXPECT_TRUE(r->flags == 0 || r->flags == 0x50 || r->flags == 0x2 || r->flags == 0x4)
        << r->pictureId << " flags 0x" << std::hex << r->flags;
    EXPECT_EQ(r->overlayId, 0) << r->pictureId;
    EXPECT_EQ(r->kind, 0) << r->pictureId;
    EXPECT_EQ(r->zero, 0) << r->pictureId;
    EXPECT_EQ(r->colour, 0u) << r->pictureId;
    EXPECT_GT(r->hitWidth, 0) << r->pictureId;
    EXPECT_GT(r->hitHeight, 0) << r->pictureId;
  }
  EXPECT_EQ(rows, kLanguagePictures + kBitmapPictures);

  const struct {
    std::uint16_t id;
    std::int16_t x, y;
    std::uint32_t flags;
    std::int16_t w, h;
  } told[] = {
      {6001, 0, 0, 0x50, 108, 91}, {6002, 0, 0, 0x50, 108, 91}, {6003, 0, 0, 0x50, 108, 91},
      {6004, 0, 0, 0x50, 108, 91}, {6005, 0, 0, 0x50, 108, 91}, {6006, 0, 0, 0x50, 108, 91},
      {6203, 0, 0, 0x4, 63, 81},   {6204, 0, 0, 0x4, 63, 81},   {6205, 0, 0, 0x2, 147, 123},
      {6206, 0, 0, 0x2, 147, 123}, {6207, 0, 0, 0x2, 147, 123}, {6208, 0, 0, 0x2, 147, 123},
      {6801, 118, 22, 0, 13, 13},  {6802, 85, 19, 0, 13, 13},
  };
  for (const auto& t : told) {
    const PlacementRow* r = UiFindPlacement(t.id);
    ASSERT_NE(r, nullptr) << t.id;
    EXPECT_EQ(r->x, t.x) << t.id;
    EXPECT_EQ(r->y, t.y) << t.id;
    EXPECT_EQ(r->flags, t.flags) << t.id;
    EXPECT_EQ(r->hitWidth, t.w) << t.id;
    EXPECT_EQ(r->hitHeight, t.h) << t.id;
  }
}

// ---- The DLLs and the rows ----

TEST_F(PagePicturesTest, EachDllCarriesThePicturesOfItsRangesAndEachHasARow) {
  int language = 0, bitmap = 0;
  std::string misplaced, rowless;
  for (std::int32_t id = kFirstPicture; id <= kLastPicture; ++id) {
    const bool inLanguage = Carries(c_->ctx->resDll, id), inBitmap = Carries(c_->ctx->resDll2, id);
    language += inLanguage;
    bitmap += inBitmap;
    // A picture in the DLL its range does not name is never found.
    const HMODULE home = DllOf(id);
    if ((inLanguage && home != c_->ctx->resDll) || (inBitmap && home != c_->ctx->resDll2))
      misplaced += " " + std::to_string(id);
    const bool carried = Carries(home, id);
    if (carried != (UiFindPlacement(static_cast<std::uint16_t>(id)) != nullptr)) rowless += " " + std::to_string(id);
    // LoadBitmapW on the module, as the range lookup does.
    if (carried) {
      HBITMAP loaded = LoadBitmapW(home, MAKEINTRESOURCEW(id));
      EXPECT_NE(loaded, nullptr) << id;
      BITMAP facts{};
      if (loaded != nullptr) GetObjectW(loaded, sizeof facts, &facts);
      const PlacementRow* row = UiFindPlacement(static_cast<std::uint16_t>(id));
      // Rows give each picture its own size as hit size.
      if (row != nullptr) {
        EXPECT_EQ(facts.bmWidth, row->hitWidth) << id;
        EXPECT_EQ(facts.bmHeight, row->hitHeight) << id;
      }
      DeleteObject(loaded);
    }
  }
  EXPECT_EQ(misplaced, "") << "pictures in a DLL their range does not name";
  EXPECT_EQ(rowless, "") << "pictures without a row, or rows without a picture";
  EXPECT_EQ(language, kLanguagePictures);
  EXPECT_EQ(bitmap, kBitmapPictures);
}

TEST_F(PagePicturesTest, TheCursorsLoadFromTheLanguageDll) {
  for (int id : {8000, 8001}) {
    HCURSOR cursor = LoadCursorW(c_->ctx->resDll, MAKEINTRESOURCEW(id));
    EXPECT_NE(cursor, nullptr) << id;
  }
  // The page initialisation takes them for hover and press.
  EXPECT_NE(LoadCursorW(c_->ctx->resDll, MAKEINTRESOURCEW(8000)),
            LoadCursorW(c_->ctx->resDll, MAKEINTRESOURCEW(8001)));
  EXPECT_EQ(LoadCursorW(c_->ctx->resDll2, MAKEINTRESOURCEW(8000)), nullptr);
}

TEST_F(PagePicturesTest, EveryPictureAPageCanShowResolves) {
  const std::map<std::int32_t, std::string> ids = PicturesThePagesName();
  // The walk reached the page controls: the sample's preview and printer
  // nodes, the image lists' values, the refusal icon and the tracks.
  for (std::int32_t id : {6001, 6002, 6205, 6501, 6502, 6503, 6504, 6245, 6329, 6360, 6396, 7005, 6162, 6167}) {
    ASSERT_TRUE(ids.count(id)) << id;
    EXPECT_EQ(ids.at(id).rfind("page ", 0), 0u) << id << " came from " << ids.at(id);
  }
  std::string blank;
  for (const auto& [id, where] : ids) {
    HBITMAP bitmap = ResLoadBitmapById(*c_, id);
    if (bitmap == nullptr || UiFindPlacement(static_cast<std::uint16_t>(id)) == nullptr)
      blank += " " + std::to_string(id) + " (" + where + ")";
    DeleteObject(bitmap);
  }
  EXPECT_EQ(blank, "") << "pictures a page shows as a blank spot";
}

// ---- The printer picture ----

// The printer picture layered as the painter layers it: the background at
// the origin, then each option picture the rules leave in, transparently.
class PrinterPictureTest : public PagePicturesTest {
 protected:
  static constexpr int kW = 147, kH = 123;
  void SetUp() override {
    PagePicturesTest::SetUp();
    window_ = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, kW, kH, nullptr, nullptr, nullptr, nullptr);
    HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    dc_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, kW, kH);
    DeleteDC(screen);
    old_ = SelectObject(dc_, bitmap_);
    UiRecord* record = c_->record();
    record->buttonFaceColour = kFace;
    for (std::int32_t& v : record->colourAdjust) v = 50;
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
    DestroyWindow(window_);
    PagePicturesTest::TearDown();
  }
  void Option(const char* symbol, std::uint64_t value) {
    const SymbolRow* row = CtxFindSymbolByName(symbol);
    ASSERT_NE(row, nullptr) << symbol;
    CtxSetItemValue(c_->ctx, row->itemId, value);
  }
  // The pictures of control 2067's node that the rules leave in (the
  // sample's rules hide the pictures of options not installed), layered
  // into the canvas; their ids in order.
  std::vector<std::uint16_t> Paint() {
    std::vector<std::uint16_t> shown;
    ControlEntry* control = CtxFindControlById(c_->ctx, nullptr, 2067);
    const SymbolRow* row = control != nullptr ? CtxFindSymbol(control->symbol) : nullptr;
    const ItemNode* node = row != nullptr ? MdlFindNodeBySymbol(row->number, c_->ctx) : nullptr;
    if (node == nullptr) return shown;
    RECT all{0, 0, kW, kH};
    HBRUSH face = CreateSolidBrush(kFace);
    FillRect(dc_, &all, face);
    DeleteObject(face);
    UiRecord* record = c_->record();
    record->paintDC = dc_;
    PicBeginCache(*c_);
    for (const auto* choice = static_cast<const ChoiceEntry*>(MdlNodeData(node)); choice != nullptr;
         choice = MdlChoiceNext(choice)) {
      const std::uint16_t id = UiResolveOptionValue(node, choice, nullptr);
      if (id == 0 || RuleIsHidden(node, id, c_->ctx)) continue;
      PicPlaceBitmap(*c_, nullptr, control, window_, nullptr, id, shown.empty() ? 0u : static_cast<std::uint32_t>(kPicTransparent), 0);
      shown.push_back(id);
    }
    PicFlushCache(*c_, window_, nullptr);
    record->paintDC = nullptr;
    return shown;
  }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }
  // The canvas as a PNG in the test's temporary folder, for a person to look
  // at.
  void WritePng(const std::string& name) const {
    plat::image::RgbImage image{kW, kH, {}};
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        const COLORREF c = At(x, y);
        image.pixels.push_back(static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
      }
    }
    const std::vector<std::uint8_t> png = plat::image::EncodePng(image);
    ASSERT_FALSE(png.empty()) << name;
    const std::string path = ::testing::TempDir() + "kvdl_" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    EXPECT_EQ(std::fwrite(png.data(), 1, png.size(), f), png.size()) << path;
    std::fclose(f);
  }
  static constexpr COLORREF kFace = RGB(0x10, 0x20, 0x30);
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

constexpr COLORREF kBackdrop = RGB(0xE0, 0xE8, 0xF0);
constexpr COLORREF kDrawer = RGB(0xB0, 0xB4, 0xBA);
constexpr COLORREF kPaper = RGB(0xF8, 0xF8, 0xF0);

TEST_F(PrinterPictureTest, EachTrayAndBinIsDrawnUnderItsHitRectangle) {
  // Every option installed: bank, folding unit, finisher, mailbox.
  Option("KPD_SourceOptionTypeBank", 1);
  Option("KPD_OutputOptionTypeCFUnit", 1);
  Option("KPD_OutputOptionTypeFin2000NA", 1);
  Option("KPD_OutputOptionTypeMailbox2", 1);
  const std::vector<std::uint16_t> shown = Paint();
  EXPECT_EQ(shown, (std::vector<std::uint16_t>{6205, 6501, 6502, 6503, 6504}));
  WritePng("printer_all_options.png");
  EXPECT_EQ(At(0, 0), kBackdrop);
  // Trays: the drawer's front a little in from its top left corner; bins:
  // their middle. Rectangles beyond the picture (the bypass tray) are left out.
  std::string missing;
  auto probe = [&](const PictureHitRow* rows, bool trays) {
    for (const PictureHitRow* r = rows; r->rect.right != 0; ++r) {
      if (r->rect.right > kW) continue;
      const int x = trays ? r->rect.left + 3 : (r->rect.left + r->rect.right) / 2;
      const int y = trays ? r->rect.top + 3 : (r->rect.top + r->rect.bottom) / 2;
      const COLORREF want = trays ? kDrawer : kPaper;
      // The finisher's second pair and the folding tray's inner bins lie on
      // the unit's body: drawn, though not necessarily paper.
      const COLORREF got = At(x, y);
      const bool drawn = got != kBackdrop && got != kFace;
      const bool strict = trays || r->conditionItem == 0 || r->conditionItem == 10057 || r->conditionItem == 10058 || r->conditionItem == 10102;
      if (strict ? got != want : !drawn)
        missing += " " + std::to_string(r->valueId) + "@(" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  };
  probe(UiGetTrayHitTable(0), true);
  probe(UiGetOutputHitTable(0), false);
  EXPECT_EQ(missing, "") << "hit rectangles over nothing drawn";
}

TEST_F(PrinterPictureTest, OptionsNotInstalledAreLeftOut) {
  Option("KPD_SourceOptionTypeBank", 0);
  Option("KPD_OutputOptionTypeCFUnit", 0);
  Option("KPD_OutputOptionTypeMailbox2", 0);
  EXPECT_EQ(Paint(), (std::vector<std::uint16_t>{6205}));
  WritePng("printer_plain.png");
  // Without the bank the lower drawers are the printer's plain body, and
  // without the finisher its place shows the backdrop.
  EXPECT_NE(At(98, 92), kDrawer);
  EXPECT_EQ(At(47, 29), kBackdrop);
  // The finisher stored: its picture appears with its two bins.
  Option("KPD_OutputOptionTypeFin2000NA", 1);
  EXPECT_EQ(Paint(), (std::vector<std::uint16_t>{6205, 6503}));
  WritePng("printer_finisher.png");
  EXPECT_EQ(At(47, 29), kPaper);
  EXPECT_EQ(At(47, 48), kPaper);
}

// ---- Key colours ----

TEST_F(PagePicturesTest, KeyColoursStayInTheTransparentParts) {
  const std::uint32_t key8 = static_cast<std::uint32_t>(kKeyRed << 16 | kKeyGreen << 8 | kKeyBlue);
  for (const PlacementRow* r = UiGetPicturePlacementTable(); r->pictureId != 0; ++r) {
    const std::int32_t id = r->pictureId;
    DWORD size = 0;
    HGLOBAL data = ResLoadBitmapResource(*c_, id, &size);
    ASSERT_NE(data, nullptr) << id;
    PackedDib dib;
    ASSERT_TRUE(ReadPackedDib(LockResource(data), size, dib)) << id;
    if (dib.bits > 8) continue;
    // The key of a 4-bit picture is its bottom-left pixel's colour, of an
    // 8-bit one the fixed key.
    const std::uint32_t key = dib.bits == 4 ? dib.table[static_cast<std::size_t>(dib.Index(0, dib.height - 1))] : key8;
    int keyEntries = 0, keyPixels = 0;
    for (std::uint32_t c : dib.table) keyEntries += c == key;
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x) keyPixels += dib.table[static_cast<std::size_t>(dib.Index(x, y))] == key;
    if (std::find(std::begin(kSolidTestPictures), std::end(kSolidTestPictures), id) != std::end(kSolidTestPictures))
      continue;
    if (r->flags == 0x2 || r->flags == 0x4) {
      // Background and opaque pictures are drawn whole: no key anywhere.
      EXPECT_EQ(keyPixels, 0) << id;
      continue;
    }
    // One entry holds the key, so the mask cuts out only that entry's
    // pixels, and something remains drawn.
    EXPECT_LE(keyEntries, 1) << id;
    EXPECT_LT(keyPixels, dib.width * dib.height) << id;
  }
}

// The checked box, 7003, byte for byte: a 16 x 14 4-bit picture whose
// bottom-left pixel is its magenta key.
TEST_F(PagePicturesTest, CheckedBoxGolden) {
  DWORD size = 0;
  HGLOBAL data = ResLoadBitmapResource(*c_, 7003, &size);
  ASSERT_NE(data, nullptr);
  const auto* bytes = static_cast<const std::uint8_t*>(LockResource(data));
  ASSERT_EQ(size, 40u + 64u + 14u * 8u) << HexDump(bytes, size);
  PackedDib dib;
  ASSERT_TRUE(ReadPackedDib(bytes, size, dib));
  EXPECT_EQ(dib.width, 16);
  EXPECT_EQ(dib.height, 14);
  EXPECT_EQ(dib.bits, 4);
  EXPECT_EQ(dib.table[15], 0xFF00FFu);
  EXPECT_EQ(dib.Index(0, 13), 15);
  // The pixel rows, bottom-up: key (f) around, the outline (a), the white
  // box (1) and the black tick (0).
  static const std::uint8_t kRows[14 * 8] = {
      0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
      0xff, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaf, 0xff, 0xff, 0xa1, 0x11, 0x11, 0x11, 0x11, 0xaf, 0xff,
      0xff, 0xa1, 0x11, 0x01, 0x11, 0x11, 0xaf, 0xff, 0xff, 0xa1, 0x10, 0x00, 0x11, 0x11, 0xaf, 0xff,
      0xff, 0xa1, 0x00, 0x10, 0x01, 0x11, 0xaf, 0xff, 0xff, 0xa1, 0x01, 0x11, 0x01, 0x11, 0xaf, 0xff,
      0xff, 0xa1, 0x11, 0x11, 0x00, 0x11, 0xaf, 0xff, 0xff, 0xa1, 0x11, 0x11, 0x10, 0x01, 0xaf, 0xff,
      0xff, 0xa1, 0x11, 0x11, 0x11, 0x01, 0xaf, 0xff, 0xff, 0xa1, 0x11, 0x11, 0x11, 0x11, 0xaf, 0xff,
      0xff, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
  };
  EXPECT_EQ(HexDump(dib.rows, sizeof kRows), HexDump(kRows, sizeof kRows));
}

}  // namespace
}  // namespace kvdltest

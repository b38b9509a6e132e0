// Row 6 of the UI's module table on the sample printer: the substitution
// list's lines (padding, vertical and non-TrueType faces, names without a
// terminator), the lookup of a face, the device-font and substitution lists'
// selection changes, the Default button, the table's replacement over a
// context's life, and the face combos' enumeration.
#include "code64/ui64/pages/font_subst.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/entry/control_state.h"
#include "code64/ui64/entry/font_tables.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/control_types.h"
#include "code64/ui64/sheet/sheet_engine.h"
#include "code64/ui64/sheet_support.h"
#include "platform/fonts/font_library.h"
#include "platform/text/text.h"
#include "platform/ui/driving.h"

namespace kvdltest {
namespace {

namespace ui = plat::ui;

constexpr int kRow = 6;
constexpr std::uint16_t kPageTtf = 1009, kPageUserTtf = 4004;
constexpr std::uint16_t kDeviceFonts = 2384, kLines = 2385, kDefault = 2386, kFaceText = 2383;
constexpr DWORD kTrueType = 4, kRaster = 1;

// The sheet window: counts the PSM_CHANGED it is sent.
int g_changed = 0;
WNDPROC g_staticProc = nullptr;
LRESULT CALLBACK SheetProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return CallWindowProcW(g_staticProc, hwnd, message, wParam, lParam);
}
INT_PTR PlainDialog(HWND, UINT, WPARAM, LPARAM) { return FALSE; }
WPARAM Command(std::uint16_t id, std::uint16_t notification) {
  return static_cast<WPARAM>(id) | (static_cast<WPARAM>(notification) << 16);
}

using Row = std::pair<std::u16string, std::u16string>;

class FontSubstTest : public SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    g_changed = 0;
    buffersBefore_ = FontBufCount();
    context_ = std::make_unique<UiContext>(printer_);
    ASSERT_NE(ctx(), nullptr);
    DlgInitPage(ctx(), nullptr);
    sheet_ = CreateWindowExW(0, WC_STATICW, u"", WS_POPUP, 0, 0, 600, 500, nullptr, nullptr, nullptr, nullptr);
    g_staticProc =
        reinterpret_cast<WNDPROC>(SetWindowLongPtrW(sheet_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&SheetProc)));
  }
  void TearDown() override {
    plat::fonts::ClearTestFamilies();
    ui::ResetDriving();
    if (sheet_ != nullptr) DestroyWindow(sheet_);
    context_.reset();
    EXPECT_EQ(FontBufCount(), buffersBefore_) << "a font buffer leaked";
    SheetTest::TearDown();
  }
  SettingsContext* ctx() const { return context_->ctx; }
  // A page from its template under the sheet window, its controls bound and
  // initialised as the page initialisation does: one after the other in
  // array order, so a control's initialisation finds the later ones unbound.
  PageDescriptor* Open(std::uint16_t pageId) {
    PageDescriptor* page = CtxFindPage(ctx(), static_cast<std::int16_t>(pageId));
    page->hwnd = CreateDialogParamW(ctx()->resDll, MAKEINTRESOURCEW(pageId), sheet_, PlainDialog, 0);
    EXPECT_NE(page->hwnd, nullptr);
    SetWindowLongPtrW(page->hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(ctx()));
    UiRecordOf(ctx())->currentPage = pageId;
    for (std::int16_t i = 0; i < page->controlCount; ++i) page->controls[i].hwnd = nullptr;
    for (std::int16_t i = 0; i < page->controlCount; ++i) {
      ControlEntry* control = &page->controls[i];
      control->hwnd = GetDlgItem(page->hwnd, control->controlId);
      control->savedWndProc = nullptr;
      if (control->hwnd != nullptr) CtlInitControl(ctx(), page, control);
    }
    return page;
  }
  ControlEntry* Control(PageDescriptor* page, std::uint16_t id) {
    return CtxFindControlById(ctx(), page, static_cast<std::int16_t>(id));
  }
  HWND Window(PageDescriptor* page, std::uint16_t id) { return Control(page, id)->hwnd; }
  std::int64_t Offer(PageDescriptor* page, std::uint16_t id, std::uint32_t message, std::uint64_t wParam,
                     std::int64_t lParam = 0) {
    return OfferToRow(ctx(), kRow, page, Control(page, id), message, wParam, lParam);
  }

  // The block's substitution table as rows.
  std::vector<Row> Table() {
    std::vector<Row> rows;
    std::size_t size = 0;
    const auto* data = static_cast<const BYTE*>(
        FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx(), item::kdmFontTable)), &size));
    const auto count = static_cast<std::size_t>(CtxGetItemValue(ctx(), item::kdmFontTableNum));
    for (std::size_t i = 0; data != nullptr && i < count && (i + 1) * 128 <= size; ++i) {
      const auto* face = reinterpret_cast<const WCHAR*>(data + i * 128);
      rows.emplace_back(std::u16string(face, plat::WLenMax(face, 32)),
                        std::u16string(face + 32, plat::WLenMax(face + 32, 32)));
    }
    return rows;
  }
  // Replaces the block's table by rows, as a change of the page does.
  void SetTable(const std::vector<Row>& rows) {
    std::uint32_t ref = FontBufAlloc(rows.size() * 128);
    auto* data = static_cast<BYTE*>(FontBufGet(ref, nullptr));
    for (std::size_t i = 0; i < rows.size(); ++i) {
      std::memcpy(data + i * 128, rows[i].first.data(), std::min<std::size_t>(rows[i].first.size(), 32) * 2);
      std::memcpy(data + i * 128 + 64, rows[i].second.data(), std::min<std::size_t>(rows[i].second.size(), 32) * 2);
    }
    FontSetSubstTable(ctx(), static_cast<std::uint16_t>(rows.size()), ref);
  }
  std::vector<std::u16string> Lines(HWND list, bool combo = false) {
    std::vector<std::u16string> out;
    const LRESULT n = SendMessageW(list, combo ? CB_GETCOUNT : LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      WCHAR text[200] = {};
      SendMessageW(list, combo ? CB_GETLBTEXT : LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      out.emplace_back(text);
    }
    return out;
  }
  int IndexOf(HWND list, const std::u16string& prefix) {
    std::vector<std::u16string> lines = Lines(list);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].rfind(prefix, 0) == 0) return static_cast<int>(i);
    }
    return -1;
  }
  std::u16string Default() {
    WCHAR name[kFontNameBufChars];
    FontListName(ctx(), 0, name);
    return name;
  }
  static std::u16string Line(const std::u16string& face, const std::u16string& device) {
    std::u16string line = face;
    if (line.size() < 31) line.resize(31, u' ');
    return line + u" > " + device;
  }

  std::unique_ptr<UiContext> context_;
  HWND sheet_ = nullptr;
  std::size_t buffersBefore_ = 0;
};

// The font list is the model's device fonts then its option fonts; the
// table a new printer gets is the model's.
TEST_F(FontSubstTest, FontListAndOpenedTable) {
  ASSERT_EQ(FontListCount(ctx()), 7);
  EXPECT_EQ(Default(), u"Courier");
  WCHAR name[kFontNameBufChars];
  FontListName(ctx(), 5, name);
  EXPECT_EQ(std::u16string(name), u"OCR-A");
  FontListName(ctx(), 7, name);
  EXPECT_EQ(std::u16string(name), u"");
  FontListName(ctx(), -1, name);
  EXPECT_EQ(std::u16string(name), u"");
  EXPECT_EQ(Table(), (std::vector<Row>{{u"Arial", u"Univers"}, {u"Times New Roman", u"CG Times"},
                                       {u"Courier New", u"Courier"}}));
}

// The lines the enumeration gives for the faces the system offers.
TEST_F(FontSubstTest, SubstitutionLines) {
  const std::u16string face30(30, u'a'), face31(31, u'b'), face32(32, u'c');
  SetTable({{face30, u"Univers"}, {face31, u"CG Times"}, {face32, u"Letter Gothic"}, {u"arial", u"OCR-B"}});
  for (auto [face, type] : std::vector<std::pair<std::u16string, DWORD>>{
           {face30, kTrueType}, {face31, kTrueType}, {face32, kTrueType}, {u"@Vertical", kTrueType},
           {u"Raster Face", kRaster}}) {
    plat::fonts::AddTestFamily(face, type);
  }
  PageDescriptor* page = Open(kPageTtf);
  const std::vector<std::u16string> lines = Lines(Window(page, kLines));
  struct Case {
    const char* what;
    std::u16string line;
    bool listed;
  };
  const Case cases[] = {
      {"30 characters: one blank", face30 + u"  > Univers", true},
      {"31 characters: no padding", face31 + u" > CG Times", true},
      {"32 characters, no terminator", face32 + u" > Letter Gothic", true},
      {"another spelling matches no row", Line(u"Arial", u"Courier"), true},
      {"a vertical face", Line(u"@Vertical", u"Courier"), false},
      {"not TrueType", Line(u"Raster Face", u"Courier"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::find(lines.begin(), lines.end(), c.line) != lines.end(), c.listed) << c.what;
  }
  for (const std::u16string& line : lines) EXPECT_NE(line.front(), u'@');
  for (const std::u16string& name : Lines(Window(page, kDeviceFonts), true)) EXPECT_NE(name.front(), u'@');
  EXPECT_EQ(Lines(Window(page, kDeviceFonts), true),
            (std::vector<std::u16string>{u"Courier", u"CG Times", u"Univers", u"Letter Gothic", u"Line Printer",
                                         u"OCR-A", u"OCR-B"}));
  // Line 0 is selected and its face shown beside "Device font for:" (the
  // text after the list in the template); no device font is selected.
  EXPECT_EQ(SendMessageW(Window(page, kLines), LB_GETCURSEL, 0, 0), 0);
  WCHAR face[64] = {};
  GetWindowTextW(Window(page, kFaceText), face, 64);
  ASSERT_FALSE(lines.empty());
  const std::u16string firstFace = lines[0].substr(0, lines[0].find_last_not_of(u' ', 31) + 1);
  EXPECT_EQ(std::u16string(face), firstFace);
  EXPECT_EQ(SendMessageW(Window(page, kDeviceFonts), CB_GETCURSEL, 0, 0), CB_ERR);

  // Storing the list keeps every face not printed with the default font,
  // the 32-character face whole.
  FontStoreSubstTable(ctx(), Window(page, kLines));
  const std::vector<Row> stored = Table();
  EXPECT_NE(std::find(stored.begin(), stored.end(), Row{face32, u"Letter Gothic"}), stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), Row{face31, u"CG Times"}), stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), Row{face30, u"Univers"}), stored.end());
  for (const Row& r : stored) EXPECT_NE(r.second, Default()) << "default rows are not stored";
}

// A face is looked up exactly; a name filling its 32 characters is read
// within them.
TEST_F(FontSubstTest, Lookup) {
  const std::u16string face32(32, u'x');
  SetTable({{u"arial", u"OCR-B"}, {u"Arial", u"Univers"}, {face32, u"CG Times"}, {u"Arial", u"OCR-A"}});
  struct Case {
    std::u16string face;
    std::u16string device;
  };
  for (const Case& c : {Case{u"Arial", u"Univers"}, Case{u"arial", u"OCR-B"}, Case{u"ARIAL", u"Courier"},
                        Case{face32, u"CG Times"}, Case{u"", u"Courier"}}) {
    WCHAR out[kFontNameBufChars];
    FontSubstLookup(ctx(), c.face.c_str(), out);
    EXPECT_EQ(std::u16string(out), c.device) << std::string(c.face.begin(), c.face.end());
  }
}

// A table of many faces alike in length, first and last characters: each
// is still found with its own device font, the first of two rows of a face
// wins, and a face of the same shape without a row gets the default.
TEST_F(FontSubstTest, LookupInATableOfLookAlikeFaces) {
  const std::u16string devices[] = {u"Univers", u"CG Times", u"Letter Gothic"};
  auto face = [](int i) { return u"Face " + std::u16string(1, static_cast<char16_t>(u'A' + i / 26)) +
                                 static_cast<char16_t>(u'a' + i % 26) + u" Bold"; };
  std::vector<Row> rows;
  for (int i = 0; i < 60; ++i) rows.emplace_back(face(i), devices[i % 3]);
  rows.emplace_back(face(7), u"OCR-A");
  SetTable(rows);
  struct Case {
    std::u16string face;
    std::u16string device;
  };
  std::vector<Case> cases;
  for (int i = 0; i < 60; ++i) cases.push_back({face(i), devices[i % 3]});
  cases.push_back({face(60), u"Courier"});
  cases.push_back({face(61), u"Courier"});
  for (const Case& c : cases) {
    WCHAR out[kFontNameBufChars];
    FontSubstLookup(ctx(), c.face.c_str(), out);
    EXPECT_EQ(std::u16string(out), c.device) << std::string(c.face.begin(), c.face.end());
  }
}

// Picking a device font rebuilds the selected line in place, stores the
// table and tells the sheet; the default font removes the face's row.
TEST_F(FontSubstTest, DeviceFontChoice) {
  PageDescriptor* page = Open(kPageTtf);
  HWND lines = Window(page, kLines), devices = Window(page, kDeviceFonts);
  const int arial = IndexOf(lines, u"Arial ");
  ASSERT_GE(arial, 0);
  const std::size_t count = Lines(lines).size();
  SendMessageW(lines, LB_SETCURSEL, static_cast<WPARAM>(arial), 0);
  SendMessageW(devices, CB_SETCURSEL, 5, 0);  // OCR-A
  EXPECT_EQ(Offer(page, kDeviceFonts, kHookCommand, Command(kDeviceFonts, CBN_SELCHANGE)), 1);
  EXPECT_EQ(Lines(lines)[static_cast<std::size_t>(arial)], Line(u"Arial", u"OCR-A"));
  EXPECT_EQ(Lines(lines).size(), count);
  EXPECT_EQ(SendMessageW(lines, LB_GETCURSEL, 0, 0), arial);
  EXPECT_EQ(g_changed, 1);
  std::vector<Row> table = Table();
  EXPECT_NE(std::find(table.begin(), table.end(), Row{u"Arial", u"OCR-A"}), table.end());

  SendMessageW(devices, CB_SETCURSEL, 0, 0);  // the default device font
  EXPECT_EQ(Offer(page, kDeviceFonts, kHookCommand, Command(kDeviceFonts, CBN_SELCHANGE)), 1);
  table = Table();
  for (const Row& r : table) EXPECT_NE(r.first, u"Arial");
  EXPECT_EQ(g_changed, 2);

  // Without a selected line nothing changes, and the command is still the row's.
  SendMessageW(lines, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_EQ(Offer(page, kDeviceFonts, kHookCommand, Command(kDeviceFonts, CBN_SELCHANGE)), 1);
  EXPECT_EQ(g_changed, 2);
  EXPECT_EQ(Offer(page, kDeviceFonts, kHookCommand, Command(kDeviceFonts, CBN_DROPDOWN)), 0);
}

// Selecting a line shows its face and device font; while the device-font
// list is disabled it is also scrolled to that font.
TEST_F(FontSubstTest, LineSelection) {
  for (bool disabled : {false, true}) {
    SCOPED_TRACE(disabled ? "disabled" : "enabled");
    PageDescriptor* page = Open(kPageTtf);
    ControlEntry* fonts = Control(page, kDeviceFonts);
    fonts->state = static_cast<std::uint16_t>(disabled ? (fonts->state | (1 << kControlStateGreyShift))
                                                       : (fonts->state & ~(3 << kControlStateGreyShift)));
    HWND lines = Window(page, kLines);
    const int times = IndexOf(lines, u"Times New Roman ");
    ASSERT_GE(times, 0);
    SendMessageW(fonts->hwnd, CB_SETTOPINDEX, 0, 0);
    SendMessageW(lines, LB_SETCURSEL, static_cast<WPARAM>(times), 0);
    EXPECT_EQ(Offer(page, kLines, kHookCommand, Command(kLines, LBN_SELCHANGE)), 1);
    EXPECT_EQ(SendMessageW(fonts->hwnd, CB_GETCURSEL, 0, 0), 1);  // CG Times
    EXPECT_EQ(SendMessageW(fonts->hwnd, CB_GETTOPINDEX, 0, 0), disabled ? 1 : 0);
    WCHAR face[64] = {};
    GetWindowTextW(Window(page, kFaceText), face, 64);
    EXPECT_EQ(std::u16string(face), u"Times New Roman");
    DestroyWindow(page->hwnd);
  }
}

// The Default button loads the printer's default table, also over an empty
// table of the user; a printer without one gets an empty table.
TEST_F(FontSubstTest, DefaultButton) {
  // The default table the installation writes from the model.
  ASSERT_EQ(FontSaveDefaultSubstTable(printer_, ctx()), 1);
  PageDescriptor* page = Open(kPageTtf);
  const std::vector<Row> model{{u"Arial", u"Univers"}, {u"Times New Roman", u"CG Times"},
                               {u"Courier New", u"Courier"}};
  SetTable({});
  ASSERT_TRUE(Table().empty());
  EXPECT_EQ(Offer(page, kDefault, kHookCommand, Command(kDefault, BN_CLICKED)), 1);
  EXPECT_EQ(Table(), model);
  EXPECT_EQ(Lines(Window(page, kLines))[static_cast<std::size_t>(IndexOf(Window(page, kLines), u"Arial "))],
            Line(u"Arial", u"Univers"));
  EXPECT_EQ(g_changed, 1);

  ASSERT_EQ(DeletePrinterDataW(printer_, const_cast<LPWSTR>(u"DefFontTableNum")), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(Offer(page, kDefault, kHookCommand, Command(kDefault, BN_CLICKED)), 1);
  EXPECT_TRUE(Table().empty());
  EXPECT_EQ(Lines(Window(page, kLines))[static_cast<std::size_t>(IndexOf(Window(page, kLines), u"Arial "))],
            Line(u"Arial", u"Courier"));
}

// The table the context opened with is set aside at the first change and
// freed once, with the context; every later table is freed as it is
// replaced (the fixture's teardown counts the buffers left).
TEST_F(FontSubstTest, TableLifecycle) {
  const auto opened = static_cast<std::uint32_t>(CtxGetItemValue(ctx(), item::kdmFontTable));
  ASSERT_NE(FontBufGet(opened, nullptr), nullptr);
  PageDescriptor* page = Open(kPageTtf);
  const std::size_t opening = FontBufCount();
  // Default first: the loader must not free the open-time table.
  EXPECT_EQ(Offer(page, kDefault, kHookCommand, Command(kDefault, BN_CLICKED)), 1);
  EXPECT_EQ(UiRecordOf(ctx())->openFontTable, opened);
  EXPECT_EQ(UiRecordOf(ctx())->openFontTableCount, 3);
  EXPECT_NE(FontBufGet(opened, nullptr), nullptr);
  SetTable({{u"Arial", u"OCR-A"}});
  EXPECT_EQ(Offer(page, kDefault, kHookCommand, Command(kDefault, BN_CLICKED)), 1);
  SetTable({{u"Arial", u"OCR-B"}});
  EXPECT_NE(FontBufGet(opened, nullptr), nullptr);
  EXPECT_EQ(FontBufCount(), opening + 1) << "the block's table and the one set aside";
}

// Owner drawing answers for both lists and draws the column line.
TEST_F(FontSubstTest, OwnerDrawing) {
  PageDescriptor* page = Open(kPageTtf);
  HDC screen = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 200, 20);
  HGDIOBJ old = SelectObject(dc, bitmap);
  for (std::uint16_t id : {kLines, kDeviceFonts}) {
    DRAWITEMSTRUCT item{};
    item.CtlID = id;
    item.itemID = 0;
    item.itemAction = ODA_DRAWENTIRE;
    item.hwndItem = Window(page, id);
    item.hDC = dc;
    item.rcItem = RECT{0, 0, 200, 20};
    EXPECT_EQ(Offer(page, id, WM_DRAWITEM, id, reinterpret_cast<std::int64_t>(&item)), 1);
  }
  // The last drawn was the device-font entry; the list line's column line
  // is checked in the rendered page of the host test.
  EXPECT_EQ(Offer(page, kDefault, WM_DRAWITEM, kDefault, 0), 0);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  DeleteDC(screen);
}

// The face combos get the TrueType faces without "@" names, each with its
// index as item data.
TEST_F(FontSubstTest, FaceCombo) {
  plat::fonts::AddTestFamily(u"@Vertical", kTrueType);
  plat::fonts::AddTestFamily(u"Raster Face", kRaster);
  HWND combo = CreateWindowExW(0, WC_COMBOBOXW, u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_HASSTRINGS, 0, 0, 100, 100,
                               sheet_, nullptr, nullptr, nullptr);
  FontEnumFaces({ctx(), combo, 3000});
  const std::vector<std::u16string> faces = Lines(combo, true);
  ASSERT_FALSE(faces.empty());
  EXPECT_NE(std::find(faces.begin(), faces.end(), u"Arial"), faces.end());
  EXPECT_EQ(std::find(faces.begin(), faces.end(), u"@Vertical"), faces.end());
  EXPECT_EQ(std::find(faces.begin(), faces.end(), u"Raster Face"), faces.end());
  for (std::size_t i = 0; i < faces.size(); ++i) {
    EXPECT_EQ(SendMessageW(combo, CB_GETITEMDATA, i, 0), static_cast<LRESULT>(i));
  }
  DestroyWindow(combo);
}

// The row's hook leaves other controls' commands alone on both pages, and
// answers nothing on other pages.
TEST_F(FontSubstTest, ForeignCommandsAreIgnored) {
  for (std::uint16_t id : {kPageTtf, kPageUserTtf}) {
    ExpectForeignCommandsIgnored(ctx(), kRow, Open(id));
  }
  PageDescriptor* basic = CtxFindPage(ctx(), 1002);
  EXPECT_EQ(FontControlHook(ctx(), basic, &basic->controls[0], kHookInitControl, 0, 0, nullptr), 0u);
}

}  // namespace
}  // namespace kvdltest

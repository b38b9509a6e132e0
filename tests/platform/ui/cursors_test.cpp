// Cursors: the resource readers, shared system and resource cursors, the
// display count, and how WM_SETCURSOR picks the cursor under the pointer.
#include "platform/ui/cursor_resource.h"
#include "resource_module.h"
#include "support/test_machine.h"
#include "ui_fixture.h"

namespace {

using kvdltest::FromHex;
using kvdltest::ResourceModule;
using kvdltest::UiTest;
using kvdltest::uidetail::RecordProc;
namespace ui = plat::ui;

// An RT_CURSOR image: the hot spot, a BITMAPINFOHEADER of a width x width
// DIB of the given bit count (height doubled for the mask), the colour
// table, then the colour and mask rows (zero bits).
std::vector<BYTE> CursorImage(int width, int bits, int hotX, int hotY) {
  // The hot spot takes one low byte per coordinate, with the high bytes zero, so hotX and hotY
  // must stay below 256. These four bytes come before the header and shift its fields: width is at
  // offset 8, height at 12, bit count at 18, compression at 20 and colours used at 36. The tests
  // below patch those offsets.
  std::vector<BYTE> out = {static_cast<BYTE>(hotX), 0, static_cast<BYTE>(hotY), 0};
  auto dword = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  dword(40);
  dword(static_cast<DWORD>(width));
  dword(static_cast<DWORD>(2 * width));
  out.insert(out.end(), {1, 0, static_cast<BYTE>(bits), 0});
  // Compression, image size, both resolutions, colours used and colours important are all zero.
  // Zero colours used means the full table for the bit count.
  for (int i = 0; i < 6; ++i) dword(0);
  // Up to 8 bits the image carries a table of 2^bits four-byte entries; above that it has none.
  // One bit gives 2 entries, 8 bits give 256.
  std::size_t colours = bits <= 8 ? std::size_t{1} << bits : 0;
  // DIB rows are padded to whole 32-bit units. A 48-pixel row at 32 bits takes 192 bytes, while
  // its 1-bit mask row rounds up from 6 bytes to 8.
  std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  std::size_t maskStride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
  // For 32 pixels at 1 bit this comes to 44 + 2 * 4 + (4 + 4) * 32 = 308 bytes, the size kGroup
  // states for its second image. Changing the layout here means changing the sizes there too.
  out.resize(out.size() + colours * 4 + (stride + maskStride) * static_cast<std::size_t>(width));
  return out;
}

// An RT_GROUP_CURSOR directory: the header (reserved 0, type 2, count) and
// one 14-byte entry per image: width, height (doubled), planes, bit count,
// size, id.
const std::vector<BYTE> kGroup = FromHex(
    "0000 0200 0200"
    "1000 2000 0100 0100 B4000000 0100"
    "2000 4000 0100 0100 34010000 0200");

TEST(CursorResources, ImagesReadToTheirSizeAndHotSpot) {
  // After the hot spot come the PNG signature and an IHDR chunk giving 48 x 48 at 8 bits per
  // channel with colour type 6 (RGBA). The reader is expected to report that as 4 * 8 = 32 bits.
  std::vector<BYTE> png = FromHex("0000 0000 89504E470D0A1A0A 0000000D 49484452 00000030 00000030 0806000000");
  png[0] = 3;
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool ok;
    int width, height, bits;
    POINT hotspot;
  };
  std::vector<BYTE> oddHeight = CursorImage(32, 1, 0, 0);
  // The stored height covers colour rows and mask rows together, so it has to be even; 64 becomes
  // 63 here.
  oddHeight[12] = 63;
  std::vector<BYTE> badBits = CursorImage(32, 1, 0, 0);
  badBits[18] = 3;
  std::vector<BYTE> compressed = CursorImage(32, 8, 0, 0);
  // Compression 1 is BI_RLE8, which is valid for an 8-bit DIB in general but is refused for a
  // cursor.
  compressed[20] = 1;
  std::vector<BYTE> manyColours = CursorImage(32, 8, 0, 0);
  manyColours[36] = 0x2C;  // 300 colours used
  manyColours[37] = 0x01;
  std::vector<BYTE> wide = CursorImage(32, 1, 0, 0);
  wide[9] = 0x10;  // width 4128
  const Case cases[] = {
      {"1-bit", CursorImage(32, 1, 5, 7), true, 32, 32, 1, {5, 7}},
      {"32-bit", CursorImage(48, 32, 47, 0), true, 48, 48, 32, {47, 0}},
      {"png", png, true, 48, 48, 32, {3, 0}},
      {"odd DIB height", oddHeight, false, 0, 0, 0, {}},
      {"bit count 3", badBits, false, 0, 0, 0, {}},
      {"compressed", compressed, false, 0, 0, 0, {}},
      {"more than 256 colours", manyColours, false, 0, 0, 0, {}},
      {"wider than a cursor", wide, false, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::CursorImage image;
    // The read has to match before the fields are looked at, so a wrong result ends the whole test
    // here and later cases do not run.
    ASSERT_EQ(ui::ReadCursorImage(c.bytes.data(), c.bytes.size(), image), c.ok)
        << kvdltest::HexDump(c.bytes.data(), std::min<std::size_t>(c.bytes.size(), 64));
    if (!c.ok) continue;
    EXPECT_EQ(image.width, c.width);
    EXPECT_EQ(image.height, c.height);
    EXPECT_EQ(image.bitCount, c.bits);
    EXPECT_EQ(image.hotspot.x, c.hotspot.x);
    EXPECT_EQ(image.hotspot.y, c.hotspot.y);
  }
  // Every cut of an image loses part of its bits.
  std::vector<BYTE> whole = CursorImage(16, 4, 1, 1);
  // The 16-pixel, 4-bit image is 44 + 64 + (8 + 4) * 16 = 300 bytes, and each length from 0 to 299
  // must be refused. This covers cuts in the hot spot, header, colour table, colour rows and mask
  // rows.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    ui::CursorImage image;
    EXPECT_FALSE(ui::ReadCursorImage(whole.data(), n, image)) << n;
  }
}

TEST(CursorResources, GroupsListTheirImagesAndADisplayTakesTheNearestSize) {
  std::vector<ui::CursorDirEntry> entries;
  // The count must be right before entries[1] is indexed below, hence the ASSERT forms.
  ASSERT_TRUE(ui::ReadCursorGroup(kGroup.data(), kGroup.size(), entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].width, 32);
  EXPECT_EQ(entries[1].bytes, 308u);
  EXPECT_EQ(entries[1].id, 2);
  EXPECT_EQ(ui::BestCursorEntry(entries).id, 2);
  // The same vector is passed to calls that fail, so its contents are not relied on after this
  // point.
  for (std::size_t n = 0; n < kGroup.size(); ++n) EXPECT_FALSE(ui::ReadCursorGroup(kGroup.data(), n, entries)) << n;
  std::vector<BYTE> icons = kGroup;
  // Byte 2 is the low byte of the type word; type 1 marks an icon directory, which has the same
  // shape but is not a cursor.
  icons[2] = 1;
  EXPECT_FALSE(ui::ReadCursorGroup(icons.data(), icons.size(), entries));
  // A well-formed header with a count of zero is refused too, so a successful read leaves at least
  // one entry for BestCursorEntry to choose from.
  std::vector<BYTE> none = {0, 0, 2, 0, 0, 0};
  EXPECT_FALSE(ui::ReadCursorGroup(none.data(), none.size(), entries));

  // The width nearest 32 first, then the most colours.
  std::vector<ui::CursorDirEntry> sizes = {{16, 32, 1, 1, 0, 1}, {32, 64, 1, 1, 0, 2}, {32, 64, 1, 8, 0, 3},
                                           {48, 96, 1, 32, 0, 4}};
  // Ids 2 and 3 are both 32 wide and the 8-bit one wins. Id 4 has more colours but is 16 pixels
  // off, so colour depth decides only between equal widths.
  EXPECT_EQ(ui::BestCursorEntry(sizes).id, 3);
}

class Cursors : public UiTest {};

TEST_F(Cursors, LoadedCursorsAreSharedAndDamagedOnesRefused) {
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  ASSERT_NE(arrow, nullptr);
  // Loading the same system cursor again gives the same handle. The WM_SETCURSOR test below
  // depends on this when it compares GetCursor with a fresh load.
  EXPECT_EQ(LoadCursorW(nullptr, IDC_ARROW), arrow);
  EXPECT_NE(LoadCursorW(nullptr, IDC_WAIT), arrow);
  // Clearing the last error first shows that the code read below was set by this call and is not
  // left over.
  SetLastError(0);
  EXPECT_EQ(LoadCursorW(nullptr, MAKEINTRESOURCE(5)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_RESOURCE_NAME_NOT_FOUND});

  std::vector<BYTE> iconGroup = kGroup;
  iconGroup[2] = 1;
  std::vector<BYTE> missingImage = kGroup;
  // The second entry starts at 6 + 14 = 20 and its id is 12 bytes in, at offset 32.
  missingImage[32] = 9;  // the 32-pixel entry names image 9
  std::vector<BYTE> cut = CursorImage(32, 1, 5, 7);
  // One byte short leaves 307 bytes, which is also the size group 8003 states (0x133). Directory
  // and resource agree, so the refusal has to come from reading the image itself.
  cut.pop_back();
  // Each resource is a type, an id and its bytes. Type 12 is RT_GROUP_CURSOR and type 1 is
  // RT_CURSOR, and the ids inside a group refer to the type 1 entries.
  ResourceModule module(u"cursors.dll", {{12, 8000, kGroup},
                                         {12, 8001, iconGroup},
                                         {12, 8002, missingImage},
                                         {12, 8003, FromHex("0000 0200 0100 2000 4000 0100 0100 33010000 0300")},
                                         {1, 1, CursorImage(16, 1, 0, 0)},
                                         {1, 2, CursorImage(32, 1, 5, 7)},
                                         {1, 3, cut}});
  ASSERT_NE(module.get(), nullptr);
  HCURSOR over = LoadCursorW(module.get(), MAKEINTRESOURCE(8000));
  ASSERT_NE(over, nullptr);
  EXPECT_EQ(LoadCursorW(module.get(), MAKEINTRESOURCE(8000)), over);
  ui::CursorFacts facts;
  // Width 32 and hot spot 5, 7 belong to image 2, which shows that the group was resolved to its
  // 32-pixel entry and not to the first one listed.
  ASSERT_TRUE(ui::CursorFactsOf(over, facts));
  EXPECT_EQ(facts.module, module.get());
  EXPECT_EQ(facts.width, 32);
  EXPECT_EQ(facts.hotspot.x, 5);
  EXPECT_EQ(facts.hotspot.y, 7);
  ASSERT_TRUE(ui::CursorFactsOf(arrow, facts));
  EXPECT_EQ(facts.systemId, IDC_ARROW.id);

  struct Refused {
    WORD id;
    DWORD error;
  };
  // Data that is present but unusable (an icon directory, a cut image) gives ERROR_INVALID_DATA. A
  // name that leads nowhere gives the not-found code, whether the group itself is absent (8009) or
  // the image it points to (8002).
  const Refused refused[] = {{8001, ERROR_INVALID_DATA},
                             {8002, ERROR_RESOURCE_NAME_NOT_FOUND},
                             {8003, ERROR_INVALID_DATA},
                             {8009, ERROR_RESOURCE_NAME_NOT_FOUND}};
  for (const Refused& r : refused) {
    SetLastError(0);
    EXPECT_EQ(LoadCursorW(module.get(), MAKEINTRESOURCE(r.id)), nullptr) << r.id;
    EXPECT_EQ(GetLastError(), r.error) << r.id;
  }
}

TEST_F(Cursors, TheDisplayCountHidesTheCursorBelowZero) {
  CURSORINFO info{sizeof info, 0, nullptr, {}};
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  // SetCursor returns the cursor it replaces, so the pair of calls swaps the wait cursor in and
  // puts the earlier one back.
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(SetCursor(before), wait);
  EXPECT_EQ(GetCursor(), before);
  SetCursorPos(30, 40);
  // The count starts at 0 and ShowCursor returns the new value. At -1 the cursor is hidden, but
  // its position is still reported; the later ShowCursor(TRUE) brings the count back to 0.
  EXPECT_EQ(ShowCursor(FALSE), -1);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, 0u);
  EXPECT_EQ(info.ptScreenPos.x, 30);
  EXPECT_EQ(ShowCursor(TRUE), 0);
  ASSERT_TRUE(GetCursorInfo(&info));
  EXPECT_EQ(info.flags, CURSOR_SHOWING);
  // The caller must fill in cbSize before the call; a zero size makes it fail.
  info.cbSize = 0;
  EXPECT_FALSE(GetCursorInfo(&info));
}

// Windows of classes with and without class cursors; the parent claims
// WM_SETCURSOR (setting the wait cursor) while g_claim is set, and the
// error child answers every hit test with HTERROR.
bool g_claim = false;
// DefWindowProcW in a child passes WM_SETCURSOR to its parent first. Returning TRUE ends the
// processing there, so the child's class cursor is not applied over the wait cursor.
LRESULT CALLBACK ParentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_SETCURSOR && g_claim) {
    SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    return TRUE;
  }
  return DefWindowProcW(h, msg, wp, lp);
}
LRESULT CALLBACK ErrorProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCHITTEST) return HTERROR;
  return RecordProc(h, msg, wp, lp);
}

void RegisterWithCursor(const char16_t* name, WNDPROC proc, plat::IntResource cursor) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  // A resource id of 0 stands for a class without a cursor.
  wc.hCursor = cursor.id ? LoadCursorW(nullptr, cursor) : nullptr;
  RegisterClassExW(&wc);
}

POINT Centre(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

TEST_F(Cursors, SetCursorAsksTheParentsThenTakesTheClassCursorOfTheWindowUnderThePointer) {
  RegisterWithCursor(u"CrossParent", ParentProc, IDC_CROSS);
  RegisterWithCursor(u"HandChild", RecordProc, IDC_HAND);
  RegisterWithCursor(u"PlainChild", RecordProc, plat::IntResource{0});
  RegisterWithCursor(u"ErrorChild", ErrorProc, plat::IntResource{0});
  HWND parent = CreateWindowExW(0, u"CrossParent", u"Parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 500, 300,
                                nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument carries the control id. Children are 60 wide and start 70
  // apart, so they do not overlap and each centre hits just one of them.
  auto child = [&](const char16_t* cls, int x, int id) {
    return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE, x, 10, 60, 40, parent,
                           reinterpret_cast<HMENU>(static_cast<LONG_PTR>(id)), nullptr, nullptr);
  };
  HWND hand = child(u"HandChild", 10, 1);
  HWND plain = child(u"PlainChild", 80, 2);
  HWND error = child(u"ErrorChild", 150, 3);
  HWND edit = child(WC_EDITW, 220, 4);
  HWND button = child(WC_BUTTONW, 290, 5);
  SetName(error, "error");
  RECT frame{};
  GetWindowRect(parent, &frame);
  // Both points are in screen coordinates. The window spans 100 to 600 by 100 to 400, so the
  // caption point is (350, 105) and the client point (350, 380), well below the row of children.
  POINT caption{(frame.left + frame.right) / 2, frame.top + 5};
  POINT parentClient{(frame.left + frame.right) / 2, frame.bottom - 20};

  struct Case {
    const char* name;
    POINT at;
    bool claim;
    plat::IntResource shown;  // 0: the cursor stays as it was (null)
  };
  const Case cases[] = {
      {"the child's class cursor, not the parent's", Centre(hand), false, IDC_HAND},
      {"the parent claims first", Centre(hand), true, IDC_WAIT},
      {"a child class without a cursor leaves it", Centre(plain), false, plat::IntResource{0}},
      {"the parent's client area", parentClient, false, IDC_CROSS},
      {"the arrow outside the client area", caption, false, IDC_ARROW},
      {"an edit shows the I-beam", Centre(edit), false, IDC_IBEAM},
      {"a button shows the arrow", Centre(button), false, IDC_ARROW},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_claim = c.claim;
    // Starting each case from a null cursor makes "left as it was" visible: PlainChild must end
    // with null, not with the parent's cross.
    SetCursor(nullptr);
    // The move is followed by Pump so that the resulting messages are handled before the cursor is
    // read. g_claim has to be set before that.
    ui::MouseMove(c.at);
    Pump();
    EXPECT_EQ(GetCursor(), c.shown.id ? LoadCursorW(nullptr, c.shown) : nullptr);
  }
  g_claim = false;

  // A press on an error hit beeps, and the press never arrives.
  Watch({WM_LBUTTONDOWN, WM_LBUTTONUP});
  // The beep counter is compared with its earlier value, so beeps from before this step do not
  // matter.
  int beeps = ui::Beeps();
  SetCursor(nullptr);
  ui::MouseClick(Centre(error));
  Pump();
  EXPECT_EQ(ui::Beeps(), beeps + 1);
  EXPECT_TRUE(Log().empty());
  EXPECT_EQ(GetCursor(), nullptr);
}

}  // namespace

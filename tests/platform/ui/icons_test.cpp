// Icons and cursors from their resource bytes: which image of a group fits,
// what an icon made from bytes holds, and the bytes that are refused.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/win32.h"

namespace {

void Put16(std::vector<BYTE>& out, unsigned v) {
  out.push_back(static_cast<BYTE>(v));
  out.push_back(static_cast<BYTE>(v >> 8));
}
void Put32(std::vector<BYTE>& out, unsigned v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A DIB of width x width with its colour and mask rows counted in the height.
std::vector<BYTE> Dib(int width, int bits) {
  std::vector<BYTE> out;
  Put32(out, 40);
  Put32(out, static_cast<unsigned>(width));
  Put32(out, static_cast<unsigned>(2 * width));
  Put16(out, 1);
  Put16(out, static_cast<unsigned>(bits));
  out.resize(40 + static_cast<std::size_t>(width * width * bits / 8), 0);
  return out;
}

// A group directory: (width, bits, id) entries.
std::vector<BYTE> Group(bool icon, const std::vector<std::array<int, 3>>& entries) {
  std::vector<BYTE> out;
  Put16(out, 0);
  Put16(out, icon ? 1 : 2);
  Put16(out, static_cast<unsigned>(entries.size()));
  for (const auto& [w, bits, id] : entries) {
    if (icon) {
      out.insert(out.end(), {static_cast<BYTE>(w), static_cast<BYTE>(w), 0, 0});
    } else {
      Put16(out, static_cast<unsigned>(w));
      Put16(out, static_cast<unsigned>(2 * w));
    }
    Put16(out, 1);
    Put16(out, static_cast<unsigned>(bits));
    Put32(out, 100);
    Put16(out, static_cast<unsigned>(id));
  }
  return out;
}

TEST(Icons, TheImageClosestInSizeAndDeepestInColourFits) {
  struct Case {
    bool icon;
    std::vector<std::array<int, 3>> entries;
    int cx;
    int id;
  } cases[] = {
      {true, {{16, 8, 1}, {32, 4, 2}, {32, 8, 3}, {48, 32, 4}}, 0, 3},  // system size 32, deepest colour
      {true, {{16, 8, 1}, {48, 32, 2}}, 0, 2},                         // 48 is as close as 16: the deeper wins
      {true, {{16, 8, 1}, {32, 4, 2}}, 16, 1},
      {false, {{32, 1, 7}, {64, 1, 8}}, 0, 7},
  };
  for (auto& c : cases) {
    std::vector<BYTE> dir = Group(c.icon, c.entries);
    EXPECT_EQ(LookupIconIdFromDirectoryEx(dir.data(), c.icon, c.cx, c.cx, LR_DEFAULTCOLOR), c.id);
  }
  std::vector<BYTE> cursors = Group(false, {{32, 1, 7}});
  EXPECT_EQ(LookupIconIdFromDirectoryEx(cursors.data(), TRUE, 0, 0, LR_DEFAULTCOLOR), 0);  // not an icon group
}

TEST(Icons, IconsAndCursorsAreMadeFromTheirBytes) {
  std::vector<BYTE> image = Dib(32, 4);
  HICON icon = CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00030000, 0, 0, 0);
  ASSERT_NE(icon, nullptr);
  plat::ui::IconData data;
  ASSERT_TRUE(plat::ui::IconDataOf(icon, data));
  EXPECT_TRUE(data.icon);
  EXPECT_EQ(data.width, 32);
  EXPECT_EQ(data.height, 32);
  EXPECT_EQ(data.image, image);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(plat::ui::IconDataOf(icon, data));
  EXPECT_FALSE(DestroyIcon(icon));

  std::vector<BYTE> cursor;
  Put16(cursor, 3);
  Put16(cursor, 5);
  std::vector<BYTE> dib = Dib(32, 1);
  cursor.insert(cursor.end(), dib.begin(), dib.end());
  HICON c = CreateIconFromResourceEx(cursor.data(), static_cast<DWORD>(cursor.size()), FALSE, 0x00030000, 0, 0,
                                     LR_SHARED);
  ASSERT_TRUE(plat::ui::IconDataOf(c, data));
  EXPECT_FALSE(data.icon);
  EXPECT_EQ(data.hotSpot.x, 3);
  EXPECT_EQ(data.hotSpot.y, 5);
  EXPECT_EQ(data.image, dib);
  EXPECT_TRUE(DestroyIcon(c));  // shared: kept
  EXPECT_TRUE(plat::ui::IconDataOf(c, data));

  // The standard icons need no module.
  HICON warning = LoadIconW(nullptr, IDI_WARNING);
  ASSERT_NE(warning, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, IDI_EXCLAMATION), warning);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(100)), nullptr);
}

TEST(Icons, DamagedBytesAreRefused) {
  std::vector<BYTE> odd = Dib(32, 4);
  odd[8] = 63;  // an odd height cannot hold colour and mask rows
  std::vector<BYTE> depth = Dib(32, 4);
  depth[14] = 3;
  std::vector<BYTE> huge = Dib(32, 4);
  huge[5] = 0x10;  // 4096 pixels wide
  std::vector<BYTE> shortHeader(20, 0);
  for (const auto* bytes : {&odd, &depth, &huge, &shortHeader}) {
    SetLastError(0);
    EXPECT_EQ(CreateIconFromResourceEx(const_cast<BYTE*>(bytes->data()), static_cast<DWORD>(bytes->size()), TRUE,
                                       0x00030000, 0, 0, 0),
              nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
  }
  std::vector<BYTE> image = Dib(16, 8);
  EXPECT_EQ(CreateIconFromResourceEx(image.data(), static_cast<DWORD>(image.size()), TRUE, 0x00020000, 0, 0, 0),
            nullptr);
}

}  // namespace

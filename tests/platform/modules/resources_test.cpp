// Finding resources by type, name and language; string tables.
#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "resource_fixture.h"

namespace {

using kvdltest::ResourceTest;

// Resource lookup and string loading are checked against restest.dll, which the fixture loads
// before each test and frees after it. A find call yields an HRSRC, LoadResource and LockResource
// turn that into bytes, and SizeofResource bounds them; the helper here then steps through a
// string block to one entry. The LoadString tests reach the same blocks by string id, so their
// expected texts depend on the thread's UI language and, for the 8-bit form, on the process code
// page. Tests that change the UI language leave the final reset to the fixture's TearDown.
std::u16string BlockString(const void* block, DWORD size, int index) {
  const BYTE* p = static_cast<const BYTE*>(block);
  std::size_t at = 0;
  for (int k = 0; at + 2 <= size; ++k) {
    // Each entry is a little-endian 16-bit count of UTF-16 units, not bytes, followed by the units
    // without a terminator.
    WORD len = static_cast<WORD>(p[at] | (p[at + 1] << 8));
    if (k == index) {
      std::u16string s(len, u'\0');
      std::memcpy(s.data(), p + at + 2, 2u * len);
      return s;
    }
    // Empty strings still take their two length bytes. After the 7 units of "neutral" the next
    // entry starts at 2 + 14 = 16.
    at += 2 + 2u * len;
  }
  // Reached when the block ends before the wanted entry; no case expects this text, so the
  // comparison fails visibly.
  return u"<none>";
}

// Which language's string table FindResourceExA picks.
struct LangCase {
  WORD language;
  // A block holds 16 strings: id n lies in block n / 16 + 1 at index n % 16, so block 5, index 0
  // is id 64.
  WORD block;
  int index;
  const char16_t* text;
};

TEST_F(ResourceTest, FindResourceExAFallsBackByLanguage) {
  const LangCase cases[] = {
      {0x0409, 1, 1, u"Hello"},        // exact
      {0x0407, 1, 1, u"Hallo"},        // exact
      {0x0807, 1, 1, u"Hallo"},        // Swiss German: primary language
      {0x0411, 1, 1, u"日本語"},       // exact
      {0x040C, 1, 1, u"Hello"},        // French: no neutral block 1, English
      {0x040C, 4, 0, u"neutral"},      // French: neutral before English
      {0x0409, 4, 0, u"english"},      // exact beats neutral
      {0x040C, 5, 0, u"nur deutsch"},  // only one language: any
  };
  for (const auto& c : cases) {
    HRSRC r = FindResourceExA(module_, RT_STRING, MAKEINTRESOURCEA(c.block), c.language);
    ASSERT_NE(r, nullptr) << std::hex << c.language << " block " << c.block;
    HGLOBAL g = LoadResource(module_, r);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(BlockString(LockResource(g), SizeofResource(module_, r), c.index), c.text)
        << std::hex << c.language << " block " << c.block;
  }
}

TEST_F(ResourceTest, StringBlockBytes) {
  // Block 4 (ids 48-63), neutral: "neutral" then 15 empty strings.
  HRSRC r = FindResourceExW(module_, RT_STRING, MAKEINTRESOURCEW(4), 0);
  ASSERT_NE(r, nullptr);
  // 46 bytes: 2 + 14 for "neutral", then 15 zero length words, since absent ids keep their slot.
  const BYTE golden[] = {7, 0, 'n', 0, 'e', 0, 'u', 0, 't', 0, 'r', 0, 'a', 0, 'l', 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                         0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(SizeofResource(module_, r), sizeof golden);
  const void* data = LockResource(LoadResource(module_, r));
  EXPECT_EQ(std::memcmp(data, golden, sizeof golden), 0) << kvdltest::HexDump(data, sizeof golden);
}

TEST_F(ResourceTest, NamesIdsAndErrors) {
  // Names are case-insensitive; "#7" is id 7.
  HRSRC byName = FindResourceA(module_, "named", MAKEINTRESOURCEA(10));
  HRSRC byId = FindResourceW(module_, u"#7", RT_RCDATA);
  ASSERT_NE(byName, nullptr);
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(SizeofResource(module_, byId), 9u);
  // The data holds a zero byte after "RCDATA", so all 9 bytes are compared with memcmp rather than
  // as a string.
  EXPECT_EQ(std::memcmp(LockResource(LoadResource(module_, byName)), "RCDATA\0\1\2", 9), 0);
  EXPECT_NE(FindResourceW(module_, u"BM_TEST", u"#2"), nullptr);

  // The error tells how far the lookup got: type 10 exists, so a wrong name is the miss, while an
  // absent type is reported as such whatever the name.
  struct Miss {
    LPCSTR type;
    LPCSTR name;
    DWORD error;
  } misses[] = {
      {MAKEINTRESOURCEA(10), MAKEINTRESOURCEA(8), ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(10), "NONE", ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCEA(3), MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"CUSTOM", MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
      {"#", MAKEINTRESOURCEA(1), ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const auto& m : misses) {
    // Cleared each time so that the code left by the previous miss cannot satisfy this one.
    SetLastError(0);
    EXPECT_EQ(FindResourceExA(module_, m.type, m.name, 0x0409), nullptr);
    EXPECT_EQ(GetLastError(), m.error);
  }

  // A module without resources; a handle of another module.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(1), RT_STRING), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);
  int notAResource = 0;
  EXPECT_EQ(LoadResource(module_, reinterpret_cast<HRSRC>(&notAResource)), nullptr);
  // One byte into a genuine entry is still no entry, so being near or inside the table must not be
  // enough to pass as a handle.
  EXPECT_EQ(SizeofResource(module_, reinterpret_cast<HRSRC>(reinterpret_cast<BYTE*>(byId) + 1)), 0u);
}

TEST_F(ResourceTest, LoadStringWCopiesAndTruncates) {
  // The capacity counts the terminator and the result does not: capacity 10 leaves room for 9 of
  // the 10 characters of id 200.
  struct Case {
    UINT id;
    int capacity;
    int result;
    const char16_t* text;
  } cases[] = {
      {200, 50, 10, u"abcdefghij"},
      {200, 11, 10, u"abcdefghij"},
      {200, 10, 9, u"abcdefghi"},
      {200, 4, 3, u"abc"},
      {200, 1, 0, u""},
      {2, 64, 30, u"Tab\there \"quoted\" back\\slash\r\n"},
      {100, 16, 6, u"\u00e9t\u00e9 \u00fc\u20ac"},
      {3, 16, 0, u""},     // empty slot of a present block
      {999, 16, 0, u""},   // missing block
      {70000, 16, 0, u""}, // beyond 16 bits
  };
  for (const auto& c : cases) {
    WCHAR buf[64];
    // With a non-zero filler, an empty result proves that a terminator was written.
    std::fill(std::begin(buf), std::end(buf), u'x');
    EXPECT_EQ(LoadStringW(module_, c.id, buf, c.capacity), c.result) << c.id << "/" << c.capacity;
    EXPECT_EQ(std::u16string(buf), c.text) << c.id << "/" << c.capacity;
  }

  // Capacity 0: a read-only pointer into the resource and the length.
  const WCHAR* p = nullptr;
  // Here the buffer argument is the address of a pointer to fill in. The text has no terminator in
  // the resource, so the returned length must be used to read it.
  EXPECT_EQ(LoadStringW(module_, 17, reinterpret_cast<LPWSTR>(&p), 0), 12);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(p, 12), u"Second block");
  EXPECT_EQ(LoadStringW(module_, 18, reinterpret_cast<LPWSTR>(&p), 0), 0);
}

TEST_F(ResourceTest, LoadStringFollowsThreadUiLanguage) {
  WCHAR buf[32];
  EXPECT_EQ(GetThreadUILanguage(), 0x0409);
  EXPECT_EQ(SetThreadUILanguage(0x0407), 0x0407);
  EXPECT_GT(LoadStringW(module_, 1, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"Hallo");
  // Id 64 is the first string of block 5, which exists in German only.
  EXPECT_GT(LoadStringW(module_, 64, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"nur deutsch");
  // German has no id 200: the block falls back to English.
  EXPECT_GT(LoadStringW(module_, 200, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"abcdefghij");

  // Another thread keeps the user's language.
  std::u16string other;
  // The language set above belongs to the calling thread alone. The join comes before the read of
  // the captured string, so the two threads do not race on it.
  std::thread([&] {
    WCHAR b[32];
    LoadStringW(module_, 1, b, 32);
    other = b;
  }).join();
  EXPECT_EQ(other, u"Hello");

  // Zero drops the thread's own choice and returns the user's language. Without this step the
  // changed user language below would stay hidden behind 0x0407.
  EXPECT_EQ(SetThreadUILanguage(0), 0x0409);
  plat::MachineFacts f = plat::Facts();
  f.userLcid = 0x0411;
  ASSERT_TRUE(plat::SetFacts(f));
  EXPECT_EQ(GetThreadUILanguage(), 0x0411);
  EXPECT_GT(LoadStringW(module_, 1, buf, 32), 0);
  EXPECT_EQ(std::u16string(buf), u"日本語");
}

TEST_F(ResourceTest, LoadStringANeverSplitsACharacter) {
  SetThreadUILanguage(0x0411);
  // In code page 932 each of the three characters takes two bytes. Capacity 6 leaves 5 bytes
  // beside the terminator, enough for two whole characters, so the result is 4; capacity 2 leaves
  // one byte and yields nothing.
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  struct Case {
    int capacity;
    int result;
    const char* text;
  } cases[] = {
      {16, 6, "\x93\xfa\x96\x7b\x8c\xea"},
      {6, 4, "\x93\xfa\x96\x7b"},
      {4, 2, "\x93\xfa"},
      {2, 0, ""},
  };
  for (const auto& c : cases) {
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(LoadStringA(module_, 1, buf, c.capacity), c.result) << c.capacity;
    EXPECT_STREQ(buf, c.text) << c.capacity;
  }
  plat::SetProcessCodePage(1252);
  SetThreadUILanguage(0x0409);
  char buf[8];
  // In code page 1252 the same call needs one byte per character, so all six fit, with the euro
  // sign as 0x80.
  EXPECT_EQ(LoadStringA(module_, 100, buf, 8), 6);
  EXPECT_STREQ(buf, "\xe9t\xe9 \xfc\x80");
  EXPECT_EQ(LoadStringA(module_, 3, buf, 8), 0);
  EXPECT_STREQ(buf, "");
}

TEST_F(ResourceTest, HandlesStayValidWhileLoaded) {
  HMODULE again = LoadLibraryW(u"restest.dll");
  ASSERT_EQ(again, module_);
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(7), RT_RCDATA);
  const void* data = LockResource(LoadResource(module_, r));
  // Gives back only the second reference; the fixture's own keeps the module loaded, so the handle
  // and data pointer taken before must still agree.
  FreeLibrary(again);
  EXPECT_EQ(LoadResource(module_, r), data);
  EXPECT_EQ(std::memcmp(data, "RCDATA", 6), 0);
}

}  // namespace

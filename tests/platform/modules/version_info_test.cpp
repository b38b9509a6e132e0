// Version resources: GetFileVersionInfo* and VerQueryValue*.
#include <gtest/gtest.h>

#include <cstring>

#include "resource_fixture.h"

namespace {

using kvdltest::ResourceTest;

// Version data is fetched in two steps, first the size and then the block, and values are looked
// up in that block by path. The queries return pointers into the caller's buffer, so it must
// outlive every value read from it. The tests compare the 8-bit and wide queries on one block,
// then try modules and files without a usable version, buffers shorter than the full size, and
// finally the raw resource bytes.
std::vector<BYTE> VersionInfo(const char* file) {
  // Starts non-zero so that the check below proves the call wrote the zero.
  DWORD handle = 1;
  DWORD size = GetFileVersionInfoSizeA(file, &handle);
  EXPECT_EQ(handle, 0u);
  std::vector<BYTE> data(size);
  // A size of zero means no version was found; the caller then gets an empty vector.
  if (size) {
    EXPECT_TRUE(GetFileVersionInfoA(file, 0, size, data.data()));
  }
  return data;
}

TEST_F(ResourceTest, VersionQueries) {
  std::vector<BYTE> data = VersionInfo("restest.dll");
  ASSERT_FALSE(data.empty());
  LPVOID value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueA(data.data(), "\\", &value, &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  VS_FIXEDFILEINFO fixed;
  std::memcpy(&fixed, value, sizeof fixed);
  EXPECT_EQ(fixed.dwSignature, VS_FFI_SIGNATURE);
  EXPECT_EQ(fixed.dwFileVersionMS, 0x00020005u);
  EXPECT_EQ(fixed.dwFileVersionLS, 0x00030001u);
  EXPECT_EQ(fixed.dwProductVersionMS, 0x00020005u);
  EXPECT_EQ(fixed.dwProductVersionLS, 0u);

  ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation", &value, &length));
  ASSERT_EQ(length, 4u);
  // Two little-endian words, language 0x0409 and code page 0x04B0 (1200). Together they spell the
  // string table's key, 040904B0.
  EXPECT_EQ(std::memcmp(value, "\x09\x04\xb0\x04", 4), 0);

  struct Text {
    const char* path;
    const char* value;
  } texts[] = {
      {"\\StringFileInfo\\040904B0\\CompanyName", "Example"},
      {"\\stringfileinfo\\040904b0\\fileversion", "2.5.3.1"},
  };
  // The second path is in lower case, so it is found only if keys are matched without regard to
  // case.
  for (const auto& t : texts) {
    ASSERT_TRUE(VerQueryValueA(data.data(), t.path, &value, &length)) << t.path;
    EXPECT_STREQ(static_cast<const char*>(value), t.value);
    // The length includes the terminator: 8 for "Example".
    EXPECT_EQ(length, std::strlen(t.value) + 1);
    // The 8-bit text lies inside the caller's buffer.
    EXPECT_GE(static_cast<BYTE*>(value), data.data());
    EXPECT_LT(static_cast<BYTE*>(value), data.data() + data.size());
    std::u16string wpath = plat::Widen(t.path);
    // The block was filled by the 8-bit call, yet it must answer wide queries too.
    ASSERT_TRUE(VerQueryValueW(data.data(), wpath.c_str(), &value, &length));
    EXPECT_EQ(std::u16string(static_cast<const WCHAR*>(value)), plat::Widen(t.value));
  }
  // One miss at each level: a string absent from a present table, an absent table, and an absent
  // top-level block.
  const char* misses[] = {"\\StringFileInfo\\040904B0\\ProductName", "\\StringFileInfo\\040704B0\\CompanyName",
                          "\\Nothing"};
  for (const char* m : misses) EXPECT_FALSE(VerQueryValueA(data.data(), m, &value, &length)) << m;
}

TEST_F(ResourceTest, VersionOfMissingFilesAndModulesWithoutVersion) {
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeA("nothere.dll", nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // A module whose resources hold no version resource.
  std::vector<char> blob = kvdltest::TestBlob();
  plat::RegisterModule(u"nover.dll", {}, nullptr, blob.data(), 16);  // cut after its header
  SetLastError(0);
  EXPECT_EQ(GetFileVersionInfoSizeW(u"nover.dll", nullptr), 0u);
  EXPECT_NE(GetLastError(), 0u);
  // The fixture's TearDown unregisters restest.dll only, so this module has to be removed here.
  plat::UnregisterModule(u"nover.dll");
}

// Files that are not well-formed modules have no version and fail cleanly:
// their section table is never read out of bounds or misaligned.
TEST_F(ResourceTest, VersionOfDamagedModuleFiles) {
  struct Damage {
    const char* name;
    std::uint64_t shoff;
    std::uint16_t shnum, shstrndx;
  };
  const Damage cases[] = {
      {"table at an odd offset", 65, 2, 0},
      {"table past the end", 4096, 2, 0},
      {"more sections than the file holds", 64, 200, 0},
      {"names in a section that is not there", 64, 2, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A 64-byte ELF header, two 64-byte section headers and 8 spare bytes, 200 in all. The spare
    // bytes let the table at offset 65 end at 193, inside the file, so that only its alignment is
    // wrong.
    std::string file(64 + 2 * 64 + 8, '\0');
    // The literal is split because the E of ELF would otherwise be read as another hex digit of
    // the escape. The bytes after the magic say 64-bit, little-endian, version 1.
    std::memcpy(file.data(), "\x7F" "ELF\x02\x01\x01", 7);
    std::memcpy(file.data() + 40, &c.shoff, 8);  // e_shoff
    // The entry size is correct in every case, so a rejection cannot be put down to it.
    std::uint16_t shentsize = 64;
    std::memcpy(file.data() + 58, &shentsize, 2);
    std::memcpy(file.data() + 60, &c.shnum, 2);
    std::memcpy(file.data() + 62, &c.shstrndx, 2);
    // Fills the section headers with junk, so offsets and sizes read from them are meaningless
    // too.
    for (std::size_t i = 64; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
    machine_.WriteFile(u"C:\\Windows\\System32\\damaged.dll", file);
    EXPECT_EQ(GetFileVersionInfoSizeW(u"C:\\Windows\\System32\\damaged.dll", nullptr), 0u);
  }
}

TEST_F(ResourceTest, ShortVersionBuffersStayInBounds) {
  DWORD full = GetFileVersionInfoSizeW(u"restest.dll", nullptr);
  ASSERT_GT(full, 100u);
  LPVOID value;
  UINT length;
  // A step of 7 moves the cut through every alignment, so it falls inside headers, keys and values
  // alike.
  for (DWORD size = 6; size < full; size += 7) {
    std::vector<BYTE> data(size);
    // A short buffer is not an error: the call succeeds with a truncated block.
    ASSERT_TRUE(GetFileVersionInfoW(u"restest.dll", 0, size, data.data()));
    // Without room for 8-bit texts only the wide forms are answered.
    EXPECT_FALSE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\CompanyName", &value, &length));
    // The results are ignored because they depend on where the cut falls; what matters is that the
    // queries stay inside the vector.
    VerQueryValueW(data.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &value, &length);
    VerQueryValueW(data.data(), u"\\", &value, &length);
  }
}

// The VS_VERSIONINFO layout, byte for byte: root with VS_FIXEDFILEINFO,
// StringFileInfo with table 040904B0 (CompanyName, FileVersion), and
// VarFileInfo with Translation 0409/1200.
TEST_F(ResourceTest, VersionBlockBytes) {
  // The first three words are the total length 0x013C (316 bytes), the value length 0x34 (52, the
  // size of VS_FIXEDFILEINFO) and type 0 for binary.
  const char* golden =
      "3c0134000000560053005f0056004500"
      "5200530049004f004e005f0049004e00"
      "46004f0000000000bd04effe00000100"
      "05000200010003000500020000000000"
      "3f000000000000000400040002000000"
      "0000000000000000000000009c000000"
      "010053007400720069006e0067004600"
      "69006c00650049006e0066006f000000"
      "78000000010030003400300039003000"
      "34004200300000003000080001004300"
      "6f006d00700061006e0079004e006100"
      "6d006500000000004500780061006d00"
      "70006c00650000003000080001004600"
      "69006c00650056006500720073006900"
      "6f006e000000000032002e0035002e00"
      "33002e00310000004400000001005600"
      "61007200460069006c00650049006e00"
      "66006f00000000002400040000005400"
      "720061006e0073006c00610074006900"
      "6f006e00000000000904b004";
  std::vector<BYTE> want;
  for (const char* h = golden; *h; h += 2) want.push_back(static_cast<BYTE>(std::stoi(std::string(h, 2), nullptr, 16)));
  HRSRC r = FindResourceW(module_, MAKEINTRESOURCEW(1), RT_VERSION);
  ASSERT_NE(r, nullptr);
  const BYTE* p = static_cast<const BYTE*>(LockResource(LoadResource(module_, r)));
  // Must stop the test on a mismatch, since the comparison below reads as many bytes as the
  // expected block has.
  ASSERT_EQ(SizeofResource(module_, r), want.size());
  EXPECT_EQ(std::memcmp(p, want.data(), want.size()), 0) << kvdltest::HexDump(p, want.size());
}

}  // namespace

// Damaged resource blobs: every call stays inside the blob and fails cleanly.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/modules/resource_blob.h"
#include "resource_fixture.h"

namespace {

using kvdltest::ResourceTest;

// Runs every resource call against the loaded module; returns how many found
// something (the value only matters to keep the calls from being optimised).
int Exercise(HMODULE m) {
  int found = 0;
  WCHAR buf[64];
  char abuf[64];
  // By the Windows rule of 16 strings to a block, id 200 lies in block 200 / 16 + 1 = 13 and ids 1
  // and 2 share block 1.
  for (UINT id : {1u, 2u, 17u, 48u, 100u, 200u}) {
    found += LoadStringW(m, id, buf, 64) > 0;
    found += LoadStringA(m, id, abuf, 64) > 0;
    const WCHAR* p = nullptr;
    // With a size of 0 the call stores a pointer to the resource's own characters instead of
    // copying. Reading the last one makes a length that runs past the blob a real out-of-range
    // read.
    int n = LoadStringW(m, id, reinterpret_cast<LPWSTR>(&p), 0);
    if (n > 0) found += p[n - 1] != 0;
  }
  for (LPCWSTR name : {static_cast<LPCWSTR>(u"BM_TEST"), static_cast<LPCWSTR>(MAKEINTRESOURCEW(5))}) {
    if (HBITMAP h = LoadBitmapW(m, name)) {
      ++found;
      DeleteObject(h);
    }
  }
  for (WORD type : {2, 6, 10, 16}) {
    for (WORD id = 1; id < 16; ++id) {
      HRSRC r = FindResourceExW(m, MAKEINTRESOURCEW(type), MAKEINTRESOURCEW(id), 0x0409);
      // A failed find is not filtered out, so its null handle goes through these calls too; only a
      // non-null d is read.
      const BYTE* d = static_cast<const BYTE*>(LockResource(LoadResource(m, r)));
      DWORD size = SizeofResource(m, r);
      for (DWORD i = 0; d && i < size; ++i) found += d[i] == 0xA5;
    }
  }
  // The version calls go by file name, not by the handle m.
  DWORD size = GetFileVersionInfoSizeW(u"restest.dll", nullptr);
  if (size) {
    std::vector<BYTE> data(size);
    LPVOID value;
    UINT length;
    if (GetFileVersionInfoW(u"restest.dll", 0, size, data.data())) {
      found += VerQueryValueA(data.data(), "\\", &value, &length);
      found += VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\CompanyName", &value, &length);
      found += VerQueryValueW(data.data(), u"\\VarFileInfo\\Translation", &value, &length);
    }
  }
  return found;
}

TEST_F(ResourceTest, EveryTruncationIsSafe) {
  const std::vector<char> full = kvdltest::TestBlob();
  int whole = Exercise(module_);
  // Without this floor, a blob that answered hardly anything would make the comparisons below say
  // little.
  EXPECT_GT(whole, 20);
  for (std::size_t n = 0; n < full.size(); ++n) {
    Load(std::vector<char>(full.begin(), full.begin() + static_cast<long>(n)));
    // A cut blob may still answer for entries that lie whole within it, so the count may fall but
    // must not rise.
    EXPECT_LE(Exercise(module_), whole) << n;
  }
}

// Offsets of an entry's fields in the test blob.
std::size_t EntryOf(const std::vector<char>& blob, WORD type, WORD name, WORD language) {
  std::uint32_t count, offset;
  std::memcpy(&count, blob.data() + 8, 4);
  std::memcpy(&offset, blob.data() + 12, 4);
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t e = offset + i * sizeof(kvdlres::BlobEntry);
    std::uint32_t t, n;
    WORD l;
    std::memcpy(&t, blob.data() + e, 4);
    std::memcpy(&n, blob.data() + e + 4, 4);
    std::memcpy(&l, blob.data() + e + 8, 2);
    if (t == type && n == name && l == language) return e;
  }
  // This failure does not stop the test; the caller goes on with offset 0, the blob's start.
  ADD_FAILURE() << "no entry " << type << "/" << name;
  return 0;
}

std::uint32_t Get32(const std::vector<char>& blob, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, blob.data() + at, 4);
  return v;
}

TEST_F(ResourceTest, DamagedFieldsAreRefused) {
  const std::vector<char> full = kvdltest::TestBlob();
  std::size_t block1 = EntryOf(full, 6, 1, 0x0409);  // English string block 1
  std::size_t version = EntryOf(full, 16, 1, 0x0409);
  std::uint32_t block1Data = Get32(full, block1 + 12);
  // The first child's offset, 92 below, is 6 bytes of lengths and type, 32 of key, 2 of padding
  // and the 52-byte fixed info.
  std::uint32_t versionData = Get32(full, version + 12);
  struct Damage {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    int width;  // bytes written
  } damages[] = {
      {"magic", 0, 0x53525658, 4},
      {"format version", 4, 2, 4},
      {"entry count", 8, 0xFFFFFFFF, 4},
      {"entry table offset", 12, 0xFFFFFFF0, 4},
      {"entry table misaligned", 12, 17, 4},
      {"data offset", block1 + 12, 0xFFFFFFF0, 4},
      {"data offset misaligned", block1 + 12, block1Data + 2, 4},
      {"data size", block1 + 16, 0xFFFFFFFF, 4},
      {"name offset", block1 + 4, 0xFFFFFFFF, 4},
      {"string length", block1Data, 0xFFFF, 2},
      {"version root length", versionData, 0xFFFF, 2},
      {"version child length", versionData + 92, 0, 2},
      {"version child too long", versionData + 92, 0xFFF0, 2},
      {"version value length", versionData + 2, 0xFFFF, 2},
      {"version key unterminated", versionData + 6, 0x4141, 2},
  };
  for (const auto& d : damages) {
    std::vector<char> blob = full;
    ASSERT_LE(d.at + static_cast<std::size_t>(d.width), blob.size()) << d.what;
    // Copies the low bytes of value, as the host is little-endian: 0xFFF0 with width 2 writes F0
    // FF.
    std::memcpy(blob.data() + d.at, &d.value, static_cast<std::size_t>(d.width));
    Load(blob);
    // The count is ignored, since undamaged entries may still answer; this pass only shows that
    // the calls return.
    Exercise(module_);
  }

  // What a damaged header or entry means for the caller.
  std::vector<char> blob = full;
  std::uint32_t huge = 0xFFFFFFFF;
  std::memcpy(blob.data() + 8, &huge, 4);
  Load(blob);
  // Cleared so that the error checked below must come from this search.
  SetLastError(0);
  EXPECT_EQ(FindResourceW(module_, MAKEINTRESOURCEW(7), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_DATA_NOT_FOUND);

  blob = full;
  WORD tooLong = 0xFFFF;
  // This is the length of string 0. String 1 is reached by stepping over it, so 0xFFFF characters
  // lead out of the block.
  std::memcpy(blob.data() + block1Data, &tooLong, 2);
  Load(blob);
  // Starts non-empty so that the last check proves the failed call wrote a terminator.
  WCHAR buf[8] = u"x";
  EXPECT_EQ(LoadStringW(module_, 1, buf, 8), 0);
  EXPECT_EQ(buf[0], 0);
}

}  // namespace

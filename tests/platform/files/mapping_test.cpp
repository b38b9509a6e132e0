// File mappings: views that read and write the file, their limits, and the
// guard that keeps a mapped file from shrinking under its views.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/files/file_helpers.h"
#include "platform/win32.h"
#include "support/test_machine.h"

using namespace filetest;

namespace {

// Follows the chain from file handle to mapping to view, and checks what each step allows and
// refuses. The access of a handle limits the mappings made from it, and the protection of a
// mapping limits its views. Views outlive both handles, so the tests often close these first and
// go on through the view alone. While a view exists the file may grow but not shrink, which the
// last test tries by several routes.
class Mapping : public kvdltest::MachineTest {};

TEST_F(Mapping, WriteThroughAViewAndReadBack) {
  const char16_t* path = u"C:\\map.bin";
  ASSERT_TRUE(Put(path, "0123456789"));
  HANDLE file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // A size of 0 takes the file's current length, here 10 bytes.
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(map, FILE_MAP_WRITE, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // The handles may go at once; the view stays until unmapped.
  EXPECT_TRUE(CloseHandle(map));
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ(std::string(view, 10), "0123456789");
  // Replaces bytes 2 and 3, so 0123456789 becomes 01AB456789 in the file, although both handles
  // are already closed.
  std::memcpy(view + 2, "AB", 2);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // The address no longer starts a view, so a second unmap has to fail rather than touch memory
  // that may be in use again.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
  EXPECT_EQ(Get(path), "01AB456789");

  // A larger writable mapping grows the file; a copy view leaves it alone.
  file = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  // The file grows from 10 to 0x20000 bytes when the mapping is created, before any view writes to
  // it.
  map = CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0x20000, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(GetFileSize(file, nullptr), 0x20000u);
  // Offsets must be multiples of 64 KiB, and 0x10000 is the first after zero. It lies in the grown
  // part, which reads as zeros.
  auto* second = static_cast<char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0x10000, 16));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second[0], 0);
  auto* copy = static_cast<char*>(MapViewOfFile(map, FILE_MAP_COPY, 0, 0, 4));
  ASSERT_NE(copy, nullptr);
  // Changes a private page only; the file's first byte is still 0 when it is read back at the end.
  copy[0] = 'Z';
  EXPECT_TRUE(UnmapViewOfFile(copy));
  EXPECT_TRUE(UnmapViewOfFile(second));
  CloseHandle(map);
  CloseHandle(file);
  EXPECT_EQ(Get(path).substr(0, 4), "01AB");
}

TEST_F(Mapping, ReadOnlyMappingOfAWholeFile) {
  // 70000 bytes reach past the first 64 KiB and end inside a page, so neither boundary may cut the
  // view short.
  std::string bytes(70000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  ASSERT_TRUE(Put(u"C:\\whole.bin", bytes));
  HANDLE file = CreateFileW(u"C:\\whole.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD size = GetFileSize(file, nullptr);
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const void* view = MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0);
  // Closed before the first ASSERT, which would leave the test at once and keep them open.
  CloseHandle(map);
  CloseHandle(file);
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(size, bytes.size());
  EXPECT_EQ(std::memcmp(view, bytes.data(), size), 0);
  EXPECT_TRUE(UnmapViewOfFile(view));
}

TEST_F(Mapping, RefusedMappingsAndViews) {
  ASSERT_TRUE(Put(u"C:\\empty.bin", ""));
  ASSERT_TRUE(Put(u"C:\\small.bin", "abc"));
  HANDLE emptyFile = Open(u"C:\\empty.bin", GENERIC_READ, OPEN_EXISTING);
  HANDLE readFile = Open(u"C:\\small.bin", GENERIC_READ, OPEN_EXISTING);
  HANDLE writeOnly = Open(u"C:\\small.bin", GENERIC_WRITE, OPEN_EXISTING);

  struct MapCase {
    const char* what;
    HANDLE file;
    DWORD protect;
    DWORD sizeLow;
    DWORD error;
  };
  // A size of 0 means the whole file, which an empty file cannot offer. Reading is needed for each
  // kind of mapping, so the write-only handle fails even with PAGE_READONLY. A read-only mapping
  // cannot grow the 3-byte file to 100 bytes as a writable one would.
  const MapCase maps[] = {
      {"empty file", emptyFile, PAGE_READONLY, 0, ERROR_FILE_INVALID},
      {"read-only handle, writable mapping", readFile, PAGE_READWRITE, 0, ERROR_ACCESS_DENIED},
      {"write-only handle", writeOnly, PAGE_READONLY, 0, ERROR_ACCESS_DENIED},
      {"read-only mapping past the end", readFile, PAGE_READONLY, 100, ERROR_NOT_ENOUGH_MEMORY},
      {"unknown protection", readFile, 0x40, 0, ERROR_INVALID_PARAMETER},
      {"paging file", INVALID_HANDLE_VALUE, PAGE_READWRITE, 4096, ERROR_INVALID_HANDLE},
  };
  for (const auto& k : maps) {
    // Overwrites the last error, so a call that fails without setting one is noticed.
    SetLastError(kSentinel);
    HANDLE map = CreateFileMappingW(k.file, nullptr, k.protect, 0, k.sizeLow, nullptr);
    EXPECT_EQ(map, nullptr) << k.what;
    EXPECT_EQ(GetLastError(), k.error) << k.what;
    if (map) CloseHandle(map);
  }

  HANDLE map = CreateFileMappingW(readFile, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(map, nullptr);
  struct ViewCase {
    const char* what;
    DWORD access;
    DWORD offset;
    SIZE_T bytes;
    DWORD error;
  };
  // The mapping is 3 bytes long. Offset 1 breaks the 64 KiB alignment, 0x10000 is aligned but lies
  // past the end, and 4 bytes are one too many.
  const ViewCase views[] = {
      {"write view of a read-only mapping", FILE_MAP_WRITE, 0, 0, ERROR_ACCESS_DENIED},
      {"unaligned offset", FILE_MAP_READ, 1, 1, ERROR_MAPPED_ALIGNMENT},
      {"offset past the end", FILE_MAP_READ, 0x10000, 0, ERROR_ACCESS_DENIED},
      {"view longer than the mapping", FILE_MAP_READ, 0, 4, ERROR_ACCESS_DENIED},
  };
  for (const auto& k : views) {
    SetLastError(kSentinel);
    EXPECT_EQ(MapViewOfFile(map, k.access, 0, k.offset, k.bytes), nullptr) << k.what;
    EXPECT_EQ(GetLastError(), k.error) << k.what;
  }
  CloseHandle(map);
  CloseHandle(emptyFile);
  CloseHandle(readFile);
  CloseHandle(writeOnly);
}

TEST_F(Mapping, AMappedFileDoesNotShrink) {
  const char16_t* path = u"C:\\guarded.bin";
  ASSERT_TRUE(Put(path, std::string(8192, 'g')));
  HANDLE file = Open(path, GENERIC_READ, OPEN_EXISTING);
  HANDLE map = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(map, FILE_MAP_READ, 0, 0, 0));
  CloseHandle(map);
  CloseHandle(file);
  ASSERT_NE(view, nullptr);

  // Cutting the file would leave the view reaching past its end.
  HANDLE writer = Open(path, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  // Moving the pointer changes nothing in the file; SetEndOfFile is what would cut it from 8192 to
  // 100 bytes.
  EXPECT_EQ(SetFilePointer(writer, 100, nullptr, FILE_BEGIN), 100u);
  EXPECT_FALSE(SetEndOfFile(writer));
  EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
  EXPECT_EQ(SetFilePointer(writer, 10000, nullptr, FILE_BEGIN), 10000u);
  EXPECT_TRUE(SetEndOfFile(writer));  // growing is fine
  CloseHandle(writer);
  // Both dispositions empty an existing file as they open it, so the open itself has to fail.
  for (DWORD disposition : {CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    SetLastError(kSentinel);
    EXPECT_EQ(Open(path, GENERIC_WRITE, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
  }
  ASSERT_TRUE(Put(u"C:\\other.bin", "x"));
  // FALSE allows overwriting, so only the view stands in the way of replacing the 8192 bytes and
  // more with one.
  EXPECT_FALSE(CopyFileW(u"C:\\other.bin", path, FALSE));
  EXPECT_EQ(GetLastError(), ERROR_USER_MAPPED_FILE);
  // The last mapped byte is the first to be lost if any of the attempts above had cut the file.
  EXPECT_EQ(view[8191], 'g');

  // Once the view is gone the file may be cut.
  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(Put(path, "short"));
  EXPECT_EQ(Get(path), "short");
}

}  // namespace

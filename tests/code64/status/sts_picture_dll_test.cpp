// The built DLL's picture and version exports reached by name, with the
// bitmaps and the version resource the build attaches to it.
#include <gtest/gtest.h>

#include <cstring>

#include "status/sts_flat.h"
#include "status/sts_picture.h"

namespace {

class StsPictureDll : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are looked up undecorated, so a missing export ends in a null pointer and fails
    // here. A fatal assertion in SetUp keeps the test body from running, so the bodies call these
    // pointers without checking them.
    dll_ = LoadLibraryW(u"stsdat64.dll");
    ASSERT_NE(dll_, nullptr);
    loadDib_ = reinterpret_cast<decltype(&PatLoadDIBitmap)>(GetProcAddress(dll_, "PatLoadDIBitmap"));
    version_ = reinterpret_cast<decltype(&PatGetDllVersion)>(GetProcAddress(dll_, "PatGetDllVersion"));
    loadBitmap_ = reinterpret_cast<decltype(&PatLoadBitmap)>(GetProcAddress(dll_, "PatLoadBitmap"));
    ASSERT_TRUE(loadDib_ && version_ && loadBitmap_);
  }
  void TearDown() override {
    // TearDown also runs after SetUp has failed, when dll_ may still be null.
    if (dll_) FreeLibrary(dll_);
  }

  HMODULE dll_ = nullptr;
  decltype(&PatLoadDIBitmap) loadDib_ = nullptr;
  decltype(&PatGetDllVersion) version_ = nullptr;
  decltype(&PatLoadBitmap) loadBitmap_ = nullptr;
};

LONG HeaderLong(const BYTE* dib, std::size_t offset) {
  LONG v;
  // Copying the bytes puts no alignment demand on the resource address.
  std::memcpy(&v, dib + offset, sizeof v);
  return v;
}

TEST_F(StsPictureDll, CarriesEveryBitmap) {
  std::size_t count = 0;
  const char* const* names = StsBitmapNames(&count);
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE* dib = loadDib_(names[i]);
    ASSERT_NE(dib, nullptr) << names[i];
    EXPECT_EQ(HeaderLong(dib, 0), 40) << names[i];  // BITMAPINFOHEADER, no file header
  }
  const BYTE* base = loadDib_("BM_BASE");
  // Offsets 4 and 8 of a BITMAPINFOHEADER are biWidth and biHeight; the positive height means the
  // rows run bottom-up.
  EXPECT_EQ(HeaderLong(base, 4), 256);
  EXPECT_EQ(HeaderLong(base, 8), 172);
  EXPECT_EQ(loadDib_("BM_BASE_B"), nullptr);
}

TEST_F(StsPictureDll, LoadsBitmapHandles) {
  HBITMAP bitmap = loadBitmap_("BM_POINT_21");
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(GetLastError(), kStsOk);
  BITMAP info{};
  // GetObjectA returns the number of bytes it stored, so a full BITMAP is the success value.
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), static_cast<int>(sizeof info));
  EXPECT_EQ(info.bmWidth, 12);
  EXPECT_EQ(info.bmHeight, 10);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_EQ(loadBitmap_("BM_NOWHERE"), nullptr);
  EXPECT_NE(GetLastError(), kStsOk);
}

TEST_F(StsPictureDll, ReportsItsFileVersion) {
  // The sevens are presets: a call that returned true without writing the file version would fail
  // the comparison below.
  StsDllVersion v{sizeof v, 7, 7, 7, {}};
  ASSERT_TRUE(version_(&v)) << GetLastError();
  EXPECT_EQ(v.fileVersion, 0x01000000u);
  EXPECT_EQ(v.fixedVersion1, kStsFixedVersion1);
  EXPECT_EQ(v.fixedVersion2, kStsFixedVersion2);
}

}  // namespace

// Reading status items on a handle of the sample printer, with settings put
// into the handle's context first: custom sizes, output paper, passwords
// that must never come back, authentication texts and the chapter read's
// write to the settings ini.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_levels.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/units.h"
#include "code64/settings/jobsettings/undo_stack.h"

namespace kvdltest {
namespace {

class ApiStatusTest : public ApiPrinterTest {
 protected:
  void OpenAt(std::int32_t level) {
    Open("Office");
    // The driver directory names no level: the bitmaps of level 16, as a
    // KVDLAPIVer of 16 would give them.
    KvdlInitRecord r{0, level};
    ApiSetRequestedLevel(16);
    ApiBuildSupportedBitmaps(16);
    ASSERT_EQ(KVDLDrvInit(handle_, &r), 1);
  }
  void SetText(std::uint16_t id, const char16_t* text) {
    ASSERT_NE(CtxSetItemText(ctx_, CtxFindItem(ctx_, id), text), nullptr) << id;
  }
};

std::uint32_t At(const std::vector<std::uint8_t>& r, std::size_t offset) {
  std::uint32_t v = 0;
  std::memcpy(&v, r.data() + offset, 4);
  return v;
}

TEST_F(ApiStatusTest, CustomSizeOverTheShortLimitInDisplayUnits) {
  OpenAt(16);
  CtxSetItemValue(ctx_, 85, 1);
  CtxSetItemValue(ctx_, 8, 256);
  CtxSetItemValue(ctx_, 340, 4800);
  CtxSetItemValue(ctx_, 341, 9600);
  std::vector<std::uint8_t> r(32, 0xA5);
  ASSERT_EQ(KVDLDrvGetStatus(handle_, 7, r.data(), 0), 32);
  EXPECT_EQ(At(r, 4), 256u);
  EXPECT_EQ(At(r, 8), static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx_, 340, 0)));
  EXPECT_EQ(At(r, 12), static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx_, 341, 0)));
  EXPECT_NE(At(r, 8), At(r, 12));
}

TEST_F(ApiStatusTest, OutputPaperVersionOneRefusesTheCustomOutputSize) {
  OpenAt(16);
  CtxSetItemValue(ctx_, 46, 448);
  std::vector<std::uint8_t> r(32, 0xA5);
  EXPECT_EQ(KVDLDrvGetStatus(handle_, 8, r.data(), 1), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrVersion);
  EXPECT_EQ(KVDLDrvGetStatus(handle_, 8, r.data(), 3), 32);
  EXPECT_EQ(At(r, 4), 448u);
}

// Passwords in the handle's settings never reach the record, at any version,
// and their field bits are clear.
TEST_F(ApiStatusTest, PrintMethodNeverReturnsPasswords) {
  OpenAt(16);
  SetText(207, u"1234");
  SetText(208, u"5678");
  for (std::uint32_t version : {1u, 2u, 3u}) {
    KvdlPrintMethodRecordV3 r;
    std::memset(&r, 'x', sizeof r);
    const std::int32_t size = KVDLDrvGetStatus(handle_, 10, &r, version);
    if (size == -1) {
      EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrVersion) << version;
      continue;
    }
    EXPECT_EQ(r.v2.jobPassword[0], 0) << version;
    EXPECT_EQ(r.v2.storedPassword[0], 0) << version;
    EXPECT_EQ(r.v2.fields & 0x2986u, 0u) << version;
    if (version >= 2) {
      EXPECT_EQ(r.v2.jobPassword8[0], 0);
      EXPECT_EQ(r.v2.storedPassword8[0], 0);
    } else {
      EXPECT_EQ(r.v2.jobPassword8[0], 'x');
    }
    if (version == 3) {
      EXPECT_EQ(r.storedPassword9[0], 0);
      EXPECT_EQ(r.storedPassword10[0], 0);
    }
    // Every text that came back ends inside its field.
    EXPECT_NE(std::memchr(r.v2.userId, 0, sizeof r.v2.userId), nullptr);
    EXPECT_NE(std::memchr(r.v2.overlayPath, 0, sizeof r.v2.overlayPath), nullptr);
  }
}

TEST_F(ApiStatusTest, AuthenticationTextsAreNeverReturned) {
  OpenAt(16);
  SetText(1112, u"someone");
  SetText(1113, u"secret");
  KvdlAuthenticationRecord r;
  std::memset(&r, 'x', sizeof r);
  const std::int32_t size = KVDLDrvGetStatus(handle_, 59, &r, 0);
  ASSERT_EQ(size, 524);
  for (char c : r.userName) EXPECT_EQ(c, 'x');
  for (char c : r.password) EXPECT_EQ(c, 'x');
}

// The working watermark is read on the undo stack: the handle's settings
// come back byte for byte, on the refused version too, and no level stays.
TEST_F(ApiStatusTest, WatermarkLeavesTheSettingsAsTheyWere) {
  OpenAt(16);
  const std::vector<std::uint8_t> before(ctx_->block, ctx_->block + kSettingsBlockSize);
  for (std::uint32_t version : {0u, 1u, 2u, 3u}) {
    std::vector<std::uint8_t> r(420, 0xA5);
    const std::int32_t size = KVDLDrvGetStatus(handle_, 16, r.data(), version);
    EXPECT_TRUE(size == -1 || size == (version == 1 ? 372 : version == 2 ? 412 : 420)) << version << ": " << size;
    EXPECT_EQ(std::memcmp(before.data(), ctx_->block, kSettingsBlockSize), 0) << version;
    EXPECT_EQ(PrsPopUndo(ctx_, 0), 0) << version;
  }
}

// Item 1 takes only an absolute path of an existing file, and leaves the
// settings as they were.
TEST_F(ApiStatusTest, PresetFileNeedsAnExistingAbsolutePath) {
  OpenAt(16);
  const std::vector<std::uint8_t> before(ctx_->block, ctx_->block + kSettingsBlockSize);
  for (const char* path : {"relative\\office.qst", "C:\\missing\\office.qst", ""}) {
    KvdlPresetFileRecord r{};
    std::strcpy(r.path, path);
    EXPECT_EQ(KVDLDrvGetStatus(handle_, 1, &r, 0), -1) << path;
    EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrBadFile) << path;
  }
  // A file that is not a settings file does not load.
  machine_.WriteFile(u"C:\\Users\\Public\\not-settings.qst", std::string("plain text\r\n"));
  KvdlPresetFileRecord r{};
  std::strcpy(r.path, "C:\\Users\\Public\\not-settings.qst");
  const std::int32_t size = KVDLDrvGetStatus(handle_, 1, &r, 0);
  EXPECT_TRUE(size == -1 && KVDLDrvGetLastError(handle_) == KvdlErrSettingsFile) << size;
  EXPECT_EQ(std::memcmp(before.data(), ctx_->block, kSettingsBlockSize), 0);
  EXPECT_EQ(PrsPopUndo(ctx_, 0), 0);
}

}  // namespace
}  // namespace kvdltest

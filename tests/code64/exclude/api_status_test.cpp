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
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/units.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_custom_size.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/exclude/api_status_get.h"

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
  // Adds a preset entry to the settings ini, made first when missing.
  void AddPreset(const char16_t* name, const char16_t* comment) {
    const char16_t* ini = CtxGetSettingsIniPath(ctx_);
    if (GetFileAttributesW(ini) == INVALID_FILE_ATTRIBUTES) machine_.WriteFile(ini, std::string());
    ASSERT_EQ(PrsAppendPreset(ctx_, u"C:\\Users\\Public\\a.qst", name, comment), 1);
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
  CtxSetItemValue(ctx_, item::kdmFuncSelectFreeShortOver, 1);
  CtxSetItemValue(ctx_, item::dmPaperSize, 256);
  CtxSetItemValue(ctx_, item::kdmPaperFreeSizeWidth, 4800);
  CtxSetItemValue(ctx_, item::kdmPaperFreeSizeLength, 9600);
  std::vector<std::uint8_t> r(32, 0xA5);
  ASSERT_EQ(KVDLDrvGetStatus(handle_, 7, r.data(), 0), 32);
  EXPECT_EQ(At(r, 4), 256u);
  EXPECT_EQ(At(r, 8), static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx_, item::kdmPaperFreeSizeWidth, 0)));
  EXPECT_EQ(At(r, 12), static_cast<std::uint32_t>(CtxItemToDisplayUnits(ctx_, item::kdmPaperFreeSizeLength, 0)));
  EXPECT_NE(At(r, 8), At(r, 12));
}

TEST_F(ApiStatusTest, OutputPaperVersionOneRefusesTheCustomOutputSize) {
  OpenAt(16);
  CtxSetItemValue(ctx_, item::kdmOutPaperSize, 448);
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

// The tray record: a code that capability 2 does not list is refused (the
// sample's rules allow only sources 7, 1 and 3 here, so 4 is refused too);
// a listed one reads its slot's four settings, a listed code without a slot
// reads zeros, and the limit groups stay empty, as no limit rows exist in
// this build.
TEST_F(ApiStatusTest, TrayInformationBySourceCode) {
  OpenAt(16);
  const std::uint16_t bases[] = {10175, 10143, 10207, 10239};
  for (std::uint16_t b = 0; b < 4; ++b) {
    CtxSetItemValue(ctx_, bases[b], 1);
    CtxSetItemValue(ctx_, static_cast<std::uint16_t>(bases[b] + 1), 2);
  }
  EXPECT_NE(StValue(ctx_, bases[0]), StValue(ctx_, static_cast<std::uint16_t>(bases[0] + 1)));
  struct Case {
    std::uint32_t code;
    std::int32_t size;
    int slot;  // -1: none
  };
  const Case cases[] = {{1, 56, 0}, {3, 56, 1}, {7, 56, -1}, {4, -1, -1}, {9999, -1, -1}};
  for (const Case& c : cases) {
    std::vector<std::uint8_t> r(56, 0xA5);
    std::memcpy(r.data() + 4, &c.code, 4);
    ASSERT_EQ(KVDLDrvGetStatus(handle_, 63, r.data(), 0), c.size) << c.code;
    EXPECT_EQ(At(r, 4), c.code);
    if (c.size == -1) {
      EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue) << c.code;
      EXPECT_EQ(r[8], 0xA5) << c.code;
      continue;
    }
    for (std::uint32_t k = 0; k < 4; ++k)
      EXPECT_EQ(At(r, 8 + 4 * k), c.slot < 0 ? 0u : StValue(ctx_, static_cast<std::uint16_t>(bases[k] + c.slot)))
          << c.code << " field " << k;
    for (std::size_t at = 24; at < 56; at += 4) EXPECT_EQ(At(r, at), 0u) << c.code << " offset " << at;
  }
}

// The limit search on a table of rows: only NT and all-systems rows of the
// code, the first of each orientation type; a fitted tray (with the tray
// switch on) skips two rows.
TEST_F(ApiStatusTest, TrayLimitSearchOverLimitRows) {
  OpenAt(16);
  auto row = [](std::uint16_t os, std::uint16_t tray, std::uint16_t kind, std::int32_t base) {
    return FreeSizeLimitRow{os, tray, kind, {base, base + 1200, base + 2400, base + 3600},
                            {base, base + 1200, base + 2400, base + 3600}};
  };
  const FreeSizeLimitRow rows[] = {row(1, 4, 1, 100000), row(2, 3, 1, 200000), row(2, 4, 1, 12000),
                                   row(3, 4, 2, 24000),  row(3, 4, 1, 36000),  row(3, 4, 2, 48000),
                                   row(2, 4, 1, 60000),  row(0, 0, 0, 0)};
  auto search = [&](bool traySwitch, const ApiLimitTrayRow* trays) {
    std::vector<std::uint8_t> r(56, 0);
    ApiTrayLimitSearch(ctx_, rows, trays, traySwitch, 4, r.data());
    std::vector<std::int32_t> out;
    for (std::size_t at = 24; at < 56; at += 4) out.push_back(static_cast<std::int32_t>(At(r, at)));
    return out;
  };
  auto shown = [&](std::int32_t base) {
    std::vector<std::int32_t> v;
    for (int i = 0; i < 4; ++i) v.push_back(CtxItemToDisplayUnits(ctx_, 0, base + 1200 * i));
    return v;
  };
  auto both = [&](std::int32_t a, std::int32_t b) {
    std::vector<std::int32_t> v = shown(a), w = shown(b);
    v.insert(v.end(), w.begin(), w.end());
    return v;
  };
  EXPECT_EQ(search(false, nullptr), both(12000, 24000));
  // A fitted manual tray: its option setting (here setting 69) set.
  const auto manual = static_cast<std::uint16_t>(CtxMapValueToId(ctx_, CtxFindItem(ctx_, item::dmDefaultSource), 4));
  ASSERT_NE(manual, 0);
  const ApiLimitTrayRow trays[] = {{manual, 69}, {0, 0}};
  CtxSetItemValue(ctx_, item::kdmFuncSelectChapter, 1);
  EXPECT_EQ(search(false, trays), both(12000, 24000));
  EXPECT_EQ(search(true, trays), both(36000, 48000));
  CtxSetItemValue(ctx_, item::kdmFuncSelectChapter, 0);
  EXPECT_EQ(search(true, trays),
            StValue(ctx_, item::kdmLockInfoLockSmallPaperTray) != 0 ? both(36000, 48000) : both(12000, 24000));
}

// A settings file that loads: its name and comment come back, the stored
// "\\n" as CR LF, and the handle's settings are left as they were.
TEST_F(ApiStatusTest, PresetFileReadsNameAndComment) {
  OpenAt(16);
  const char16_t* path = u"C:\\Users\\Public\\office.qst";
  ASSERT_EQ(QstSaveSettings(ctx_->printer, path, QstFlagPreset, ctx_), 1);
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx_), u"wdmPresetName", u"Office", path));
  ASSERT_TRUE(IniWriteString(CtxGetPrinterName(ctx_), u"wdmPresetComment", u"first\\nsecond", path));
  const std::vector<std::uint8_t> before(ctx_->block, ctx_->block + kSettingsBlockSize);
  KvdlPresetFileRecord r{};
  std::strcpy(r.path, "C:\\Users\\Public\\office.qst");
  ASSERT_EQ(KVDLDrvGetStatus(handle_, 1, &r, 0), static_cast<std::int32_t>(sizeof r));
  EXPECT_STREQ(r.name, "Office");
  EXPECT_STREQ(r.comment, "first\r\nsecond");
  EXPECT_EQ(std::memcmp(before.data(), ctx_->block, kSettingsBlockSize), 0);
  EXPECT_EQ(PrsPopUndo(ctx_, 0), 0);
}

// Preset names and comments from the settings ini: the stored "\\n" comes
// back as CR LF; numbers beyond the list are refused; the current preset
// with none selected reads nothing, and is refused at level 13.
TEST_F(ApiStatusTest, PresetNameAndComment) {
  OpenAt(16);
  AddPreset(u"Draft", u"two\\nlines");
  struct Case {
    std::uint32_t number;
    std::int32_t size;
    const char* name;
    const char* comment;
  };
  const Case cases[] = {{1, 824, "Draft", "two\r\nlines"}, {2, -1, nullptr, nullptr}, {0, 824, "", ""}};
  CtxSetItemValueId(ctx_, item::kdmPresetNo, 255);
  for (const Case& c : cases) {
    KvdlPresetRecord r{};
    r.number = c.number;
    ASSERT_EQ(KVDLDrvGetStatus(handle_, 56, &r, 0), c.size) << c.number;
    if (c.size == -1) {
      EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue) << c.number;
      continue;
    }
    EXPECT_STREQ(r.name, c.name) << c.number;
    EXPECT_STREQ(r.comment, c.comment) << c.number;
  }
}

TEST_F(ApiStatusTest, CurrentPresetRefusedAtLevelThirteen) {
  OpenAt(13);
  AddPreset(u"Draft", u"");
  KvdlPresetRecord r{};
  EXPECT_EQ(KVDLDrvGetStatus(handle_, 56, &r, 0), -1);
  EXPECT_EQ(KVDLDrvGetLastError(handle_), KvdlErrInvalidValue);
  r.number = 1;
  EXPECT_EQ(KVDLDrvGetStatus(handle_, 56, &r, 0), 824);
  EXPECT_STREQ(r.name, "Draft");
}

}  // namespace
}  // namespace kvdltest

// A plain load of a settings file and what follows the read: the machine's
// own items kept, the file's custom size, stamp and quality set stored for
// the printer, the colour and media fields by the operating-system kind, the
// merge with its modes given back, the job-owner session of the UI DLL, the
// authentication modes checked before they reach printer data, and what a
// save completes before it writes.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/model/model_readers.h"
#include "platform/text/text.h"
#include "sync_fixture.h"
#include "undo_levels.h"

namespace kvdltest {
namespace {

constexpr const WCHAR* kFile = u"C:\\_kvdl\\user.qst";
constexpr const WCHAR* kQualityFile = u"C:\\_kvdl\\q0.qsq";
constexpr const WCHAR* kDriverSection = u"KX5500";

enum : std::uint16_t {
  kFields = 6,
  kPaperSize = 8,
  kCopies = 12,
  kDefaultSource = 13,
  kOutPaperSize = 46,
  kIcmMethod = 27,
  kIcmIntent = 28,
  kUiModeChange = 36,
  kPresetNo = 37,
  kWaterMark = 60,
  kWmId = 118,
  kAdjustMode = 128,
  kColorMatching = 130,
  kIcmType = 131,
  kIcmTypeIntent = 132,
  kBrightness = 138,  // a quality item
  kUseUserMacro = 176,
  kUserPrintMacro = 179,
  kOSKind = 707,
  kFreeSizeName = 915,
  kSrcFreeSizeName = 920,
  kSpecial1 = 1169,
  kAuthMode = 10354,
  kAuthSecureMode = 10355,
  kLockTray = 10419,
};

constexpr std::uint64_t kFieldIcm = 0x800000 | 0x1000000;
constexpr std::uint64_t kFieldMediaType = 0x2000000;

class SettingsLoadTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    host_ = CtxGetLibraryHost();
    JobInstallSeams();
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    ctx()->work->useMutex = 1;
    plat::WCopy(ctx()->work->driverName, kDriverNameChars, kDriverSection);
  }
  void TearDown() override {
    FreeUndoLevels(ctx());
    JobSideFree(ctx());
    CtxSetLibraryHost(host_);
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }

  std::uint32_t Status() { return ctx()->work->lastIniError; }
  void PutKey(const std::u16string& key, const std::u16string& value, const std::u16string& section = kDriverSection,
              const std::u16string& path = kFile) {
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
  }
  std::u16string FileKey(const std::u16string& section, const std::u16string& key, const std::u16string& path) {
    WCHAR buf[300] = {};
    IniGetString(section.c_str(), key.c_str(), u"<none>", buf, 300, path.c_str());
    return buf;
  }
  std::u16string Name(std::uint16_t id) { return CtxGetItemName(ctx(), id); }
  std::u16string Lang() { return CtxGetLanguageSection(ctx()); }
  std::vector<BYTE> Block() { return {ctx()->block, ctx()->block + CtxGetSettingsBlockSize()}; }

  SettingsSeams saved_{};
  CtxLibraryHost host_ = CtxLibraryHost::Api;
};

TEST_F(SettingsLoadTest, MachineItemsStayAndColourFollowsTheOperatingSystemKind) {
  struct Case {
    std::uint64_t osKind;
    bool icmReset;
    bool mediaField;
  };
  const Case cases[] = {{0, true, true}, {1, true, false}, {2, false, false}, {3, false, true}};
  // The colour-matching kind and intent as their model defaults make them.
  CtxSetItemValueId(ctx(), kIcmType, MdlGetItemDefault(kIcmType, ctx()));
  CtxSetItemValueId(ctx(), kIcmTypeIntent, MdlGetItemDefault(kIcmTypeIntent, ctx()));
  const std::uint64_t defaultType = Value(kIcmType), defaultIntent = Value(kIcmTypeIntent);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.osKind);
    // The file comes from a context whose function bits and system differ.
    Set(kSpecial1, 1);
    Set(kOSKind, 2);
    Set(kIcmMethod, 3);
    Set(kIcmIntent, 3);
    Set(kColorMatching, 1);
    Set(kIcmType, defaultType ^ 1);
    Set(kIcmTypeIntent, defaultIntent ^ 1);
    Set(kFields, Value(kFields) | kFieldIcm);
    ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
    Set(kSpecial1, 0);
    Set(kOSKind, c.osKind);
    ASSERT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), 1);
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(Value(kSpecial1), 0u);
    EXPECT_EQ(Value(kOSKind), c.osKind);
    EXPECT_EQ(Value(kIcmMethod) == 1 && Value(kIcmIntent) == 1, c.icmReset);
    EXPECT_EQ((Value(kFields) & kFieldIcm) == 0, c.icmReset);
    if (c.icmReset) {
      EXPECT_EQ(Value(kColorMatching), 0u);
      EXPECT_EQ(Value(kIcmType), defaultType);
      EXPECT_EQ(Value(kIcmTypeIntent), defaultIntent);
    }
    EXPECT_EQ((Value(kFields) & kFieldMediaType) != 0, c.mediaField);
  }
}

TEST_F(SettingsLoadTest, ModesOffForTheMergeAreGivenBack) {
  Set(kUiModeChange, 1);
  Set(kAdjustMode, 1);
  Set(kPresetNo, 3);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  ASSERT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(Value(kUiModeChange), 1u);
  EXPECT_EQ(Value(kAdjustMode), 1u);
  EXPECT_EQ(static_cast<std::uint8_t>(Value(kPresetNo)), 255u);
}

// The custom size, stamp and quality set a file brings are stored as the
// printer's own; the load's status is that of its file, whatever the nested
// saves left.
TEST_F(SettingsLoadTest, TheFilesCustomSizeStampAndQualitySetAreStored) {
  // Stored size 1 (paper code 385) as the paper and stored size 2 (386) as
  // the output paper, defined in the file only.
  Set(kPaperSize, 385);
  Set(kOutPaperSize, 386);
  // Stamp 7 of a list of two.
  PutIni(Lang(), u"StampCount", u"2");
  Set(kWaterMark, 1);
  Set(kWmId, 7);
  // Quality set 0 of the printer's list.
  PutIni(u"Office", u"QualityCount", u"1");
  PutIni(u"Office", u"QualityList0", kQualityFile);
  Set(kUseUserMacro, 1);
  Set(kUserPrintMacro, 32);
  Set(kBrightness, 5);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  PutKey(Name(kSrcFreeSizeName), u"Mine");
  PutKey(u"wdmSrcFreeSizeWidth", u"2400");
  PutKey(u"wdmSrcFreeSizeLength", u"3600");
  PutKey(Name(kFreeSizeName), u"Out");
  PutKey(u"wdmFreeSizeWidth", u"4800");

  ASSERT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(Status(), 0u);
  // The size is the printer's stored size 1 now.
  SetText(kFreeSizeName, u"");
  PrsLoadFreeSize(ctx(), 1);
  EXPECT_EQ(Text(kFreeSizeName), u"Mine");
  EXPECT_EQ(Value(kFreeSizeName + 1), 2400u);
  PrsLoadFreeSize(ctx(), 2);
  EXPECT_EQ(Text(kFreeSizeName), u"Out");
  EXPECT_EQ(Value(kFreeSizeName + 1), 4800u);
  // The stamp went to the end of the list.
  EXPECT_EQ(Ini(Lang(), u"StampCount"), u"3");
  EXPECT_EQ(CtxGetItemValueId(ctx(), kWmId), 2u);
  // The quality set's file holds the file's quality items, in the printer's
  // section (the file's own section was named after the driver).
  EXPECT_EQ(FileKey(u"Office", Name(kBrightness), kQualityFile), u"5");
}

TEST_F(SettingsLoadTest, TheUiDllRefreshesTheJobOwnerDataBeforeTheMerge) {
  static std::vector<std::string> calls;
  CtxSeams().jobOwnerOpenSession = [](SettingsContext*) { calls.push_back("open"); };
  CtxSeams().jobOwnerReadAttributes = [](SettingsContext*, std::uint32_t mask) {
    calls.push_back("read " + std::to_string(mask));
  };
  CtxSeams().jobOwnerWriteAttributes = [](SettingsContext*, std::uint32_t mask) {
    calls.push_back("write " + std::to_string(mask));
  };
  CtxSeams().jobOwnerCloseSession = [](SettingsContext*) { calls.push_back("close"); };
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  struct Case {
    CtxLibraryHost host;
    std::uint32_t flags;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {CtxLibraryHost::Ui, 0, {"open", "read 1", "write 14494", "close"}},
      {CtxLibraryHost::Ui, QstFlagPreset, {}},
      {CtxLibraryHost::Api, 0, {}},
      {CtxLibraryHost::Graphics, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.host));
    calls.clear();
    CtxSetLibraryHost(c.host);
    QstLoadSettings(printer_, kFile, c.flags, ctx());
    EXPECT_EQ(calls, c.calls);
  }
}

// The authentication modes a plain load takes from a user's file go on to
// printer data: only a stored 0 or 1 is taken.
TEST_F(SettingsLoadTest, AuthenticationModesAreCheckedBeforeTheyAreTaken) {
  // This caller may change the printer's data.
  const std::uint32_t flag = 1;
  PutData(u"BidiFlag", &flag, sizeof flag);
  struct Case {
    const char16_t* mode;
    const char16_t* secure;
    int result;
    std::uint64_t modeAfter;    // both items start at 0
    std::uint64_t secureAfter;
  };
  const Case cases[] = {
      {u"1", u"1", 1, 1, 1},   {u"1", u"0", 1, 1, 0},     {u"2", u"0", 0, 0, 0},   {u"-1", u"0", 0, 0, 0},
      {u"abc", u"0", 0, 0, 0}, {u"1x", u"0", 0, 0, 0},    {u"", u"0", 0, 0, 0},    {u"1", u"7", 0, 1, 0},
      {u"1", u"01", 0, 1, 0},
  };
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(plat::ToUtf8(c.mode) + " " + plat::ToUtf8(c.secure));
    PutKey(Name(kAuthMode), c.mode);
    PutKey(Name(kAuthSecureMode), c.secure);
    Set(kAuthMode, 0);
    Set(kAuthSecureMode, 0);
    EXPECT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), c.result);
    EXPECT_EQ(Value(kAuthMode), c.modeAfter);
    EXPECT_EQ(Value(kAuthSecureMode), c.secureAfter);
  }
}

// The done-when table of plain loads: a file another machine, language or
// version family wrote, a file whose tray differs from a locked tray and a
// file that cannot be read change nothing at all.
TEST_F(SettingsLoadTest, RefusedFilesReadNothing) {
  const std::uint32_t flag = 1;
  PutData(u"BidiFlag", &flag, sizeof flag);
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;
    QstStatus status;
    bool trayLock;
  };
  const Case cases[] = {
      {"another machine", u"QstMachine", u"158", QstStatus::HeaderMismatch, false},
      {"another language", u"QstLanguage", u"7", QstStatus::HeaderMismatch, false},
      {"another version family", u"QstVersion", u"250", QstStatus::HeaderMismatch, false},
      {"another tray under the tray lock", u"dmDefaultSource", u"258", QstStatus::OptionsMismatch, true},
  };
  // Every load starts from the same block, one that a merge would change.
  const std::vector<BYTE> start = Block();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(ctx()->block, start.data(), start.size());
    machine_.WriteFile(kFile, "");
    Set(kLockTray, 0);
    Set(kDefaultSource, 259);
    Set(kCopies, 5);
    ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
    PutKey(c.key, c.value);
    PutKey(Name(kAuthMode), u"1");
    Set(kCopies, 2);
    Set(kAuthMode, 0);
    Set(kLockTray, c.trayLock ? 1 : 0);
    const std::vector<BYTE> before = Block();
    EXPECT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), 0);
    EXPECT_EQ(Status(), static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(Value(kCopies), 2u);
    EXPECT_EQ(Value(kAuthMode), 0u);
    const std::vector<BYTE> after = Block();
    EXPECT_TRUE(after == before) << ByteDiff(before.data(), after.data(), before.size());
  }
  // A file that cannot be read (a folder where it should be), or a path that
  // names no file, changes nothing either.
  std::memcpy(ctx()->block, start.data(), start.size());
  machine_.WriteFile(u"C:\\_kvdl\\dir.qst\\x", "");
  const std::vector<BYTE> before = Block();
  EXPECT_EQ(QstLoadSettings(printer_, u"C:\\_kvdl\\dir.qst", 0, ctx()), 0);
  EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::Unreadable));
  std::vector<BYTE> after = Block();
  EXPECT_TRUE(after == before) << ByteDiff(before.data(), after.data(), before.size());
  for (const WCHAR* path : {static_cast<const WCHAR*>(nullptr), u"", u"user.qst"}) {
    EXPECT_EQ(QstLoadSettings(printer_, path, 0, ctx()), 0);
    after = Block();
    EXPECT_TRUE(after == before) << ByteDiff(before.data(), after.data(), before.size());
  }
}

// A plain save writes the stamp and quality set in use as their stored
// definitions say, and the public fields as the items say; the context
// itself is as before.
TEST_F(SettingsLoadTest, SavesCompleteTheContextOnACopy) {
  // Quality set 0 stores brightness 9.
  PutIni(u"Office", u"QualityCount", u"1");
  PutIni(u"Office", u"QualityList0", kQualityFile);
  Set(kBrightness, 9);
  ASSERT_EQ(QstSaveSettings(printer_, kQualityFile, QstFlagQuality, ctx()), 1);
  Set(kBrightness, 4);
  Set(kUseUserMacro, 1);
  Set(kUserPrintMacro, 32);
  const std::vector<BYTE> before = Block();
  for (std::uint32_t flags : {0u, QstFlagPreset | QstFlagQuiet}) {
    SCOPED_TRACE(flags);
    machine_.WriteFile(kFile, "");
    ASSERT_EQ(QstSaveSettings(printer_, kFile, flags, ctx()), 1);
    const std::u16string section = flags == 0 ? kDriverSection : u"Office";
    EXPECT_EQ(FileKey(section, Name(kBrightness), kFile), u"9");
    EXPECT_EQ(Block(), before);
  }
  // Other saves write the context as it is.
  machine_.WriteFile(kFile, "");
  ASSERT_EQ(QstSaveSettings(printer_, kFile, QstFlagQuality, ctx()), 1);
  EXPECT_EQ(FileKey(u"Office", Name(kBrightness), kFile), u"4");
}

// Custom media is off in this build, so no save guards the media items;
// the guard itself saves a custom-media code as the item's first value and
// gives every replaced value back.
TEST_F(SettingsLoadTest, CustomMediaGuard) {
  for (std::uint32_t flags : {0u, QstFlagSharedSection, QstFlagPreset}) EXPECT_EQ(QstSaveGuardsMedia(ctx(), flags), 0);
  enum : std::uint16_t { kDmMediaType = 29, kMediaType = 54, kCoverMedia = 404, kChapterMedia = 407 };
  struct Case {
    std::uint16_t item;
    std::uint64_t value;
    bool replaced;
  };
  const Case cases[] = {
      {kDmMediaType, 1025, true}, {kMediaType, 1040, true}, {kCoverMedia, 1024, false}, {kChapterMedia, 1041, false},
  };
  // Each item's first value, then the value of the case.
  std::map<std::uint16_t, std::uint64_t> first;
  for (const Case& c : cases) {
    CtxSetItemValueId(ctx(), c.item, 1);
    first[c.item] = Value(c.item);
    Set(c.item, c.value);
  }
  QstMediaGuardRow rows[kQstMediaGuardRows] = {};
  QstApplyMediaGuard(ctx(), rows);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    const QstMediaGuardRow* row = nullptr;
    for (const QstMediaGuardRow& r : rows) {
      if (r.item == c.item) row = &r;
    }
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->replaced != 0, c.replaced);
    EXPECT_EQ(row->saved, c.value);
    EXPECT_EQ(Value(c.item), c.replaced ? first[c.item] : c.value);
  }
  QstUndoMediaGuard(ctx(), rows);
  for (const Case& c : cases) EXPECT_EQ(Value(c.item), c.value) << c.item;
}

}  // namespace
}  // namespace kvdltest

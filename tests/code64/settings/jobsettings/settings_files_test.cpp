// Settings files: the section a transfer writes and reads, its header and
// version steps, the flag words, the secret items, the lock and device
// items, and saves of one file from several processes.
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_name_swap.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_version.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "platform/text/text.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

constexpr const WCHAR* kFile = u"C:\\_kvdl\\user.qst";

enum : std::uint16_t {
  kDefaultSource = 13,
  kCopies = 12,
  kPresetNo = 37,
  kMediaType = 54,
  kLanguageId = 169,
  kJobPassword = 207,
  kOverlayPath = 953,
  kStampFirst = 1022,
  kAuthUserName = 1112,
  kCopyProtectChar = 524,
  kAuthMode = 10354,
  kLockTray = 10419,
};

class SettingsFileTest : public SyncTest {
 protected:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    ctx()->work->useMutex = 1;
    plat::WCopy(ctx()->work->driverName, kDriverNameChars, u"KX5500");
  }
  // Tests that install the job settings' seams leave none behind.
  void TearDown() override {
    CtxSeams() = saved_;
    SyncTest::TearDown();
  }
  SettingsSeams saved_{};

  // The file's narrow text.
  std::string FileText(const std::u16string& path = kFile) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The lines of one section, in order.
  std::vector<std::string> SectionLines(const std::string& section, const std::u16string& path = kFile) {
    std::vector<std::string> lines;
    std::istringstream in(FileText(path));
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == '[') {
        inside = line == "[" + section + "]";
        continue;
      }
      if (inside && !line.empty()) lines.push_back(line);
    }
    return lines;
  }
  std::map<std::string, std::string> SectionKeys(const std::string& section, const std::u16string& path = kFile) {
    std::map<std::string, std::string> keys;
    for (const std::string& l : SectionLines(section, path)) {
      auto eq = l.find('=');
      if (eq != std::string::npos) keys[l.substr(0, eq)] = l.substr(eq + 1);
    }
    return keys;
  }
  void PutKey(const std::u16string& section, const std::u16string& key, const std::u16string& value,
              const std::u16string& path = kFile) {
    ASSERT_TRUE(IniWriteString(section.c_str(), key.c_str(), value.c_str(), path.c_str()));
  }
  std::uint32_t Status() { return ctx()->work->lastIniError; }
  // The plain read of a plainly saved file's section (named after the
  // driver) without the load's fix-ups and merge.
  int ReadDriverSection() {
    CtxPrinterNameSwap name(ctx());
    name.Use(u"KX5500");
    return QstTransferItems(printer_, kFile, QstFlagRead, ctx());
  }
};

TEST_F(SettingsFileTest, PlainSaveThenLoadRoundTripsEveryTransferredItem) {
  Set(kCopies, 7);
  Set(kDefaultSource, 259);
  SetText(kOverlayPath, u"C:\\forms\\letter.ovl");
  // The public fields as the save brings them up to date in what it writes.
  DmSyncPublicFields(ctx()->block, ctx(), 0);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(Status(), 0u);

  // The section is named after the driver and begins with the full header.
  const std::vector<std::string> lines = SectionLines("KX5500");
  ASSERT_GT(lines.size(), 300u);
  EXPECT_EQ(lines[0], "QstVersion=322");
  EXPECT_EQ(lines[1], "QstMachine=157");
  EXPECT_EQ(lines[2].rfind("QstLanguage=", 0), 0u);
  EXPECT_EQ(lines[3].rfind("QstOSKind=", 0), 0u);
  // The device items also land in the machine's device-item file.
  EXPECT_FALSE(SectionKeys("KVDLPrnSection", u"C:\\_kvdl\\QX44L759.txt").empty());

  // Every key of the section names an item whose value comes back.
  std::vector<BYTE> saved(ctx()->block, ctx()->block + CtxGetSettingsBlockSize());
  std::map<std::string, std::string> keys = SectionKeys("KX5500");
  int moved = 0;
  for (const auto& [key, value] : keys) {
    if (key.rfind("Qst", 0) == 0) continue;
    for (int row = 0; row < ctx()->items->count; ++row) {
      SettingsItem* item = &ctx()->items->rows[row];
      if (item->side == nullptr || item->side->name == nullptr || plat::ToUtf8(item->side->name) != key) continue;
      // The display language decides whether the header matches; the lock
      // items written beside the settings would turn locks on.
      if (item->id == kLanguageId || item->id >= 10001) continue;
      const ValueKind kind = ItemTypeKind(item->type);
      if (IsTextKind(kind)) {
        CtxSetItemText(ctx(), item, u"x");
      } else if (!IsBufferKind(kind)) {
        CtxWriteItemValue(ctx(), item, CtxReadItemValue(ctx(), item) ^ 1);
      }
      ++moved;
    }
  }
  EXPECT_GT(moved, 300);
  ASSERT_EQ(ReadDriverSection(), 1);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(Value(kCopies), 7u);
  EXPECT_EQ(Value(kDefaultSource), 259u);
  EXPECT_EQ(Text(kOverlayPath), u"C:\\forms\\letter.ovl");
  // Everything a plain read takes is what was saved; kdmPresetNo alone
  // becomes 255.
  for (int row = 0; row < ctx()->items->count; ++row) {
    SettingsItem* item = &ctx()->items->rows[row];
    // A plain load leaves the DEVMODE's identity (items 1 to 5) alone.
    if (item->id <= 5 || item->id == kPresetNo || item->side == nullptr || item->side->name == nullptr) continue;
    if (keys.count(plat::ToUtf8(item->side->name)) == 0) continue;
    const BYTE* now = CtxGetItemAddress(ctx(), item);
    const std::uint32_t size = ItemTypeSize(item->type);
    if (now == nullptr || IsBitKind(ItemTypeKind(item->type)) || IsBufferKind(ItemTypeKind(item->type))) continue;
    const std::size_t at = static_cast<std::size_t>(now - ctx()->block);
    EXPECT_EQ(std::memcmp(now, saved.data() + at, size), 0) << plat::ToUtf8(item->side->name);
  }
  EXPECT_EQ(static_cast<std::uint8_t>(Value(kPresetNo)), 255u);

  // The load itself (with its fix-ups and merge) takes them as well.
  Set(kCopies, 2);
  SetText(kOverlayPath, u"");
  ASSERT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(Value(kCopies), 7u);
  EXPECT_EQ(Value(kDefaultSource), 259u);
  EXPECT_EQ(Text(kOverlayPath), u"C:\\forms\\letter.ovl");
}

TEST_F(SettingsFileTest, SecretItemsAreNeverWrittenOrRead) {
  const std::uint16_t secrets[] = {207, 208, 610, 682, 1113, 1114, 1115, 1116};
  for (std::uint16_t id : secrets) {
    SettingsItem* item = CtxFindItem(ctx(), id);
    ASSERT_NE(item, nullptr);
    if (IsTextKind(ItemTypeKind(item->type))) {
      CtxSetItemText(ctx(), item, u"s3cret");
    } else {
      CtxWriteItemValue(ctx(), item, 1234);
    }
  }
  const std::uint32_t flagWords[] = {
      0,
      QstFlagQuiet,
      QstFlagWrite | QstFlagQuiet,
      QstFlagPreset,
      QstFlagPreset | QstFlagPresetWrite,
      QstFlagWrite | QstFlagAllItems,
      QstFlagWrite | QstFlagLangSection,
      QstFlagWrite | QstFlagStamp,
      QstFlagWrite | QstFlagQsdSection,
      QstFlagWrite | QstFlagWorkItems,
      QstFlagSharedSection,
  };
  for (std::uint32_t flags : flagWords) {
    SCOPED_TRACE(flags);
    machine_.WriteFile(kFile, "");
    EXPECT_EQ(QstSaveSettings(printer_, kFile, flags, ctx()), 1);
    const std::string text = FileText() + FileText(u"C:\\_kvdl\\QX44L759.txt");
    EXPECT_EQ(text.find("s3cret"), std::string::npos);
    for (std::uint16_t id = 1113; id <= 1116; ++id)
      EXPECT_EQ(text.find(plat::ToUtf8(CtxGetItemName(ctx(), id)) + "="), std::string::npos) << id;
    for (std::uint16_t id = 1201; id <= 1216; ++id)
      EXPECT_EQ(text.find(plat::ToUtf8(CtxGetItemName(ctx(), id)) + "="), std::string::npos) << id;
    for (std::uint16_t id : secrets)
      EXPECT_EQ(text.find(plat::ToUtf8(CtxGetItemName(ctx(), id)) + "="), std::string::npos) << id;
  }

  // A file that holds them anyway is not read into the context, quiet or not.
  for (std::uint32_t flags : {0u, QstFlagQuiet, QstFlagRead | QstFlagQuiet}) {
    machine_.WriteFile(kFile, "");
    ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
    SetText(kJobPassword, u"mine");
    PutKey(u"KX5500", CtxGetItemName(ctx(), kJobPassword), u"theirs");
    QstLoadSettings(printer_, kFile, flags, ctx());
    EXPECT_EQ(Text(kJobPassword), u"mine") << flags;
  }
}

TEST_F(SettingsFileTest, QuietPlainTransfersAreStillPlain) {
  // A quiet plain save writes the lock items as a plain save does.
  ASSERT_EQ(QstSaveSettings(printer_, kFile, QstFlagQuiet, ctx()), 1);
  std::map<std::string, std::string> keys = SectionKeys("KX5500");
  EXPECT_EQ(keys.count("kdmPrnFuncAuthenticationMode"), 1u);
  EXPECT_EQ(keys.count("kdmLockInfoLockInfo"), 1u);
  EXPECT_FALSE(SectionKeys("KVDLPrnSection", u"C:\\_kvdl\\QX44L759.txt").empty());

  // A quiet plain load checks the locked options: with the tray locked and
  // another tray in the file it fails with status 3 and reads nothing.
  Set(kDefaultSource, 258);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  Set(kDefaultSource, 259);
  Set(kCopies, 3);
  Set(kLockTray, 1);
  for (std::uint32_t flags : {0u, QstFlagQuiet}) {
    EXPECT_EQ(QstLoadSettings(printer_, kFile, flags, ctx()), 0) << flags;
    EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::OptionsMismatch));
    EXPECT_EQ(Value(kDefaultSource), 259u);
  }
  // The same tray passes.
  Set(kDefaultSource, 258);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  Set(kCopies, 9);
  EXPECT_EQ(QstLoadSettings(printer_, kFile, QstFlagQuiet, ctx()), 1);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(Value(kCopies), 3u);
}

TEST_F(SettingsFileTest, HeaderDecidesWhetherItemsAreRead) {
  struct Case {
    const char* what;
    const char16_t* key;
    const char16_t* value;  // null: the key removed
    int result;
    QstStatus status;
    bool read;
  };
  const Case cases[] = {
      {"own header", u"QstVersion", u"322", 1, QstStatus::Ok, true},
      {"older step of the family", u"QstVersion", u"310", 1, QstStatus::Ok, true},
      {"older family", u"QstVersion", u"250", 0, QstStatus::HeaderMismatch, false},
      {"newer family", u"QstVersion", u"412", 0, QstStatus::HeaderMismatch, false},
      {"another machine", u"QstMachine", u"158", 0, QstStatus::HeaderMismatch, false},
      {"another language", u"QstLanguage", u"7", 0, QstStatus::HeaderMismatch, false},
      {"no version", u"QstVersion", nullptr, 0, QstStatus::HeaderMismatch, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    machine_.WriteFile(kFile, "");
    Set(kCopies, 5);
    ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
    if (c.value != nullptr) {
      PutKey(u"KX5500", c.key, c.value);
    } else {
      ASSERT_TRUE(IniWriteString(u"KX5500", c.key, nullptr, kFile));
    }
    Set(kCopies, 2);
    EXPECT_EQ(QstLoadSettings(printer_, kFile, 0, ctx()), c.result);
    EXPECT_EQ(Status(), static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(Value(kCopies), c.read ? 5u : 2u);
  }
}

TEST_F(SettingsFileTest, UnreadableFileAndInvalidPaths) {
  EXPECT_EQ(QstTransferItems(printer_, u"relative.qst", QstFlagRead, ctx()), 0);
  EXPECT_EQ(QstTransferItems(printer_, u"", QstFlagRead, ctx()), 0);
  EXPECT_EQ(QstTransferItems(printer_, nullptr, QstFlagWrite, ctx()), 0);
  EXPECT_EQ(QstTransferLockItems(u"\\\\server\\share\\a.qst", QstFlagWrite, ctx(), 10001, 10434), 0);
  // A folder where the file should be cannot be read.
  machine_.WriteFile(u"C:\\_kvdl\\dir.qst\\x", "");
  EXPECT_EQ(QstLoadSettings(printer_, u"C:\\_kvdl\\dir.qst", 0, ctx()), 0);
  EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::Unreadable));
}

TEST_F(SettingsFileTest, ConversionRunsAfterTheItemsAreRead) {
  // The sample model's conversion step turns thick paper (260) into 257.
  SettingsItem* media = CtxFindItem(ctx(), kMediaType);
  ASSERT_NE(media, nullptr);
  struct Case {
    const char16_t* version;
    bool converted;
  };
  for (const Case& c : {Case{u"322", false}, Case{u"310", true}}) {
    machine_.WriteFile(kFile, "");
    CtxWriteItemValue(ctx(), media, 260);
    ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
    PutKey(u"KX5500", u"QstVersion", c.version);
    CtxWriteItemValue(ctx(), media, 261);
    ASSERT_EQ(ReadDriverSection(), 1);
    if (c.converted) {
      EXPECT_NE(CtxReadItemValue(ctx(), media), 260u);
      EXPECT_NE(CtxReadItemValue(ctx(), media), 261u);
    } else {
      EXPECT_EQ(CtxReadItemValue(ctx(), media), 260u);
    }
  }
  // A read that fails converts nothing.
  machine_.WriteFile(kFile, "");
  CtxWriteItemValue(ctx(), media, 260);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  PutKey(u"KX5500", u"QstVersion", u"310");
  ASSERT_TRUE(IniWriteString(u"KX5500", u"dmCopies", nullptr, kFile));
  EXPECT_EQ(ReadDriverSection(), 0);
  EXPECT_EQ(CtxReadItemValue(ctx(), media), 260u);
}

TEST_F(SettingsFileTest, StampSectionsCarryOnlyAVersion) {
  const std::uint32_t write = QstFlagWrite | QstFlagStamp;
  const std::uint32_t read = QstFlagRead | QstFlagStamp;
  plat::WCopy(ctx()->work->printerName, kPrinterNameChars, u"Stamp1");
  Set(kStampFirst, 12);
  ASSERT_EQ(QstTransferItems(printer_, kFile, write, ctx()), 1);
  std::vector<std::string> lines = SectionLines("Stamp1");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "QstVersion=322");
  EXPECT_EQ(SectionKeys("Stamp1").count("QstMachine"), 0u);
  // Without a version, and with one of another family, the stamp loads.
  for (const char16_t* version : {static_cast<const char16_t*>(nullptr), u"215"}) {
    ASSERT_TRUE(IniWriteString(u"Stamp1", u"QstVersion", version, kFile));
    Set(kStampFirst, 3);
    EXPECT_EQ(QstTransferItems(printer_, kFile, read, ctx()), 1);
    EXPECT_EQ(Status(), 0u);
    EXPECT_EQ(Value(kStampFirst), 12u);
  }
  // Other writes never carry the stamp items.
  plat::WCopy(ctx()->work->printerName, kPrinterNameChars, u"Office");
  ASSERT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 1);
  EXPECT_EQ(SectionKeys("Office").count(plat::ToUtf8(CtxGetItemName(ctx(), kStampFirst))), 0u);
}

TEST_F(SettingsFileTest, ClearableTextsAndMissingKeys) {
  ASSERT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 1);
  const std::u16string copyProtect = CtxGetItemName(ctx(), kCopyProtectChar);
  const std::u16string overlay = CtxGetItemName(ctx(), kOverlayPath);
  // An empty value empties a clearable text; a missing key keeps it.
  PutKey(u"Office", copyProtect, u"");
  SetText(kCopyProtectChar, u"AB");
  EXPECT_EQ(QstTransferItems(printer_, kFile, QstFlagRead, ctx()), 1);
  EXPECT_EQ(Text(kCopyProtectChar), u"");
  ASSERT_TRUE(IniWriteString(u"Office", copyProtect.c_str(), nullptr, kFile));
  SetText(kCopyProtectChar, u"AB");
  SetText(kOverlayPath, u"old");
  PutKey(u"Office", overlay, u"new");
  EXPECT_EQ(QstTransferItems(printer_, kFile, QstFlagRead, ctx()), 0);
  EXPECT_EQ(Text(kCopyProtectChar), u"AB");
  EXPECT_EQ(Text(kOverlayPath), u"new");  // the items found are read
  // An empty value empties any text: it is what a save of an empty text
  // writes.
  PutKey(u"Office", copyProtect, u"CD");
  PutKey(u"Office", overlay, u"");
  EXPECT_EQ(QstTransferItems(printer_, kFile, QstFlagRead, ctx()), 1);
  EXPECT_EQ(Text(kOverlayPath), u"");
  EXPECT_EQ(Text(kCopyProtectChar), u"CD");
}

TEST_F(SettingsFileTest, FailedRewriteKeepsTheOldFile) {
  PutKey(u"Other", u"keep", u"1");
  Set(kCopies, 4);
  ASSERT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 1);
  const std::string before = FileText();
  // The new text cannot be put beside the file.
  machine_.WriteFile(u"C:\\_kvdl\\user.qst.new\\x", "");
  Set(kCopies, 8);
  EXPECT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 0);
  EXPECT_NE(Status(), 0u);
  EXPECT_EQ(FileText(), before);
  EXPECT_EQ(SectionKeys("Office")["dmCopies"], "4");
}

// A plain save whose own file is written succeeds with status 0, whatever
// became of the copy of the device items in the machine's device-item file.
TEST_F(SettingsFileTest, PlainSaveStatusIsThatOfItsOwnFile) {
  machine_.WriteFile(u"C:\\_kvdl\\QX44L759.txt.new\\x", "");
  Set(kCopies, 6);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(Status(), 0u);
  EXPECT_EQ(SectionKeys("KX5500")["dmCopies"], "6");
}

// Runs fn in a forked child; returns its pid.
template <typename Fn>
pid_t Spawn(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

TEST_F(SettingsFileTest, ProcessesSavingTheirOwnSectionsLoseNothing) {
  constexpr int kRounds = 100;
  ASSERT_EQ(QstTransferItems(printer_, kFile, QstFlagWrite, ctx()), 1);
  const std::size_t lines = SectionLines("Office").size();
  machine_.WriteFile(kFile, "");
  auto saver = [&](const char16_t* section) {
    return Spawn([&, section] {
      EnvInitLocks();
      plat::WCopy(ctx()->work->printerName, kPrinterNameChars, section);
      for (int i = 0; i < kRounds; ++i) {
        Set(kCopies, static_cast<std::uint64_t>(i + 1));
        if (QstTransferItems(printer_, kFile, QstFlagWrite, ctx()) != 1) return 1;
      }
      return 0;
    });
  };
  const pid_t a = saver(u"A"), b = saver(u"B");
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // A reader sees each section whole or not at all.
  int partial = 0;
  for (int i = 0; i < kRounds; ++i) {
    for (const char* s : {"A", "B"}) {
      const std::size_t n = SectionLines(s).size();
      if (n != 0 && n != lines) ++partial;
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(a, &status, 0), a);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_EQ(waitpid(b, &status, 0), b);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(partial, 0);
  for (const char* s : {"A", "B"}) {
    std::map<std::string, std::string> keys = SectionKeys(s);
    EXPECT_EQ(SectionLines(s).size(), lines) << s;
    EXPECT_EQ(keys["dmCopies"], std::to_string(kRounds)) << s;
  }
}

TEST_F(SettingsFileTest, LockItemsTravelOnlyWithPlainTransfers) {
  Set(kLockTray, 1);
  ASSERT_EQ(QstTransferLockItems(kFile, QstFlagWrite, ctx(), 10001, 10434), 1);
  std::map<std::string, std::string> keys = SectionKeys("Office");
  EXPECT_EQ(keys["kdmLockInfoLockInfo"], "1");  // any lock on
  EXPECT_EQ(keys.count("kdmPrnFuncAuthenticationMode"), 1u);
  EXPECT_EQ(keys.count("kdmServerLogCode"), 0u);
  machine_.WriteFile(kFile, "");
  ASSERT_EQ(QstTransferLockItems(kFile, QstFlagWrite | QstFlagPreset, ctx(), 10001, 10434), 1);
  EXPECT_TRUE(SectionKeys("Office").empty());
  // The authentication modes are read only by a caller that may change
  // printer data.
  PutKey(u"Office", u"kdmPrnFuncAuthenticationMode", u"1");
  Set(kAuthMode, 0);
  EXPECT_EQ(QstTransferLockItems(kFile, QstFlagRead, ctx(), 10001, 10434), 1);
  EXPECT_EQ(Value(kAuthMode), 0u);
  const std::uint32_t flag = 1;
  PutData(u"BidiFlag", &flag, sizeof flag);
  EXPECT_EQ(QstTransferLockItems(kFile, QstFlagRead, ctx(), 10001, 10434), 0);  // the secure mode is missing
  EXPECT_EQ(Value(kAuthMode), 1u);
}

TEST_F(SettingsFileTest, LockedOptionsMustMatch) {
  enum : std::uint16_t {
    kNupKind = 91,
    kResolutionBoth = 152,
    kResolutionW = 38,
    kLockNupKind = 10421,
    kLockNupAll = 10422,
    kLockResolution = 10425,
  };
  struct Case {
    const char* what;
    std::vector<std::uint16_t> locks;
    const char* text;  // the section's lines
    std::uint32_t tray;
    int match;
  };
  const Case cases[] = {
      {"no lock", {}, "", 258, 1},
      {"same tray", {kLockTray}, "dmDefaultSource=258\r\n", 258, 1},
      {"other tray", {kLockTray}, "dmDefaultSource=259\r\n", 258, 0},
      {"tray missing", {kLockTray}, "dmCopies=1\r\n", 258, 0},
      {"tray empty", {kLockTray}, "dmDefaultSource=\r\n", 258, 0},
      {"any N-up kind 1-4", {kLockNupKind, kLockNupAll}, "kdmFuncSelectNup=0\r\nkdmNUPPOSTKind=4\r\n", 258, 1},
      {"N-up kind 5", {kLockNupKind, kLockNupAll}, "kdmFuncSelectNup=0\r\nkdmNUPPOSTKind=5\r\n", 258, 0},
      {"N-up kind as set", {kLockNupKind}, "kdmFuncSelectNup=0\r\nkdmNUPPOSTKind=0\r\n", 258, 1},
      {"N-up kind differs", {kLockNupKind}, "kdmFuncSelectNup=0\r\nkdmNUPPOSTKind=2\r\n", 258, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (std::uint16_t id = 10418; id <= 10433; ++id) Set(id, 0);
    for (std::uint16_t id : c.locks) Set(id, 1);
    Set(kDefaultSource, c.tray);
    Set(kNupKind, 0);
    EXPECT_EQ(QstCheckOptionsMatch(ctx(), kFile, u"Office", QstFlagRead, c.text), c.match);
  }

  // The resolution lock compares item 152 as item 38's model node allows: a
  // number of a resolution that is set, not a list of choices.
  const char* const kNumeric = "*OpenUI *KPD_DstResolutionW: Numeric\n*NumericValue: \"0 600 1 1200\"\n*CloseUI\n";
  // (kdmDstResolutionW has no value names, so a list of it has no choices.)
  const char* const kList = "*OpenUI *KPD_DstResolutionW: PickOne\n*CloseUI\n";
  struct ResolutionCase {
    const char* what;
    const char* model;
    std::uint32_t width;
    const char* both;
    int match;
  };
  const ResolutionCase resolutions[] = {
      {"numeric, same", kNumeric, 600, "3", 1},
      {"numeric, other", kNumeric, 600, "4", 0},
      {"numeric, no width", kNumeric, 0, "3", 0},
      {"list without choices", kList, 600, "3", 0},
      {"no node", "*OpenUI *KPD_Copies: Numeric\n*NumericValue: \"0 3 1 999\"\n*CloseUI\n", 600, "3", 0},
  };
  for (const ResolutionCase& c : resolutions) {
    SCOPED_TRACE(c.what);
    model_ = std::make_unique<ModelContext>(c.model);
    ctx()->printer = printer_;
    Set(kLockResolution, 1);
    Set(kResolutionW, c.width);
    Set(kResolutionBoth, 3);
    const std::string text = "kdmDstResolutionBoth=" + std::string(c.both) + "\r\nkdmDstResolutionW=" +
                             std::to_string(c.width) + "\r\nkdmDstResolutionH=0\r\n";
    EXPECT_EQ(QstCheckOptionsMatch(ctx(), kFile, u"Office", QstFlagRead, text.c_str()), c.match);
  }
}

TEST_F(SettingsFileTest, DeviceItemsGoToTheMachinesDeviceItemFile) {
  enum : std::uint16_t { kServerLogCode = 10001, kFontTableNum = 10004, kLogging = 10275 };
  Set(kFontTableNum, 7);
  Set(kLogging, 3);
  ASSERT_EQ(QstSaveSettings(printer_, kFile, 0, ctx()), 1);
  std::map<std::string, std::string> keys = SectionKeys("KVDLPrnSection", u"C:\\_kvdl\\QX44L759.txt");
  EXPECT_EQ(keys["kdmLogging"], "3");
  // The font lists never travel; the log-code items stay with the printer.
  EXPECT_EQ(keys["kdmFontTableNum"], "0");
  EXPECT_EQ(Value(kFontTableNum), 7u);
  EXPECT_EQ(keys.count(plat::ToUtf8(CtxGetItemName(ctx(), kServerLogCode))), 0u);

  // A read of the device items takes the shared section and puts the font
  // lists back.
  PutKey(IniGetSharedSection(ctx()), u"kdmLogging", u"5", u"C:\\_kvdl\\QX44L759.txt");
  PutKey(IniGetSharedSection(ctx()), u"kdmFontTableNum", u"2", u"C:\\_kvdl\\QX44L759.txt");
  EXPECT_EQ(QstTransferDeviceItems(u"C:\\_kvdl\\QX44L759.txt", QstFlagRead | QstFlagDevice, ctx()), 1);
  EXPECT_EQ(Value(kLogging), 5u);
  EXPECT_EQ(Value(kFontTableNum), 7u);
}

// The undo stack of the presets, as the file copy uses it.
struct UndoStandIn {
  static inline std::vector<BYTE> saved;
  static int Push(SettingsContext* ctx) {
    saved.assign(ctx->block, ctx->block + CtxGetSettingsBlockSize());
    return 1;
  }
  static void Pop(SettingsContext* ctx, int) { std::memcpy(ctx->block, saved.data(), saved.size()); }
};

TEST_F(SettingsFileTest, ForeignQualitySetIsRegeneratedFromItsShippedCopy) {
  JobInstallSeams();
  CtxSeams().pushUndo = UndoStandIn::Push;
  CtxSeams().popUndo = UndoStandIn::Pop;
  WCHAR shipped[260] = {};
  ASSERT_NE(QstMakeQsqPath(shipped, u"fine.qsq", 260, ctx()), 0);
  const std::u16string user = u"C:\\_kvdl\\user\\fine.qsq";
  machine_.WriteFile(user, "");
  // The shipped copy holds this driver's quality set, the user's file
  // another machine's.
  Set(kCopies, 6);
  const std::uint32_t save = QstFlagWrite | QstFlagQuality | QstFlagLangSection;
  ASSERT_EQ(QstTransferItems(printer_, shipped, save, ctx()), 1);
  ASSERT_EQ(QstTransferItems(printer_, user.c_str(), save, ctx()), 1);
  PutKey(u"Office", u"QstMachine", u"158", user);
  Set(kCopies, 2);
  EXPECT_EQ(QstLoadSettings(printer_, user.c_str(), QstFlagQuality, ctx()), 1);
  EXPECT_EQ(Status(), static_cast<std::uint32_t>(QstStatus::HeaderMismatch));
  EXPECT_EQ(Value(kCopies), 2u);  // nothing loaded
  EXPECT_EQ(SectionKeys("Office", user)["QstMachine"], "157");
  // A foreign shipped copy is not regenerated from itself.
  PutKey(u"Office", u"QstMachine", u"158", shipped);
  EXPECT_EQ(QstLoadSettings(printer_, shipped, QstFlagQuality, ctx()), 0);
  CtxSeams().pushUndo = nullptr;
  CtxSeams().popUndo = nullptr;
}

TEST_F(SettingsFileTest, SeamsReachTheTransfer) {
  JobInstallSeams();
  ASSERT_EQ(CtxSeams().saveSettings(printer_, kFile, 0, ctx()), 1);
  EXPECT_EQ(CtxSeams().loadSettings(printer_, kFile, 0, ctx()), 1);
}

TEST(SettingsFileVersions, SameMajorVersion) {
  EXPECT_EQ(QstIsSameMajorVersion(310, 322), 1);
  EXPECT_EQ(QstIsSameMajorVersion(399, 300), 1);
  EXPECT_EQ(QstIsSameMajorVersion(250, 322), 0);
  EXPECT_EQ(QstIsSameMajorVersion(412, 322), 0);
}

}  // namespace
}  // namespace kvdltest

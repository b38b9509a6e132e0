// Batch installation of the sample printer: the keys of its section of the
// batch-install file, the batch and driver default settings files, the
// package's install files, and the full context's finishing step.
#include "code64/ui64/entry/batch_install.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/free_size_slots.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/ui64/entry/install_paths.h"
#include "code64/ui64/entry/ui_members.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/package_ui_fixture.h"
#include "platform/registry/registry.h"
#include "platform/text/text.h"

namespace kvdltest {
namespace {

// Item ids read back by the network-key test, which expects both to be 1 once a key has been
// accepted.
constexpr std::uint16_t kAuthMode = 10354, kAuthSecure = 10355;

// Tests write files at Windows paths through machine_ and read the results back from the ini file,
// registry or context. A missing ini key or registry value reads as "<absent>", so a deleted key
// can be told from one left empty.
class BatchInstallTest : public PackageUiTest {
 protected:
  static std::u16string SystemFile(const std::u16string& leaf) { return u"C:\\Windows\\System32\\" + leaf; }
  static std::u16string BatchIni() { return SystemFile(u"KVDL.ini"); }
  // A KVDL.ini holding the printer's section with the given lines.
  void WriteBatch(const std::string& lines) { machine_.WriteFile(BatchIni(), "[Sample]\r\n" + lines); }
  // Reads the raw bytes instead of going through the ini functions, so a test can search the whole
  // file for text that should be gone. A file that cannot be opened gives an empty string.
  std::string FileText(const std::u16string& path) {
    std::ifstream in(machine_.Host(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Source and target names are independent, which lets a test store the same content under an
  // extension the installation refuses.
  void CopyBatchFile(const std::string& name, const std::u16string& to) {
    machine_.WriteFile(to, SourceText("tests/code64/ui64/batch/" + name));
  }
  // The buffer starts zeroed, so an item that writes nothing reads as an empty string.
  static std::u16string Text(SettingsContext* ctx, std::uint16_t id) {
    WCHAR buf[300] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, id), buf, 300);
    return buf;
  }
  static std::u16string Batch(const std::u16string& key) { return IniText(BatchIni(), u"Sample", key); }
  std::filesystem::file_time_type BatchTime() {
    return std::filesystem::last_write_time(machine_.Host(BatchIni()));
  }
  // Reads a value of the machine-wide driver key. Any failure, such as a missing key, a missing
  // value or text too long for the buffer, gives "<absent>".
  static std::u16string RegText(const std::u16string& value) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
      return u"<absent>";
    // Zeroed because a registry string may be stored without its terminator; the leftover zeros
    // then end it.
    WCHAR buf[kMaxPathChars] = {};
    // The size goes in as bytes, not characters, as RegQueryValueExW expects.
    DWORD type = 0, size = sizeof(buf);
    LSTATUS rc = RegQueryValueExW(key, value.c_str(), nullptr, &type, reinterpret_cast<LPBYTE>(buf), &size);
    RegCloseKey(key);
    return rc == ERROR_SUCCESS ? std::u16string(buf) : u"<absent>";
  }
};

// ---- SetUserCode ----

struct UserCodeCase {
  const char* name;
  const char* line;
  // Expected batchCodeFlag: 1 for an accepted code and also for an empty one, which clears the
  // code; 0 when the key is "*", absent or refused.
  int codeFlag;
  const char16_t* code;
  // Whether SetUserCode is still in the file afterwards. In the table this holds just for "*"; a
  // refused value is deleted like an accepted one.
  bool keyLeft;
  // When true, the print log must read 1; when false, the print log is not checked at all.
  bool printLog;
};

// The table covers a code kept by "*", a missing key, an empty value, a non-digit, too many digits
// and a valid code. The call returns 1 in all of them, so the outcome has to be read from the
// record, the items and the file.
TEST_F(BatchInstallTest, TheUserCodeIsSetClearedOrRefused) {
  const UserCodeCase cases[] = {
      {"star", "SetUserCode=*\r\n", 0, u"", true, false},
      {"absent", "", 0, u"", false, false},
      {"empty", "SetUserCode=\r\n", 1, u"", false, false},
      {"letters", "SetUserCode=12a4\r\n", 0, u"", false, false},
      {"nine digits", "SetUserCode=123456789\r\n", 0, u"", false, false},
      {"digits", "SetUserCode=1234\r\n", 1, u"1234", false, true},
  };
  for (const UserCodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBatch(c.line);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    int changed = -1;
    EXPECT_EQ(InstApplyBatchUserCode(BatchIni().c_str(), u"Sample", &changed, ctx), 1);
    EXPECT_EQ(UiRecordOf(ctx)->batchCodeFlag, c.codeFlag);
    EXPECT_EQ(Text(ctx, item::kdmUserCode), c.code);
    // The log code must follow the user code, so both items are compared with the same text.
    EXPECT_EQ(Text(ctx, item::kdmLogCode), c.code);
    EXPECT_EQ(Batch(u"SetUserCode") != u"<absent>", c.keyLeft);
    if (c.printLog) {
      EXPECT_EQ(CtxGetPrintLog(ctx), 1);
    }
    // The code is wrapped in a string so that the comparison is by content; comparing the bare
    // pointers would compare addresses.
    if (std::u16string(c.code) == u"1234") {
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLogCodeUse), 1u);
      // Both log-code items reach printer data.
      EXPECT_EQ(Number(CtxFindItem(ctx, item::kdmLogCodeUse)->iniKey), 1u);
      const std::vector<BYTE> code = Data(CtxGetItemName(ctx, item::kdmLogCode));
      // Printer data holds the code as single bytes with a terminator, hence five bytes for
      // "1234". The minimum keeps the range inside shorter data, which then fails the comparison
      // instead of being read past its end.
      EXPECT_EQ(std::string(code.begin(), code.begin() + std::min<std::size_t>(code.size(), 5)),
                std::string("1234\0", 5));
    }
    if (std::string(c.name) == "empty") {
      // An empty code is an explicit clearing: besides the flag of 1 it leaves zeros in the
      // settings ini, which tells it apart from a missing key.
      const std::u16string ini = SettingsDir() + u"\\QX44L754.ini";
      EXPECT_EQ(IniText(ini, u"Sample", u"UserCode"), u"0");
      EXPECT_EQ(IniText(ini, u"Sample", u"UserCodeFIX"), u"0");
      EXPECT_EQ(CtxGetItemValue(ctx, item::kdmLogCodeUse), 0u);
    }
  }
}

// ---- Owner and authentication keys ----

TEST_F(BatchInstallTest, ANetworkKeyTurnsBothModesOnAndLeavesNoTrace) {
  // The two lines contradict each other on purpose: the mode is given as 0, yet the key must win
  // and leave it at 1.
  WriteBatch("SetAuthenticationNetworkKey=Ab12\r\nSetAuthenticationMode=0\r\n");
  // Declared before the context, so it is destroyed after it and covers the context's whole life.
  InstallScope scope;
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  EXPECT_EQ(InstApplyBatchOwnerKeys(BatchIni().c_str(), u"Sample", ctx), 1);
  EXPECT_EQ(Text(ctx, item::wdmAuthenticationNetworkKey), u"Ab12");
  EXPECT_EQ(CtxGetItemValueId(ctx, kAuthMode), 1u);
  EXPECT_EQ(CtxGetItemValueId(ctx, kAuthSecure), 1u);
  // Equality, not a bit test: these three flags must be set and no others.
  EXPECT_EQ(UiRecordOf(ctx)->batchAuthKeys, kBatchAuthMode | kBatchAuthSecureMode | kBatchAuthKeySet);
  // Checked on the raw text, so neither the key's value nor any line with the shared
  // "SetAuthentication" prefix can survive anywhere in the file.
  const std::string file = FileText(BatchIni());
  EXPECT_EQ(file.find("Ab12"), std::string::npos) << file;
  EXPECT_EQ(file.find("SetAuthentication"), std::string::npos) << file;
  EXPECT_EQ(Batch(u"DrvInstSet"), u"1");
  // Printer data holds the key sealed, never in the clear.
  const std::vector<BYTE> stored = Data(CtxGetItemName(ctx, item::wdmAuthenticationNetworkKey));
  // Must stop here when nothing was stored, since the searches below would succeed trivially on
  // empty data.
  ASSERT_FALSE(stored.empty());
  const std::string bytes(stored.begin(), stored.end());
  // The literal is "Ab12" in two-byte characters: A 0 b 0 1 0 2 0. A three-digit \000 stands
  // before each digit because a shorter escape would swallow the digit as octal. The length of 8
  // keeps the embedded zeros and counts the literal's own terminator as the last byte.
  EXPECT_EQ(bytes.find(std::string("A\0b\0001\0002", 8)), std::string::npos);
  EXPECT_EQ(bytes.find("Ab12"), std::string::npos);
}

TEST_F(BatchInstallTest, InvalidOwnerAndAuthenticationValuesAreIgnoredAndDeleted) {
  struct Case {
    const char* line;
    std::uint16_t item;
  };
  // The values fail through a control character, a tab, quotes, excess length (the long owner name
  // has 21 characters) or a space. A space is refused in the user ID and the authentication user
  // name but allowed in an owner name, as "Office Owner" below shows.
  const Case cases[] = {
      {"SetOwnerID=Owner\x01Name\r\n", item::kdmOwnerName},
      {"SetOwnerID=Owner\tName\r\n", item::kdmOwnerName},
      {"SetOwnerID=Owner \"Boss\"\r\n", item::kdmOwnerName},
      {"SetOwnerID=OwnerNameLongerThan16\r\n", item::kdmOwnerName},
      {"SetUserID=USER 01\r\n", 202},
      {"SetUserID=USER01234\r\n", 202},
      {"SetAuthenticationUserName=alice smith\r\n", 1112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    WriteBatch(c.line);
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    // Compared with the item's earlier text rather than with an empty string, because a refused
    // value must leave whatever was there.
    const std::u16string before = Text(ctx, c.item);
    InstApplyBatchOwnerKeys(BatchIni().c_str(), u"Sample", ctx);
    EXPECT_EQ(Text(ctx, c.item), before);
    // "Set" also occurs in "DrvInstSet", so this shows both that the refused key was deleted and
    // that no marker was written for it.
    EXPECT_EQ(Section(BatchIni(), u"Sample").find(u"Set"), std::u16string::npos);
  }
  // Modes other than "", "0" or "1" are ignored as well.
  WriteBatch("SetAuthenticationSecureMode=2\r\nSetAuthenticationMode=yes\r\n");
  Context ctx(printer_);
  InstApplyBatchOwnerKeys(BatchIni().c_str(), u"Sample", ctx);
  EXPECT_EQ(UiRecordOf(ctx)->batchAuthKeys, 0);
  EXPECT_EQ(Batch(u"DrvInstSet"), u"<absent>");
  // The section ends up empty: both refused modes are deleted and DrvInstSet is not added.
  EXPECT_EQ(Section(BatchIni(), u"Sample"), u"");
  // A valid owner name is taken.
  WriteBatch("SetOwnerID=Office Owner\r\n");
  // Runs on the same context, so the earlier refusals must not block a later valid value.
  InstApplyBatchOwnerKeys(BatchIni().c_str(), u"Sample", ctx);
  EXPECT_EQ(Text(ctx, item::kdmOwnerName), u"Office Owner");
}

// ---- Directory keys ----

TEST_F(BatchInstallTest, ASettingsDirectoryIsWrittenOnlyForAnExistingLocalFolderWithRoom) {
  // The folder has to exist beforehand; "C:\missing" in the table shows that one which does not is
  // refused.
  CreateDirectoryW(u"C:\\kv", nullptr);
  const std::string longDir = "C:\\" + std::string(211, 'd');  // 214 characters
  // The long folder is really created, so its refusal comes from its length and not from being
  // missing.
  CreateDirectoryW(std::u16string(longDir.begin(), longDir.end()).c_str(), nullptr);
  struct Case {
    std::string value;
    const char16_t* expected;
  };
  // The refused values are, in order, too long, climbing with "..", ending in a device name, a
  // device path and a missing folder. The accepted ones have their environment variable expanded,
  // in upper or lower case, and get "\_kvdl" appended: %SYSTEMDRIVE%\kv becomes C:\kv\_kvdl.
  const Case cases[] = {
      {longDir, u"<absent>"},
      {"%SYSTEMDRIVE%\\KvdlSettings\\..\\..\\Windows", u"<absent>"},
      {"C:\\KvdlSettings\\CON", u"<absent>"},
      {"\\\\.\\PhysicalDrive0", u"<absent>"},
      {"C:\\missing", u"<absent>"},
      {"%SYSTEMDRIVE%\\kv", u"C:\\kv\\_kvdl"},
      {"%systemroot%", u"C:\\Windows\\_kvdl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Removes what an earlier case stored, so the value read below comes from this case's own
    // call. If the key cannot be opened the step is skipped.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\TARVO\\KvdlDrv", 0, KEY_SET_VALUE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, u"_KVDLDirectory");
      RegCloseKey(key);
    }
    WriteBatch("KVDLDirectory=" + c.value + "\r\n");
    InstApplyDirectoryKeys(printer_, u"Sample", BatchIni().c_str());
    EXPECT_EQ(RegText(u"_KVDLDirectory"), c.expected);
    // The key leaves the batch file whether its value was taken or refused.
    EXPECT_EQ(Batch(u"KVDLDirectory"), u"<absent>");
  }
}

TEST_F(BatchInstallTest, TheClientAndSpoolDirectoriesNeedAnExistingLocalFolder) {
  CreateDirectoryW(u"C:\\KvdlClient", nullptr);
  CreateDirectoryW(u"C:\\KvdlSpool", nullptr);
  // C:\KvdlClient exists, but the path climbs out of it with ".."; the spool path contains a
  // device name as one of its folders.
  WriteBatch("KVDLDirectoryClient=C:\\KvdlClient\\..\\Windows\r\nSpoolDirectory=C:\\Spool\\LPT1\\Jobs\r\n");
  InstApplyDirectoryKeys(printer_, u"Sample", BatchIni().c_str());
  InstApplySpoolDirectory(printer_, u"Sample", BatchIni().c_str());
  EXPECT_FALSE(Has(u"_KVDLDirectoryClient"));
  EXPECT_FALSE(Has(u"SpoolDirectory"));
  EXPECT_EQ(Section(BatchIni(), u"Sample"), u"");

  WriteBatch("KVDLDirectoryClient=C:\\KvdlClient\r\nSpoolDirectory=%SYSTEMDRIVE%\\KvdlSpool\r\n");
  InstApplyDirectoryKeys(printer_, u"Sample", BatchIni().c_str());
  InstApplySpoolDirectory(printer_, u"Sample", BatchIni().c_str());
  const std::vector<BYTE> client = Data(u"_KVDLDirectoryClient");
  // Built from the full stored size, so this also fixes the format: 13 characters in 26 bytes,
  // with no terminator. A terminator in the data would make the strings differ.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(client.data()), client.size() / 2), u"C:\\KvdlClient");
  const std::vector<BYTE> spool = Data(u"SpoolDirectory");
  // Read up to its terminator, unlike the client directory above, so the spool directory has to be
  // stored with one.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(spool.data())), u"C:\\KvdlSpool");

  // With SpoolDirectoryAll=ON the directory must reach the machine-wide driver key, which RegText
  // reads, and not just this printer's data.
  WriteBatch("SpoolDirectory=C:\\KvdlSpool\r\nSpoolDirectoryAll=ON\r\n");
  InstApplySpoolDirectory(printer_, u"Sample", BatchIni().c_str());
  EXPECT_EQ(RegText(u"SpoolDirectory"), u"C:\\KvdlSpool");
  EXPECT_EQ(Section(BatchIni(), u"Sample"), u"");
}

// ---- Settings files ----

TEST_F(BatchInstallTest, AnUnusableBatchSettingsFileIsNotLoaded) {
  // Both copies have the content that loads successfully elsewhere as KX55BAT.QSD, so they can be
  // refused only for their extension. NOFILE.QSD has the right extension but does not exist.
  CopyBatchFile("KX55BAT.QSD", SystemFile(u"KX55BAT"));
  CopyBatchFile("KX55BAT.QSD", SystemFile(u"KX55BAT.QSDX"));
  for (const char* name : {"KX55BAT", "KX55BAT.QSDX", "NOFILE.QSD"}) {
    SCOPED_TRACE(name);
    WriteBatch(std::string("DefaultQst=C:\\Windows\\System32\\") + name + "\r\n");
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    const std::vector<BYTE> before = Block(ctx);
    // The result is 0 and the block stays untouched, yet the step is marked done and DefaultQst is
    // removed, so an unusable file is not tried again.
    EXPECT_EQ(InstApplyBatchInstall(0, ctx, 0), 0);
    EXPECT_EQ(Block(ctx), before);
    EXPECT_EQ(Batch(u"BatchInstallDone"), u"1");
    EXPECT_EQ(Batch(u"DefaultQst"), u"<absent>");
  }
}

TEST_F(BatchInstallTest, AFailedQualityImportPutsTheSettingsBlockBack) {
  // The quality file the settings file lists is not in the driver folder, so
  // it cannot be placed.
  CopyBatchFile("KX55BAT.QSD", SystemFile(u"KX55BAT.QSD"));
  // The preset file is available here, which leaves the quality file as the reason for the
  // failure.
  CopyBatchFile("KX55BATP.QSD", DriverFile(u"KX55BATP.QSD"));
  WriteBatch("DefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // Taken before the call, because loading the settings file changes the block before the quality
  // import can fail; the old bytes must come back in full.
  const std::vector<BYTE> before = Block(ctx);
  EXPECT_EQ(InstApplyBatchInstall(kQualityImportPlace, ctx, 0), 0);
  EXPECT_EQ(Block(ctx), before);
  // A failed import still counts as done, and the file's path remains recorded under
  // DefaultQstName.
  EXPECT_EQ(Batch(u"BatchInstallDone"), u"1");
  EXPECT_EQ(Batch(u"DefaultQstName"), u"C:\\Windows\\System32\\KX55BAT.QSD");
}

TEST_F(BatchInstallTest, ADriverScenarioFileInstallsItsPresetsAndQualities) {
  for (const char* name : {"QU9SR600.qsd", "QU9SR601.qsb", "QU9SR610.qsq"})
    CopyBatchFile(std::string("scenario/") + name, DriverFile(std::u16string(name, name + std::strlen(name))));
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string lang = IniGetSharedSection(ctx);
  // The driver ini gives just the file name, with no folder; the file is found in the driver
  // folder, where it was copied above.
  Put(DriverIni(), lang, u"DefaultQst", u"QU9SR601.qsb");
  EXPECT_EQ(InstApplyDefaultSettingsFile(0, 0, ctx), 1);
  // Completion is recorded in three places, which must agree: printer data, the settings ini and
  // the context's flag byte.
  EXPECT_EQ(Number(u"BatchInstallDone"), 1u);
  EXPECT_EQ(IniText(SettingsIni(ctx), u"Sample", u"BatchInstallDone"), u"1");
  EXPECT_EQ(CtxGetFlagByte(ctx, DmFlagByte::BatchInst), 1);
  // The default of "0" makes a missing count fail just like a count of zero.
  EXPECT_NE(IniText(SettingsIni(ctx), u"Sample", u"Count", u"0"), u"0");
  EXPECT_NE(IniText(SettingsIni(ctx), u"Sample", u"QualityCount", u"0"), u"0");
}

// The batch settings file with its lists: two preset files (one of the
// driver folder, one beside the file) and a quality file beside it.
class BatchListsTest : public BatchInstallTest {
 protected:
  // Puts the settings file and the files it lists side by side in System32, then adds the preset
  // that belongs to the driver folder.
  void SetUp() override {
    BatchInstallTest::SetUp();
    for (const char* name : {"KX55BAT.QSD", "KX55BATP.QSD", "KX55BATQ.QSQ"})
      CopyBatchFile(name, SystemFile(std::u16string(name, name + std::strlen(name))));
    CopyModelFile("KX55STD.QSD");
  }
  // A terminal server a test turned on ends with it.
  void TearDown() override {
    // Undone before the base fixture is torn down; the cached answers are reset too, so the next
    // test does not start from this one's terminal-server state.
    plat::UnregisterModule(kTerminalServerDll);
    EnvResetCachedAnswers();
    BatchInstallTest::TearDown();
  }
  // Takes the formatter as a parameter so that one helper serves both custom sizes and stamps. The
  // index counts from 0.
  static std::u16string SectionOf(void (*format)(WCHAR*, std::int32_t, SettingsContext*), std::int32_t i,
                                  SettingsContext* ctx) {
    WCHAR name[64] = {};
    format(name, i, ctx);
    return name;
  }
  // The settings-ini value of a custom size's or a stamp's section.
  static std::u16string Listed(SettingsContext* ctx, void (*format)(WCHAR*, std::int32_t, SettingsContext*),
                               std::int32_t i, const std::u16string& key) {
    return IniText(SettingsIni(ctx), SectionOf(format, i, ctx), key);
  }
  static bool HasCopy(SettingsContext* ctx, const WCHAR* leaf) {
    WCHAR copy[kMaxPathChars] = {};
    // The file is looked for only when its path could be built; a failed path counts as no copy.
    return QstMakeQsrPath(copy, leaf, kMaxPathChars, ctx) != 0 && EnvFileExists(copy) != 0;
  }
};

// A loaded batch settings file stores its custom sizes and stamps in the
// printer's lists; the stamp chosen for the job stays as it was.
TEST_F(BatchListsTest, ALoadedSettingsFileBringsItsCustomSizesAndStamps) {
  WriteBatch("DefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // Read before loading, so that the last check can show that adding stamps to the list does not
  // select one of them.
  const std::uint64_t chosen = CtxGetItemValueId(ctx, item::kdmWmID);
  ASSERT_EQ(InstApplyBatchInstall(0, ctx, 0), 1);
  EXPECT_EQ(Listed(ctx, PrsFormatFreeSizeSection, 0, u"wdmFreeSizeName"), u"Batch Card");
  EXPECT_EQ(Listed(ctx, PrsFormatFreeSizeSection, 0, u"wdmFreeSizeWidth"), u"6000");
  EXPECT_EQ(Listed(ctx, PrsFormatFreeSizeSection, 1, u"wdmFreeSizeName"), u"Batch Photo");
  EXPECT_EQ(Listed(ctx, PrsFormatFreeSizeSection, 1, u"wdmFreeSizeTray"), u"4");
  EXPECT_GE(PrsGetStampCount(ctx), 2);
  EXPECT_EQ(Listed(ctx, PrsFormatStampSection, 0, u"wdmWmChar"), u"BATCH COPY");
  EXPECT_EQ(Listed(ctx, PrsFormatStampSection, 1, u"wdmWmImageName"), u"Batch Logo");
  EXPECT_EQ(CtxGetItemValueId(ctx, item::kdmWmID), chosen);
}

// Preparing the installation places the driver folder's preset file that the
// batch settings file lists as the printer's private copy.
TEST_F(BatchListsTest, PreparationPlacesTheListedPresetFile) {
  WriteBatch("DefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
  InstallScope scope;
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // Checked first, so that the copy found afterwards must come from the preparation.
  EXPECT_FALSE(HasCopy(ctx, u"KX55STD.QSD"));
  // Returns 1 because a DefaultQst is waiting for the batch step; without one the preparation
  // marks the step done and returns 0.
  EXPECT_EQ(InstPrepareBatchInstall(ctx), 1);
  EXPECT_TRUE(HasCopy(ctx, u"KX55STD.QSD"));
  // The batch step itself is still to come.
  EXPECT_EQ(Batch(u"DefaultQst"), u"C:\\Windows\\System32\\KX55BAT.QSD");
}

// A default settings file whose lists name a preset and a quality file by an
// absolute path outside the driver and settings folders. Named by the
// batch-install file, which only administrators write, both are placed there
// from the driver folder with their private copies; named by a
// terminal-server user's own settings ini, neither is taken.
TEST_F(BatchListsTest, ListedFilesElsewhereArePlacedOnlyFromAnAdministratorsList) {
  std::string text = SourceText("tests/code64/ui64/batch/KX55BAT.QSD");
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"%sysdir%KX55BATP.QSD", "C:\\Shared\\KX55BATP.QSD"},
                                 {"%sysdir%KX55BATQ.QSQ", "C:\\Shared\\KX55BATQ.QSQ"}}) {
    // Replaces every occurrence. Searching on from the same position ends, because the replacement
    // does not contain the text searched for.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, from.size(), to);
  }
  // The same text goes to two places: System32 for the batch-install file's road, and the driver
  // folder for the terminal-server road, which accepts a default file from there.
  machine_.WriteFile(SystemFile(u"KX55BAT.QSD"), text);
  machine_.WriteFile(DriverFile(u"KX55BAT.QSD"), text);
  for (const char* name : {"KX55BATP.QSD", "KX55BATQ.QSQ"}) CopyBatchFile(name, DriverFile(std::u16string(name, name + std::strlen(name))));
  // Makes the target folder exist without either listed file, so a file found there later was
  // placed by the installation.
  machine_.WriteFile(u"C:\\Shared\\readme.txt", "");
  struct Road {
    const char* name;
    // The user's road has to run first. The administrators' road places the files in C:\Shared,
    // and they would still be there when the other road expects them to be absent.
    bool administrators;
  } roads[] = {{"a terminal-server user's own file", false}, {"the batch-install file prepared", true}};
  for (const Road& road : roads) {
    SCOPED_TRACE(road.name);
    // Held by pointer because the checks after the branches still need the context, while each
    // road must set up its files and environment before creating it.
    std::unique_ptr<Context> ctx;
    if (road.administrators) {
      WriteBatch("DefaultQst=C:\\Windows\\System32\\KX55BAT.QSD\r\n");
      InstallScope scope;
      ctx = std::make_unique<Context>(printer_);
      ASSERT_NE(ctx->ctx, nullptr);
      EXPECT_EQ(InstPrepareBatchInstall(*ctx), 1);
    } else {
      // Marks the machine's batch installation as done, so the default file has to come from the
      // user's settings ini.
      WriteBatch("BatchInstallDone=1\r\n");
      // Turned on before the context is created, and left on until TearDown.
      TurnOnTerminalServer(plat::DriverDirectory());
      ctx = std::make_unique<Context>(printer_);
      ASSERT_NE(ctx->ctx, nullptr);
      if (!EnvFileExists(SettingsIni(*ctx).c_str())) machine_.WriteFile(SettingsIni(*ctx), "");
      Put(SettingsIni(*ctx), u"Sample", u"DefaultQst", DriverFile(u"KX55BAT.QSD").c_str());
      // Still returns 1: the settings file itself loads, and just the files it lists outside the
      // allowed folders are passed over.
      EXPECT_EQ(InstApplyBatchInstall(kQualityImportPlace, *ctx, 1), 1);
    }
    for (const WCHAR* leaf : {u"KX55BATP.QSD", u"KX55BATQ.QSQ"}) {
      SCOPED_TRACE(plat::Narrow(leaf));
      EXPECT_EQ(EnvFileExists((u"C:\\Shared\\" + std::u16string(leaf)).c_str()) != 0, road.administrators);
      EXPECT_EQ(HasCopy(*ctx, leaf), road.administrators);
    }
  }
}

// On a terminal server a user's upgrade after the batch installation takes
// the default settings file from the user's own settings ini, but only from
// the driver's or the settings folders; elsewhere, or without a terminal
// server or an upgrade, nothing is loaded.
TEST_F(BatchListsTest, ATerminalServerUserTakesOnlyAnAllowedDefaultFile) {
  machine_.WriteFile(DriverFile(u"KX55BAT.QSD"), SourceText("tests/code64/ui64/batch/KX55BAT.QSD"));
  machine_.WriteFile(u"C:\\Users\\Public\\KX55BAT.QSD", SourceText("tests/code64/ui64/batch/KX55BAT.QSD"));
  struct Case {
    const char* name;
    bool terminal;
    // Passed as the last argument of InstApplyBatchInstall; 0 means that no upgrade is taking
    // place.
    int upgrade;
    std::u16string file;
    int result;
  } cases[] = {
      {"no terminal server", false, 1, DriverFile(u"KX55BAT.QSD"), 0},
      {"no upgrade", true, 0, DriverFile(u"KX55BAT.QSD"), 0},
      {"another folder", true, 1, u"C:\\Users\\Public\\KX55BAT.QSD", 0},
      {"driver folder", true, 1, DriverFile(u"KX55BAT.QSD"), 1},
  };
  // The case without a terminal server has to stay first, because once turned on it remains on
  // until TearDown.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The batch installation is done and its file holds no keys.
    WriteBatch("BatchInstallDone=1\r\n");
    if (c.terminal) TurnOnTerminalServer(plat::DriverDirectory());
    Context ctx(printer_);
    ASSERT_NE(ctx.ctx, nullptr);
    // A terminal-server user's own settings ini, made with its folder.
    if (!EnvFileExists(SettingsIni(ctx).c_str())) machine_.WriteFile(SettingsIni(ctx), "");
    Put(SettingsIni(ctx), u"Sample", u"DefaultQst", c.file.c_str());
    // Clears the first custom size before the call, so that finding "Batch Card" afterwards proves
    // this case loaded the file.
    IniWriteString(SectionOf(PrsFormatFreeSizeSection, 0, ctx).c_str(), nullptr, nullptr, SettingsIni(ctx).c_str());
    const std::vector<BYTE> before = Block(ctx);
    EXPECT_EQ(InstApplyBatchInstall(0, ctx, c.upgrade), c.result);
    if (c.result == 0) {
      EXPECT_EQ(Block(ctx), before);
      EXPECT_NE(Listed(ctx, PrsFormatFreeSizeSection, 0, u"wdmFreeSizeName"), u"Batch Card");
    } else {
      EXPECT_EQ(Listed(ctx, PrsFormatFreeSizeSection, 0, u"wdmFreeSizeName"), u"Batch Card");
    }
  }
}

// ---- Install files ----

TEST_F(BatchInstallTest, InstallFilesLandOnlyInTheWindowsOrSettingsFolder) {
  // The sources exist in the driver folder, so an entry that is not copied was refused for its
  // target and not for lack of a source.
  machine_.WriteFile(DriverFile(u"x.dll"), "x");
  machine_.WriteFile(DriverFile(u"y.dll"), "y");
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  const std::u16string lang = IniGetSharedSection(ctx);
  // Entries are numbered from 1 up to this count. The first climbs out of Windows to C:\x.dll, the
  // second names another folder, the third a subfolder of Windows, and the fourth sits directly in
  // Windows and is the one that is copied.
  Put(DriverIni(), lang, u"NumInstallfiles", u"4");
  Put(DriverIni(), lang, u"Installfiles1", u"%windir%\\..\\x.dll");
  Put(DriverIni(), lang, u"Installfiles2", u"C:\\Users\\x.dll");
  Put(DriverIni(), lang, u"Installfiles3", u"%windir%\\sub\\x.dll");
  Put(DriverIni(), lang, u"Installfiles4", u"%windir%\\y.dll");
  InstCopyInstallFiles(DriverIni().c_str(), lang.c_str(), ctx);
  EXPECT_FALSE(EnvFileExists(u"C:\\x.dll"));
  EXPECT_FALSE(EnvFileExists(u"C:\\Users\\x.dll"));
  EXPECT_FALSE(EnvFileExists(u"C:\\Windows\\sub\\x.dll"));
  EXPECT_TRUE(EnvFileExists(u"C:\\Windows\\y.dll"));
}

// ---- Preparation ----

TEST_F(BatchInstallTest, PreparationAppliesTheKeysAndKeepsTheFileTime) {
  WriteBatch("SetUserCode=1234\r\nSetOwnerID=Office Owner\r\n");
  // Set two days back so that any rewrite of the file would show as a clearly newer time.
  std::filesystem::last_write_time(machine_.Host(BatchIni()),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(48));
  const auto time = BatchTime();
  InstallScope scope;
  Context ctx(printer_);
  ASSERT_NE(ctx.ctx, nullptr);
  // True while the Set keys are present. After the preparation it is 0 although DrvInstSet and
  // BatchInstallDone remain, so those markers do not count as batch keys.
  EXPECT_EQ(InstHasBatchKeys(u"Sample"), 1);
  EXPECT_EQ(InstPrinterHasBatchSection(printer_), 1);
  // Without DefaultQst the batch step is marked done here.
  EXPECT_EQ(InstPrepareBatchInstall(ctx), 0);
  EXPECT_EQ(Batch(u"BatchInstallDone"), u"1");
  EXPECT_EQ(InstIsBatchInstallDone(printer_), 1);
  EXPECT_EQ(UiRecordOf(ctx)->batchUserCodeFlag, 1);
  EXPECT_EQ(Batch(u"SetUserCode"), u"<absent>");
  EXPECT_EQ(Batch(u"SetOwnerID"), u"<absent>");
  EXPECT_EQ(Batch(u"DrvInstSet"), u"1");
  // Compared within a millisecond rather than exactly, which allows for rounding when the time is
  // saved and put back.
  EXPECT_LT(std::chrono::abs(BatchTime() - time), std::chrono::milliseconds(1));
  EXPECT_EQ(InstHasBatchKeys(u"Sample"), 0);
}

// ---- The full context's finishing step ----

TEST_F(BatchInstallTest, AFullContextFinishesTheBatchInstallationOnce) {
  WriteBatch("DrvInstSet=1\r\n");
  EXPECT_EQ(InstHasDrvInstSet(u"Sample"), 1);
  { Context ctx(printer_); }
  // The marker is set to 0 rather than deleted, and InstHasDrvInstSet then reports nothing
  // pending, so a later context does not finish the installation again.
  EXPECT_EQ(Batch(u"DrvInstSet"), u"0");
  EXPECT_EQ(InstHasDrvInstSet(u"Sample"), 0);
}

}  // namespace
}  // namespace kvdltest

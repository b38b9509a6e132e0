// Item synchronisation: printer-data and settings-ini encodings, the packed
// groups, changed-only saves, mode 2 and the secret items.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/jobsettings/font_lists.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/sync_item_answers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kActionSecurity = 211,
  kActionProof = 212,
  kPrnMethod = 209,  // kdmPrnMethod, ini key "PrnMethod"
  kJobPassword = 207,
  kStoredPassword = 208,
  kOverlayPath = 953,  // wdmOvlPath, ini key "OverlayDataPath"
  kChapterNum = 996,
  kLogging = 10275,  // printer data "Logging"
  kUserCodeUse = 10002,
};

TEST_F(SyncTest, DeviceItemsAreWrittenWhenChangedOrForced) {
  struct Case {
    const char* what;
    bool change;
    std::uint32_t flags;
    bool written;
  };
  const Case cases[] = {
      {"unchanged, changed-only", false, 0, false},
      {"changed, changed-only", true, 0, true},
      {"unchanged, forced device save", false, kSyncSaveAll | kSyncSaveDeviceOnly, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropData(u"Logging");
    Set(kLogging, 3);
    CtxTakeOpenSnapshot(ctx());
    if (c.change) Set(kLogging, 4);
    EXPECT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevice, c.flags), 1);
    std::vector<BYTE> bytes;
    DWORD type = 0;
    ASSERT_EQ(Data(u"Logging", &bytes, &type), c.written);
    if (!c.written) continue;
    // kdmLogging alone is a REG_DWORD.
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    ASSERT_EQ(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], c.change ? 4 : 3);
  }
}

TEST_F(SyncTest, PrinterDataEncodingByKind) {
  // 8-bit numbers take one byte, bits four, texts their whole field.
  Set(kUserCodeUse, 1);
  SettingsItem* code = CtxFindItem(ctx(), 10003);
  ASSERT_NE(code, nullptr);
  ASSERT_EQ(SyncWritePrinterItem(printer_, ctx(), CtxFindItem(ctx(), kUserCodeUse)), 1);
  std::vector<BYTE> bytes;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"UserCodeUse", &bytes, &type));
  EXPECT_EQ(bytes, std::vector<BYTE>({1}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));

  // Reading puts the stored bytes back.
  Set(kUserCodeUse, 0);
  EXPECT_EQ(SyncReadPrinterItem(printer_, ctx(), CtxFindItem(ctx(), kUserCodeUse), 0, nullptr), 1);
  EXPECT_EQ(Value(kUserCodeUse), 1u);
  // A missing value fails and leaves the item.
  DropData(u"UserCodeUse");
  EXPECT_EQ(SyncReadPrinterItem(printer_, ctx(), CtxFindItem(ctx(), kUserCodeUse), 0, nullptr), 0);
  EXPECT_EQ(Value(kUserCodeUse), 1u);
}

TEST_F(SyncTest, PackedActionRebuiltFromSingleKeys) {
  PutIni(u"Office", u"ACT_SECUREPRINT", u"1");
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
  EXPECT_EQ(Value(kActionSecurity), 1u);
  EXPECT_EQ(Value(kActionProof), 0u);
  EXPECT_EQ(Ini(u"Office", u"kdmAction"), u"1");

  // From then on the packed key rules.
  PutIni(u"Office", u"kdmAction", u"2");
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
  EXPECT_EQ(Value(kActionSecurity), 0u);
  EXPECT_EQ(Value(kActionProof), 1u);
  // Saving writes the whole word under the packed name only.
  Set(kActionSecurity, 1);
  EXPECT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
  EXPECT_EQ(Ini(u"Office", u"kdmAction"), u"3");
  EXPECT_EQ(Ini(u"Office", u"ACT_SECUREPRINT"), u"1");
}

// The packed action word written by a DEVMODE-area save, against the
// settings ini as it stands (written behind the platform's back): its line
// keeps its place and spelling when the section holds it, and is otherwise
// the section's last key, after every other new one; nothing else of the
// file moves, and exactly one line holds it.
TEST_F(SyncTest, PackedActionWordTakesItsLineInTheSectionAsItStands) {
  // The lines of a section of the file's bytes, without the header.
  auto sectionLines = [](const std::string& bytes, const std::string& name) {
    std::vector<std::string> lines;
    bool in = false;
    std::size_t at = 0;
    while (at < bytes.size()) {
      std::size_t end = bytes.find("\r\n", at);
      if (end == std::string::npos) end = bytes.size();
      const std::string line = bytes.substr(at, end - at);
      at = end + 2;
      if (!line.empty() && line[0] == '[') {
        in = line == "[" + name + "]";
        continue;
      }
      if (in) lines.push_back(line);
    }
    return lines;
  };
  auto keyOf = [](const std::string& line) {
    std::string key = line.substr(0, line.find('='));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
  };
  struct Case {
    const char* what;
    std::string file;            // "" : no file
    std::string spelling;        // the key's line as the file spells it
    int at;                      // its index among the section's lines; -1: the last key line
    std::vector<std::string> kept;  // lines of [Office] that stay, in this order
  };
  const Case cases[] = {
      {"in the middle", "[Office]\r\nAlpha=1\r\nkdmAction=0\r\nZulu=2\r\n[Other]\r\nkdmAction=7\r\n", "kdmAction", 1,
       {"Alpha=1", "Zulu=2"}},
      {"spelt otherwise", "[Office]\r\nKDMACTION=9\r\nAlpha=1\r\n", "KDMACTION", 0, {"Alpha=1"}},
      {"holding the word already", "[Office]\r\nAlpha=1\r\nkdmAction=3\r\n", "kdmAction", 1, {"Alpha=1"}},
      {"absent", "[Office]\r\nAlpha=1\r\nZulu=2\r\n", "kdmAction", -1, {"Alpha=1", "Zulu=2"}},
      {"no section", "[Other]\r\nBeta=1\r\n", "kdmAction", -1, {}},
      {"no file", "", "kdmAction", -1, {}},
  };
  const std::string other = "[Other]\r\nkdmAction=7\r\n";
  for (const Case& c : cases) {
    for (unsigned word = 0; word < 4; ++word) {
      SCOPED_TRACE(std::string(c.what) + ", word " + std::to_string(word));
      const std::string host = machine_.Host(IniPath());
      std::remove(host.c_str());
      if (!c.file.empty()) machine_.WriteFile(IniPath(), c.file);
      Set(kActionSecurity, word & 1);
      Set(kActionProof, word >> 1);
      ASSERT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
      const std::string bytes = machine_.Read(IniPath());
      const std::vector<std::string> lines = sectionLines(bytes, "Office");
      std::vector<std::size_t> held;
      std::size_t lastKey = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        if (keyOf(lines[i]) == "kdmaction") held.push_back(i);
        if (!lines[i].empty() && lines[i][0] != ';') lastKey = i;
      }
      ASSERT_EQ(held.size(), 1u) << bytes;
      EXPECT_EQ(lines[held[0]], c.spelling + "=" + std::to_string(word)) << bytes;
      EXPECT_EQ(held[0], c.at < 0 ? lastKey : static_cast<std::size_t>(c.at)) << bytes;
      // The section's other lines stay in their order; another section's
      // key of the same name is left alone.
      std::size_t next = 0;
      for (const std::string& line : lines) {
        if (next < c.kept.size() && line == c.kept[next]) ++next;
      }
      EXPECT_EQ(next, c.kept.size()) << bytes;
      if (c.file.find(other) != std::string::npos) {
        EXPECT_NE(bytes.find(other), std::string::npos) << bytes;
      }
      EXPECT_EQ(Ini(u"Office", u"kdmAction"), plat::Widen(std::to_string(word)));
    }
  }
}

// What another process writes into the settings ini between two saves of
// the DEVMODE areas (an Apply, then OK) is read by the second: it keeps the
// other's keys and writes its own packed word over the other's.
TEST_F(SyncTest, ASecondSaveMergesWithWhatAnotherProcessWroteSinceTheFirst) {
  // Saves batch into buffers of their own, or into those a context with a
  // job-side record keeps from one save to the next (as the sheet's does).
  for (const bool keptBuffers : {false, true}) {
    SCOPED_TRACE(keptBuffers ? "buffers kept by the context" : "buffers of each save");
    if (keptBuffers) {
      ASSERT_EQ(JobSideCreate(ctx()), 1);
    }
    const std::string host = machine_.Host(IniPath());
    std::remove(host.c_str());
    Set(kActionSecurity, 1);
    Set(kActionProof, 0);
    ASSERT_EQ(SyncSaveDevmodeAreas(printer_, ctx()), 1);
    ASSERT_EQ(Ini(u"Office", u"kdmAction"), u"1");
    // Behind the platform's back: the word changed, a key added before it,
    // and a section of another printer added.
    std::string bytes = machine_.Read(IniPath());
    const std::size_t at = bytes.find("kdmAction=1");
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 11, "Foreign=1\r\nkdmAction=2");
    bytes += "[Second]\r\nkdmAction=2\r\n";
    machine_.WriteFile(IniPath(), bytes);
    Set(kActionProof, 1);
    ASSERT_EQ(SyncSaveDevmodeAreas(printer_, ctx()), 1);
    const std::string after = machine_.Read(IniPath());
    EXPECT_NE(after.find("Foreign=1\r\nkdmAction=3\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("[Second]\r\nkdmAction=2\r\n"), std::string::npos) << after;
    EXPECT_EQ(Ini(u"Office", u"kdmAction"), u"3");
    if (keptBuffers) JobSideFree(ctx());
  }
}

// An area load takes the settings ini's state once for its walk, and only
// for it: what another process writes between two loads is read by the
// second, a plain key and the packed group alike.
TEST_F(SyncTest, EachAreaLoadReadsTheSettingsIniAsItIsThen) {
  PutIni(u"Office", u"kdmAction", u"2");
  PutIni(u"Office", u"PrnMethod", u"1");
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
  ASSERT_EQ(Value(kActionProof), 1u);
  ASSERT_EQ(Value(kPrnMethod), 1u);
  const std::u16string path = IniPath();
  EXPECT_TRUE(RunInChildren(1, [&](int) {
    return WritePrivateProfileStringW(u"Office", u"kdmAction", u"1", path.c_str()) &&
           WritePrivateProfileStringW(u"Office", u"PrnMethod", u"2", path.c_str());
  }));
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevmode, 0), 1);
  EXPECT_EQ(Value(kActionSecurity), 1u);
  EXPECT_EQ(Value(kActionProof), 0u);
  EXPECT_EQ(Value(kPrnMethod), 2u);
}

TEST_F(SyncTest, PackedLockGroupsCreatedOnFirstLoad) {
  ASSERT_FALSE(Data(u"kdmLockInfo"));
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevice, 0), 1);
  std::vector<BYTE> bytes;
  ASSERT_TRUE(Data(u"kdmLockInfo", &bytes));
  EXPECT_EQ(bytes.size(), 4u);
  ASSERT_TRUE(Data(u"kdmLock000InfoBit", &bytes));
  EXPECT_EQ(bytes.size(), 1u);
  ASSERT_TRUE(Data(u"kdmLock001InfoBit", &bytes));
  EXPECT_EQ(bytes.size(), 1u);

  // The stored byte sets the bits of its run: bit 1 is the tray lock.
  BYTE locks = 0x2;
  PutData(u"kdmLock000InfoBit", &locks, 1);
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevice, 0), 1);
  EXPECT_EQ(Value(10419), 1u);
  EXPECT_EQ(Value(10418), 0u);
  // Keys and kinds of the first items are theirs again.
  EXPECT_EQ(CtxFindItem(ctx(), 10418)->iniKey, nullptr);
  EXPECT_EQ(ItemTypeKind(CtxFindItem(ctx(), 10418)->type), ValueKind::FirstBit);
}

TEST_F(SyncTest, LockedResolutionCodeIsKeptInPrinterData) {
  constexpr std::uint16_t kLockedResolution = 10434;  // kdmLockDstResolutionBoth
  // Saved with the device items: two bytes under its field name.
  Set(kLockedResolution, 4);
  EXPECT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevice, kSyncSaveAll | kSyncSaveDeviceOnly), 1);
  std::vector<BYTE> bytes;
  DWORD type = 0;
  ASSERT_TRUE(Data(u"kdmLockDstResolutionBoth", &bytes, &type));
  EXPECT_EQ(bytes, std::vector<BYTE>({4, 0}));
  EXPECT_EQ(type, static_cast<DWORD>(REG_BINARY));
  // Loaded with them; the item keeps no key of its own.
  const std::uint16_t stored = 17;
  PutData(u"kdmLockDstResolutionBoth", &stored, sizeof stored);
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevice, 0), 1);
  EXPECT_EQ(Value(kLockedResolution), 17u);
  EXPECT_EQ(CtxFindItem(ctx(), kLockedResolution)->iniKey, nullptr);
  // A printer without the value leaves the item as it was.
  DropData(u"kdmLockDstResolutionBoth");
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevice, 0), 1);
  EXPECT_EQ(Value(kLockedResolution), 17u);
}

// A save of an area writes each of its rows where the row is stored: the
// settings ini for a key, printer data for a device row, a packed lock group
// and the locked resolution. Each case changes one item, saves its area and
// finds the new value stored, where it was not before.
TEST_F(SyncTest, EachAreaSaveStoresEveryKindOfStoredRow) {
  constexpr std::uint16_t kLockTrayBit = 10419;       // bit 1 of kdmLock000InfoBit
  constexpr std::uint16_t kLockFirstBit = 10418;      // bit 0 of it
  constexpr std::uint16_t kLockedResolution = 10434;  // kdmLockDstResolutionBoth
  constexpr std::uint32_t kForced = kSyncSaveAll | kSyncSaveDeviceOnly;
  // The first load lays out the packed lock groups.
  ASSERT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaDevice, 0), 1);
  auto byteOf = [this](const std::u16string& name, std::size_t at) {
    std::vector<BYTE> bytes;
    return Data(name, &bytes) && bytes.size() > at ? static_cast<int>(bytes[at]) : -1;
  };
  struct Case {
    const char* what;
    std::uint16_t id;
    std::uint32_t flags;
    std::function<void()> change;
    std::function<bool()> stored;
  };
  const Case cases[] = {
      {"ini number", kPrnMethod, 0, [this] { Set(kPrnMethod, 2); },
       [this] { return Ini(u"Office", u"PrnMethod") == u"2"; }},
      {"ini text", kOverlayPath, 0, [this] { SetText(kOverlayPath, u"C:\\ovl\\a"); },
       [this] { return Ini(u"Office", u"OverlayDataPath") == u"C:\\ovl\\a"; }},
      {"device row in printer data", kLogging, kForced, [this] { Set(kLogging, 5); },
       [&byteOf] { return byteOf(u"Logging", 0) == 5; }},
      {"packed lock group", kLockTrayBit, kForced,
       [this] {
         Set(kLockFirstBit, 0);
         Set(kLockTrayBit, 1);
       },
       [&byteOf] { return byteOf(u"kdmLock000InfoBit", 0) == 0x2; }},
      {"locked resolution", kLockedResolution, kForced, [this] { Set(kLockedResolution, 6); },
       [&byteOf] { return byteOf(u"kdmLockDstResolutionBoth", 0) == 6; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SettingsItem* item = CtxFindItem(ctx(), c.id);
    ASSERT_NE(item, nullptr);
    const int area = static_cast<int>(ItemTypePart(item->type));
    c.change();
    ASSERT_FALSE(c.stored());
    EXPECT_EQ(SyncSaveArea(printer_, ctx(), area, c.flags), 1);
    EXPECT_TRUE(c.stored());
  }
}

TEST_F(SyncTest, IniNumbersAndTexts) {
  SettingsItem* method = CtxFindItem(ctx(), kPrnMethod);
  const std::u16string path = IniPath();
  struct Case {
    const char16_t* stored;
    std::uint64_t before;
    std::uint64_t after;
  };
  const Case cases[] = {
      {u"2", 0, 2},
      {u"letters", 5, 0},  // no digits: 0
      {u"", 5, 5},         // empty: unchanged
      {u"-1", 0, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stored, c.stored + std::char_traits<char16_t>::length(c.stored)));
    PutIni(u"Office", u"PrnMethod", c.stored);
    Set(kPrnMethod, c.before);
    EXPECT_EQ(SyncReadIniItem(ctx(), method, path.c_str(), nullptr), 1);
    EXPECT_EQ(Value(kPrnMethod) & 0xFF, c.after & 0xFF);
  }
  // Letters read as 0 and are stored as 0.
  PutIni(u"Office", u"PrnMethod", u"abc");
  SyncReadIniItem(ctx(), method, path.c_str(), nullptr);
  EXPECT_EQ(SyncWriteIniItem(printer_, ctx(), method, path.c_str(), nullptr), 1);
  EXPECT_EQ(Ini(u"Office", u"PrnMethod"), u"0");

  // Texts are cut to their field and terminated.
  SettingsItem* overlay = CtxFindItem(ctx(), kOverlayPath);
  std::u16string longText(2000, u'x');
  PutIni(u"Office", u"OverlayDataPath", longText);
  EXPECT_EQ(SyncReadIniItem(ctx(), overlay, path.c_str(), nullptr), 1);
  EXPECT_EQ(Text(kOverlayPath).size(), ItemTypeSize(overlay->type) - 1);
}

// Numbers are written as decimals, signed unless their kind is unsigned:
// for each number kind of the table, the text the ini gets for a small
// value, all bits set, the top bit alone and a value whose low byte has its
// top bit set.
TEST_F(SyncTest, IniNumbersAreWrittenAsTheirKindReadsThem) {
  struct Case {
    ValueKind kind;
    const char16_t* texts[4];  // 5, all bits set, the top bit alone, 0x8080
  };
  const Case cases[] = {
      {ValueKind::Signed8, {u"5", u"-1", u"0", u"-128"}},
      {ValueKind::Signed16, {u"5", u"-1", u"0", u"-32640"}},
      {ValueKind::Word32, {u"5", u"-1", u"-2147483648", u"32896"}},
      {ValueKind::Unsigned8, {u"5", u"255", u"0", u"128"}},
      {ValueKind::Unsigned16, {u"5", u"65535", u"0", u"32896"}},
      {ValueKind::Unsigned32, {u"5", u"4294967295", u"2147483648", u"32896"}},
      {ValueKind::FirstBit, {u"1", u"1", u"1", u"1"}},
  };
  const std::u16string path = IniPath();
  for (const Case& c : cases) {
    SettingsItem* item = nullptr;
    for (std::int16_t row = 0; row < ctx()->items->count && item == nullptr; ++row) {
      if (ItemTypeKind(ctx()->items->rows[row].type) == c.kind) item = &ctx()->items->rows[row];
    }
    ASSERT_NE(item, nullptr) << "kind " << static_cast<int>(c.kind);
    const WCHAR* key = item->iniKey;
    item->iniKey = u"NumberProbe";
    const std::uint64_t values[4] = {5, 0xFFFFFFFFu, 0x80000000u, 0x8080};
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " value " << values[i]);
      CtxWriteItemValue(ctx(), item, values[i]);
      EXPECT_EQ(SyncWriteIniItem(printer_, ctx(), item, path.c_str(), nullptr), 1);
      EXPECT_EQ(plat::ToUtf8(Ini(u"Office", u"NumberProbe")), plat::ToUtf8(c.texts[i]));
    }
    item->iniKey = key;
  }
}

TEST_F(SyncTest, ClearableTextsTellAbsentFromEmpty) {
  EXPECT_EQ(SyncIsClearableTextItem(524), 1);
  EXPECT_EQ(SyncIsClearableTextItem(1112), 1);
  EXPECT_EQ(SyncIsClearableTextItem(953), 0);
  // The user name gets an ini key for the test's sake.
  SettingsItem* user = CtxFindItem(ctx(), 1112);
  user->storage = ItemStorage::IniKey;
  user->iniKey = u"AuthUser";
  const std::u16string path = IniPath();
  SetText(1112, u"alice");
  EXPECT_EQ(SyncReadIniItem(ctx(), user, path.c_str(), nullptr), 1);
  EXPECT_EQ(Text(1112), u"alice");  // absent: kept
  PutIni(u"Office", u"AuthUser", u"");
  EXPECT_EQ(SyncReadIniItem(ctx(), user, path.c_str(), nullptr), 1);
  EXPECT_EQ(Text(1112), u"");  // present but empty: emptied
}

TEST_F(SyncTest, PathWithoutDriveLetterReadsAndWritesNothing) {
  const WCHAR* unc = u"\\\\SRV\\share\\QX36M754.ini";
  SettingsItem* method = CtxFindItem(ctx(), kPrnMethod);
  Set(kPrnMethod, 2);
  EXPECT_EQ(SyncWriteIniItem(printer_, ctx(), method, unc, nullptr), 1);
  EXPECT_EQ(SyncWriteItem(printer_, ctx(), method, unc), 1);
  Set(kPrnMethod, 1);
  EXPECT_EQ(SyncReadIniItem(ctx(), method, unc, nullptr), 1);
  EXPECT_EQ(Value(kPrnMethod), 1u);
}

TEST_F(SyncTest, SectionImageTakesTheFilesPlace) {
  char text[256] = {};
  SyncSectionImage image{text, 0, sizeof text, 0};
  SettingsItem* method = CtxFindItem(ctx(), kPrnMethod);
  Set(kPrnMethod, 3);
  ASSERT_EQ(SyncWriteIniItem(printer_, ctx(), method, nullptr, &image), 1);
  EXPECT_STREQ(text, "PrnMethod=3\r\n");
  Set(kPrnMethod, 0);
  ASSERT_EQ(SyncReadIniItem(ctx(), method, nullptr, &image), 1);
  EXPECT_EQ(Value(kPrnMethod), 3u);
  // A full image refuses the key.
  SyncSectionImage full{text, sizeof text - 4, sizeof text, 0};
  EXPECT_EQ(SyncWriteIniItem(printer_, ctx(), method, nullptr, &full), 0);
}

TEST_F(SyncTest, SaveReportsAFailedWrite) {
  HANDLE user = Open(kPrinter);  // no right to change printer data
  ASSERT_NE(user, nullptr);
  Set(kLogging, 9);
  EXPECT_EQ(SyncSaveArea(user, ctx(), SyncAreaDevice, kSyncSaveAll), 0);
  ClosePrinter(user);
  EXPECT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevice, kSyncSaveAll), 1);
}

TEST_F(SyncTest, HelpFileName) {
  WCHAR buf[8] = {};
  EXPECT_EQ(SyncReadHelpFileName(buf, 8, ctx()), 0);
  const std::u16string name = u"QX36L7us.chm";
  PutData(u"HelpFileName", name.c_str(), static_cast<DWORD>((name.size() + 1) * 2));
  WCHAR wide[64] = {};
  EXPECT_EQ(SyncReadHelpFileName(wide, 64, ctx()), 1);
  EXPECT_EQ(std::u16string(wide), name);
  EXPECT_EQ(SyncReadHelpFileName(nullptr, 64, ctx()), 0);
  EXPECT_EQ(SyncReadHelpFileName(wide, 0, ctx()), 0);
}

TEST_F(SyncTest, ModeTwoWithoutModulesStoresOnlyChapterItems) {
  Set(kChapterNum, 4);
  Set(kPrnMethod, 2);
  EXPECT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaWork, 0), 1);
  EXPECT_EQ(Ini(u"Office", u"wdmChapterNum"), u"4");
  EXPECT_EQ(CtxFindItem(ctx(), kChapterNum)->storage, ItemStorage::IniKey);
  // Rows no module passed keep their storage.
  EXPECT_EQ(Ini(u"Office", u"wdmSpecial1"), u"<none>");
  EXPECT_EQ(CtxFindItem(ctx(), 1169)->storage, ItemStorage::WithPart);
}

// Modules that pass the secret items and the chapter count to the ini and
// veto every other row.
struct SyncItemPayload {
  std::uint64_t mode;
  SettingsItem* item;
  std::uint64_t veto;
};
void PassSecrets(SettingsContext*, std::uint32_t code, void* payload) {
  if (code != 4 && code != 5) return;
  auto* p = static_cast<SyncItemPayload*>(payload);
  p->veto = CtxIsSecretItem(p->item->id) || p->item->id == kChapterNum ? 0 : 1;
}

// Every secret of the block holds this text (it fits the shortest).
constexpr const char16_t* kSecret = u"Zq7Sect";

bool Holds(const std::string& bytes) {
  std::string narrow = "Zq7Sect";
  std::string wide;
  for (char c : narrow) wide += std::string{c, '\0'};
  return bytes.find(narrow) != std::string::npos || bytes.find(wide) != std::string::npos;
}

TEST_F(SyncTest, NoSecretReachesPrinterDataOrIniInTheClear) {
  // Modules answer and pass the secrets: mode 2 still keeps them out.
  auto saved = CtxSeams().ucfSendEvent;
  CtxSeams().ucfSendEvent = PassSecrets;
  UcfModule* fakeRows = reinterpret_cast<UcfModule*>(this);
  ctx()->work->hookList.rows = fakeRows;
  ctx()->work->hookList.count = 1;
  std::vector<std::uint16_t> secrets;
  for (int row = 0; row < ctx()->items->count; ++row) {
    SettingsItem* item = &ctx()->items->rows[row];
    if (!CtxIsSecretItem(item->id)) continue;
    secrets.push_back(static_cast<std::uint16_t>(item->id));
    CtxSetItemText(ctx(), item, kSecret);
    // Even an item that carries a key is never written.
    item->iniKey = u"SecretKey";
  }
  ASSERT_EQ(secrets.size(), 8u);
  EXPECT_EQ(Text(kJobPassword), kSecret);
  // The lock-default copy is the block with its font references.
  Set(item::kdmFontTableNum, 5);
  Set(item::kdmDeviceFont, 77);
  std::memcpy(ctx()->work->lockDefault, ctx()->block, kSettingsBlockSize);

  for (int area : {SyncAreaDevmode, SyncAreaDevice, SyncAreaWork}) SyncSaveArea(printer_, ctx(), area, kSyncSaveAll);
  for (int area : {SyncAreaDevmode, SyncAreaWork}) SyncSaveArea(printer_, ctx(), area, kSyncSaveAll | kSyncModeIni);
  EXPECT_EQ(Ini(u"Office", u"wdmChapterNum"), u"0");
  for (std::uint16_t id : secrets) SyncWriteItem(printer_, ctx(), CtxFindItem(ctx(), id), IniPath().c_str());
  ASSERT_EQ(LockWriteDefaultData(printer_, ctx()), 1);
  ctx()->work->hookList = HookList{};
  CtxSeams().ucfSendEvent = saved;
  Set(item::kdmFontTableNum, 0);
  Set(item::kdmDeviceFont, 0);

  std::vector<std::u16string> names;
  ASSERT_TRUE(plat::SpoolPrinterDataNames(printer_, plat::kPrinterDriverDataKey, names));
  EXPECT_GT(names.size(), 10u);
  for (const std::u16string& name : names) {
    std::vector<BYTE> bytes;
    ASSERT_TRUE(Data(name, &bytes));
    EXPECT_FALSE(Holds(std::string(bytes.begin(), bytes.end()))) << "printer data value";
  }
  std::ifstream in(machine_.Host(IniPath()), std::ios::binary);
  std::stringstream ini;
  ini << in.rdbuf();
  EXPECT_FALSE(ini.str().empty());
  EXPECT_FALSE(Holds(ini.str()));
  EXPECT_EQ(ini.str().find("SecretKey"), std::string::npos);

  // The stored lock defaults keep their size, without font references.
  std::vector<BYTE> stored;
  ASSERT_TRUE(Data(kLockDefaultValue, &stored));
  ASSERT_EQ(stored.size(), kSettingsBlockSize);
  for (std::uint16_t id = item::kdmFontTableNum; id <= item::kdmOptionFont; ++id) {
    std::ptrdiff_t at = CtxGetLockDefaultItemAddress(ctx(), CtxFindItem(ctx(), id)) - ctx()->work->lockDefault;
    for (std::uint32_t i = 0; i < ItemTypeSize(CtxFindItem(ctx(), id)->type); ++i) EXPECT_EQ(stored[at + i], 0);
  }
}

TEST_F(SyncTest, LockDefaultsNeverBringFontReferences) {
  std::vector<BYTE> block(kSettingsBlockSize, 0);
  SettingsItem* table = CtxFindItem(ctx(), item::kdmFontTable);
  std::ptrdiff_t at = CtxGetLockDefaultItemAddress(ctx(), table) - ctx()->work->lockDefault;
  block[at] = 0x55;  // a reference some other process held
  block[at - 4] = 7;
  PutData(kLockDefaultValue, block.data(), kSettingsBlockSize);
  Set(item::kdmFontTable, 0);
  ASSERT_EQ(LockReadDefaultData(printer_, ctx()), 1);
  EXPECT_EQ(CtxGetLockDefaultItemValue(ctx(), item::kdmFontTable), 0u);
  MemFree(ctx()->work->lockDefault);
  ctx()->work->lockDefault = nullptr;
  EXPECT_EQ(LockReadDefaultData(printer_, ctx()), 0);
  EXPECT_EQ(LockWriteDefaultData(printer_, ctx()), 0);
}

// Runs fn in a forked child; returns its pid.
template <typename Fn>
pid_t Spawn(Fn fn) {
  pid_t pid = fork();
  if (pid == 0) _exit(fn());
  return pid;
}

TEST_F(SyncTest, TwoProcessesSavingOneIniKeepBothSections) {
  {
    AsUser admin(u"admin");
    HANDLE h = AddPrinter(u"Second", kDriver);
    ASSERT_NE(h, nullptr);
    ClosePrinter(h);
  }
  HANDLE second = Open(u"Second");
  ASSERT_NE(second, nullptr);
  ItemContext other;
  other.get()->printer = second;
  for (SettingsContext* c : {ctx(), other.get()}) c->work->useMutex = 1;
  SetText(kOverlayPath, u"C:\\office\\overlay");
  CtxSetItemText(other.get(), other.item(kOverlayPath), u"C:\\second\\overlay");
  // The chapter number items: they reach the ini in mode 2.
  const std::uint16_t numbers[] = {996, 997, 998, 999, 1000, 1002, 1004, 1005, 1006, 1007, 1008, 1009};
  for (std::uint16_t id : numbers) {
    Set(id, id - 990u);
    CtxSetItemValue(other.get(), id, id - 900u);
  }
  constexpr int kRounds = 200;
  pid_t pid = Spawn([&] {
    EnvInitLocks();
    for (int i = 0; i < kRounds; ++i) {
      if (!SyncSaveArea(second, other.get(), SyncAreaWork, 0)) return 1;
    }
    return 0;
  });
  ASSERT_GT(pid, 0);
  int failed = 0;
  for (int i = 0; i < kRounds; ++i) failed += SyncSaveArea(printer_, ctx(), SyncAreaWork, 0) ? 0 : 1;
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failed, 0);
  ClosePrinter(second);

  EXPECT_EQ(Ini(u"Office", u"OverlayDataPath"), u"C:\\office\\overlay");
  EXPECT_EQ(Ini(u"Second", u"OverlayDataPath"), u"C:\\second\\overlay");
  for (std::uint16_t id : numbers) {
    const std::u16string key(CtxGetItemName(ctx(), id));
    SCOPED_TRACE(std::string(key.begin(), key.end()));
    EXPECT_EQ(Ini(u"Office", key), plat::Widen(std::to_string(id - 990)));
    EXPECT_EQ(Ini(u"Second", key), plat::Widen(std::to_string(id - 900)));
  }
}

TEST_F(SyncTest, SideRecordLivesWithTheContext) {
  EXPECT_EQ(JobSideOf(ctx()), nullptr);
  ASSERT_EQ(JobSideCreate(ctx()), 1);
  ASSERT_NE(JobSideOf(ctx()), nullptr);
  // Loads go through its transfer buffer.
  Set(kLogging, 6);
  ASSERT_EQ(SyncWritePrinterItem(printer_, ctx(), CtxFindItem(ctx(), kLogging)), 1);
  Set(kLogging, 0);
  ASSERT_EQ(SyncReadPrinterItem(printer_, ctx(), CtxFindItem(ctx(), kLogging), 0, nullptr), 1);
  EXPECT_EQ(Value(kLogging), 6u);
  JobSideFree(ctx());
  EXPECT_EQ(JobSideOf(ctx()), nullptr);
}

// Modules that pass the rows of a set of ids to the ini and count the
// questions of each event; two seams with the same rule, so that a swap is
// a change of seam.
struct CountedQuestions {
  std::set<std::uint64_t> pass;
  int asked[2] = {0, 0};
};
CountedQuestions& Questions() {
  static CountedQuestions q;
  return q;
}
void AnswerListed(std::uint32_t code, void* payload) {
  if (code != 4 && code != 5) return;
  auto* p = static_cast<SyncItemPayload*>(payload);
  ++Questions().asked[code - 4];
  p->veto = Questions().pass.count(p->item->id) != 0 ? 0 : 1;
}
void PassListed(SettingsContext*, std::uint32_t code, void* payload) { AnswerListed(code, payload); }
void PassListedAgain(SettingsContext*, std::uint32_t code, void* payload) { AnswerListed(code, payload); }

// A context whose walks keep the modules' answers walks as one that asks
// every row each time: the same ini text after each save, the same rows
// taken into the ini, the same values loaded. The answers are asked once
// per event and asked again once the seam, the modules or the item table
// are not those they were given for.
TEST_F(SyncTest, KeptItemAnswersServeLaterWalksAsTheQuestionsWould) {
  constexpr std::uint16_t kSpecial1 = 1169, kOverlayPathId = kOverlayPath;
  ModelContext other("");
  other.ctx()->printer = printer_;
  SettingsContext* asking = other.ctx();
  SettingsContext* keeping = ctx();
  // The seam, the modules and the side records go back however the test ends.
  struct Restore {
    SettingsContext* contexts[2];
    decltype(CtxSeams().ucfSendEvent) seam = CtxSeams().ucfSendEvent;
    ~Restore() {
      CtxSeams().ucfSendEvent = seam;
      for (SettingsContext* c : contexts) {
        c->work->hookList = HookList{};
        JobSideFree(c);
      }
    }
  } restore{{asking, keeping}};
  ASSERT_EQ(JobSideCreate(asking), 1);
  ASSERT_EQ(JobSideCreate(keeping), 1);
  SyncKeepItemAnswers(keeping);
  auto* fakeRows = reinterpret_cast<UcfModule*>(this);
  for (SettingsContext* c : {asking, keeping}) c->work->hookList = HookList{fakeRows, 1, 0};
  CtxSeams().ucfSendEvent = PassListed;
  Questions() = CountedQuestions{{kChapterNum, kSpecial1, kJobPassword}, {0, 0}};
  PutIni(u"Office", u"Kept", u"1");

  // One step run on both contexts; the ini text each leaves, compared.
  const std::string iniHost = machine_.Host(IniPath());
  auto fileText = [&] {
    std::ifstream in(iniHost, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  };
  auto both = [&](const char* what, const std::function<void(SettingsContext*)>& step) {
    SCOPED_TRACE(what);
    const std::string before = fileText();
    step(asking);
    const std::string asked = fileText();
    machine_.WriteFile(IniPath(), before);
    step(keeping);
    EXPECT_EQ(fileText(), asked);
    for (std::int16_t row = 0; row < keeping->items->count; ++row) {
      const SettingsItem& a = asking->items->rows[row];
      const SettingsItem& k = keeping->items->rows[row];
      EXPECT_EQ(a.storage, k.storage) << "item " << a.id;
      EXPECT_EQ(a.iniKey, k.iniKey) << "item " << a.id;
    }
    EXPECT_EQ(std::memcmp(asking->block, keeping->block, kSettingsBlockSize), 0)
        << ByteDiff(asking->block, keeping->block, kSettingsBlockSize);
  };
  auto setBoth = [&](std::uint16_t id, std::uint64_t value) {
    for (SettingsContext* c : {asking, keeping}) CtxSetItemValue(c, id, value);
  };
  const int rows = keeping->items->count;
  auto saveWork = [&](SettingsContext* c) { EXPECT_EQ(SyncSaveArea(printer_, c, SyncAreaWork, 0), 1); };
  auto loadWork = [&](SettingsContext* c) { EXPECT_EQ(SyncLoadArea(printer_, c, SyncAreaWork, kSyncModeIni), 1); };

  setBoth(kChapterNum, 4);
  setBoth(kSpecial1, 1);
  both("first save", saveWork);
  EXPECT_EQ(Ini(u"Office", u"wdmChapterNum"), u"4");
  EXPECT_EQ(Ini(u"Office", u"wdmSpecial1"), u"1");
  // The asking context asked every row; the keeping one once per row.
  EXPECT_EQ(Questions().asked[0], 2 * rows);
  setBoth(kChapterNum, 7);
  both("second save", saveWork);
  EXPECT_EQ(Ini(u"Office", u"wdmChapterNum"), u"7");
  EXPECT_EQ(Questions().asked[0], 3 * rows);
  both("devmode save", [&](SettingsContext* c) {
    EXPECT_EQ(SyncSaveArea(printer_, c, SyncAreaDevmode, kSyncSaveAll | kSyncModeIni), 1);
  });
  EXPECT_EQ(Questions().asked[0], 4 * rows);

  // Loads ask their own event, once. Two rows a load never reads pass too:
  // one before the walk's first row and one among the private header rows.
  PutIni(u"Office", u"wdmChapterNum", u"9");
  PutIni(u"Office", u"wdmSpecial1", u"0");
  for (std::int16_t row : {std::int16_t{5}, std::int16_t{700}}) {
    const SettingsItem& item = keeping->items->rows[row];
    ASSERT_TRUE(item.side != nullptr && item.side->name != nullptr) << "row " << row;
    Questions().pass.insert(item.id);
    PutIni(u"Office", item.side->name, u"3");
  }
  both("first load", loadWork);
  EXPECT_EQ(CtxGetItemValue(keeping, kChapterNum), 9u);
  // The keeping context asked every row once, the asking one its walk's.
  const int walked = Questions().asked[1] - rows;
  EXPECT_GT(walked, 0);
  both("second load", loadWork);
  EXPECT_EQ(Questions().asked[1], rows + 2 * walked);

  // Another seam passing another row: asked again, and its answers hold.
  CtxSeams().ucfSendEvent = PassListedAgain;
  Questions().pass = {kChapterNum, kOverlayPathId};
  Questions().asked[0] = 0;
  both("save through another seam", saveWork);
  EXPECT_EQ(Questions().asked[0], 2 * rows);
  EXPECT_NE(Ini(u"Office", u"OverlayDataPath"), u"<none>");

  // Other modules: asked again.
  UcfModule otherRows[1] = {};
  for (SettingsContext* c : {asking, keeping}) c->work->hookList = HookList{otherRows, 1, 0};
  Questions().asked[0] = 0;
  both("save through other modules", saveWork);
  EXPECT_EQ(Questions().asked[0], 2 * rows);

  // Dropped answers (modules installed or removed) are asked again.
  Questions().asked[0] = 0;
  SyncForgetItemAnswers(keeping);
  both("save after the answers were dropped", saveWork);
  EXPECT_EQ(Questions().asked[0], 2 * rows);

  // Another item table: asked again.
  ItemTable* table = keeping->items;
  ItemTable copy = *table;
  copy.rows = static_cast<SettingsItem*>(MemAllocZero(sizeof(SettingsItem) * static_cast<std::size_t>(table->count)));
  ASSERT_NE(copy.rows, nullptr);
  std::memcpy(copy.rows, table->rows, sizeof(SettingsItem) * static_cast<std::size_t>(table->count));
  keeping->items = &copy;
  Questions().asked[0] = 0;
  both("save over another item table", saveWork);
  EXPECT_EQ(Questions().asked[0], 2 * rows);
  keeping->items = table;
  MemFree(copy.rows);
}

// A save of the DEVMODE areas writes the work area, its mode-2 keys and the
// DEVMODE area into one settings ini, found when the save starts: a save
// after the settings folder moved writes everything into the new folder.
TEST_F(SyncTest, EachSaveOfTheDevmodeAreasFindsTheSettingsIniAnew) {
  auto moveSettingsTo = [&](const std::u16string& dir) {
    machine_.WriteFile(dir + u"\\.keep", "");
    AsUser admin(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kDriverRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, kSettingsDirRegValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(dir.c_str()),
                             static_cast<DWORD>((dir.size() + 1) * sizeof(WCHAR))),
              ERROR_SUCCESS);
    RegCloseKey(key);
  };
  // A DEVMODE-area row kept in the ini, and the chapter count, which only the
  // mode-2 walk of the work area takes into it.
  SettingsItem* devmodeRow = nullptr;
  for (std::int16_t row = 0; row < ctx()->items->count && devmodeRow == nullptr; ++row) {
    SettingsItem& item = ctx()->items->rows[row];
    if (ItemTypePart(item.type) == ItemPart::Devmode && item.storage == ItemStorage::IniKey && item.iniKey != nullptr &&
        !CtxIsSecretItem(item.id) && !IsTextKind(ItemTypeKind(item.type)) && !IsBufferKind(ItemTypeKind(item.type))) {
      devmodeRow = &item;
    }
  }
  ASSERT_NE(devmodeRow, nullptr);
  const std::u16string devmodeKey = devmodeRow->iniKey;
  for (const char16_t* dir : {u"C:\\First", u"C:\\Second"}) {
    SCOPED_TRACE(plat::ToUtf8(dir));
    moveSettingsTo(dir);
    ASSERT_EQ(IniPath().rfind(dir, 0), 0u) << plat::ToUtf8(IniPath());
    const std::uint64_t count = dir[2] == u'F' ? 3 : 5;
    Set(kChapterNum, count);
    CtxWriteItemValue(ctx(), devmodeRow, count);
    EXPECT_EQ(SyncSaveDevmodeAreas(printer_, ctx()), 1);
    EXPECT_EQ(Ini(u"Office", u"wdmChapterNum"), count == 3 ? u"3" : u"5");
    EXPECT_EQ(Ini(u"Office", devmodeKey), count == 3 ? u"3" : u"5");
  }
}

// Commands the feature modules received, in order.
std::vector<std::uint16_t>& SeenCommands() {
  static std::vector<std::uint16_t> seen;
  return seen;
}
std::uint32_t RecordCommand(SettingsContext*, std::uint16_t code, void*) {
  SeenCommands().push_back(code);
  return 0;
}

TEST_F(SyncTest, ReachingTheFirstLockInfoItemAsksModulesToRememberLocks) {
  std::array<UcfModule, kUcfModuleCount> rows{};
  rows[UcfRowLocks].onCommand = RecordCommand;
  UcfSetModuleTable(rows.data(), kUcfModuleCount);
  UcfInstallModules(ctx());
  SeenCommands().clear();
  EXPECT_EQ(SyncLoadArea(printer_, ctx(), SyncAreaAll, 0), 1);
  UcfRemoveModules(ctx());
  UcfSetModuleTable(nullptr, 0);
  EXPECT_EQ(SeenCommands(), std::vector<std::uint16_t>{UcfCmdRememberLocks});
}

}  // namespace
}  // namespace kvdltest

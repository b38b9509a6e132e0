// Job-owner data: the items' copy in printer data (secrets sealed, plain
// fields plain, reads bounded by the item), the masked operations with and
// without build feature 0, the direct library calls and the connection
// set-up against the package's job-control stand-in and its journal, and the
// user code from printer data or the user's defaults.
#include "code64/ui64/pages/job_owner_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/pages/user_code.h"
#include "ui_fixture.h"

namespace kvdltest {
namespace {

// Item ids that CtxFindItem takes like the item:: constants. In the table below they belong to the
// values wdmAuthenticationUserName and wdmAuthenticationPassword.
enum : std::uint16_t {
  kAuthUser = 1112,
  kAuthPassword = 1113,
};

// Every item of the table, the telephone number and line included.
constexpr std::uint32_t kEveryItem = kJobOwnerMaskAll | 0x0060;

// The texts every case fills in, one per text field of the table.
struct Field {
  std::uint16_t item;
  // Name of the printer-data value the item is saved under, which Data() looks up directly.
  const char16_t* name;
  const char16_t* text;
};
// The telephone line is missing here because it is a number; FillAll and EmptyAll set it
// separately. Keep the texts plain ASCII and short enough for their items, since the tests compare
// them both as raw bytes and after a round trip.
constexpr Field kTextFields[] = {
    {item::kdmUserCode, u"kdmUserCode", u"4711"},
    {item::kdmOwnerName, u"kdmOwnerName", u"Carol"},
    {item::kdmJOBPassword, u"kdmJOBPassword", u"job1pw"},
    {item::kdmUserID, u"kdmUserID", u"carol"},
    {item::kdmDocumentName, u"kdmDocumentName", u"Report"},
    {item::kdmTelNo, u"kdmTelNo", u"0123456"},
    {item::kdmStoredPassword, u"kdmStoredPassword", u"st0red"},
    {kAuthUser, u"wdmAuthenticationUserName", u"carol.smith"},
    {kAuthPassword, u"wdmAuthenticationPassword", u"Secret-Pass"},
    {item::wdmAuthenticationNetworkKey, u"wdmAuthenticationNetworkKey", u"NetKey42"},
};

// Fixture with the printer's context and a driver directory that starts without the job-control
// library. A test that needs the library calls InstallLibrary, then reads what reached it through
// Journal.
class JobOwnerDataTest : public UiPrinterTest {
 protected:
  void SetUp() override {
    UiPrinterTest::SetUp();
    // Copying the library or writing its settings needs the directory to exist; copy_file does not
    // create it.
    std::filesystem::create_directories(machine_.Host(plat::DriverDirectory()));
  }
  void TearDown() override {
    // The switch takes no context, so it would outlast the test. Some tests end with it at 0, and
    // the next one has to start with the feature on.
    EnvSwitchFeature0(1);
    UiPrinterTest::TearDown();
  }

  // The stand-in in the driver directory, with its test settings.
  void InstallLibrary(const std::string& testSection = "[Test]\nLog=1\n") {
    // Overwriting lets one test install the library several times, each time with other test
    // settings.
    std::filesystem::copy_file(BinDir() + "/QXOJC64.DLL", machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"),
                               std::filesystem::copy_options::overwrite_existing);
    machine_.WriteFile(plat::DriverDirectory() + u"\\QXOJC64.ini", testSection);
  }
  // The journal's lines so far.
  std::vector<std::string> Journal() {
    // Before the library has written a log the stream fails to open, the loop does not run and the
    // result is empty. DirectCallsNeedAnOpenConnection relies on this.
    std::ifstream in(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      // getline stops at the line feed and leaves the carriage return of a CRLF ending on the
      // line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // Matches the start of a line, because rfind with position 0 tries no later place. End a prefix
  // with a space where a number must match whole: "1 " does not match 11.
  static bool Has(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const std::string& l : lines)
      if (l.rfind(prefix, 0) == 0) return true;
    return false;
  }

  std::u16string Text(std::uint16_t id) {
    WCHAR buf[300] = {};
    CtxGetItemText(ctx(), CtxFindItem(ctx(), id), buf, 300);
    return buf;
  }
  void Put(std::uint16_t id, const std::u16string& text) {
    CtxSetItemText(ctx(), CtxFindItem(ctx(), id), text.c_str());
  }
  void FillAll() {
    for (const Field& f : kTextFields) Put(f.item, f.text);
    CtxSetItemValue(ctx(), item::kdmTelLine, 2);
  }
  void EmptyAll() {
    // Emptying the items before a load proves that the texts found afterwards came from printer
    // data and not from the earlier fill.
    for (const Field& f : kTextFields) Put(f.item, u"");
    CtxSetItemValue(ctx(), item::kdmTelLine, 0);
  }
  // A value's bytes hold the text's ANSI bytes somewhere.
  static bool Contains(const std::vector<BYTE>& bytes, const std::u16string& text) {
    // For ASCII texts the UTF-8 bytes equal the ANSI bytes, so the converted text can be searched
    // for in the stored value.
    std::string needle = plat::ToUtf8(text);
    // Built from the iterators, the string keeps zero bytes, so the search also covers what
    // follows a terminator.
    std::string hay(bytes.begin(), bytes.end());
    return hay.find(needle) != std::string::npos;
  }
  void SetProperty9(DWORD word) {
    // The machine-wide key is written as admin; the guard lasts until the helper returns, so the
    // calls under test run as the test's usual user again.
    AsUser admin(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\JobControl", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, u"Property9", 0, REG_DWORD, reinterpret_cast<BYTE*>(&word), 4);
    RegCloseKey(key);
  }
};

// The page's field table and the settings library's attribute table name
// the same attributes, mask bits and items in the same order.
TEST(JobOwnerFields, MatchTheLibraryClientsAttributeTable) {
  for (int i = 0; i < kJobOwnerFieldCount; ++i) {
    const JobOwnerField& f = JobOwnerFields()[i];
    // Indexing both tables with one counter stays in range because the static_assert at the end
    // holds their lengths equal.
    const JcAttributeRow& r = JcGetAttributeTable()[i];
    EXPECT_EQ(f.attribute, r.attribute) << i;
    EXPECT_EQ(f.mask, r.mask) << i;
    // Rows of kind LibraryOnly are compared by attribute and mask, not by item.
    if (f.kind != JobOwnerFieldKind::LibraryOnly) {
      EXPECT_EQ(f.item, r.item) << i;
    }
  }
  static_assert(kJobOwnerFieldCount == kJcAttributeCount);
}

TEST_F(JobOwnerDataTest, SavedSecretsAreSealedAndPlainFieldsStayPlain) {
  FillAll();
  EXPECT_EQ(JobOwnerSaveItems(ctx(), kEveryItem), 0);
  for (const Field& f : kTextFields) {
    bool found = false;
    std::vector<BYTE> bytes = Data(f.name, &found);
    ASSERT_TRUE(found) << plat::ToUtf8(f.name);
    // Five of the ten texts are sealed. The authentication user name counts as a secret, while the
    // user code, the owner name and the user id do not.
    const bool sealed = f.item == item::kdmJOBPassword || f.item == item::kdmStoredPassword || f.item == kAuthUser ||
                        f.item == kAuthPassword || f.item == item::wdmAuthenticationNetworkKey;
    EXPECT_EQ(Contains(bytes, f.text), !sealed) << plat::ToUtf8(f.name) << "\n" << HexDump(bytes.data(), bytes.size());
    // A sealed value is larger than its item; a plain one is the item's bytes.
    const std::uint32_t size = ItemTypeSize(CtxFindItem(ctx(), f.item)->type);
    if (sealed)
      EXPECT_GT(bytes.size(), size);
    else
      EXPECT_EQ(bytes.size(), size);
  }
  EXPECT_EQ(Data(u"kdmTelLine"), (std::vector<BYTE>{2}));

  // The same context reads every value back.
  EmptyAll();
  EXPECT_EQ(JobOwnerLoadItems(ctx(), kEveryItem), 0);
  for (const Field& f : kTextFields) EXPECT_EQ(Text(f.item), f.text) << plat::ToUtf8(f.name);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmTelLine), 2u);
}

TEST_F(JobOwnerDataTest, WithoutFeatureZeroTheAuthenticationFieldsAreLeftAlone) {
  FillAll();
  ASSERT_EQ(EnvSwitchFeature0(0), 1);
  JobOwnerSaveItems(ctx(), kJobOwnerMaskAll);
  // Starting at true means the check fails if Data does not report the missing value.
  bool found = true;
  for (const char16_t* name : {u"wdmAuthenticationUserName", u"wdmAuthenticationPassword",
                               u"wdmAuthenticationNetworkKey"}) {
    Data(name, &found);
    EXPECT_FALSE(found) << plat::ToUtf8(name);
  }
  // The stored password is sealed too but does not depend on feature 0, so the same masked save
  // must have written it.
  Data(u"kdmStoredPassword", &found);
  EXPECT_TRUE(found);

  // Clearing and loading pass them by as well.
  JobOwnerClearItems(ctx(), kJobOwnerMaskAll);
  EXPECT_EQ(Text(item::kdmOwnerName), u"");
  EXPECT_EQ(Text(kAuthPassword), u"Secret-Pass");
  // Attribute 11, the network key, does have an item, so the call returns 0 and not
  // kJobOwnerNoItem although the text stays.
  EXPECT_EQ(JobOwnerClearItem(ctx(), 11), 0);
  EXPECT_EQ(Text(item::wdmAuthenticationNetworkKey), u"NetKey42");
  // The feature is on just long enough to store the authentication fields. With a value now in
  // printer data, the empty user name after the load shows that loading skipped it, not that there
  // was nothing to load.
  EnvSwitchFeature0(1);
  JobOwnerSaveItems(ctx(), kJobOwnerMaskAuthFields);
  Put(kAuthUser, u"");
  EnvSwitchFeature0(0);
  JobOwnerLoadItems(ctx(), kJobOwnerMaskAll);
  EXPECT_EQ(Text(kAuthUser), u"");
  // The owner name was saved first and cleared later, so its return proves that the load itself
  // ran.
  EXPECT_EQ(Text(item::kdmOwnerName), u"Carol");
}

TEST_F(JobOwnerDataTest, AttributesWithoutAnItemTouchNothing) {
  FillAll();
  JobOwnerSaveItems(ctx(), kJobOwnerMaskAll);
  EmptyAll();
  // 256 to 258 are the driver attributes the session set-up hands to the library; 12 and 0 have no
  // item either. Each single call must report that and not success.
  for (std::uint32_t attribute : {256u, 257u, 258u, 12u, 0u}) {
    EXPECT_EQ(JobOwnerLoadItem(ctx(), attribute), kJobOwnerNoItem) << attribute;
    EXPECT_EQ(JobOwnerSaveItem(ctx(), attribute), kJobOwnerNoItem) << attribute;
    EXPECT_EQ(JobOwnerClearItem(ctx(), attribute), kJobOwnerNoItem) << attribute;
  }
  // The masked call returns 0 even where the single calls return kJobOwnerNoItem. The items stay
  // empty although printer data holds their values.
  EXPECT_EQ(JobOwnerLoadItems(ctx(), kJobOwnerMaskDriverInfo), 0);
  for (const Field& f : kTextFields) EXPECT_EQ(Text(f.item), u"") << plat::ToUtf8(f.name);
}

TEST_F(JobOwnerDataTest, ClearingEmptiesTextsAndZeroesTheTelephoneLine) {
  FillAll();
  // Attribute 7 is the telephone line alone; the number beside it keeps its text.
  EXPECT_EQ(JobOwnerClearItem(ctx(), 7), 0);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmTelLine), 0u);
  EXPECT_EQ(Text(item::kdmTelNo), u"0123456");
  EXPECT_EQ(JobOwnerClearItems(ctx(), kJobOwnerMaskOwnerFields), 0);
  // The telephone number is not among the owner fields.
  for (const Field& f : kTextFields)
    EXPECT_EQ(Text(f.item), f.item == item::kdmUserCode || f.item == item::kdmTelNo ? f.text : u"")
        << plat::ToUtf8(f.name);
}

TEST_F(JobOwnerDataTest, OlderPlainValuesAndOverlongValuesEndInsideTheirItem) {
  // A stored password an older store kept as plain bytes.
  const char stored[9] = "pw123";
  SetData(u"kdmStoredPassword", REG_BINARY, stored, sizeof stored);
  // Plain values longer than their item, a telephone line of four bytes.
  std::string longName(40, 'N');
  SetData(u"kdmOwnerName", REG_BINARY, longName.data(), static_cast<DWORD>(longName.size()));
  std::string longCode = "123456789012";
  SetData(u"kdmUserCode", REG_BINARY, longCode.data(), static_cast<DWORD>(longCode.size()));
  // In little-endian order the stored bytes are 01 03 00 00. The item holds one byte, so the load
  // takes the first and the line becomes 1; the 03 must not spill into whatever follows the item.
  const DWORD line = 0x0301;
  SetData(u"kdmTelLine", REG_BINARY, &line, sizeof line);
  JobOwnerLoadItems(ctx(), kEveryItem);
  EXPECT_EQ(Text(item::kdmStoredPassword), u"pw123");
  // Of the 40 letters 16 fit the owner name, and below 8 of the 12 digits fit the user code.
  EXPECT_EQ(Text(item::kdmOwnerName), std::u16string(16, u'N'));
  EXPECT_EQ(Text(item::kdmUserCode), u"12345678");
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmTelLine), 1u);

  // The next save seals the password.
  JobOwnerSaveItems(ctx(), kJobOwnerMaskAll);
  std::vector<BYTE> bytes = Data(u"kdmStoredPassword");
  EXPECT_FALSE(Contains(bytes, u"pw123")) << HexDump(bytes.data(), bytes.size());
}

TEST_F(JobOwnerDataTest, MachineSealedValuesReachEveryUserAndUserSealedOnlyTheirOwner) {
  {
    AsUser system(u"SYSTEM");
    // Saved within the install scope as SYSTEM, the network key is sealed for the machine; the job
    // password saved further down, outside such a scope, is sealed for its user.
    InstallScope scope;
    Put(item::wdmAuthenticationNetworkKey, u"MachineKey");
    JobOwnerSaveItem(ctx(), 11);
  }
  {
    AsUser user(u"user");
    Put(item::kdmJOBPassword, u"mine");
    JobOwnerSaveItem(ctx(), 3);
    // All three users share one context, so both items are emptied first; otherwise the load could
    // pass on leftover texts.
    Put(item::wdmAuthenticationNetworkKey, u"");
    Put(item::kdmJOBPassword, u"");
    JobOwnerLoadItems(ctx(), kJobOwnerMaskAll);
    EXPECT_EQ(Text(item::wdmAuthenticationNetworkKey), u"MachineKey");
    EXPECT_EQ(Text(item::kdmJOBPassword), u"mine");
  }
  {
    AsUser other(u"other");
    // The leftover text tells two outcomes apart: a value that cannot be unsealed empties the item
    // and does not leave the old text standing.
    Put(item::kdmJOBPassword, u"stale");
    JobOwnerLoadItem(ctx(), 3);
    EXPECT_EQ(Text(item::kdmJOBPassword), u"");
    JobOwnerLoadItem(ctx(), 11);
    EXPECT_EQ(Text(item::wdmAuthenticationNetworkKey), u"MachineKey");
  }
  // A sealed value copied under another field's name does not unseal there.
  std::vector<BYTE> key = Data(u"wdmAuthenticationNetworkKey");
  // The network key is sealed for the machine and so opens for every user. Its failure under the
  // password's name is therefore due to the name, not to who is reading.
  SetData(u"wdmAuthenticationPassword", REG_BINARY, key.data(), static_cast<DWORD>(key.size()));
  Put(kAuthPassword, u"before");
  JobOwnerLoadItem(ctx(), 10);
  EXPECT_EQ(Text(kAuthPassword), u"");
}

TEST_F(JobOwnerDataTest, DirectCallsNeedAnOpenConnection) {
  InstallLibrary();
  // These calls return 0 with or without a connection, so the return value proves little; the
  // empty journal shows that nothing reached the library.
  EXPECT_EQ(JobOwnerNotify(ctx(), 9), 0);
  EXPECT_EQ(JobOwnerRequest(ctx(), 1), 0);
  EXPECT_EQ(JobOwnerRequestIfOn(ctx()), 0);
  std::uint32_t word = 5;
  EXPECT_EQ(JobOwnerBracket(ctx(), 2, 0), 0);
  EXPECT_EQ(JobOwnerQuery(ctx(), 9, &word), 0);
  EXPECT_TRUE(Journal().empty());

  JobOwnerOpenSession(ctx());
  EXPECT_EQ(JobOwnerNotify(ctx(), 9), 0);
  EXPECT_EQ(JobOwnerRequestIfOn(ctx()), 0);
  JobOwnerCloseSession(ctx());
  std::vector<std::string> j = Journal();
  EXPECT_TRUE(Has(j, "notify \"Office\" 9 -> 0"));
  // The language record: its size, then the language ids (none set here).
  EXPECT_TRUE(Has(j, "request \"Office\" 1 record=8,")) << ::testing::PrintToString(j);
}

TEST_F(JobOwnerDataTest, LanguageRecordBytes) {
  CtxSetItemValue(ctx(), item::kdmLanguageID, 0);
  JobOwnerLanguageRecord r = JobOwnerMakeLanguageRecord(ctx());
  std::uint16_t sub = 0;
  const std::uint16_t primary = ResGetPrimaryLangId(0, &sub);
  // The record is a four-byte size of 8, then the primary and the sub language as 16-bit words,
  // low byte first.
  BYTE expected[8] = {8, 0, 0, 0, static_cast<BYTE>(primary), static_cast<BYTE>(primary >> 8), static_cast<BYTE>(sub),
                      static_cast<BYTE>(sub >> 8)};
  EXPECT_EQ(std::memcmp(&r, expected, 8), 0) << HexDump(&r, 8);
}

TEST_F(JobOwnerDataTest, ProbeFindsAUsableLibraryAndLeavesNothingOpen) {
  EXPECT_EQ(JobOwnerProbe(ctx()), 0);  // no library
  InstallLibrary();
  EXPECT_EQ(JobOwnerProbe(ctx()), 1);
  // The probe loads the library and opens a session to find out, so it has to release both again,
  // whatever the answer.
  EXPECT_EQ(ctx()->work->jobControl.module, nullptr);
  EXPECT_EQ(ctx()->work->jobControl.session, 0u);
  InstallLibrary("[Test]\nFailOpen=1\n");
  EXPECT_EQ(JobOwnerProbe(ctx()), 0);
  InstallLibrary("[Test]\nVersion=600\n");
  EXPECT_EQ(JobOwnerProbe(ctx()), 0);
  EXPECT_EQ(ctx()->work->jobControl.module, nullptr);
}

// Without a usable library the session set-up clears the user-code flags and
// seeds the user code from the administrator's printer data.
TEST_F(JobOwnerDataTest, InitSessionWithoutAUsableLibrarySeedsTheUserCode) {
  // The case without a library must come first: once installed, the file stays in the driver
  // directory for the later passes.
  const char* setups[] = {nullptr, "[Test]\nFailOpen=1\n", "[Test]\nVersion=600\n"};
  const BYTE one = 1;
  SetData(u"ServerUse", REG_BINARY, &one, 1);
  SetData(u"UserCodeUse", REG_BINARY, &one, 1);
  // Nine bytes: four digits, the four written zeros and the literal's own terminator.
  SetData(u"UserCode", REG_BINARY, "2468\0\0\0\0", 9);
  for (const char* setup : setups) {
    if (setup != nullptr) InstallLibrary(setup);
    // Flags and code are set back on each pass, so that a result left by the pass before cannot
    // satisfy the checks.
    CtxSetItemValue(ctx(), item::kdmUserCodeGet, 1);
    CtxSetItemValue(ctx(), item::kdmUserCodeDLL, 1);
    Put(item::kdmUserCode, u"");
    JobOwnerInitSession(ctx());
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmUserCodeGet), 0u) << (setup ? setup : "no library");
    EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmUserCodeDLL), 0u);
    EXPECT_EQ(Text(item::kdmUserCode), u"2468");
    EXPECT_EQ(ctx()->work->jobControl.module, nullptr);
  }
}

TEST_F(JobOwnerDataTest, InitSessionWithTheLibraryHandsItTheDriverAttributes) {
  InstallLibrary();
  Put(item::kdmUserCode, u"");
  JobOwnerInitSession(ctx());
  std::vector<std::string> j = Journal();
  for (const char* line : {"set \"Office\" 256 kind=1", "set \"Office\" 257 kind=1", "set \"Office\" 258 kind=4"})
    EXPECT_TRUE(Has(j, line)) << line << "\n" << ::testing::PrintToString(j);
  // The space after the 1 matters: the user code's attribute must not be set, while longer numbers
  // starting with 1 would be no fault.
  EXPECT_FALSE(Has(j, "set \"Office\" 1 "));
  EXPECT_EQ(Text(item::kdmUserCode), u"");
}

TEST_F(JobOwnerDataTest, NeedsAttr9FollowsThePropertyWord) {
  InstallLibrary();
  EXPECT_EQ(JobOwnerNeedsAttr9(ctx()), 0);
  // 0x100 gives 1 while 0xFF, further down, gives 0: bits in the low byte alone do not ask for the
  // attribute. The journal shows the same word as 256.
  SetProperty9(0x100);
  EXPECT_EQ(JobOwnerNeedsAttr9(ctx()), 1);
  EXPECT_EQ(ctx()->work->jobControl.module, nullptr);
  std::vector<std::string> j = Journal();
  // The query runs between two bracket calls, the second with the first one's arguments swapped.
  // The journal check finds each line but does not test their order.
  EXPECT_TRUE(Has(j, "bracket \"Office\" 2 0"));
  EXPECT_TRUE(Has(j, "query \"Office\" 9 -> 0 word=256"));
  EXPECT_TRUE(Has(j, "bracket \"Office\" 0 2"));
  SetProperty9(0xFF);
  EXPECT_EQ(JobOwnerNeedsAttr9(ctx()), 0);
  // With feature 0 off the answer is 0 even for the word that gave 1 before.
  EnvSwitchFeature0(0);
  SetProperty9(0x100);
  EXPECT_EQ(JobOwnerNeedsAttr9(ctx()), 0);
}

TEST_F(JobOwnerDataTest, ServerUserCodeAndTheUserDefaults) {
  // A remote printer takes neither.
  ctx()->work->serverKind = 1;
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 0);
  ctx()->work->serverKind = 0;

  // "ServerUse" without "UserCode": used as stored, the code empty.
  const BYTE one = 1;
  SetData(u"ServerUse", REG_BINARY, &one, 1);
  SetData(u"UserCodeUse", REG_BINARY, &one, 1);
  // The old text shows that a missing "UserCode" empties the item and does not just leave it
  // alone.
  Put(item::kdmLogCode, u"old");
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 1);
  EXPECT_EQ(Text(item::kdmLogCode), u"");
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmLogCodeUse), 1u);

  // Without "ServerUse" the user's defaults apply: a first call writes them.
  std::u16string serverUse = u"ServerUse";
  // DeletePrinterDataW takes a non-const string, hence the writable copy of the name.
  ASSERT_EQ(DeletePrinterDataW(printer_, serverUse.data()), static_cast<DWORD>(ERROR_SUCCESS));
  WCHAR ini[kMaxPathChars] = {};
  ASSERT_GT(EnvMakeSettingsPath(ini, kMaxPathChars, u"QX44L754.ini", ctx()), 0);
  // Writing a profile file does not create its directories, and the call under test has to write
  // its defaults there.
  std::filesystem::create_directories(std::filesystem::path(machine_.Host(ini)).parent_path());
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 1);
  // "UserCodeUse" is still 1 in printer data, yet the result is 0: without "ServerUse" it is not
  // consulted.
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmLogCodeUse), 0u);
  EXPECT_EQ(Text(item::kdmLogCode), u"");
  WCHAR buf[32] = {};
  // The default "?" tells a missing key from one that was written as 0.
  GetPrivateProfileStringW(u"Office", u"UserCode", u"?", buf, 32, ini);
  EXPECT_EQ(std::u16string(buf), u"0");

  // The user's own code.
  WritePrivateProfileStringW(u"Office", u"UserCode", u"1", ini);
  WritePrivateProfileStringW(u"Office", u"UserCodeString", u"1357", ini);
  WritePrivateProfileStringW(u"Office", u"UserCodeFIX", u"1", ini);
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmLogCodeUse), 1u);
  // The user's code goes into both kdmLogCode and kdmDllLogCode.
  EXPECT_EQ(Text(item::kdmLogCode), u"1357");
  EXPECT_EQ(Text(item::kdmDllLogCode), u"1357");
  EXPECT_EQ(CtxGetFlagByte(ctx(), DmFlagByte::UserCodeFIX), 1);

  // "ServerUse" 0 is no different from an absent one.
  const BYTE zero = 0;
  SetData(u"ServerUse", REG_BINARY, &zero, 1);
  // Emptied first, so the code found afterwards must have been read from the user's file again.
  Put(item::kdmLogCode, u"");
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 1);
  EXPECT_EQ(Text(item::kdmLogCode), u"1357");

  // Without the printer's keys the most recent code is offered, not used.
  WritePrivateProfileStringW(u"Office", nullptr, nullptr, ini);
  WritePrivateProfileStringW(u"TARVO UserCode", u"MRUUserCode", u"9999", ini);
  EXPECT_EQ(UserCodeLoadServerData(ctx()), 1);
  EXPECT_EQ(CtxGetItemValue(ctx(), item::kdmLogCodeUse), 0u);
  EXPECT_EQ(Text(item::kdmLogCode), u"9999");
  // The offered code is also written back to the printer's section, so later calls find it there.
  GetPrivateProfileStringW(u"Office", u"UserCodeString", u"?", buf, 32, ini);
  EXPECT_EQ(std::u16string(buf), u"9999");
}

}  // namespace
}  // namespace kvdltest

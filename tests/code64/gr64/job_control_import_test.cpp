// The job-control import of the document's start against the package's
// stand-in in the driver directory: which attributes reach which items, the
// user-name gate, the login password through the transform in both modes,
// a result too long for its item, a missing library, and how texts set by
// escape before the start fare.
#include <cstring>
#include <string>
#include <vector>

#include "code64/gr64/doc_settings.h"
#include "code64/gr64/gr_escape.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "gr_fixture.h"
#include "support/print_machine.h"

namespace kvdltest {
namespace {

// The stand-in's documented transform: hex of each byte XOR the key, then
// "J1" in front.
std::string Transformed(const std::string& password, const std::string& key) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out = "J1";
  for (std::size_t i = 0; i < password.size(); ++i) {
    auto b = static_cast<unsigned char>(password[i] ^ key[i % key.size()]);
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

class JobControlImportTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
  }
  void TearDown() override {
    if (job_) EndDocPrinter(printer_);
    if (library_) FreeLibrary(library_);
    GrTest::TearDown();
  }
  // The stand-in installed, and an attribute stored for the calling user
  // through it.
  void SetAttribute(std::uint32_t attribute, const std::u16string& text) {
    if (!library_) {
      InstallDll(machine_, "QXOJC64.DLL", u"QXOJC64.DLL");
      library_ = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
      ASSERT_NE(library_, nullptr);
    }
    auto get = reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(library_, kJobControlGetExport));
    ASSERT_NE(get, nullptr);
    void* table = nullptr;
    ASSERT_EQ(get(517, &table), 0u);
    auto* jc = static_cast<JobControlInterface*>(table);
    std::uint64_t session = 0;
    ASSERT_EQ(jc->open(u"P", &session), 0u);
    EXPECT_EQ(jc->setAttribute(session, attribute, JcKindText, text.c_str(),
                               static_cast<std::uint32_t>((text.size() + 1) * sizeof(WCHAR))),
              0u);
    jc->close(session);
  }
  void SetAll(const std::u16string& password) {
    const std::u16string texts[] = {u"1234", u"Owner", u"jobpw", u"uid", u"Report", u"0123", u"2",
                                    u"stpw",  u"AuthUser", password, u"NetKey"};
    for (std::uint32_t a = 1; a <= 11; ++a) SetAttribute(a, texts[a - 1]);
  }
  void SetSecureMode(DWORD value) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string name = u"P", value_name = u"AuthenticationSecureMode";
    ASSERT_TRUE(OpenPrinterW(name.data(), &admin, &defaults));
    EXPECT_EQ(SetPrinterDataW(admin, value_name.data(), REG_DWORD, reinterpret_cast<LPBYTE>(&value), sizeof value),
              static_cast<DWORD>(ERROR_SUCCESS));
    ClosePrinter(admin);
    plat::SetThreadIdentity(saved);
  }
  std::string Text(std::uint16_t id) {
    SettingsItem* item = CtxFindItem(pdev_->settings, id);
    const BYTE* field = CtxGetItemAddress(pdev_->settings, item);
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), ItemTypeSize(item->type)));
  }
  void SetText(std::uint16_t id, const char* text) {
    CtxWriteItemValue(pdev_->settings, CtxFindItem(pdev_->settings, id), reinterpret_cast<std::uintptr_t>(text));
  }
  DWORD StartJob() {
    DOC_INFO_1W doc{};
    std::u16string name = u"Doc";
    doc.pDocName = name.data();
    job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    return job_;
  }
  SURFOBJ* Surface() {
    so_.dhpdev = pdev_;
    return &so_;
  }

  HMODULE library_ = nullptr;
  DWORD job_ = 0;
  SURFOBJ so_{};
};

TEST_F(JobControlImportTest, TheDocumentsAttributesReachTheirItems) {
  ASSERT_NE(Enable(), nullptr);
  SetAll(u"login");
  SetText(item::kdmTelNo, "555");
  CtxSetItemValue(pdev_->settings, item::kdmTelLine, 1);
  ASSERT_NE(StartJob(), 0u);
  EXPECT_EQ(JobLoadJobControlItems(pdev_->settings, printer_, job_, kJobImportMask), 1);
  const std::pair<std::uint16_t, std::string> expected[] = {
      {item::kdmUserCode, "1234"},
      {item::kdmOwnerName, "Owner"},
      {item::kdmJOBPassword, "jobpw"},
      {item::kdmUserID, "uid"},
      {item::kdmDocumentName, "Report"},
      {item::kdmStoredPassword, "stpw"},
      {item::wdmAuthenticationUserName, "AuthUser"},
      {item::wdmAuthenticationNetworkKey, "NetKey"},
      {item::wdmAuthenticationPassword, Transformed("login", "KVDL")},
      {item::kdmTelNo, "555"},  // attributes 6 and 7 are not asked for
  };
  for (const auto& [id, text] : expected) EXPECT_EQ(Text(id), text) << id;
  EXPECT_EQ(CtxGetItemValue(pdev_->settings, item::kdmTelLine), 1u);

  // With every bit, the telephone number and line come too.
  EXPECT_EQ(JobLoadJobControlItems(pdev_->settings, printer_, job_, 0x38FF), 1);
  EXPECT_EQ(Text(item::kdmTelNo), "0123");
  EXPECT_EQ(CtxGetItemValue(pdev_->settings, item::kdmTelLine), 2u);
}

// A job owned by "UNKNOWN" is gated by the calling user's name instead.
TEST_F(JobControlImportTest, AnUnknownOwnerFallsBackToTheCallersName) {
  ASSERT_NE(Enable(), nullptr);
  SetAttribute(2, u"Owner");
  std::u16string saved = plat::ThreadIdentity();
  plat::SetThreadIdentity(u"UNKNOWN");
  ASSERT_NE(StartJob(), 0u);
  plat::SetThreadIdentity(saved);
  EXPECT_EQ(JobLoadJobControlItems(pdev_->settings, printer_, job_, kJobImportMask), 1);
  EXPECT_EQ(Text(item::kdmOwnerName), "Owner");
}

TEST_F(JobControlImportTest, SecureModeKeysTheTransformWithUserAndNetworkKey) {
  ASSERT_NE(Enable(), nullptr);
  SetAll(u"login");
  EXPECT_EQ(JobReadSecureMode(printer_), 0);
  SetSecureMode(2);  // bit 0 clear
  EXPECT_EQ(JobReadSecureMode(printer_), 0);
  SetSecureMode(3);
  EXPECT_EQ(JobReadSecureMode(printer_), 1);
  JobImportJobControl(pdev_->settings, printer_, 0);
  EXPECT_EQ(Text(item::wdmAuthenticationPassword), Transformed("login", "AuthUserNetKey"));
}

// The result must fit item 1113 with its terminator: 192 bytes do, 200 do
// not and leave the item as it was.
TEST_F(JobControlImportTest, ALoginPasswordTooLongForItsItemLeavesItAlone) {
  ASSERT_NE(Enable(), nullptr);
  SetAttribute(10, std::u16string(95, u'a'));
  JobImportJobControl(pdev_->settings, printer_, 0);
  const std::string fits = Transformed(std::string(95, 'a'), "KVDL");
  ASSERT_EQ(fits.size(), 192u);
  EXPECT_EQ(Text(item::wdmAuthenticationPassword), fits);
  SetAttribute(10, std::u16string(99, u'b'));
  JobImportJobControl(pdev_->settings, printer_, 0);
  EXPECT_EQ(Text(item::wdmAuthenticationPassword), fits);
}

// Texts longer than their row are cut to it, in whole characters.
TEST_F(JobControlImportTest, LongAttributesAreCutToTheirRow) {
  ASSERT_NE(Enable(), nullptr);
  SetAttribute(2, u"An owner name far longer than sixteen");
  SetAttribute(1, u"123456789012");
  JobImportJobControl(pdev_->settings, printer_, 0);
  EXPECT_EQ(Text(item::kdmOwnerName), "An owner name fa");
  EXPECT_EQ(Text(item::kdmUserCode), "12345678");
}

TEST_F(JobControlImportTest, WithoutTheLibraryTheItemsStayAndTheDocumentStarts) {
  ASSERT_NE(Enable(), nullptr);
  SetText(item::kdmOwnerName, "Before");
  EXPECT_EQ(JobLoadJobControlItems(pdev_->settings, printer_, 0, kJobImportMask), 0);
  ASSERT_NE(StartJob(), 0u);
  const char owner[] = "ByEscape";
  ASSERT_EQ(DrvEscape(Surface(), GrEscOwnerName, sizeof owner, const_cast<char*>(owner), 0, nullptr), 1u);
  ASSERT_TRUE(DrvStartDoc(Surface(), nullptr, job_)) << GetLastError();
  EXPECT_EQ(Text(item::kdmOwnerName), "ByEscape");
  EXPECT_TRUE(DrvEndDoc(Surface(), 0));
}

// An owner set by escape before the start survives the merge when the
// library has none, and gives way to the library's.
TEST_F(JobControlImportTest, AnEscapeOwnerGivesWayToTheLibrarysOwner) {
  ASSERT_NE(Enable(), nullptr);
  SetAttribute(1, u"77");
  ASSERT_NE(StartJob(), 0u);
  const char owner[] = "ByEscape";
  ASSERT_EQ(DrvEscape(Surface(), GrEscOwnerName, sizeof owner, const_cast<char*>(owner), 0, nullptr), 1u);
  ASSERT_TRUE(DrvStartDoc(Surface(), nullptr, job_)) << GetLastError();
  EXPECT_EQ(Text(item::kdmOwnerName), "ByEscape");
  EXPECT_EQ(Text(item::kdmUserCode), "77");
  EXPECT_TRUE(DrvEndDoc(Surface(), 0));
  EndDocPrinter(printer_);
  job_ = 0;

  SetAttribute(2, u"FromLibrary");
  ASSERT_NE(Enable(), nullptr);
  ASSERT_NE(StartJob(), 0u);
  ASSERT_EQ(DrvEscape(Surface(), GrEscOwnerName, sizeof owner, const_cast<char*>(owner), 0, nullptr), 1u);
  ASSERT_TRUE(DrvStartDoc(Surface(), nullptr, job_)) << GetLastError();
  EXPECT_EQ(Text(item::kdmOwnerName), "FromLibrary");
  EXPECT_TRUE(DrvEndDoc(Surface(), 0));
}

// One process serves job after job on the printer. Nothing one job imported
// reaches a later job's context, which may come back from the context cache:
// not for the same user once the library has forgotten the values, not for
// another user.
TEST_F(JobControlImportTest, ALaterJobCarriesNothingOfAnEarlierJobsTexts) {
  const std::uint16_t perJob[] = {item::kdmUserID,          item::kdmUserCode,         item::kdmOwnerName,
                                  item::kdmDocumentName,    item::kdmJOBPassword,      item::kdmStoredPassword,
                                  item::kdmTelNo,           item::wdmAuthenticationUserName,
                                  item::wdmAuthenticationPassword, item::wdmAuthenticationNetworkKey};
  const std::u16string first = plat::ThreadIdentity();
  for (const std::u16string& second : {first, std::u16string(u"bob")}) {
    ASSERT_NE(Enable(), nullptr);
    SetAll(u"login");
    ASSERT_NE(StartJob(), 0u);
    ASSERT_TRUE(DrvStartDoc(Surface(), nullptr, job_)) << GetLastError();
    EXPECT_EQ(Text(item::kdmOwnerName), "Owner");
    const SettingsContext* used = pdev_->settings;
    EXPECT_TRUE(DrvEndDoc(Surface(), 0));
    EndDocPrinter(printer_);
    job_ = 0;
    Disable();
    // The library forgets the first job's values.
    for (std::uint32_t a = 1; a <= 11; ++a) SetAttribute(a, u"");

    plat::SetThreadIdentity(second);
    ASSERT_NE(Enable(), nullptr);
    // The same user's next job gets the parked context back.
    if (second == first) {
      EXPECT_EQ(pdev_->settings, used);
    }
    ASSERT_NE(StartJob(), 0u);
    ASSERT_TRUE(DrvStartDoc(Surface(), nullptr, job_)) << GetLastError();
    for (std::uint16_t id : perJob) EXPECT_EQ(Text(id), "") << plat::ToUtf8(second) << " item " << id;
    EXPECT_TRUE(DrvEndDoc(Surface(), 0));
    EndDocPrinter(printer_);
    job_ = 0;
    Disable();
    plat::SetThreadIdentity(first);
  }
}

}  // namespace
}  // namespace kvdltest

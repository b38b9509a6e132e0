// The document properties without a window on a printer of the sample
// model: the size answers, the copy into the caller's layout, the collate
// fields, the merge of a caller's DEVMODE as outside input, the output size
// the caller gave, the owner items and secrets kept out of the copy, and the
// DEVMODE conversion core.
#include "code64/ui64/entry/document_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/convert_devmode.h"
#include "code64/ui64/entry/dll_module.h"
#include "code64/ui64/entry/document_commit.h"
#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "platform/modules/modules.h"
#include "platform/spooler/spooler_fixture.h"
#include "platform/text/machine.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

KVDL_EXPORT BOOL DllMain(HINSTANCE module, DWORD reason, LPVOID);

namespace kvdltest {
namespace {

// Sorting offered: the sort types 0 and 1 allowed.
int SortOffered(SettingsContext*, std::uint16_t, std::int32_t capacity, std::int32_t* values, std::int32_t* count) {
  *count = 2;
  if (values == nullptr || capacity < 2) return 1;
  values[0] = 0;
  values[1] = 1;
  return 0;
}

class DocumentPropertiesTest : public SampleUiUserTest {
 protected:
  void TearDown() override {
    if (ctx_ != nullptr) CtxReleaseAs(ctx_, CtxReleaseDestroy);
    SampleUiUserTest::TearDown();
  }

  // A context of the printer of the given kind (the sheets' by default).
  SettingsContext* Open(std::uint32_t kind = CallerKindUi) {
    ctx_ = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(kind), nullptr);
    EXPECT_NE(ctx_, nullptr);
    return ctx_;
  }
  // A whole DEVMODE of the model, as a context of the printer makes it,
  // with some number items and texts set.
  std::vector<BYTE> ModelDevmode(std::initializer_list<std::pair<std::uint16_t, std::uint64_t>> items,
                                 std::initializer_list<std::pair<std::uint16_t, const WCHAR*>> texts = {}) {
    SettingsContext* ctx = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindUi), nullptr);
    EXPECT_NE(ctx, nullptr);
    if (ctx == nullptr) return {};
    for (const auto& [id, value] : items) CtxSetItemValue(ctx, id, value);
    for (const auto& [id, text] : texts) CtxSetItemText(ctx, CtxFindItem(ctx, id), text);
    std::vector<BYTE> dm(ctx->block, ctx->block + kDmTotalSize);
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    return dm;
  }
  static DEVMODEW* Dm(std::vector<BYTE>& bytes) { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  // The text in the bytes, stored wide or narrow.
  static bool Holds(const std::vector<BYTE>& bytes, const std::u16string& text) {
    const auto* b = reinterpret_cast<const BYTE*>(text.data());
    std::string narrow(text.begin(), text.end());
    return std::search(bytes.begin(), bytes.end(), b, b + text.size() * sizeof(WCHAR)) != bytes.end() ||
           std::search(bytes.begin(), bytes.end(), narrow.begin(), narrow.end()) != bytes.end();
  }
  LONG Properties(DEVMODEW* out, DEVMODEW* in, DWORD mode) {
    return DrvDocumentProperties(nullptr, printer_, nullptr, out, in, mode);
  }

  SettingsContext* ctx_ = nullptr;
};

TEST_F(DocumentPropertiesTest, SizeRequestsTouchNoPrinter) {
  // A handle that is no printer shows that nothing is opened.
  HANDLE bogus = reinterpret_cast<HANDLE>(0x4321);
  std::vector<BYTE> out(kDmTotalSize);
  EXPECT_EQ(DrvDocumentProperties(nullptr, bogus, nullptr, Dm(out), nullptr, 0), 1236);
  EXPECT_EQ(DrvDocumentProperties(nullptr, bogus, nullptr, nullptr, nullptr, DM_COPY), 1236);
  EXPECT_EQ(DrvAdvancedDocumentProperties(nullptr, bogus, nullptr, nullptr, nullptr), 1236);
  DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, bogus, nullptr, nullptr, nullptr, 0, DM_COPY};
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1236);
  EXPECT_EQ(header.cbOut, 1236u);
}

// A sheet record without its header is refused and writes nothing (the
// sheets themselves are the property-sheet tests').
TEST_F(DocumentPropertiesTest, ASheetRecordWithoutItsHeaderIsRefused) {
  PROPSHEETUI_INFO info{};
  info.Reason = PROPSHEETUI_REASON_INIT;
  EXPECT_EQ(DrvDocumentPropertySheets(&info, 0), -1);
  EXPECT_EQ(info.UserData, 0u);
}

TEST_F(DocumentPropertiesTest, CopyWithoutInputIsTheContextsDevmode) {
  std::vector<BYTE> out(kDmTotalSize, 0xEE);
  EXPECT_EQ(Properties(Dm(out), nullptr, DM_COPY), IDOK);
  std::vector<BYTE> own = ModelDevmode({});
  EXPECT_EQ(Dm(out)->dmSize, 220);
  EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
  EXPECT_EQ(DmGetPrivSignature(Dm(out)), kDmPrivSignatureValue);
  EXPECT_EQ(Dm(out)->dmPaperSize, Dm(own)->dmPaperSize);
  EXPECT_EQ(Dm(out)->dmCopies, Dm(own)->dmCopies);
}

TEST_F(DocumentPropertiesTest, ModifyTakesTheCallersFieldsAndCopiesBack) {
  std::vector<BYTE> in = ModelDevmode({});
  Dm(in)->dmCopies = 3;
  Dm(in)->dmDuplex = 2;
  Dm(in)->dmFields |= DM_COPIES | DM_DUPLEX;
  std::vector<BYTE> out(kDmTotalSize);
  EXPECT_EQ(Properties(Dm(out), Dm(in), DM_MODIFY | DM_COPY), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 3);
  EXPECT_EQ(Dm(out)->dmDuplex, 2);
}

TEST_F(DocumentPropertiesTest, AForeignDevmodeGivesItsPublicFieldsOnly) {
  std::vector<BYTE> own = ModelDevmode({});
  std::vector<BYTE> foreign = ModelDevmode({});
  Dm(foreign)->dmCopies = 5;
  Dm(foreign)->dmFields |= DM_COPIES;
  std::memset(foreign.data() + kDmPublicSize, 0x5A, kDmPrivateSize);  // another driver's private part
  std::vector<BYTE> out(kDmTotalSize);
  EXPECT_EQ(Properties(Dm(out), Dm(foreign), DM_MODIFY | DM_COPY), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 5);
  EXPECT_EQ(DmGetPrivSignature(Dm(out)), kDmPrivSignatureValue);
  EXPECT_EQ(DmGetPrivVersion(Dm(out)), DmGetPrivVersion(Dm(own)));
}

TEST_F(DocumentPropertiesTest, CallerHeadersAreOutsideInput) {
  // A private part claimed far longer than the buffer is read only up to
  // the driver's whole DEVMODE (the sanitizer build sees any read past it).
  std::vector<BYTE> longClaim = ModelDevmode({});
  Dm(longClaim)->dmDriverExtra = 60000;
  Dm(longClaim)->dmCopies = 4;
  Dm(longClaim)->dmFields |= DM_COPIES;
  std::vector<BYTE> out(kDmTotalSize);
  EXPECT_EQ(Properties(Dm(out), Dm(longClaim), DM_MODIFY | DM_COPY), IDOK);
  EXPECT_EQ(Dm(out)->dmCopies, 4);
  EXPECT_LE(static_cast<std::uint32_t>(Dm(out)->dmSize) + Dm(out)->dmDriverExtra, kDmTotalSize);
  // A header too short for the fields the merge reads is refused untouched.
  std::vector<BYTE> shortHeader = ModelDevmode({});
  Dm(shortHeader)->dmSize = 20;
  std::vector<BYTE> untouched(kDmTotalSize, 0xEE);
  EXPECT_EQ(Properties(Dm(untouched), Dm(shortHeader), DM_MODIFY | DM_COPY), -1);
  EXPECT_EQ(untouched, std::vector<BYTE>(kDmTotalSize, 0xEE));
}

TEST_F(DocumentPropertiesTest, TheCallersOutputSizeBoundsTheCopy) {
  std::vector<BYTE> out(kDmTotalSize, 0xEE);
  DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, nullptr, nullptr, Dm(out), 1000, DM_COPY};
  SetLastError(0);
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(out, std::vector<BYTE>(kDmTotalSize, 0xEE));
  EXPECT_EQ(header.cbOut, 1236u);
  // A caller whose DEVMODE is the 3.51 layout needs only its 1204 bytes.
  std::vector<BYTE> in(kDmTotalSize);
  Dm(in)->dmSpecVersion = 0x320;
  Dm(in)->dmSize = 188;
  Dm(in)->dmDriverExtra = 1016;
  header.pdmIn = Dm(in);
  header.cbOut = 1204;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(Dm(out)->dmSize, 188);
  EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 1204, out.end()), std::vector<BYTE>(32, 0xEE));
  // A public part too short to hold dmCollate gets no collate fields: not a
  // byte past its 80.
  Dm(in)->dmSize = 80;
  Dm(in)->dmDriverExtra = 0;
  std::fill(out.begin(), out.end(), 0xEE);
  header.cbOut = 80;
  EXPECT_EQ(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 1);
  EXPECT_EQ(Dm(out)->dmSize, 80);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 80, out.end()), std::vector<BYTE>(kDmTotalSize - 80, 0xEE));
}

TEST_F(DocumentPropertiesTest, OwnerItemsAndSecretsNeverLeaveInTheCopy) {
  std::vector<BYTE> in =
      ModelDevmode({}, {{item::kdmUserCode, u"U1234"}, {item::kdmJOBPassword, u"Pw9876"}});
  ASSERT_TRUE(Holds(in, u"Pw9876"));
  std::vector<BYTE> out(kDmTotalSize);
  EXPECT_EQ(Properties(Dm(out), Dm(in), DM_MODIFY | DM_COPY), IDOK);
  EXPECT_FALSE(Holds(out, u"Pw9876"));
  EXPECT_FALSE(Holds(out, u"U1234"));
}

// The terminal-services test DLL of the driver directory: its answer and how
// often it was asked.
int g_docPropsTsAnswer = 1;
int g_docPropsTsAsked = 0;
int DocPropsTsExport() { return ++g_docPropsTsAsked, g_docPropsTsAnswer; }

void Unrelated() {}

// The UserEnv.dll the calls without a window hold serves the per-user
// folder lookups until the DLL's detach frees it; after that a load finds
// whatever module is there (here one without the export: no folder).
TEST_F(DocumentPropertiesTest, TheUserEnvHeldByTheCallsIsGivenUpAtDetach) {
  // The DLL's own attach and detach stand in for the fixture's.
  CtxProcessDetach();
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  UiHoldUserEnv();
  WCHAR buf[kMaxPathChars] = {};
  EXPECT_EQ(EnvGetUserProfileDirEx(buf, kMaxPathChars, printer_, 1), 1);
  EXPECT_EQ(std::u16string(buf), u"C:\\Users\\user");
  DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  plat::RegisterModule(u"UserEnv.dll", {{"Unrelated", reinterpret_cast<void*>(&Unrelated)}});
  EXPECT_EQ(EnvGetUserProfileDirEx(buf, kMaxPathChars, printer_, 1), 0);
  EXPECT_EQ(std::u16string(buf), u"");
  plat::UnregisterModule(u"UserEnv.dll");
  // The fixture's attach again, for its tear-down.
  CtxProcessAttach(CtxLibraryHost::Ui);
}

// On a terminal server one call asks the test DLL once for both the
// remote-status test and kdmTSE, and the next call asks it again: a changed
// answer shows in the next output.
TEST_F(DocumentPropertiesTest, EachCallAsksTheTerminalServerTestOnce) {
  plat::MachineFacts facts = plat::Facts();
  facts.osMajor = 10;
  facts.server = true;
  facts.terminalServer = true;
  ASSERT_TRUE(plat::SetFacts(facts));
  WCHAR dir[kPathChars];
  std::u16string driverDir = PrnGetDriverDir(printer_, dir);
  ASSERT_FALSE(driverDir.empty());
  driverDir.pop_back();  // the loader's folder has no final backslash
  plat::RegisterModule(kTerminalServerDll,
                       {{kTerminalServerExport, reinterpret_cast<void*>(&DocPropsTsExport)}}, nullptr, nullptr, 0,
                       driverDir);
  EnvResetCachedAnswers();
  // The per-process answer made here must not reach the tests after this.
  struct Forget {
    ~Forget() {
      plat::UnregisterModule(kTerminalServerDll);
      EnvResetCachedAnswers();
    }
  } forget;
  std::vector<BYTE> in = ModelDevmode({});
  Dm(in)->dmCopies = 3;
  Dm(in)->dmFields |= DM_COPIES;
  std::vector<BYTE> out(kDmTotalSize);
  struct Step {
    int answer;
    BYTE tse;
  };
  // The first call also sets the user up (the per-process answer is made
  // then); the later ones are the parked context's.
  g_docPropsTsAnswer = 1;
  ASSERT_EQ(Properties(Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
  for (const Step& step : {Step{1, 1}, Step{2, 0}, Step{1, 1}, Step{0, 0}}) {
    g_docPropsTsAnswer = step.answer;
    g_docPropsTsAsked = 0;
    std::memset(out.data(), 0xEE, out.size());
    ASSERT_EQ(Properties(Dm(out), Dm(in), DM_IN_BUFFER | DM_OUT_BUFFER), IDOK);
    EXPECT_EQ(DmGetTSE(Dm(out)), step.tse) << "DLL answer " << step.answer;
    EXPECT_EQ(Dm(out)->dmCopies, 3);
    EXPECT_EQ(g_docPropsTsAsked, 1) << "DLL answer " << step.answer;
  }
}

// The companion tools are read once a call (the stamps and the merge share
// the answer), and a change between calls is seen by the next one, through
// the runner and through the spooler's header road (which lends the call the
// printer record it fetched).
TEST_F(DocumentPropertiesTest, EachCallSeesTheCompanionToolsAsTheyAre) {
  const auto setTool = [](const WCHAR* key, const WCHAR* name, DWORD value) {
    AsUser admin(u"admin");
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value),
              ERROR_SUCCESS);
    RegCloseKey(k);
  };
  std::vector<BYTE> in = ModelDevmode({});
  Dm(in)->dmCopies = 3;
  Dm(in)->dmFields |= DM_COPIES;
  std::vector<BYTE> out(kDmTotalSize);
  const DWORD mode = DM_IN_BUFFER | DM_OUT_BUFFER;
  ASSERT_EQ(Properties(Dm(out), Dm(in), mode), IDOK);  // sets the user up, parks the context
  struct Step {
    DWORD binder, preview;
    bool header;  // through the header road, else the runner
  };
  const Step steps[] = {{1, 0, false}, {0, 1, false}, {1, 1, true}, {0, 0, true}, {1, 0, true}};
  for (const Step& step : steps) {
    setTool(kJobBinderRegKey, kJobBinderRegValue, step.binder);
    setTool(kPreviewRegKey, kPreviewRegValue, step.preview);
    std::memset(out.data(), 0xEE, out.size());
    if (step.header) {
      DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, printer_, nullptr, Dm(in), Dm(out), 0, mode};
      ASSERT_GT(DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header)), 0);
    } else {
      ASSERT_EQ(Properties(Dm(out), Dm(in), mode), IDOK);
    }
    const std::string what = "binder " + std::to_string(step.binder) + ", preview " + std::to_string(step.preview) +
                             (step.header ? ", header road" : ", runner");
    EXPECT_EQ(out[static_cast<std::size_t>(DmFlagByte::JBInstalled)], step.binder) << what;
    EXPECT_EQ(out[static_cast<std::size_t>(DmFlagByte::VLInstalled)], step.preview) << what;
    EXPECT_EQ(Dm(out)->dmCopies, 3) << what;
  }
}

TEST_F(DocumentPropertiesTest, OutputLayoutFollowsASmallerInput) {
  struct Case {
    std::uint64_t hidden3;
    WORD extra;
  } cases[] = {{1, 1016}, {0, 0}};
  for (const Case& c : cases) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    CtxSetItemValue(ctx, item::kdmHidden3Func0, c.hidden3);
    std::vector<BYTE> in(kDmTotalSize);
    Dm(in)->dmSize = 188;
    Dm(in)->dmDriverExtra = 0;
    std::vector<BYTE> out(kDmTotalSize, 0xEE);
    EXPECT_EQ(UiCopyDevmodeOut(reinterpret_cast<DEVMODEW*>(ctx->block), Dm(in), Dm(out), ctx), UiCopyDone);
    EXPECT_EQ(Dm(out)->dmSize, 188) << c.hidden3;
    EXPECT_EQ(Dm(out)->dmDriverExtra, c.extra) << c.hidden3;
    EXPECT_EQ(out[188 + c.extra], 0xEE) << c.hidden3;
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    ctx_ = nullptr;
  }
  EXPECT_EQ(UiCopyDevmodeOut(nullptr, nullptr, nullptr, nullptr), UiCopyNoOutput);
}

TEST_F(DocumentPropertiesTest, CollateFieldsOfTheOutput) {
  CtxSeams().pjlListAllowedValues = SortOffered;
  struct Case {
    BYTE callSrc;
    SHORT expected;  // the output's dmCollate
  } cases[] = {
      {0, 0},  // an application asked for collation itself: what the copy produced stays
      {1, 1},  // the driver's own caller: sorting decides
  };
  for (const Case& c : cases) {
    SettingsContext* ctx = Open();
    ASSERT_NE(ctx, nullptr);
    CtxSetItemValue(ctx, item::kdmFuncSelectSort, 1);
    auto* own = reinterpret_cast<DEVMODEW*>(ctx->block);
    own->dmCollate = 0;
    CtxSetCallSrc(ctx, c.callSrc);
    std::vector<BYTE> in(ctx->block, ctx->block + kDmTotalSize);
    Dm(in)->dmFields |= DM_COLLATE;
    std::vector<BYTE> out(kDmTotalSize);
    UiRecord* record = UiRecordOf(ctx);
    record->callerDevmodeIn = Dm(in);
    record->callerDevmodeOut = Dm(out);
    record->callerMode = DM_COPY;
    EXPECT_EQ(UiUpdateOutputDevmode(ctx), 1);
    EXPECT_EQ(Dm(out)->dmCollate, c.expected) << int(c.callSrc);
    EXPECT_NE(Dm(out)->dmFields & DM_COLLATE, 0u);
    CtxReleaseAs(ctx, CtxReleaseDestroy);
    ctx_ = nullptr;
  }
}

TEST_F(DocumentPropertiesTest, UpdateAloneFixesTheContextsCollate) {
  CtxSeams().pjlListAllowedValues = SortOffered;
  SettingsContext* ctx = Open();
  ASSERT_NE(ctx, nullptr);
  CtxSetItemValue(ctx, item::kdmFuncSelectSort, 1);
  auto* own = reinterpret_cast<DEVMODEW*>(ctx->block);
  own->dmCollate = 0;
  own->dmFields &= ~DM_COLLATE;
  UiRecord* record = UiRecordOf(ctx);
  record->callerMode = DM_UPDATE;
  EXPECT_EQ(UiUpdateOutputAndSave(ctx), 1);
  EXPECT_EQ(own->dmCollate, 1);
  EXPECT_NE(own->dmFields & DM_COLLATE, 0u);
  EXPECT_EQ(UiCommitDocumentSettings(ctx, 3), 1);
  EXPECT_EQ(own->dmCollate, 1);
}

TEST_F(DocumentPropertiesTest, ConversionCore) {
  std::vector<BYTE> in = ModelDevmode({});
  std::vector<BYTE> out(kDmTotalSize, 0xEE);
  LONG size = 0;
  SetLastError(0);
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), &size, CDM_DRIVER_DEFAULT), UiConvertFailed);
  EXPECT_EQ(size, 1236);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  size = 1236;
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), &size, CDM_DRIVER_DEFAULT), UiConvertDriverDefault);

  size = 1203;
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), &size, CDM_CONVERT351), UiConvertFailed);
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), &size, CDM_CONVERT351), UiConvertDone);
  EXPECT_EQ(size, 1204);
  EXPECT_EQ(Dm(out)->dmSize, 188);
  EXPECT_EQ(Dm(out)->dmSpecVersion, 0x320);
  EXPECT_EQ(Dm(out)->dmDriverVersion, 0x350);
  EXPECT_EQ(Dm(out)->dmDriverExtra, 1016);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 1204, out.end()), std::vector<BYTE>(32, 0xEE));
  // The private part is the source's, its part offsets in their own place
  // behind the shorter public part.
  EXPECT_EQ(std::vector<BYTE>(out.begin() + 188, out.begin() + 1204),
            std::vector<BYTE>(in.begin() + kDmPublicSize, in.end()));

  // The caller's layout decides; a buffer smaller than it fails.
  std::vector<BYTE> caller(kDmTotalSize);
  Dm(caller)->dmSize = 220;
  Dm(caller)->dmDriverExtra = 1016;
  size = 1000;
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(caller), &size, CDM_CONVERT), UiConvertFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  size = 1236;
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(caller), &size, CDM_CONVERT), UiConvertDone);
  EXPECT_EQ(size, 1236);
  EXPECT_EQ(std::memcmp(caller.data() + kDmPublicSize, in.data() + kDmPublicSize, 100), 0);

  SetLastError(0);
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), nullptr, CDM_CONVERT), UiConvertFailed);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(UiConvertDevModeCore(u"Sample", Dm(in), Dm(out), &size, 8), UiConvertDriverDefault);
}

}  // namespace
}  // namespace kvdltest

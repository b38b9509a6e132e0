// The job-control client: against an in-process library that records what it
// is sent and answers as a test says, and against the package's stand-in.
#include "code64/settings/context/job_control.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "code64/settings/context/library_seams.h"
#include "code64/settings/outside_fixture.h"
#include "platform/spooler/spool_scope.h"
#include "support/test_machine.h"

namespace {

using kvdltest::AsUser;

// Exercises the job-control client end to end: items in the settings context on one side, a
// library with a table of functions on the other. For most tests RegisterFake puts an in-process
// module under the library's name; its functions take their answers from g_lib and record what
// they receive there. The last tests install the package's library instead and check what it
// stores for each user. A test usually fills items or g_lib.values, runs one operation with a mask
// of attributes, then compares items, recorded calls and whether the module was released. SetUp
// resets g_lib, and TearDown removes the module and restores the seams.
constexpr std::uint16_t kUserCode = 203, kOwnerName = 204, kJobPassword = 207, kUserId = 202, kDocName = 206;
constexpr std::uint16_t kTelNo = 231, kTelLine = 232, kStoredPassword = 208, kDriverVersion = 1250;
constexpr std::uint16_t kAuthUser = 1112, kAuthPassword = 1113, kAuthKey = 1114;
constexpr std::uint16_t kUserCodeGet = 716, kUserCodeDll = 719, kLanguageId = 169;

// ---- An in-process job-control library ----
struct SetCall {
  std::uint32_t attribute, kind;
  // A copy, because the client's buffer need not outlive the call.
  std::vector<BYTE> bytes;
};
// Both the script and the record of the fake. With the defaults it accepts version 517, opens
// successfully and has no values; a test changes just the members it is about.
struct FakeLibrary {
  std::uint32_t acceptVersion = 517;
  // An attribute without an entry has no value, which is different from an entry with an empty
  // text.
  std::map<std::uint32_t, std::u16string> values;  // attribute -> text
  std::vector<SetCall> sets;
  std::vector<std::uint32_t> versionsAsked;
  int opens = 0, closes = 0, disposes = 0, gets = 0;
  std::uint32_t openResult = 0;
  std::uint32_t claimedNeed = 0;  // when set, the size a null-buffer query reports
  std::uint32_t readFailure = 0;  // when set, a read into a buffer scribbles on it and answers this
  std::function<void()> onOpen;   // when set, what the library does while it opens a session
};
// Global because the functions in the interface table are plain pointers and get no argument that
// could lead back to a test.
FakeLibrary g_lib;

// The hook runs before the session is handed out, so its effects fall inside the client's call. A
// failed open leaves session 0, the value that the client's state uses for "no session".
std::uint32_t FakeOpen(const WCHAR*, std::uint64_t* session) {
  ++g_lib.opens;
  if (g_lib.onOpen) g_lib.onOpen();
  *session = g_lib.openResult == 0 ? 0x1234 : 0;
  return g_lib.openResult;
}
std::uint32_t FakeClose(std::uint64_t) { return ++g_lib.closes, 0; }
// Follows the two-step protocol of the client: a call with a null buffer asks for the size, a
// second one reads. Sizes are in bytes and include the terminator, so "Alice" needs 12.
std::uint32_t FakeGet(std::uint64_t, std::uint32_t attribute, std::uint32_t, void* buffer, std::uint32_t size,
                      std::uint32_t* needed) {
  ++g_lib.gets;
  auto it = g_lib.values.find(attribute);
  if (it == g_lib.values.end()) return *needed = 0, kJcNoValue;
  *needed = static_cast<std::uint32_t>((it->second.size() + 1) * sizeof(WCHAR));
  // Only the size query lies; a real read still checks the buffer against the true size.
  if (buffer == nullptr && g_lib.claimedNeed != 0) *needed = g_lib.claimedNeed;
  if (buffer == nullptr) return 0;
  // Placed after the size query has returned, so the query succeeds and the failure hits the read,
  // with the buffer already overwritten.
  if (g_lib.readFailure != 0) {
    std::memset(buffer, 'Z', size);
    return g_lib.readFailure;
  }
  if (size < *needed) return ERROR_INSUFFICIENT_BUFFER;
  std::memcpy(buffer, it->second.c_str(), *needed);
  return 0;
}
std::uint32_t FakeSet(std::uint64_t, std::uint32_t attribute, std::uint32_t kind, const void* buffer,
                      std::uint32_t size) {
  auto* b = static_cast<const BYTE*>(buffer);
  g_lib.sets.push_back({attribute, kind, std::vector<BYTE>(b, b + size)});
  return 0;
}
std::uint32_t FakeNotify(std::uint64_t, std::uint32_t) { return 0; }
std::uint32_t FakeRequest(std::uint64_t, std::uint32_t, const void*) { return 0; }
std::uint32_t FakeBracket(std::uint64_t, std::uint32_t, std::uint32_t) { return 0; }
std::uint32_t FakeQuery(std::uint64_t, std::uint32_t, std::uint32_t, std::uint32_t, void*, std::uint32_t,
                        std::uint32_t*) {
  return 1;
}
std::uint32_t FakeFlags(std::uint64_t, std::uint32_t attribute, std::uint32_t* flags) {
  *flags = g_lib.values.count(attribute) ? 1 : 0;
  return 0;
}
// Filled by position, so the order must follow the fields of JobControlInterface.
JobControlInterface g_table = {FakeOpen,    FakeClose,   FakeGet,   FakeSet,  FakeNotify,
                               FakeRequest, FakeBracket, FakeQuery, FakeFlags};
// A refused version leaves the table pointer untouched. The versions asked are recorded so that a
// test can see whether the client tries another one.
std::uint32_t FakeGetInterface(std::uint32_t version, void** table) {
  g_lib.versionsAsked.push_back(version);
  if (version != g_lib.acceptVersion) return kJcNotSupported;
  *table = &g_table;
  return 0;
}
std::uint32_t FakeDisposeInterface(void*) { return ++g_lib.disposes, 0; }

// The client sends whole fixed-size fields, so the text is cut at the first zero: 34 bytes holding
// "Bob" and padding give "Bob".
std::u16string SentText(const SetCall& c) {
  std::u16string s(c.bytes.size() / 2, u'\0');
  std::memcpy(s.data(), c.bytes.data(), s.size() * 2);
  return s.substr(0, s.find(u'\0'));
}

// Adds the fake library to the outside fixture. The fake is not registered by default, so a test
// that calls neither RegisterFake nor InstallPackageDll runs without a library.
class JobControlTest : public kvdltest::OutsideTest {
 protected:
  void SetUp() override {
    OutsideTest::SetUp();
    g_lib = FakeLibrary{};
  }
  void TearDown() override {
    plat::UnregisterModule(kJobControlDll);
    CtxSeams() = saved_;
    OutsideTest::TearDown();
  }
  // Leaving out the dispose export gives a library that loads but is incomplete.
  static void RegisterFake(bool withDispose = true) {
    std::vector<plat::ModuleExport> exports = {{kJobControlGetExport, reinterpret_cast<void*>(&FakeGetInterface)}};
    if (withDispose) exports.push_back({kJobControlDisposeExport, reinterpret_cast<void*>(&FakeDisposeInterface)});
    plat::RegisterModule(kJobControlDll, exports, nullptr, nullptr, 0, plat::DriverDirectory());
  }
  void InstallPackageDll() { Install("QXOJC64.DLL", DriverDir(), kJobControlDll); }
  // Finds the first call for the attribute, or null if it was not sent. The pointer goes into
  // g_lib.sets and is valid until the next recorded call, so take it after the writing is done.
  const SetCall* SentFor(std::uint32_t attribute) {
    for (const SetCall& c : g_lib.sets)
      if (c.attribute == attribute) return &c;
    return nullptr;
  }
  const JobControlState& State() { return ctx()->work->jobControl; }
  // Initialised while the fixture is constructed, before SetUp and before a test replaces a seam.
  SettingsSeams saved_ = CtxSeams();
};

TEST_F(JobControlTest, AttributeTableHoldsFourteenRowsWithDistinctMaskBits) {
  std::uint32_t seen = 0;
  for (int i = 0; i < kJcAttributeCount; ++i) {
    const JcAttributeRow& r = JcGetAttributeTable()[i];
    // A bit already seen would make one mask select two attributes. Together with the union
    // compared below, this shows that the rows divide kJcAllMask among them completely.
    EXPECT_EQ(seen & r.mask, 0u) << r.attribute;
    seen |= r.mask;
    // Compares addresses: the lookup must return the table's own row, not an equal one.
    EXPECT_EQ(JcFindAttribute(r.attribute), &r);
  }
  EXPECT_EQ(seen, kJcAllMask);
  EXPECT_EQ(JcFindAttribute(12), nullptr);
}

TEST_F(JobControlTest, WithoutTheLibraryAReadFailsAndItemsStay) {
  SetText(kOwnerName, u"Keep");
  EXPECT_EQ(JcReadAttributes(ctx(), kJcAllMask), std::uint32_t{ERROR_MOD_NOT_FOUND});
  EXPECT_EQ(Text(kOwnerName), u"Keep");
  EXPECT_EQ(State().module, nullptr);
}

TEST_F(JobControlTest, MissingExportOrRefusedVersionFailsAndReleasesTheLibrary) {
  RegisterFake(/*withDispose=*/false);
  EXPECT_EQ(JcReadAttributes(ctx(), 0x1), std::uint32_t{ERROR_PROC_NOT_FOUND});
  // The module was loaded before the missing export was noticed, so the failure path has to
  // release it and clear the state.
  EXPECT_EQ(State().module, nullptr);
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);

  // Registers the complete library again, so the next failure comes from the version alone.
  RegisterFake();
  g_lib.acceptVersion = 600;
  EXPECT_EQ(JcReadAttributes(ctx(), 0x1), kJcNotSupported);
  // Exactly one request: after a refusal the client does not try another version, and it opens no
  // session.
  EXPECT_EQ(g_lib.versionsAsked, std::vector<std::uint32_t>{517});
  EXPECT_EQ(g_lib.opens, 0);
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);
}

TEST_F(JobControlTest, ReadTakesMaskedValuesAndClearsTheUserCodeFlags) {
  RegisterFake();
  g_lib.values = {{1, u"1234"}, {2, u"Alice"}, {7, u"3"}, {9, u"auth"}};
  CtxSetItemValue(ctx(), kUserCodeGet, 1);
  CtxSetItemValue(ctx(), kUserCodeDll, 1);
  SetText(kUserCode, u"old");
  // The bits select attributes 2, 7 and 9. Attribute 1 has a value in the library too, but its bit
  // is missing, so the user code must stay.
  EXPECT_EQ(JcReadAttributes(ctx(), 0x2 | 0x40 | 0x800), 0u);
  EXPECT_EQ(Text(kUserCode), u"old");  // not in the mask
  EXPECT_EQ(Text(kOwnerName), u"Alice");
  // The library delivers the line as the text "3"; the item holds the number.
  EXPECT_EQ(Value(kTelLine), 3u);
  EXPECT_EQ(Text(kAuthUser), u"auth");
  // Both flags are cleared although the user code itself was not part of this read.
  EXPECT_EQ(Value(kUserCodeGet), 0u);
  EXPECT_EQ(Value(kUserCodeDll), 0u);
  // One read is a complete cycle of open, close and dispose, after which the module is gone again.
  EXPECT_EQ(g_lib.opens, 1);
  EXPECT_EQ(g_lib.closes, 1);
  EXPECT_EQ(g_lib.disposes, 1);
  EXPECT_EQ(State().session, 0u);
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);
}

TEST_F(JobControlTest, AFailedOpenReadsNothingAndAnswersTheOpenResult) {
  RegisterFake();
  g_lib.values = {{2, u"Alice"}};
  g_lib.openResult = 0x20000000;
  EXPECT_EQ(JcReadAttributes(ctx(), kJcAllMask), 0x20000000u);
  EXPECT_EQ(Text(kOwnerName), u"");
  EXPECT_EQ(g_lib.gets, 0);
  // The interface was obtained before the open failed, so it still has to be disposed of.
  EXPECT_EQ(g_lib.disposes, 1);
}

TEST_F(JobControlTest, DriverAttributesAreNotReadable) {
  RegisterFake();
  g_lib.values = {{256, u"X"}, {257, u"9.9"}, {258, u"7"}};
  SetText(kDriverVersion, u"1.0");
  ASSERT_EQ(JcDispatch(ctx(), JcOpOpen, 0), 0u);
  // These three attributes go from the driver to the library only. Asking for one by number is an
  // error, while a session read with their bits (0x700) skips them and succeeds. In both cases the
  // library is not called, although it holds values that would show up in the item.
  for (std::uint32_t a : {256u, 257u, 258u}) EXPECT_EQ(JcReadAttribute(ctx(), a), kJcNotSupported) << a;
  EXPECT_EQ(JcDispatch(ctx(), JcOpSessionRead, 0x700), 0u);
  EXPECT_EQ(Text(kDriverVersion), u"1.0");
  EXPECT_EQ(g_lib.gets, 0);
  EXPECT_EQ(JcDispatch(ctx(), JcOpClose, 0), 0u);
  EXPECT_EQ(State().module, nullptr);
}

// The library may wait for another program that writes printer data: the
// caller's reads after a library call look at the spooler's store again,
// even within one look of the caller's.
TEST_F(JobControlTest, ReadsAfterTheLibraryLookAtTheStoreAgain) {
  HANDLE admin = nullptr;
  {
    // The user is switched just for opening the handle. The handle keeps the rights it was opened
    // with, so the later writes work after the switch has ended.
    AsUser administrator(u"admin");
    admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  }
  ASSERT_NE(admin, nullptr);
  auto setProbe = [admin](DWORD value) {
    return SetPrinterDataW(admin, const_cast<LPWSTR>(u"JcProbe"), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                           sizeof value) == ERROR_SUCCESS;
  };
  auto probe = [this] {
    DWORD type = 0, value = 0, needed = 0;
    GetPrinterDataW(printer_, const_cast<LPWSTR>(u"JcProbe"), &type, reinterpret_cast<LPBYTE>(&value), sizeof value,
                    &needed);
    return value;
  };
  RegisterFake();
  ASSERT_TRUE(setProbe(1));
  bool rewritten = false;
  // The write comes from a child process and happens during the client's open call, as if another
  // program had changed the store while the library was waiting.
  g_lib.onOpen = [&] { rewritten = kvdltest::RunInChildren(1, [&](int) { return setProbe(2); }); };
  // Within this scope repeated reads share one look at the store. The first probe fixes the value
  // 1, so the second can give 2 only if the library call ended that look.
  plat::SpoolReadScope oneLook;
  EXPECT_EQ(probe(), 1u);
  JcReadAttributes(ctx(), 0x1);
  // Makes sure the other process really wrote; without that, the last comparison would say nothing
  // about the client.
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(probe(), 2u);
  ClosePrinter(admin);
}

TEST_F(JobControlTest, LongTextIsCutToTheItem) {
  RegisterFake();
  // kdmOwnerName holds 16 characters and a terminator.
  g_lib.values = {{2, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}, {1, u"123456789012"}};
  // Attributes 1 and 2. The 36 characters for the owner are cut to 16, the 12 digits of the user
  // code to 8, each leaving room for the terminator.
  JcReadAttributes(ctx(), 0x3);
  EXPECT_EQ(Text(kOwnerName), u"ABCDEFGHIJKLMNOP");
  EXPECT_EQ(Text(kUserCode), u"12345678");
}

// What the library answers is outside input: the telephone line's number
// text counts only within its 32 bytes, and a read that fails leaves the
// item as it was whatever the library put into the buffer.
TEST_F(JobControlTest, LibraryAnswersStayWithinTheirBuffers) {
  RegisterFake();
  // 32 bytes hold 15 characters and a terminator. The 2 is the fifteenth character, so the line is
  // 2; reading further would take in the nines as well.
  g_lib.values = {{7, u"0000000000000029999"}};
  CtxSetItemValue(ctx(), kTelLine, 1);
  JcReadAttributes(ctx(), 0x40);
  EXPECT_EQ(Value(kTelLine), 2u);

  g_lib.values = {{2, u"Alice"}, {7, u"3"}};
  // From here the fake fills the buffer with filler bytes and then reports an error, so taking
  // over the buffer despite the error would change the items.
  g_lib.readFailure = ERROR_INVALID_DATA;
  SetText(kOwnerName, u"Keep");
  JcReadAttributes(ctx(), 0x42);
  EXPECT_EQ(Text(kOwnerName), u"Keep");
  // Still the 2 of the first read, neither the 3 on offer nor the filler.
  EXPECT_EQ(Value(kTelLine), 2u);
}

TEST_F(JobControlTest, AnAbsurdNeededSizeReadsNothing) {
  RegisterFake();
  g_lib.values = {{2, u"Alice"}, {1, u"1234"}};
  // Close to 4 GB, so a buffer of this size, or a sum based on it, must not be attempted.
  g_lib.claimedNeed = 0xFFFFFFF0u;
  SetText(kOwnerName, u"Keep");
  // A single-attribute read works in an open session, so the test brackets it with open and close
  // itself.
  ASSERT_EQ(JcDispatch(ctx(), JcOpOpen, 0), 0u);
  EXPECT_NE(JcReadAttribute(ctx(), 2), 0u);
  JcDispatch(ctx(), JcOpClose, 0);
  EXPECT_EQ(Text(kOwnerName), u"Keep");
  EXPECT_EQ(g_lib.gets, 1);  // the size query only

  WCHAR code[9] = {u'x'};
  EXPECT_EQ(JcReadAttributeOnce(printer_, 1, JcKindText, code), 0);
  // A failed read leaves an empty text, not the caller's old content.
  EXPECT_EQ(code[0], 0);
  // Counts on from the 1 above: this call also stopped after its size query.
  EXPECT_EQ(g_lib.gets, 2);
}

TEST_F(JobControlTest, WriteSendsItemTextsAndTheDriverAttributes) {
  RegisterFake();
  SetText(kOwnerName, u"Bob");
  SetText(kDriverVersion, u"2.10");
  CtxSetItemValue(ctx(), kTelLine, 42);
  CtxSetItemValue(ctx(), kLanguageId, 1);  // us
  std::uint32_t eventCode = 0;
  // The seam is a plain function pointer, so the lambda cannot capture eventCode and reaches it
  // through this static pointer. It is set anew on each run because the local it points to lives
  // no longer than the test.
  static std::uint32_t* s_code = nullptr;
  s_code = &eventCode;
  CtxSeams().ucfSendEvent = [](SettingsContext*, std::uint32_t code, void* payload) {
    *s_code = code;
    auto* e = static_cast<JcVersionEvent*>(payload);
    ASSERT_EQ(e->chars, 16u);
    // "2.10" takes indexes 0 to 3, so this overwrites its terminator and the text becomes "2.10b".
    // The version is sent after the event, so the change must show in attribute 257.
    e->text[4] = u'b';  // a module may adjust the text
  };
  EXPECT_EQ(JcWriteAttributes(ctx(), 0x2 | 0x40 | 0x700), 0u);

  // Attribute 256: "KVDL" as 32 bytes of UTF-16, zero-padded.
  const SetCall* kind = SentFor(256);
  ASSERT_NE(kind, nullptr);
  std::vector<BYTE> golden(32, 0);
  const char* kvdl = "KVDL";
  // UTF-16 in little-endian order: the character goes into the even byte and the odd byte stays
  // zero.
  for (int i = 0; i < 4; ++i) golden[2 * i] = static_cast<BYTE>(kvdl[i]);
  EXPECT_EQ(kind->kind, std::uint32_t{JcKindText});
  EXPECT_EQ(kind->bytes, golden) << kvdltest::HexDump(kind->bytes.data(), kind->bytes.size());

  const SetCall* owner = SentFor(2);
  ASSERT_NE(owner, nullptr);
  // The size of the whole item field is sent, not the length of "Bob".
  EXPECT_EQ(owner->bytes.size(), 34u);  // item size 17 x 2
  EXPECT_EQ(SentText(*owner), u"Bob");
  const SetCall* line = SentFor(7);
  ASSERT_NE(line, nullptr);
  // A number travels as text in a fixed field of 32 bytes, the same size the read side accepts.
  EXPECT_EQ(line->bytes.size(), 32u);
  EXPECT_EQ(SentText(*line), u"42");
  const SetCall* version = SentFor(257);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(SentText(*version), u"2.10b");
  EXPECT_EQ(eventCode, kJcVersionEvent);

  // Attribute 258: the Windows language id as a 4-byte number.
  const SetCall* lang = SentFor(258);
  ASSERT_NE(lang, nullptr);
  EXPECT_EQ(lang->kind, std::uint32_t{JcKindNumber});
  ASSERT_EQ(lang->bytes.size(), 4u);
  std::uint32_t id = 0;
  std::memcpy(&id, lang->bytes.data(), 4);
  EXPECT_EQ(id, 9u);  // English: primary language 9, the table gives it no sublanguage
  // Table order: 2, 7, 256, 257, 258.
  std::vector<std::uint32_t> order;
  for (const SetCall& c : g_lib.sets) order.push_back(c.attribute);
  // Comparing the complete list also shows that nothing outside the mask was sent and nothing was
  // sent twice.
  EXPECT_EQ(order, (std::vector<std::uint32_t>{2, 7, 256, 257, 258}));
}

TEST_F(JobControlTest, ResetClearsTheItemsAndWritesTheEmptyValues) {
  RegisterFake();
  SetText(kJobPassword, u"secret");
  CtxSetItemValue(ctx(), kTelLine, 9);
  // The model's default of kdmTelLine is value id 320, stored value 1.
  CtxSeams().mdlGetItemDefault = [](std::uint16_t id, SettingsContext*) -> std::uint32_t {
    return id == 232 ? 320 : 0;
  };
  ASSERT_EQ(JcDispatch(ctx(), JcOpOpen, 0), 0u);
  // The bits select attributes 3 and 7. The reset changes the items first and then sends them, so
  // the library's old password is replaced by an empty text and the line by "1".
  JcDispatch(ctx(), JcOpReset, 0x4 | 0x40);
  JcDispatch(ctx(), JcOpClose, 0);
  EXPECT_EQ(Text(kJobPassword), u"");
  EXPECT_EQ(Value(kTelLine), 1u);
  ASSERT_NE(SentFor(3), nullptr);
  EXPECT_EQ(SentText(*SentFor(3)), u"");
  EXPECT_EQ(SentText(*SentFor(7)), u"1");
}

TEST_F(JobControlTest, SessionOperationsNeedAnOpenSession) {
  RegisterFake();
  g_lib.values = {{2, u"Alice"}};
  // Without a session both operations answer 0 and do nothing. They do not open one on their own,
  // as the open count shows.
  EXPECT_EQ(JcDispatch(ctx(), JcOpSessionRead, 0x2), 0u);
  EXPECT_EQ(JcDispatch(ctx(), JcOpSessionWrite, 0x2), 0u);
  EXPECT_EQ(Text(kOwnerName), u"");
  EXPECT_TRUE(g_lib.sets.empty());
  EXPECT_EQ(g_lib.opens, 0);
}

TEST_F(JobControlTest, OpenReadAllKeepsTheSessionUntilClose) {
  RegisterFake();
  g_lib.values = {{4, u"u1"}, {11, u"key"}};
  CtxSetItemValue(ctx(), kUserCodeGet, 1);
  // The mask is 0, yet all readable attributes are taken: this operation does not use it.
  EXPECT_EQ(JcDispatch(ctx(), JcOpOpenReadAll, 0), 0u);
  EXPECT_EQ(Text(kUserId), u"u1");
  EXPECT_EQ(Text(kAuthKey), u"key");
  EXPECT_EQ(Value(kUserCodeGet), 0u);
  // Unlike JcReadAttributes, this leaves the session and the module in place, and the caller has
  // to end them with a close operation.
  EXPECT_NE(State().session, 0u);
  EXPECT_EQ(g_lib.closes, 0);
  JcDispatch(ctx(), JcOpClose2, 0);
  EXPECT_EQ(State().session, 0u);
  EXPECT_EQ(g_lib.closes, 1);
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);
}

// ---- The package's stand-in ----

TEST_F(JobControlTest, PackageLibraryKeepsAttributesPerUser) {
  InstallPackageDll();
  SetText(kUserCode, u"4711");
  SetText(kOwnerName, u"Carol");
  SetText(kJobPassword, u"pw");
  SetText(kUserId, u"cid");
  SetText(kDocName, u"Report");
  SetText(kTelNo, u"+49 30 1234");
  SetText(kStoredPassword, u"sp");
  SetText(kAuthUser, u"carol@x");
  SetText(kAuthPassword, u"login");
  SetText(kAuthKey, u"net");
  // 0x38BF has ten bits set, one for each text stored above. The telephone line (0x40) and the
  // three driver attributes (0x700) are left out.
  EXPECT_EQ(JcWriteAttributesIfEnabled(ctx(), 0x38BF), 0u);

  // A fresh context on the same printer, so the values can only have come back through the
  // library.
  kvdltest::ItemContext other;
  other.get()->printer = printer_;
  EXPECT_EQ(JcReadAttributesIfEnabled(other.get(), 0x38BF), 0u);
  auto text = [&](std::uint16_t id) {
    WCHAR buf[300] = {};
    CtxGetItemText(other.get(), other.item(id), buf, 300);
    return std::u16string(buf);
  };
  EXPECT_EQ(text(kUserCode), u"4711");
  EXPECT_EQ(text(kOwnerName), u"Carol");
  EXPECT_EQ(text(kJobPassword), u"pw");
  EXPECT_EQ(text(kUserId), u"cid");
  EXPECT_EQ(text(kDocName), u"Report");
  EXPECT_EQ(text(kTelNo), u"+49 30 1234");
  EXPECT_EQ(text(kStoredPassword), u"sp");
  EXPECT_EQ(text(kAuthUser), u"carol@x");
  EXPECT_EQ(text(kAuthPassword), u"login");
  EXPECT_EQ(text(kAuthKey), u"net");

  // Another user has none of them.
  AsUser dave(u"dave");
  kvdltest::ItemContext third;
  third.get()->printer = printer_;
  // Attributes without a value are no failure: the read answers 0 and the items stay empty.
  EXPECT_EQ(JcReadAttributes(third.get(), 0x389F), 0u);
  WCHAR buf[20] = {};
  CtxGetItemText(third.get(), third.item(kOwnerName), buf, 20);
  EXPECT_EQ(std::u16string(buf), u"");
}

TEST_F(JobControlTest, PackageLibraryTurnsTelLineTextIntoTheNumber) {
  InstallPackageDll();
  HKEY key = nullptr;
  // Writes the value directly where the package's library keeps the current user's attributes for
  // this printer, so the read is tested without a preceding write.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\TARVO\\JobControl\\Office", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes: one digit and the terminator make 4.
  RegSetValueExW(key, u"Attr7", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"3"), 4);
  RegCloseKey(key);
  EXPECT_EQ(JcReadAttributes(ctx(), 0x40), 0u);
  EXPECT_EQ(Value(kTelLine), 3u);
}

TEST_F(JobControlTest, ReadOnceCutsAuthenticationUserNameTo128Characters) {
  InstallPackageDll();
  std::u16string longName(200, u'n');
  SetText(kUserCode, u"1234");
  ASSERT_EQ(JcWriteAttributes(ctx(), 0x1), 0u);
  // Attribute 9 straight into the library: the item itself holds less.
  {
    // Talks to the library directly, because going through the item would shorten the 200
    // characters before they are stored.
    HMODULE lib = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
    ASSERT_NE(lib, nullptr);
    auto get = reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(lib, kJobControlGetExport));
    void* table = nullptr;
    ASSERT_EQ(get(517, &table), 0u);
    auto* jobs = static_cast<const JobControlInterface*>(table);
    std::uint64_t session = 0;
    ASSERT_EQ(jobs->open(u"Office", &session), 0u);
    EXPECT_EQ(jobs->setAttribute(session, 9, JcKindText, longName.c_str(),
                                 static_cast<std::uint32_t>((longName.size() + 1) * 2)),
              0u);
    jobs->close(session);
    // Disposed of before FreeLibrary, since both the function and the table belong to the library.
    reinterpret_cast<JcDisposeInterfaceProc>(GetProcAddress(lib, kJobControlDisposeExport))(table);
    FreeLibrary(lib);
  }

  // 129 characters are the 258 bytes that the read may fill; the other 8 are a guard filled with a
  // marker.
  WCHAR buf[129 + 8];
  std::fill(std::begin(buf), std::end(buf), u'#');
  EXPECT_EQ(JcReadAttributeOnce(printer_, 9, JcKindText, buf), 1);
  EXPECT_EQ(std::u16string(buf), std::u16string(128, u'n'));
  EXPECT_EQ(buf[129], u'#');  // nothing beyond the 258 bytes

  WCHAR code[9];
  EXPECT_EQ(JcReadAttributeOnce(printer_, 1, JcKindText, code), 1);
  EXPECT_EQ(std::u16string(code), u"1234");
  WCHAR none[17];
  // Attribute 2 was never written, so the answer is 0 although the library itself loads and works.
  EXPECT_EQ(JcReadAttributeOnce(printer_, 2, JcKindText, none), 0);
  // Each of the three calls loaded the library for itself and released it again.
  EXPECT_EQ(GetModuleHandleW(kJobControlDll), nullptr);
}

TEST_F(JobControlTest, ReadOnceWithoutTheLibraryReadsNothing) {
  WCHAR code[9] = {u'x'};
  // Same outcome as for an attribute without a readable value: the answer is 0 and the buffer is
  // emptied, so a caller that uses the text anyway gets an empty one.
  EXPECT_EQ(JcReadAttributeOnce(printer_, 1, JcKindText, code), 0);
  EXPECT_EQ(code[0], 0);
}

}  // namespace

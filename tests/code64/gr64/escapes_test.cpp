// The escapes on an enabled record: support queries, the copy count, the
// language name, the printable area, the setting texts and their limits,
// the values read back, the settings-ini path, the header texts, the
// version and file names, and the refusals of short buffers.
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "code64/gr64/gr_escape.h"
#include "code64/gr64/gr_items.h"
#include "code64/gr64/gr_stream.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "gr_fixture.h"
#include "support/print_machine.h"
#include "platform/win32.h"

namespace kvdltest {
namespace {

// Calls DrvEscape on an enabled device record and checks the answer, the output bytes and the
// state left in the record or its settings. EscapeTest ties the record to a surface object, and
// its helpers read settings items directly, so a stored value is confirmed without relying on
// another escape. Refusals mostly answer 0, while the copy count and pass-through escapes answer
// -1, held in kFailed, when their input is not whole. EscapePrintTest adds the output library and
// a real print job, whose spool file is read once the job has ended.
constexpr ULONG kFailed = static_cast<ULONG>(-1);

class EscapeTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    ASSERT_NE(Enable(), nullptr);
    // DrvEscape gets only a surface, so the record has to be reachable through its dhpdev.
    so_.dhpdev = pdev_;
  }
  // Takes each pointer before its size, while DrvEscape takes the size first. The cast is there
  // because the entry point declares its input as non-const.
  ULONG Esc(ULONG number, const void* in, ULONG inSize, void* out = nullptr, ULONG outSize = 0) {
    return DrvEscape(&so_, number, inSize, const_cast<void*>(in), outSize, out);
  }
  // A text escape with the text and its terminator.
  ULONG EscText(ULONG number, const std::string& text) {
    return Esc(number, text.c_str(), static_cast<ULONG>(text.size() + 1));
  }
  // Reads the item's field in place. The length is bounded by the size of the item's type, so a
  // value that fills the field without a terminator is still read within it.
  std::string Text(std::uint16_t id) {
    SettingsItem* item = CtxFindItem(pdev_->settings, id);
    const BYTE* field = CtxGetItemAddress(pdev_->settings, item);
    return std::string(reinterpret_cast<const char*>(field),
                       strnlen(reinterpret_cast<const char*>(field), ItemTypeSize(item->type)));
  }
  void SetText(std::uint16_t id, const char* text) {
    CtxWriteItemValue(pdev_->settings, CtxFindItem(pdev_->settings, id), reinterpret_cast<std::uintptr_t>(text));
  }
  SURFOBJ so_{};
};

TEST_F(EscapeTest, QuerySupportAnswersByNumber) {
  struct Case {
    std::uint16_t asked;
    std::int16_t passThrough;
    ULONG answer;
  };
  // The answer is not just yes or no: 17 gives 999, the same number at which the copy count is
  // capped. Number 19 follows the record's passThrough value, which is why it is listed twice.
  const Case cases[] = {
      {17, 0, 999}, {19, 0, 0}, {19, 1, 1}, {121, 0, 1}, {300, 0, 0}, {8, 0, 1}, {42, 0, 1}, {141, 0, 1}, {127, 0, 0},
  };
  for (const Case& c : cases) {
    pdev_->passThrough = c.passThrough;
    EXPECT_EQ(Esc(GrEscQuerySupport, &c.asked, sizeof c.asked), c.answer) << c.asked;
  }
  pdev_->passThrough = 0;
  std::uint16_t asked = 17;
  EXPECT_EQ(Esc(GrEscQuerySupport, &asked, 1), 0u);  // one byte is not a number
  // A size of 2 does not help when the pointer is null; both are checked.
  EXPECT_EQ(Esc(GrEscQuerySupport, nullptr, 2), 0u);
}

TEST_F(EscapeTest, UnsupportedEscapesAndInvalidRecordsAnswerZero) {
  EXPECT_EQ(Esc(300, nullptr, 0), 0u);
  // The packet itself is whole, with a count of 1, low byte first, and one data byte. The 0
  // therefore comes from the job's mode and not from the input, which would have given -1.
  EXPECT_EQ(Esc(GrEscPassThrough, "\1\0x", 3), 0u);  // not a pass-through job
  // This record is all zeros and was not set up by an enable call, so DrvEscape has to recognise
  // it as invalid before using it.
  GrPdev damaged{};
  SURFOBJ so{};
  so.dhpdev = &damaged;
  // Clearing the last error first proves that the code read below was set by this call.
  SetLastError(0);
  std::uint16_t asked = 17;
  EXPECT_EQ(DrvEscape(&so, GrEscQuerySupport, sizeof asked, &asked, 0, nullptr), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(EscapeTest, CopyCountIsBoundedAndWrittenToTheItem) {
  struct Case {
    std::int32_t asked;
    std::int32_t kept;
  };
  // Counts are held to 1 through 999: 5000 becomes 999, and both -3 and 0 become 1. The order
  // matters, because the last case leaves 7 behind for the checks after the loop.
  for (const Case& c : {Case{5000, 999}, Case{999, 999}, Case{998, 998}, Case{-3, 1}, Case{0, 1}, Case{7, 7}}) {
    // The start value lies outside the range of kept counts, so an output that was not written
    // shows up.
    std::int32_t out = -77;
    EXPECT_EQ(Esc(GrEscSetCopyCount, &c.asked, sizeof c.asked, &out, sizeof out), 1u) << c.asked;
    EXPECT_EQ(out, c.kept);
    EXPECT_EQ(pdev_->copies, c.kept);
    EXPECT_EQ(CtxGetItemValue(pdev_->settings, item::dmCopies), static_cast<std::uint64_t>(c.kept));
  }
  // Without a whole input: -1 and nothing changes; a short output stays as it was.
  std::int32_t asked = 5;
  EXPECT_EQ(Esc(GrEscSetCopyCount, nullptr, 0), kFailed);
  EXPECT_EQ(Esc(GrEscSetCopyCount, &asked, 3), kFailed);
  // Still the 7 of the last case, so neither refused call touched the record.
  EXPECT_EQ(pdev_->copies, 7);
  std::uint8_t shortOut[3] = {0xEE, 0xEE, 0xEE};
  // Three bytes cannot hold the count, yet the escape answers 1 and the 5 reaches the record:
  // reporting the count back is optional.
  EXPECT_EQ(Esc(GrEscSetCopyCount, &asked, sizeof asked, shortOut, sizeof shortOut), 1u);
  EXPECT_EQ(shortOut[0], 0xEE);
  EXPECT_EQ(pdev_->copies, 5);
}

TEST_F(EscapeTest, FixedAnswersNeedTheirWholeOutput) {
  char name[8];
  std::memset(name, 'x', sizeof name);
  // Four letters and a terminator need five bytes. With four, nothing is written, not even a
  // shortened name.
  EXPECT_EQ(Esc(GrEscLanguageName, nullptr, 0, name, 4), 0u);
  EXPECT_EQ(name[0], 'x');
  EXPECT_EQ(Esc(GrEscLanguageName, nullptr, 0, name, 5), 1u);
  // Comparing all eight bytes also shows that the three after the terminator were left alone.
  EXPECT_EQ(std::memcmp(name, "KVDL\0xxx", 8), 0);

  char version[40];
  std::memset(version, 'x', sizeof version);
  // The text has 25 characters, so 26 bytes is the smallest output that works.
  EXPECT_EQ(Esc(GrEscLibraryVersion, nullptr, 0, version, 25), 0u);
  EXPECT_EQ(version[0], 'x');
  EXPECT_EQ(Esc(GrEscLibraryVersion, nullptr, 0, version, 26), 1u);
  EXPECT_STREQ(version, "VORDEX.LIB MASTER 1.66.05");
  EXPECT_EQ(version[26], 'x');

  char dll[40];
  std::memset(dll, 'x', sizeof dll);
  // Twelve characters and the terminator make 13 bytes.
  EXPECT_EQ(Esc(GrEscOutputDllName, nullptr, 0, dll, 12), 0u);
  EXPECT_EQ(dll[0], 'x');
  EXPECT_EQ(Esc(GrEscOutputDllName, nullptr, 0, dll, 13), 1u);
  EXPECT_STREQ(dll, "QX36L790.DLL");
  EXPECT_EQ(Esc(GrEscOutputDllName, nullptr, 0, nullptr, 0), 0u);
}

TEST_F(EscapeTest, PrintAreaShowsOffsetsOnlyInsideAPage) {
  // The offsets are set before the first query, so the zeros expected outside a page come from the
  // page state and not from unset fields.
  pdev_->offsetXDots = 50;
  pdev_->offsetYDots = 60;
  std::int32_t area[4] = {-1, -1, -1, -1};
  // Four 32-bit values take 16 bytes; at 15 the area keeps its -1 marks.
  EXPECT_EQ(Esc(GrEscPrintArea, nullptr, 0, area, 15), 0u);
  EXPECT_EQ(area[0], -1);
  EXPECT_EQ(Esc(GrEscPrintArea, nullptr, 0, area, sizeof area), 1u);
  EXPECT_EQ(area[0], pdev_->printWidthDots);
  EXPECT_EQ(area[1], pdev_->printLengthDots);
  EXPECT_EQ(area[2], 0);
  EXPECT_EQ(area[3], 0);
  // The flag alone switches the offsets on, so no page has to be started for this check.
  pdev_->flags |= GrFlagPageOpen;
  EXPECT_EQ(Esc(GrEscPrintArea, nullptr, 0, area, sizeof area), 1u);
  EXPECT_EQ(area[2], 50);
  EXPECT_EQ(area[3], 60);
  // No page was really started, so the flag is taken off again before teardown.
  pdev_->flags &= ~GrFlagPageOpen;
}

// Display texts are cut at a character boundary; identifiers and secrets
// that do not fit are refused and leave the item alone.
TEST_F(EscapeTest, SettingTextsAreCutOrRefusedByKind) {
  // The cases run in order on the same items, so a refused text expects what an earlier case
  // stored. "123456789" has nine characters, is refused, and leaves "12345678" from the case
  // before it.
  struct Case {
    ULONG number;
    std::uint16_t item;
    std::string sent;
    ULONG answer;
    std::string kept;
  };
  const std::string twenty = "ABCDEFGHIJKLMNOPQRST";
  // Seventy characters despite the name; the telephone number item keeps the first 64.
  const std::string long64(70, 't');
  // The document name keeps 16 bytes. A two-byte character and 15 letters make 17, so one letter
  // is dropped. With the 15 letters first, a cut at 16 would split the character, so it goes
  // entirely and 15 bytes remain. The network key case expects an empty text because nothing was
  // stored there before the refusal.
  const Case cases[] = {
      {GrEscUserCode, 203, "12345678", 1, "12345678"},
      {GrEscUserCode, 203, "123456789", 0, "12345678"},
      {GrEscOwnerName, 204, twenty, 1, twenty.substr(0, 16)},
      {GrEscJobPassword, 207, "pw345678", 1, "pw345678"},
      {GrEscJobPassword, 207, "pw3456789", 0, "pw345678"},
      {GrEscUserId, 202, "user", 1, "user"},
      {GrEscDocumentName, 206, "\x82\xA0" + std::string(15, 'd'), 1, "\x82\xA0" + std::string(14, 'd')},
      {GrEscDocumentName, 206, std::string(15, 'd') + "\x82\xA0", 1, std::string(15, 'd')},
      {GrEscTelNo, 231, long64, 1, long64.substr(0, 64)},
      {GrEscStoredPassword, 208, "stored", 1, "stored"},
      {GrEscAuthUserName, 1112, std::string(128, 'u'), 1, std::string(128, 'u')},
      {GrEscAuthUserName, 1112, std::string(129, 'u'), 0, std::string(128, 'u')},
      {GrEscAuthNetworkKey, 1114, std::string(33, 'k'), 0, ""},
      {GrEscAuthPassword, 1113, std::string(192, 'p'), 1, std::string(192, 'p')},
  };
  // Under code page 932 the bytes 82 A0 form one character. Under 1252 they would be two, and the
  // cut inside the pair would not be tested.
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  for (const Case& c : cases) {
    EXPECT_EQ(EscText(c.number, c.sent), c.answer) << c.number << " " << c.sent;
    EXPECT_EQ(Text(c.item), c.kept) << c.number;
  }
  // The code page belongs to the whole process, so it is put back for the tests that follow.
  plat::SetProcessCodePage(1252);
}

// The text ends at its terminator or at the end of the input, whichever is
// first; no input changes nothing.
TEST_F(EscapeTest, SettingTextsAreReadWithinTheInput) {
  const char sent[] = "abcdefgh";
  // The size covers four letters and no terminator, so reading must stop at the size and not run
  // on to "efgh".
  EXPECT_EQ(Esc(GrEscOwnerName, sent, 4), 1u);
  EXPECT_EQ(Text(204), "abcd");
  EXPECT_EQ(Esc(GrEscOwnerName, nullptr, 0), 0u);
  EXPECT_EQ(Text(204), "abcd");
}

TEST_F(EscapeTest, TelephoneLineTakesDigitsTheItemOffers) {
  struct Case {
    const char* sent;
    ULONG answer;
    std::uint64_t kept;
  };
  // The item carries over from case to case: the refusals after "3" keep 3, and "-1" keeps the 0
  // stored just before it. "9" is a digit but not a value the item offers, and the eleven nines
  // exceed 32 bits.
  const Case cases[] = {{"3", 1, 3}, {"3a", 0, 3}, {"", 0, 3}, {"9", 0, 3}, {"99999999999", 0, 3}, {"0", 1, 0},
                        {"-1", 0, 0}, {"4", 1, 4}};
  for (const Case& c : cases) {
    EXPECT_EQ(EscText(GrEscTelLine, c.sent), c.answer) << c.sent;
    EXPECT_EQ(CtxGetItemValue(pdev_->settings, item::kdmTelLine), c.kept) << c.sent;
  }
}

TEST_F(EscapeTest, ValuesAreReadBackInSixteenBits) {
  CtxSetItemValue(pdev_->settings, item::dmDefaultSource, 7);
  CtxSetItemValue(pdev_->settings, item::kdmPrnMethod, 2);
  CtxSetItemValue(pdev_->settings, item::kdmAPIUseFlag, 1);
  // The output is larger than the value. Only the two low bytes may change, so the third keeps its
  // mark.
  std::uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Esc(GrEscDefaultSource, nullptr, 0, out, sizeof out), 1u);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 0xEE);
  // With no output at all this escape still answers 1, while the other two, given a single byte,
  // answer 0 and leave it alone.
  EXPECT_EQ(Esc(GrEscDefaultSource, nullptr, 0, nullptr, 0), 1u);
  EXPECT_EQ(Esc(GrEscPrnMethod, nullptr, 0, out, 2), 1u);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(Esc(GrEscApiUseFlag, nullptr, 0, out, 2), 1u);
  EXPECT_EQ(out[0], 1);
  out[0] = 0xEE;
  EXPECT_EQ(Esc(GrEscPrnMethod, nullptr, 0, out, 1), 0u);
  EXPECT_EQ(Esc(GrEscApiUseFlag, nullptr, 0, out, 1), 0u);
  EXPECT_EQ(out[0], 0xEE);
}

TEST_F(EscapeTest, SettingsIniPathMustBeAbsoluteShortAndClean) {
  auto send = [&](const std::u16string& path, ULONG bytes) { return Esc(GrEscSettingsIniPath, path.c_str(), bytes); };
  // Sizes are in bytes and include the terminator: a path of 19 units needs 40.
  auto whole = [](const std::u16string& path) { return static_cast<ULONG>((path.size() + 1) * sizeof(WCHAR)); };
  const std::u16string good = u"C:\\Settings\\user.ini";
  ASSERT_EQ(send(good, whole(good)), 1u);
  EXPECT_EQ(std::u16string(pdev_->settings->work->settingsIniPath), good);
  // In order: a relative path, a drive without a root, a network share, a control character, and
  // two paths that are too long, at 300 and 260 characters. Each must leave the earlier good path
  // in place.
  const std::u16string refused[] = {
      u"Settings\\user.ini", u"C:user.ini", u"\\\\server\\share\\a.ini", u"C:\\a\tb.ini",
      u"C:\\" + std::u16string(297, u'x'), u"C:\\" + std::u16string(257, u'x'),
  };
  for (const std::u16string& path : refused) {
    EXPECT_EQ(send(path, whole(path)), 0u) << plat::ToUtf8(path);
    EXPECT_EQ(std::u16string(pdev_->settings->work->settingsIniPath), good);
  }
  // 259 characters fit; a text without its terminator inside the input does not.
  const std::u16string longest = u"C:\\" + std::u16string(256, u'y');
  // The path has 259 units, so the whole input is 520 bytes. At 518 the terminator falls outside
  // and the path is refused.
  EXPECT_EQ(send(longest, whole(longest) - 2), 0u);
  EXPECT_EQ(send(longest, whole(longest)), 1u);
  EXPECT_EQ(std::u16string(pdev_->settings->work->settingsIniPath), longest);
}

TEST_F(EscapeTest, TextTableRowsAreStored) {
  // The table is not part of the record that the fixture sets up, so this test empties it itself
  // at both ends.
  GrResetEscapeTextTable();
  std::vector<EscapeTextRow> rows = {{733, 15001, {}}, {731, 15000, {}}, {0, 0, {}}};
  std::u16string a = u"Second", b = u"First";
  std::memcpy(rows[0].text, a.c_str(), (a.size() + 1) * 2);
  std::memcpy(rows[1].text, b.c_str(), (b.size() + 1) * 2);
  // The escape answers 1 for the call, not the number of rows, which would be 2 here.
  EXPECT_EQ(Esc(GrEscTextTable, rows.data(), static_cast<ULONG>(rows.size() * sizeof(EscapeTextRow))), 1u);
  EscapeTextRow got{};
  ASSERT_TRUE(GrReadEscapeTextRow(731, &got));
  EXPECT_EQ(std::u16string(got.text), b);
  ASSERT_TRUE(GrReadEscapeTextRow(733, &got));
  EXPECT_EQ(std::u16string(got.text), a);
  EXPECT_EQ(Esc(GrEscTextTable, nullptr, 0), 1u);
  GrResetEscapeTextTable();
}

// Pass-through data on page 1 of a pass-through job, through the output
// library: the page buffer goes first, then the bytes as they are.
class EscapePrintTest : public EscapeTest {
 protected:
  void SetUp() override {
    EscapeTest::SetUp();
    InstallDll(machine_, "QX36L790.DLL", u"QX36L790.DLL");
  }
  void TearDown() override {
    // The test sets job_ back to 0 once it has ended the job, so this ends only a job that a
    // failed assertion left open. It runs before the base teardown while the printer handle is
    // still in use.
    if (job_) EndDocPrinter(printer_);
    EscapeTest::TearDown();
  }
  DWORD job_ = 0;
};

TEST_F(EscapePrintTest, PassThroughFlushesThePageBufferThenWritesTheBytes) {
  // Here the mode comes from a setting through a reload, not from writing the record's field.
  Reload({{item::kdmRidIzedir, 1}});
  ASSERT_EQ(pdev_->passThrough, 1);
  DOC_INFO_1W doc{};
  std::u16string name = u"Doc";
  doc.pDocName = name.data();
  // The spooler job comes first because DrvStartDoc needs its id; document and page follow before
  // any data is passed through.
  job_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(job_, 0u);
  ASSERT_TRUE(DrvStartDoc(&so_, nullptr, job_));
  ASSERT_TRUE(DrvStartPage(&so_));

  // Count 0: the pending records go out, nothing else.
  ASSERT_NE(CmdReserve(&pdev_->stream, 8), nullptr);
  ASSERT_NE(pdev_->stream.pendingBytes, 0u);
  const std::uint8_t none[2] = {0, 0};
  // This 0 is the number of data bytes written and not a refusal: the flush has still happened.
  EXPECT_EQ(Esc(GrEscPassThrough, none, sizeof none), 0u);
  EXPECT_EQ(pdev_->stream.pendingBytes, 0u);

  // The count is 5, low byte first, and covers "HELLO". The extra "x" lies within the input but
  // beyond the count, so it must not be sent.
  const std::uint8_t data[] = {5, 0, 'H', 'E', 'L', 'L', 'O', 'x'};
  EXPECT_EQ(Esc(GrEscPassThrough, data, sizeof data), 5u);
  // A count beyond the input, or no whole count: -1 and nothing written.
  const std::uint8_t beyond[] = {10, 0, 'B', 'A', 'D'};
  // The count asks for ten bytes and three follow. The escape refuses the whole packet and does
  // not send the part it has.
  EXPECT_EQ(Esc(GrEscPassThrough, beyond, sizeof beyond), kFailed);
  EXPECT_EQ(Esc(GrEscPassThrough, beyond, 1), kFailed);
  ASSERT_TRUE(DrvSendPage(&so_));
  ASSERT_TRUE(DrvEndDoc(&so_, 0));

  // The spool path depends on the job id, so it is fetched before job_ is cleared.
  std::string spool = plat::SpoolJobFile(printer_, job_);
  EndDocPrinter(printer_);
  job_ = 0;
  std::ifstream in(spool, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(bytes.find("HELLO"), std::string::npos);
  // Together with the check above, this shows that the count and not the input size ended the
  // data.
  EXPECT_EQ(bytes.find("HELLOx"), std::string::npos);
  EXPECT_EQ(bytes.find("BAD"), std::string::npos);
}

}  // namespace
}  // namespace kvdltest

// Printer device contexts against the recording test driver and the test
// printer interface DLL (kvdlprops.dll, whose DrvDocumentEvent notes each
// event in the recording driver's log and sends escape 122 at STARTDOCPRE):
// the events among the driver's calls, their answers, escapes through the
// DC, and calls on deleted or unknown DCs.
#include <string>

#include "platform/gdi/printer_dc.h"
#include "platform/player/player_fixture.h"

namespace {

using playertest::PlayerTest;
using Strings = std::vector<std::string>;

// Reads a script from the source tree. ReadHostFile gives an empty string when the file cannot be
// opened, so a missing sample shows up as failed expectations about the play, not as a file error.
std::string Sample(const char* name) {
  return playertest::ReadHostFile(std::string(KVDL_SOURCE_DIR) + "/models/scripts/" + name);
}

// The text of an escape-122 row of a table.
std::string RowText(const BYTE* rows, int row) {
  std::u16string text;
  // Bytes 0 to 3 of a row are its two 16-bit ids, so text starts at byte 4 and has room for 261
  // UTF-16 units up to byte 525. For row 1 that is bytes 530 to 1051 of the table. The bound keeps
  // a text without a zero unit from running into the next row.
  for (std::size_t i = 4; i < 526; i += 2) {
    // The low byte comes first. Putting the unit together from bytes gives the same result at any
    // alignment of the buffer.
    char16_t c = static_cast<char16_t>(rows[row * 526 + i] | (rows[row * 526 + i + 1] << 8));
    if (!c) break;
    text += c;
  }
  return plat::ToUtf8(text);
}

// Adds a second printer, kEvents, whose driver set includes the events DLL. The inherited kPrinter
// stays without one, so a test chooses between a DC with events and one without by the printer it
// names.
class PrinterDcTest : public PlayerTest {
 protected:
  static constexpr const char16_t* kEvents = u"Events";

  void SetUp() override {
    // The base must come first: it fetches the pointers for the log and the reset that Journal and
    // the tests use, and clears the log.
    PlayerTest::SetUp();
    kvdltest::InstallDll(machine_, "kvdlprops.dll", u"kvdlprops.dll");
    ASSERT_TRUE(kvdltest::AddDriverAndPrinter(kEvents, u"KVDL Recording Events",
                                              kvdltest::DriverFiles{u"kvdlrec.dll", u"kvdlrec.dll", u"kvdlprops.dll"}));
    // The tests steer the DLL through two of its exports, so this handle has to stay loaded until
    // TearDown has made its last calls through them.
    props_ = LoadLibraryW((plat::DriverDirectory() + u"\\kvdlprops.dll").c_str());
    ASSERT_NE(props_, nullptr);
    answer_ = reinterpret_cast<void (*)(int, int)>(GetProcAddress(props_, "PropsDriverAnswer"));
    deleteAt_ = reinterpret_cast<void (*)(int)>(GetProcAddress(props_, "PropsDriverDeleteAt"));
    ASSERT_TRUE(answer_ && deleteAt_);
  }
  void TearDown() override {
    // Events 1 to 15 are set to 0, whichever of them the test changed. These calls go through
    // pointers into props_, so they have to come before FreeLibrary.
    for (int e = 1; e < 16; ++e) answer_(e, 0);
    deleteAt_(0);
    FreeLibrary(props_);
    PlayerTest::TearDown();
  }

  // The log's calls, events as "event N", the driver's as their first word.
  Strings Journal() {
    Strings out;
    // Device 0 asks for the lines of all devices with their numbers, and three words are enough to
    // keep an event's number: "0 DocumentEvent 5 ..." becomes "0 DocumentEvent 5". Events are
    // logged under number 0.
    for (const std::string& line : Calls(0, 3)) {
      if (line.rfind("0 DocumentEvent ", 0) == 0) {
        // The prefix "0 DocumentEvent " is 16 characters long, so what is left is the event's
        // number.
        out.push_back("event " + line.substr(16));
      } else {
        // Drops the device number, then cuts at the next blank: "1 EnablePDEV 4961x7016" becomes
        // "EnablePDEV". Calls of two devices therefore look alike here; a test that must tell them
        // apart uses Calls with a device number.
        std::string call = line.substr(line.find(' ') + 1);
        out.push_back(call.substr(0, call.find(' ')));
      }
    }
    return out;
  }

  HMODULE props_ = nullptr;
  // Takes an event number and the answer to give it; -1 for STARTDOCPRE, for example, makes
  // StartDocW fail.
  void (*answer_)(int, int) = nullptr;
  // Takes the number of the event during which the handler deletes the DC. Event numbers start at
  // 1, so 0 matches none.
  void (*deleteAt_)(int) = nullptr;
};

TEST_F(PrinterDcTest, TwoPagesGiveTheEventsAroundTheDriversCallsInTheEnginesOrder) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(Sample("two-pages.kps"), report, error, kEvents)) << error.what;
  // The first Escape is the script's own; the second is sent from inside event 5 and so lands
  // before StartDoc. Events 6 and 7 come before StartPage and SendPage of both pages, and event 10
  // comes before the device is taken down.
  EXPECT_EQ(Journal(), (Strings{"event 1", "EnablePDEV", "CompletePDEV", "EnableSurface", "event 2", "Escape",
                                "event 5", "Escape", "StartDoc", "event 13", "event 6", "StartPage", "FillPath",
                                "TextOut", "StrokePath", "FillPath", "BitBlt", "event 7", "SendPage", "event 6",
                                "StartPage", "StretchBlt", "TextOut", "event 7", "SendPage", "event 8", "EndDoc",
                                "event 12", "event 10", "DisableSurface", "DisablePDEV"}));
  std::vector<int> events;
  for (const auto& e : report.events) {
    events.push_back(e.event);
    EXPECT_EQ(e.answer, 1);
    // STARTDOCPRE carries 2104 bytes, which is four rows of 526: the three texts checked below and
    // one more. Any other event must carry none.
    EXPECT_EQ(e.escape122.size(), e.event == DOCUMENTEVENT_STARTDOCPRE ? 4u * 526u : 0u);
  }
  EXPECT_EQ(events, (std::vector<int>{1, 2, 5, 13, 6, 7, 6, 7, 8, 12, 10}));

  // The rows the event sent replaced the script's.
  BYTE rows[4 * 526] = {};
  ASSERT_EQ(rows_(rows, sizeof rows), sizeof rows);
  EXPECT_EQ(RowText(rows, 0), "Secret");
  EXPECT_EQ(RowText(rows, 1), "Proof");
  EXPECT_EQ(RowText(rows, 2), "Original");
  // The driver's log shows two Escape calls but the report lists one here, because the rows sent
  // by the event are kept with that event in report.events.
  ASSERT_EQ(report.escapes.size(), 1u);
  EXPECT_EQ(report.escapes[0].escape, 122u);
  EXPECT_EQ(report.escapes[0].result, 1);
}

TEST_F(PrinterDcTest, ResetDcIsWrappedInItsEventsAndStartsTheNewDeviceWithoutNameOrJob) {
  plat::player::PlayReport report;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(Sample("resetdc.kps"), report, error, kEvents)) << error.what;
  Strings journal = Journal();
  auto at = std::find(journal.begin(), journal.end(), "event 3");
  ASSERT_NE(at, journal.end());
  // With device numbers the order is 2, 2, 1, 1, 1, 2, 2: the new device is enabled and completed
  // before ResetPDEV, the old one is taken down next, and then the new one gets its surface and
  // document. The range needs nine journal entries from event 3 on.
  EXPECT_EQ(Strings(at, at + 9), (Strings{"event 3", "EnablePDEV", "CompletePDEV", "ResetPDEV", "DisableSurface",
                                          "DisablePDEV", "EnableSurface", "StartDoc", "event 4"}));
  // The new device's DrvStartDoc: no name, job 0.
  Strings second = Calls(2);
  // The blank at the end belongs to the expected line: the log puts the document name after it,
  // and here the name is empty.
  EXPECT_NE(std::find(second.begin(), second.end(), "StartDoc job=0 "), second.end());
  EXPECT_EQ(report.pages, 2u);
}

TEST_F(PrinterDcTest, WithoutDocumentEventsTheDcSendsNoneAndSpoolsTheSameJob) {
  std::string script = Sample("two-pages.kps");
  plat::player::PlayReport withEvents, without;
  plat::player::PlayError error;
  ASSERT_TRUE(Play(script, withEvents, error, kEvents)) << error.what;
  // Empties the log so that the check below sees the second play alone. The first play's spool
  // file is still there to compare.
  reset_();
  ASSERT_TRUE(Play(script, without, error)) << error.what;
  EXPECT_TRUE(without.events.empty());
  // Searching backwards from position 0 tests just the start of the line, so a "0 " further along,
  // as in a coordinate, does not count as an event.
  for (const auto& line : Calls(0)) EXPECT_EQ(line.rfind("0 ", 0), std::string::npos) << line;
  // The two plays leave different escape-122 texts with the driver, yet the bytes are equal, so
  // those rows do not show in the spooled job.
  EXPECT_EQ(playertest::ReadHostFile(without.spoolFile), playertest::ReadHostFile(withEvents.spoolFile));
}

TEST_F(PrinterDcTest, EscapesReturnWhatTheDriverAnswered) {
  HDC dc = CreateDCW(nullptr, kEvents, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Escapes", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  // PASSTHROUGH: a 16-bit count and 20 bytes, answered with the count.
  char block[22] = {20, 0};
  EXPECT_EQ(ExtEscape(dc, 19, sizeof block, block, 0, nullptr), 20);
  // Escape 8 is QUERYESCSUPPORT: the input is the number of the escape asked about, 122 being
  // supported and 20 not.
  ULONG asked = 122;
  EXPECT_EQ(ExtEscape(dc, 8, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 1);
  asked = 20;
  EXPECT_EQ(ExtEscape(dc, 8, sizeof asked, reinterpret_cast<LPCSTR>(&asked), 0, nullptr), 0);
  // An escape the driver does not support is still passed on to it. The 0 is the driver's answer,
  // as the "Escape 20 in=0" line below shows.
  EXPECT_EQ(ExtEscape(dc, 20, 0, nullptr, 0, nullptr), 0);
  EXPECT_GT(EndPage(dc), 0);
  EXPECT_GT(EndDoc(dc), 0);
  EXPECT_TRUE(DeleteDC(dc));
  Strings calls = Calls(1);
  // The log gives the buffer's length, 22, apart from the count held in its first two bytes, 20.
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Escape 19 in=22 bytes=20"), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), "Escape 20 in=0"), calls.end());
}

// A failure answer to 1, 3 or 5 fails its call before it does anything;
// 0 and failures of other events let the calls go on.
struct AnswerCase {
  int event;
  int answer;
  const char* failure;  // the play's failure, empty when it succeeds
};

class EventAnswers : public PrinterDcTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(EventAnswers, OnlyAFailureToCreateResetOrStartStopsTheCall) {
  const AnswerCase& c = GetParam();
  plat::player::PlayReport before, report;
  plat::player::PlayError error;
  // A play with no answer set gives the job id that the STARTDOCPRE case counts on from.
  ASSERT_TRUE(Play("page\nfill 0 0 1 1\n", before, error, kEvents)) << error.what;
  answer_(c.event, c.answer);
  reset_();
  bool ok = Play("page\nfill 0 0 1 1\nresetdc dmCopies=2\npage\n", report, error, kEvents);
  EXPECT_EQ(error.what, c.failure);
  EXPECT_EQ(ok, std::string(c.failure).empty());
  if (c.event == DOCUMENTEVENT_STARTDOCPRE && c.answer == DOCUMENTEVENT_FAILURE) {
    // No spool job: the next job takes the very next id.
    EXPECT_EQ(report.jobId, 0u);
    EXPECT_TRUE(report.spoolFile.empty());
    Strings calls = Calls(1, 1);
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "StartDoc"), calls.end());
    // This play goes to the printer without events, so the failure answer still in force cannot
    // stop it.
    ASSERT_TRUE(Play("page\n", report, error)) << error.what;
    EXPECT_EQ(report.jobId, before.jobId + 1);
  }
  if (c.event == DOCUMENTEVENT_CREATEDCPRE && c.answer == DOCUMENTEVENT_FAILURE) {
    // A refused CREATEDCPRE leaves the event itself as the whole log: the device was never
    // enabled.
    EXPECT_EQ(Calls(0, 2), (Strings{"0 DocumentEvent"}));
  }
}

// STARTDOCPRE appears with -1 and with 0 to show that a zero answer does not count as failure. The
// CREATEDCPRE failure names no line because the DC is created before any command runs.
INSTANTIATE_TEST_SUITE_P(
    Answers, EventAnswers,
    ::testing::Values(AnswerCase{DOCUMENTEVENT_CREATEDCPRE, -1, "DrvDocumentEvent refused CREATEDCPRE"},
                      AnswerCase{DOCUMENTEVENT_RESETDCPRE, -1, "ResetDCW failed (line 3)"},
                      AnswerCase{DOCUMENTEVENT_STARTDOCPRE, -1, "StartDocW failed (line 1)"},
                      AnswerCase{DOCUMENTEVENT_STARTDOCPRE, 0, ""}, AnswerCase{DOCUMENTEVENT_CREATEDCPOST, -1, ""},
                      AnswerCase{DOCUMENTEVENT_STARTPAGE, -1, ""}, AnswerCase{DOCUMENTEVENT_ENDDOCPRE, -1, ""}));

TEST_F(PrinterDcTest, ADeletedOrUnknownDcFailsEveryCallWithInvalidHandle) {
  HDC dc = CreateDCW(u"WINSPOOL", kEvents, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  ASSERT_TRUE(DeleteDC(dc));
  DOCINFOW doc{sizeof(DOCINFOW), u"Late", nullptr, nullptr, 0};
  DEVMODEW dm{};
  dm.dmSize = sizeof dm;
  // Three kinds of bad handle: one that was valid until its deletion, a value CreateDCW did not
  // return here, and null.
  for (HDC h : {dc, reinterpret_cast<HDC>(0x7FFF0004), static_cast<HDC>(nullptr)}) {
    auto expectInvalid = [&](bool failed, const char* call) {
      EXPECT_TRUE(failed) << call;
      EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE}) << call;
      // Clears the error so that the next call cannot pass on the code this one left behind.
      SetLastError(0);
    };
    expectInvalid(StartDocW(h, &doc) == SP_ERROR, "StartDocW");
    expectInvalid(StartPage(h) == SP_ERROR, "StartPage");
    expectInvalid(EndPage(h) == SP_ERROR, "EndPage");
    expectInvalid(EndDoc(h) == SP_ERROR, "EndDoc");
    expectInvalid(AbortDoc(h) == SP_ERROR, "AbortDoc");
    expectInvalid(ResetDCW(h, &dm) == nullptr, "ResetDCW");
    expectInvalid(ExtEscape(h, 8, 0, nullptr, 0, nullptr) < 0, "ExtEscape");
    expectInvalid(!DeleteDC(h), "DeleteDC");
  }
  // Deleting the DC ended its events with DELETEDC and disabled the device.
  Strings journal = Journal();
  // The refused calls above came after DeleteDC, so finding these three entries last also shows
  // that those calls logged nothing.
  EXPECT_EQ(Strings(journal.end() - 3, journal.end()), (Strings{"event 10", "DisableSurface", "DisablePDEV"}));
}

// An event handler that deletes the DC under the call: the call fails with
// ERROR_INVALID_HANDLE once the handler returns, the record is released
// when the call ends (never while it runs), and the DC stays invalid.
TEST_F(PrinterDcTest, ADcDeletedByAnEventFailsTheCallUnderWayWithoutReachingAFreedRecord) {
  for (int at : {DOCUMENTEVENT_CREATEDCPOST, DOCUMENTEVENT_STARTDOCPRE, DOCUMENTEVENT_STARTPAGE}) {
    reset_();
    deleteAt_(at);
    HDC dc = CreateDCW(nullptr, kEvents, nullptr, nullptr);
    DOCINFOW doc{sizeof(DOCINFOW), u"Deleted", nullptr, nullptr, 0};
    if (at == DOCUMENTEVENT_CREATEDCPOST) {
      // CREATEDCPOST comes while CreateDCW is still running, so the caller gets null and has no
      // handle to clean up.
      EXPECT_EQ(dc, nullptr);
    } else {
      ASSERT_NE(dc, nullptr) << at;
      // With STARTDOCPRE the deletion happens inside this call and fails it. With STARTPAGE this
      // call succeeds and the next one fails.
      int started = StartDocW(dc, &doc);
      if (at == DOCUMENTEVENT_STARTPAGE) {
        EXPECT_GT(started, 0);
        EXPECT_EQ(StartPage(dc), SP_ERROR);
      } else {
        EXPECT_EQ(started, SP_ERROR);
      }
      EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE}) << at;
      EXPECT_EQ(EndDoc(dc), SP_ERROR);
      EXPECT_FALSE(DeleteDC(dc));
    }
    Strings journal = Journal();
    EXPECT_EQ(Strings(journal.end() - 2, journal.end()), (Strings{"DisableSurface", "DisablePDEV"})) << at;
    // One DELETEDC event, from the handler's own deletion; the later DeleteDC on the dead handle
    // must not send a second.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "event 10"), 1) << at;
  }
}

TEST_F(PrinterDcTest, AbortDocEndsTheDriversDocumentAsAborted) {
  HDC dc = CreateDCW(nullptr, kEvents, nullptr, nullptr);
  ASSERT_NE(dc, nullptr);
  DOCINFOW doc{sizeof(DOCINFOW), u"Aborted", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &doc), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_GT(AbortDoc(dc), 0);
  EXPECT_EQ(StartPage(dc), SP_ERROR);  // no document any more
  EXPECT_TRUE(DeleteDC(dc));
  Strings journal = Journal();
  auto at = std::find(journal.begin(), journal.end(), "event 9");
  ASSERT_NE(at, journal.end());
  // The abort event comes directly before the driver's EndDoc. The step to the next entry stays in
  // range because at least the DeleteDC above logs after event 9.
  EXPECT_EQ(*(at + 1), "EndDoc");
  Strings calls = Calls(1);
  // The 1 marks an aborted document; a document that ends normally logs "EndDoc 0".
  EXPECT_NE(std::find(calls.begin(), calls.end(), "EndDoc 1"), calls.end());
}

}  // namespace

// The outer records, the job grammar and the PJL lines of job streams.
#include <gtest/gtest.h>

#include <functional>

#include "decode_helpers.h"

namespace {

using kvdltest::Append;
using kvdltest::Bytes;
using kvdltest::Decode;
using kvdltest::Outer;

// A two-page job with job name, notification and DEVMODE, a reset between
// the pages (a second job start) and the page's records in two blocks.
Bytes TwoPageJob() {
  // This payload is 77 bytes: 9 for the UEL, then lines of 10, 31 and 27 bytes with their CR LF.
  // With the 8-byte record header the next record starts at 85, the 0x55 in the golden listing.
  Bytes b = Outer(0xF3, "\x1B%-12345X@PJL JOB\r\n@PJL SET DATE = \"2026/12/14\" \r\n@PJL SET RESOLUTION = 600\r\n");
  Append(b, Outer(0xF3, "@PJL SET JOBNAME = \"Report\"\r\n"));
  Append(b, Outer(0xF3, "@PJL COMMENT NOTIFICATION = \"0x01\" \r\n"));
  Bytes devmode(1236, 0);
  // The device name is UTF-16, so its letters go to even offsets and the zeros between them
  // complete each character; the listing shows "KV".
  devmode[0] = 'K', devmode[2] = 'V';
  // The size at 68 and the driver extra at 70 are little-endian 16-bit values. 220 + 1016 gives
  // the 1236 bytes allocated above, and 1016 (0x3F8) needs both of its bytes set.
  devmode[68] = 220, devmode[70] = 1016 & 0xFF, devmode[71] = 1016 >> 8;
  Append(b, Outer(0xF7, devmode));
  Append(b, Outer(0xF4, "@PJL COMMENT PAGE\r\n"));
  Append(b, Outer(0xF0, Bytes{}));
  Bytes page = kvdltest::PageStart(4960, 7016, 600);
  // The golden listing prints this value as 0xFF0000, with its outer two bytes swapped.
  Append(page, kvdltest::Colour(0x01, {0x0000FF}));
  Append(page, kvdltest::Rect(1, 10, 20, 110, 220));
  Append(page, kvdltest::PageEnd());
  // The first 24 bytes are the page start (16) and the colour (8), so the cut falls between two
  // records. The 44 bytes left are the rectangle (40) and the page end (4).
  Append(b, Outer(0xF5, Bytes(page.begin(), page.begin() + 24)));
  Append(b, Outer(0xF5, Bytes(page.begin() + 24, page.end())));
  Append(b, Outer(0xF1, "@PJL COMMENT END\r\n"));
  Append(b, Outer(0xF3, "\x1B%-12345X@PJL JOB\r\n"));
  // The page number runs on across the reset: this page is listed as page 2 although the job
  // number has also gone up to 2.
  Append(b, Outer(0xF4, ""));
  Append(b, Outer(0xF0, Bytes{}));
  Bytes page2 = kvdltest::PageStart(4960, 7016, 600);
  Append(page2, kvdltest::Rop(0xCC));
  Append(page2, kvdltest::PageEnd());
  Append(b, Outer(0xF5, page2));
  Append(b, Outer(0xF1, ""));
  return b;
}

TEST(KvdlDumpJob, ListsATwoPageJobWithoutProblems) {
  const auto d = Decode(TwoPageJob());
  EXPECT_EQ(d.All(), "");
  // Offsets count from the start of the stream, for page records as well: the second block's
  // header is at 0x5c6, so its rectangle is at 0x5ce. The summary's 14 records are the outer ones,
  // 9 before the reset and 5 from it on; the 7 page records are 4 and 3.
  const char* kGolden =
      "00000000 F3 job-start 77 (job 1)\n"
      "         UEL \\e%-12345X\n"
      "         PJL @PJL JOB\n"
      "         SET @PJL SET DATE = \"2026/12/14\" \n"
      "         SET @PJL SET RESOLUTION = 600\n"
      "00000055 F3 job-start 29 (job name)\n"
      "         SET @PJL SET JOBNAME = \"Report\"\n"
      "0000007a F3 job-start 37 (notification)\n"
      "         COMMENT @PJL COMMENT NOTIFICATION = \"0x01\" \n"
      "000000a7 F7 devmode 1236 device=\"KV\" size=220 extra=1016\n"
      "00000583 F4 page-start 19 (page 1)\n"
      "         COMMENT @PJL COMMENT PAGE\n"
      "0000059e F0 page-data 0\n"
      "000005a6 F5 page-block 24\n"
      "000005ae   60 page-start 16 width=4960 length=7016 xres=600 yres=600\n"
      "000005be   30 colour 8 flags=0x01 colour1=0xFF0000\n"
      "000005c6 F5 page-block 44\n"
      "000005ce   10 rectangle 40 kind=1 rect=10,20,110,220 second=10,20,110,220\n"
      "000005f6   61 page-end 4\n"
      "000005fa F1 page-end 18\n"
      "         COMMENT @PJL COMMENT END\n"
      "00000614 F3 job-start 19 (job 2)\n"
      "         UEL \\e%-12345X\n"
      "         PJL @PJL JOB\n"
      "0000062f F4 page-start 0 (page 2)\n"
      "00000637 F0 page-data 0\n"
      "0000063f F5 page-block 24\n"
      "00000647   60 page-start 16 width=4960 length=7016 xres=600 yres=600\n"
      "00000657   31 rop 4 rop=0xCC\n"
      "0000065b   61 page-end 4\n"
      "0000065f F1 page-end 0\n"
      "jobs 2, pages 2, records 14, page records 7, problems 0\n";
  EXPECT_EQ(d.listing, kGolden);
}

// Problems follow the line of the record they concern.
TEST(KvdlDumpJob, ListsProblemsWhereTheyAre) {
  Bytes page = kvdltest::PageStart(8, 8, 600);
  // ROP 0xF0 breaks a rule of a single page record. In the golden text its problem line stands
  // before the record's own line, while the problems of the outer records F4 and F6 stand after
  // theirs.
  Append(page, kvdltest::Rop(0xF0));
  Append(page, kvdltest::PageEnd());
  // The job starts with a 9-byte record (header and the text "x"), which puts the page-start
  // record at offset 9 and makes index 10 the second byte of its header.
  Bytes b = kvdltest::PageBlocksJob({page});
  b[10] = 1;  // a non-zero byte in the page-start record's header
  Append(b, Outer(0xF6, ""));
  const char* kGolden =
      "00000000 F3 job-start 1 (job 1)\n"
      "         TEXT x\n"
      "00000009 F4 page-start 0 (page 1)\n"
      "! 00000009 header bytes 1-3 not zero\n"
      "00000011 F0 page-data 0\n"
      "00000019 F5 page-block 24\n"
      "00000021   60 page-start 16 width=8 length=8 xres=600 yres=600\n"
      "! 00000031 rop: ROP 0xF0 (sent as 0xCC)\n"
      "00000031   31 rop 4 rop=0xF0\n"
      "00000035   61 page-end 4\n"
      "00000039 F1 page-end 0\n"
      "00000041 F6 unknown 0\n"
      "! 00000041 unknown record tag 0xF6\n"
      "jobs 1, pages 1, records 6, page records 3, problems 3\n";
  EXPECT_EQ(Decode(b).listing, kGolden);
}

TEST(KvdlDumpJob, JsonCarriesRecordsLinesAndPageRecords) {
  const Bytes b = TwoPageJob();
  std::ostringstream out;
  kvdldump::JsonSink sink(out);
  // The argument is evaluated before Finish is entered, so the sink has received the records by
  // the time it is given the summary.
  sink.Finish(kvdldump::DecodeJobStream(b.data(), b.size(), {}, sink));
  const std::string json = out.str();
  EXPECT_NE(json.find("{\"offset\":0,\"tag\":243,\"name\":\"job-start\",\"length\":77,\"role\":\"job start\",\"job\":1,\"page\":0,"
                      "\"lines\":[{\"kind\":\"UEL\",\"text\":\"\\u001B%-12345X\"}"),
            std::string::npos)
      << json;
  // Offset 1486 is 0x5CE and op 16 is 0x10, the same rectangle as in the golden listing; JSON has
  // the numbers in decimal.
  EXPECT_NE(json.find("{\"offset\":1486,\"op\":16,\"name\":\"rectangle\",\"length\":40,\"kind\":1,\"rect\":[10,20,110,220]"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"summary\":{\"jobs\":2,\"pages\":2,\"records\":14,\"pageRecords\":7,\"issues\":0}}"), std::string::npos);
}

// Each case breaks one rule of the outer format or the job grammar.
struct GrammarCase {
  // The name also becomes part of the test's name, so two rows must still differ once their spaces
  // are replaced by underscores.
  const char* name;
  // The stream is built when the test runs, not while the table is initialised.
  std::function<Bytes()> make;
  // Part of the expected message; it is searched for in the reported problems, not compared with
  // them.
  const char* problem;
};

Bytes WithRecordAfter(std::size_t recordIndex, const Bytes& extra) {
  // Inserts `extra` after the n-th outer record of the one-page job.
  Bytes job = kvdltest::OnePageJob({});
  // Walks from header to header, adding 8 plus the length field at bytes 4 and 5, so it suits
  // payloads below 64 KiB. The job has five records, F3, F4, F0, F5 and F1: index 0 inserts at 27,
  // index 2 between F0 and F5, and index 4 at the end. A higher index would read past the vector.
  std::size_t pos = 0;
  for (std::size_t i = 0; i <= recordIndex; ++i) pos += 8 + (job[pos + 4] | job[pos + 5] << 8);
  job.insert(job.begin() + static_cast<std::ptrdiff_t>(pos), extra.begin(), extra.end());
  return job;
}

// Most rows damage a valid job in one place. In "overrun", half of the closing F1 header is cut
// off, so the F1 00 00 00 that follows is read as its length: 241 bytes, with 4 left in the
// stream.
const GrammarCase kGrammarCases[] = {
    {"unknown tag", [] { return WithRecordAfter(4, Outer(0xF2, "")); }, "unknown record tag 0xF2"},
    {"header bytes", [] { Bytes b = kvdltest::OnePageJob({}); b[2] = 1; return b; }, "header bytes 1-3 not zero"},
    {"overrun", [] { Bytes b = kvdltest::OnePageJob({}); b.resize(b.size() - 4); Append(b, Outer(0xF1, "x")); b.resize(b.size() - 1); return b; },
     "runs past the end"},
    {"cut header", [] { Bytes b = kvdltest::OnePageJob({}); b.push_back(0xF3); return b; }, "inside a record header"},
    {"no job start", [] { Bytes b = kvdltest::OnePageJob({}); return Bytes(b.begin() + 8 + 19, b.end()); }, "page before any job-start"},
    {"block outside page", [] { return WithRecordAfter(4, Outer(0xF5, Bytes{0x61, 0, 0, 0})); }, "page block outside a page"},
    {"no empty record", [] {
       // Assembled record by record, because the F0 record between page start and page block has
       // to be absent.
       Bytes b = Outer(0xF3, "x");
       Append(b, Outer(0xF4, ""));
       Bytes page = kvdltest::PageStart(8, 8, 600);
       Append(page, kvdltest::PageEnd());
       Append(b, Outer(0xF5, page));
       Append(b, Outer(0xF1, ""));
       return b;
     },
     "page block before the empty record"},
    {"empty record with payload", [] {
       Bytes b = kvdltest::OnePageJob({});
       const std::size_t at = 8 + 19 + 8 + 19;  // the 0xF0 header
       // The length is raised to 4 and four bytes are inserted to match, which keeps the following
       // records in step. Without the insertion the next header would be swallowed as payload and
       // another rule would break too.
       b[at + 4] = 4;
       b.insert(b.begin() + static_cast<std::ptrdiff_t>(at + 8), 4, 0);
       return b;
     },
     "empty record with a payload"},
    {"page not ended", [] { Bytes b = kvdltest::OnePageJob({}); b.resize(b.size() - 8); return b; }, "stream ends inside page 1"},
    {"block length", [] {
       Bytes page = kvdltest::PageStart(8, 8, 600);
       Append(page, kvdltest::PageEnd());
       // One byte after the page end makes the block 21 bytes long.
       page.push_back(0);
       return kvdltest::PageBlocksJob({page});
     },
     "not a multiple of 4"},
    {"NUL in text", [] { return WithRecordAfter(4, Outer(0xF3, std::string_view("@PJL\0x\r\n", 8))); }, "NUL byte"},
    {"notification length", [] { return WithRecordAfter(0, Outer(0xF3, "@PJL COMMENT NOTIFICATION = \"0x1\" \r\n")); }, "not 37"},
    {"job name with quote", [] { return WithRecordAfter(0, Outer(0xF3, "@PJL SET JOBNAME = \"a\"b\"\r\n")); }, "without quotes inside"},
    {"job name too long", [] {
       // The text around the name takes 20 bytes before it and 3 after it, so 233 letters make a
       // line of 256. The accepted row with 232 letters in ChecksTheFixedLines makes exactly 255.
       return WithRecordAfter(0, Outer(0xF3, "@PJL SET JOBNAME = \"" + std::string(233, 'n') + "\"\r\n"));
     },
     "longer than 255"},
    {"devmode in page", [] { return WithRecordAfter(2, Outer(0xF7, Bytes(1236, 0))); }, "DEVMODE record outside a job header"},
    {"short devmode", [] { return WithRecordAfter(0, Outer(0xF7, Bytes(40, 0))); }, "shorter than a DEVMODE"},
    {"devmode length", [] {
       Bytes dm(1240, 0);
       // The fields add up to 220 + 1016 = 1236, four bytes less than the record holds. The record
       // is long enough for a DEVMODE, so it gets past the check that the 40-byte row fails.
       dm[68] = 220, dm[70] = 1016 & 0xFF, dm[71] = 1016 >> 8;
       return WithRecordAfter(0, Outer(0xF7, dm));
     },
     "DEVMODE record of 1240 bytes, not the larger of its size and driver extra (1236)"},
    {"page start not first", [] { return kvdltest::OnePageJob(kvdltest::PageStart(8, 8, 600)); }, "after the page's first record"},
    {"record after page end", [] {
       Bytes page = kvdltest::PageStart(8, 8, 600);
       Append(page, kvdltest::PageEnd());
       // The ROP record is well formed by itself; its place behind the page end, in the same
       // block, is what breaks the rule.
       Append(page, kvdltest::Rop(0xCC));
       return kvdltest::PageBlocksJob({page});
     },
     "record after the page-end record"},
    {"unknown opcode", [] { return kvdltest::OnePageJob(Bytes{0x7E, 0, 0, 0}); }, "unknown page-record opcode 0x7E"},
    {"record cut at page end", [] {
       Bytes page = kvdltest::PageStart(8, 8, 600);
       // The first 8 bytes of a rectangle record that gives its length as 40. The block and the
       // page end here, so 32 bytes are lacking.
       Append(page, Bytes{0x10, 0, 1, 0, 40, 0, 0, 0});
       return kvdltest::PageBlocksJob({page});
     },
     "cut short by the end of the page"},
};

class KvdlDumpGrammar : public ::testing::TestWithParam<GrammarCase> {};

TEST_P(KvdlDumpGrammar, ReportsTheBrokenRule) {
  const Bytes b = GetParam().make();
  const auto d = Decode(b);
  // Has accepts further problems beside the expected one, since a damaged stream can break several
  // rules at once.
  EXPECT_TRUE(d.Has(GetParam().problem)) << "problems:\n" << d.All() << "stream:\n" << kvdltest::HexDump(b);
}

INSTANTIATE_TEST_SUITE_P(Cases, KvdlDumpGrammar, ::testing::ValuesIn(kGrammarCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           // GoogleTest takes only letters, digits and underscores in parameter
                           // names, so "header bytes" becomes "header_bytes". The cast is needed
                           // because isalnum is undefined for negative char values.
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(KvdlDumpJob, NameAndNotificationAreNotRepeatedAfterAReset) {
  Bytes b = kvdltest::OnePageJob({});
  // A job start after the finished page acts as the reset; the job name in the next record is then
  // the one that must not come again.
  Append(b, Outer(0xF3, "x"));
  Append(b, Outer(0xF3, "@PJL SET JOBNAME = \"a\"\r\n"));
  EXPECT_TRUE(Decode(b).Has("repeated after a reset"));
}

// Pass-through data follows the job header unframed; page 2 is normal.
Bytes PassThroughJob(const Bytes& data) {
  Bytes b = Outer(0xF3, "\x1B%-12345X@PJL JOB\r\n");
  Append(b, data);
  Bytes rest = kvdltest::OnePageJob({});
  // Drops the second job's own F3 record, 8 + 19 bytes, so the page directly follows the raw data
  // and belongs to the first header.
  Append(b, Bytes(rest.begin() + 8 + 19, rest.end()));
  return b;
}

TEST(KvdlDumpJob, PassThroughDataIsFoundAtTheNextPageStart) {
  // No length is passed, so the decoder has to find the end of the data itself. The 0xF5 inside
  // equals a page-block tag but is not followed by three zero bytes. The data starts at 27 (0x1b),
  // and 7 bytes later, at 0x22, comes the real page start.
  const Bytes data = {0x1B, 'E', 0xF5, 0xFF, 0x00, 0x13, 'x'};
  const auto d = Decode(PassThroughJob(data));
  EXPECT_EQ(d.All(), "");
  EXPECT_NE(d.listing.find("0000001b pass-through 7\n00000022 F4 page-start"), std::string::npos) << d.listing;
}

TEST(KvdlDumpJob, PassThroughLengthIsTakenAsGiven) {
  // Data that looks like a page start inside the pass-through bytes.
  Bytes data = Outer(0xF4, "");
  Append(data, Outer(0xF0, Bytes{}));
  kvdldump::DecodeOptions options;
  // The 16 bytes are two empty records, F4 and F0, just what a real page begins with. Searching
  // for a page start would stop right at the first of them; the given length carries the decoder
  // over both.
  options.passThroughLength = data.size();
  const auto d = Decode(PassThroughJob(data), options);
  EXPECT_EQ(d.All(), "");
  EXPECT_NE(d.listing.find("pass-through 16\n"), std::string::npos) << d.listing;
  // The pass-through data is the job's first page, as the driver counts.
  EXPECT_EQ(d.summary.pages, 2);
  EXPECT_NE(d.listing.find("F4 page-start 19 (page 2)"), std::string::npos) << d.listing;
}

// A page block sent without a page start is flagged, and its records are
// still decoded as a page of their own.
TEST(KvdlDumpJob, PageBlockWithoutAStartIsDecoded) {
  Bytes b = Outer(0xF3, "\x1B%-12345X@PJL JOB\r\n");
  Bytes page = kvdltest::PageStart(64, 48, 600);
  Append(page, kvdltest::Rect(1, 1, 2, 3, 4));
  Append(page, kvdltest::PageEnd());
  Append(b, Outer(0xF5, page));
  Append(b, Outer(0xF1, ""));
  const auto d = Decode(b);
  // An exact comparison: the block is reported once, with no further complaint about the absent
  // empty record.
  EXPECT_EQ(d.All(), "page block outside a page (decoded as page 1)\n") << kvdltest::HexDump(b);
  EXPECT_NE(d.listing.find("   10 rectangle 40 kind=1 rect=1,2,3,4"), std::string::npos) << d.listing;
  EXPECT_EQ(d.summary.pages, 1);
  // Page start, rectangle and page end.
  EXPECT_EQ(d.summary.pageRecords, 3u);
}

// Lines whose form is fixed; each row: the text, the problem or "" when clean.
struct LineCase {
  std::string text;
  const char* problem;
};

TEST(KvdlDumpPjl, ChecksTheFixedLines) {
  // The rows come in near pairs that differ in one detail, such as the blank before CR LF in the
  // date, a one-digit month, or a font name of 33 letters. Chapter names end in a number, and 0 is
  // refused there.
  const LineCase cases[] = {
      {"@PJL SET DATE = \"2026/01/31\" \r\n", ""},
      {"@PJL SET DATE = \"2026/1/31\" \r\n", "date line"},
      {"@PJL SET DATE = \"2026/01/31\"\r\n", "date line"},
      {"@PJL COMMENT NOTIFICATION = \"0x03\" \r\n", ""},
      {"@PJL COMMENT NOTIFICATION = \"3\" \r\n", "notification line"},
      {"@PJL SET JOBNAME = \"" + std::string(232, 'n') + "\"\r\n", ""},
      {"@PJL SET DEVFONTID = \"1+Mincho/20+Gothic\" \r\n", ""},
      {"@PJL SET DEVFONTID = \" \r\n", ""},
      {"@PJL SET DEVFONTID = \"x+Mincho\" \r\n", "device-font line"},
      {"@PJL SET DEVFONTID = \"1+" + std::string(33, 'm') + "\" \r\n", "device-font line"},
      {"@PJL SET SUBFONTTABLE = \"Arial+Helvetica/Times+Roman\" \r\n", ""},
      {"@PJL SET SUBFONTTABLE = \"Arial\" \r\n", "font-substitution line"},
      {"@PJL SET CHAPTERPRINTTRAY1 = TRAY2 \r\n", ""},
      {"@PJL SET CHAPTERPRINTDUPLEX1 = ON \r\n", ""},
      {"@PJL SET CHAPTERPRINTDUPLEX1 = YES \r\n", "unexpected value"},
      {"@PJL SET CHAPTERPAGENUMBER2 = 14 \r\n", ""},
      {"@PJL SET CHAPTERPAGESTART3 = 4 \r\n", ""},
      {"@PJL SET CHAPTERPAGEEND3 = x \r\n", "unexpected value"},
      {"@PJL SET CHAPTERPAGETRAY3 = CHAPTERPRINTTRAY2 \r\n", ""},
      {"@PJL SET CHAPTERPAGE4 = BREAK \r\n", ""},
      {"@PJL SET CHAPTERPAGE4 = STOP \r\n", "unexpected value"},
      {"@PJL SET CHAPTERPAGE0 = COPY \r\n", "unknown name"},
      {"@PJL SET CHAPTERPAGE1 = COPY\r\n", "form @PJL SET"},
  };
  for (const LineCase& c : cases) {
    const auto lines = kvdldump::SplitPjlLines(c.text);
    // A row must split into exactly one line, as lines[0] is read next; ASSERT ends the test here
    // if it does not.
    ASSERT_EQ(lines.size(), 1u) << c.text;
    std::vector<std::string> problems;
    kvdldump::CheckPjlLine(lines[0], &problems);
    std::string all;
    for (const auto& p : problems) all += p + ";";
    // A clean row must give no problem at all, whereas a faulty row passes as soon as one message
    // contains the expected words.
    if (*c.problem == 0) EXPECT_EQ(all, "") << c.text;
    else EXPECT_NE(all.find(c.problem), std::string::npos) << c.text << " gave: " << all;
  }
}

TEST(KvdlDumpPjl, SplitsLinesAndTheUel) {
  // The UEL becomes an entry of its own even though a command follows it without a line end, and a
  // bare LF ends the plain text line. Key and value are filled for the SET line and stay empty for
  // the other kinds.
  const auto lines = kvdldump::SplitPjlLines("\x1B%-12345X@PJL SET A = 1\r\n@PJL COMMENT c\r\nplain\n@PJL ENTER\r\n\x1B%-12345X");
  std::string got;
  for (const auto& l : lines) got += std::string(kvdldump::PjlKindName(l.kind)) + "|" + std::string(l.key) + "|" + std::string(l.value) + ";";
  EXPECT_EQ(got, "UEL||;SET|A|1;COMMENT||;TEXT||;PJL||;UEL||;");
}

}  // namespace

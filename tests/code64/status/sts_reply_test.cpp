// Reply parsing with the port table: the reply corpus and the handlers' edge cases.
#include <cstring>
#include <string>
#include <vector>

#include "status/sts_reply.h"
#include "sts_test_support.h"

namespace {

using ststest::Ids;
using ststest::Record;
using ststest::ReadReply;
using V = std::vector<int>;

// The form feed that ends each reply block. As a std::string it also turns the literals it is
// added to into strings.
const std::string kFf = "\f";

// Gives null when the record has no tray with the id, so callers check before reading fields.
StsTrayInfo* Tray(Record& r, WORD id) {
  return static_cast<StsTrayInfo*>(StsPrnInfoFindItem(r.get(), "pTrayInfo", id));
}

TEST(StsPortTable, RowsAndArguments) {
  int rows = 0;
  // The table carries no length; a row with a null command ends it, and that row is not part of
  // the 47.
  for (const StsReplyRow* row = kStsPortTable; row->command; ++row) {
    ++rows;
    EXPECT_TRUE(row->handler);
    EXPECT_STREQ(row->value, "");
  }
  EXPECT_EQ(rows, 47);
}

// Lookup compares whole names with case: "a4srt" yields 0, as do the unlisted "HALF" and
// "FIRMWARE". 0 therefore stands for not found. JPOSTSRT and JPOSTD share a prefix and still give
// their own values, 34 and 70.
TEST(StsValueTables, CountsAndLookups) {
  EXPECT_EQ(kStsPaperSizes.count, 36u);
  EXPECT_EQ(kStsMediaTypes.count, 44u);
  EXPECT_EQ(kStsPaperQuantities.count, 6u);
  EXPECT_EQ(kStsVersionKeywords.count, 11u);
  struct Case {
    const StsFieldTable* table;
    const char* name;
    DWORD value;
  } cases[] = {{&kStsPaperSizes, "JPOSTSRT", 34},       {&kStsPaperSizes, "JPOSTD", 70},
               {&kStsPaperSizes, "a4srt", 0},           {&kStsMediaTypes, "THICKDUPLEXBACKSIDE3", 45},
               {&kStsMediaTypes, "USED", 35},           {&kStsPaperQuantities, "1/5", 20},
               {&kStsPaperQuantities, "HALF", 0},       {&kStsVersionKeywords, "GL2", 12},
               {&kStsVersionKeywords, "FIRMWARE", 0},   {&kStsImageRotations, "IMPOSSIBLE", 2},
               {&kStsMemoryUsages, "PAGE", 1}};
  for (const Case& c : cases) EXPECT_EQ(StsFieldLookup(*c.table, c.name), c.value) << c.name;
}

TEST(StsReplyCorpus, InfoConfig) {
  Record r;
  // The record starts with a device and a tray left from before, to show what a new configuration
  // reply does with old entries.
  StsPrnInfoAddItem(r.get(), "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), kStsDevHardDisk));
  StsPrnInfoAddItem(r.get(), "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), kStsTray4));
  ASSERT_EQ(StsParseReply(r.get(), kStsPortTable, ReadReply("info_config.txt").c_str()), kStsOk);
  // Earlier devices are gone; the IN TRAYS count (3) differs from the old tray count (1).
  EXPECT_EQ(Ids(r.get(), "pDeviceInfo"), (V{101, 16, 15, 33, 1, 132}));
  EXPECT_EQ(r->dwDeviceInfoCount, 6u);
  EXPECT_EQ(Ids(r.get(), "pTrayInfo"), (V{3, 5, 1}));
  EXPECT_EQ(Ids(r.get(), "pLoadedEmul"), (V{15, 1, 2}));
  EXPECT_STREQ(r->pLoadedEmul->version, "2.10");
  EXPECT_STREQ(ststest::Str(r->pSYSVersion).c_str(), "1.02.003");
  EXPECT_STREQ(ststest::Str(r->pMainProgVersion).c_str(), "1.00");
  EXPECT_STREQ(ststest::Str(r->pKVSVersion).c_str(), "3010.107");
  // The size is kept in units of 1024 bytes, so this is 268435456 bytes.
  EXPECT_EQ(r->dwMemoryKB, 262144u);
}

TEST(StsReplyCorpus, TrayInquiries) {
  Record r;
  ASSERT_EQ(StsParseReply(r.get(), kStsPortTable, ReadReply("inquire_trays.txt").c_str()), kStsOk);
  EXPECT_EQ(Ids(r.get(), "pTrayInfo"), (V{3, 1}));
  // These point into the record's own list, so they hold only while r lives and its trays are not
  // removed.
  StsTrayInfo* t1 = Tray(r, kStsTray1);
  StsTrayInfo* bypass = Tray(r, kStsTrayBypass);
  ASSERT_TRUE(t1 && bypass);
  EXPECT_EQ(t1->paperSize, 9);
  EXPECT_EQ(t1->level, 60);
  EXPECT_EQ(t1->media, 2);
  EXPECT_EQ(t1->flags, kStsTrayLocked);
  EXPECT_EQ(bypass->paperSize, 22);
  EXPECT_EQ(bypass->media, 3);
  EXPECT_EQ(bypass->flags, 0u);
}

TEST(StsReplyCorpus, OutBinsAndEmulationUnique) {
  Record r;
  ASSERT_EQ(StsParseReply(r.get(), kStsPortTable, ReadReply("outbinstatus.txt").c_str()), kStsOk);
  EXPECT_EQ(r->dwOutBinAux, 255u);
  EXPECT_EQ(Ids(r.get(), "pOutBinInfo"), (V{1, 34, 8}));
  std::vector<int> states;
  // The next link has the type of the common item header, hence the cast at each step.
  for (auto* b = r->pOutBinInfo; b; b = static_cast<StsOutBinInfo*>(b->next)) states.push_back(b->state);
  EXPECT_EQ(states, (V{2, 0, 1}));

  // A null table is allowed: the parser still fills the emulation entry from this reply. The same
  // record is used again, since the two replies fill different lists.
  ASSERT_EQ(StsParseReply(r.get(), nullptr, ReadReply("info_kvdl.txt").c_str()), kStsOk);
  ASSERT_EQ(Ids(r.get(), "pEmulUniqInfo"), (V{15}));
  EXPECT_EQ(r->pEmulUniqInfo->memoryUsage, 2u);
  EXPECT_STREQ(r->pEmulUniqInfo->other, "Fast mode");
  EXPECT_EQ(r->pEmulUniqInfo->imageRotation, 2u);
}

// A reply that breaks off is reported as invalid data, but nothing is rolled back. A caller that
// gets this error must expect a partly filled record.
TEST(StsReplyCorpus, TruncatedReplyKeepsWhatWasRead) {
  Record r;
  EXPECT_EQ(StsParseReply(r.get(), kStsPortTable, ReadReply("truncated.txt").c_str()), kStsInvalidData);
  EXPECT_EQ(Ids(r.get(), "pDeviceInfo"), (V{1}));
  EXPECT_EQ(Ids(r.get(), "pTrayInfo"), (V{3}));
}

// One reply and what it leaves in an empty record.
struct ReplyCase {
  const char* name;
  std::string reply;
  // The result of the whole parse, which can be kStsOk although a handler refused its section.
  DWORD result;
  // Expected ids in list order, so a change in the order of adding fails too.
  V devices, trays;
  DWORD memoryKB;
};

TEST(StsReplyHandlers, EdgeCases) {
  // Punch sets become one device whatever their order: US3 with US2 gives 132, EU4 with JP2 gives
  // 133, JP2 alone gives 12, and US3 alone gives none. Memory is divided by 1024 and rounded down,
  // so 1023 bytes leave 0; a number too large stops at 0xFFFFFFFF and a negative one counts as 0.
  // A malformed section ends the parse but keeps the devices read before it, while a missing
  // answer does not stop the next block from being read.
  const ReplyCase cases[] = {
      {"tray 2 size", "@PJL INQUIRE INTRAY2SIZE\r\nA4SRT\r\n" + kFf, kStsOk, {}, {4}, 0},
      {"punch 2 holes and 3 holes", "@PJL INFO CONFIG\r\nPUNCH [2 ENUMERATED]\r\n\tUS3\r\n\tUS2\r\n" + kFf, kStsOk,
       {132}, {}, 0},
      {"punch JP2", "@PJL INFO CONFIG\r\nPUNCH [1 ENUMERATED]\r\n\tJP2\r\n" + kFf, kStsOk, {12}, {}, 0},
      {"punch JP2 and EU4", "@PJL INFO CONFIG\r\nPUNCH [2 ENUMERATED]\r\n\tEU4\r\n\tJP2\r\n" + kFf, kStsOk, {133}, {}, 0},
      {"punch count 6 adds nothing",
       "@PJL INFO CONFIG\r\nPUNCH [6 ENUMERATED]\r\n\tJP2\r\n\tEU4\r\n\tUS2\r\n\tUS3\r\n\tNEU4\r\n\tX\r\n" + kFf, kStsOk,
       {}, {}, 0},
      {"punch set not known", "@PJL INFO CONFIG\r\nPUNCH [1 ENUMERATED]\r\n\tUS3\r\n" + kFf, kStsOk, {}, {}, 0},
      {"memory 1023 bytes", "@PJL INFO CONFIG\r\nMEMORY=1023\r\n" + kFf, kStsOk, {}, {}, 0},
      {"memory saturates", "@PJL INFO CONFIG\r\nMEMORY=999999999999999999999999\r\n" + kFf, kStsOk, {}, {},
       0xFFFFFFFFu},
      {"negative memory", "@PJL INFO CONFIG\r\nMEMORY=-5000\r\n" + kFf, kStsOk, {}, {}, 0},
      {"unknown section skipped", "@PJL INFO CONFIG\r\nLANGUAGE=JP\r\nDISK\r\n" + kFf, kStsOk, {3}, {}, 0},
      {"in trays list", "@PJL INFO CONFIG\r\nIN TRAYS [3 ENUMERATED]\r\n\tINTRAY1\r\n\tINTRAY3\r\n\tINTRAYMANUAL\r\n" + kFf,
       kStsOk, {101, 16}, {3, 5, 1}, 0},
      {"paper bank of two trays", "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY3\r\n\tINTRAY4\r\n" + kFf, kStsOk,
       {101, 102}, {5, 6}, 0},
      {"section with a colon stops the parse", "@PJL INFO CONFIG\r\nDUPLEX\r\nDISK:1\r\n" + kFf, kStsInvalidData, {1},
       {}, 0},
      {"no @PJL changes nothing", "INFO CONFIG\r\nDUPLEX\r\n" + kFf, kStsOk, {}, {}, 0},
      {"answer missing: tray made, 87 ignored", "@PJL INQUIRE INTRAY1\r\n" + kFf + "@PJL INFO CONFIG\r\nDISK\r\n" + kFf,
       kStsOk, {3}, {3}, 0},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh record, because parsing adds to what is already there.
    Record r;
    EXPECT_EQ(StsParseReply(r.get(), kStsPortTable, c.reply.c_str()), c.result);
    EXPECT_EQ(Ids(r.get(), "pDeviceInfo"), c.devices);
    EXPECT_EQ(Ids(r.get(), "pTrayInfo"), c.trays);
    EXPECT_EQ(r->dwMemoryKB, c.memoryKB);
  }
}

TEST(StsReplyHandlers, LockedAnswerSetsAndClearsTheFlag) {
  Record r;
  // StsGetTray makes the tray when the record has none. The replies below then find this same
  // item, so the pointer stays good and the count ends at 1.
  StsTrayInfo* tray = StsGetTray(r.get(), kStsTray2);
  ASSERT_TRUE(tray);
  // 0x10 is a bit the answer has no say in and must survive. The flags go from 0x11 to 0x10 on
  // UNLOCKED and back to 0x11 on LOCKED.
  tray->flags = kStsTrayLocked | 0x10;
  // The joined string is a temporary that lives until the end of the full statement, long enough
  // for the parse.
  StsParseReply(r.get(), kStsPortTable, ("@PJL INQUIRE INTRAY2\r\nUNLOCKED\r\n" + kFf).c_str());
  EXPECT_EQ(tray->flags, 0x10u);
  StsParseReply(r.get(), kStsPortTable, ("@PJL INQUIRE INTRAY2\r\nLOCKED\r\n" + kFf).c_str());
  EXPECT_EQ(tray->flags, 0x11u);
  EXPECT_EQ(r->dwTrayInfoCount, 1u);
}

// The handler is called directly because StsParseReply does not pass its refusal on: the same
// count of 6 in the edge cases above ends with kStsOk.
TEST(StsReplyHandlers, PunchCountAboveFiveIsRefused) {
  Record r;
  StsTokenizer t;
  std::string reply = "@PJL INFO CONFIG\r\nPUNCH [6 ENUMERATED]\r\n";
  StsTokenizerInit(&t, reply.c_str());
  char token[kStsTokenCapacity];
  DWORD kind = 0;
  // Five reads bring the tokenizer up to the PUNCH section, from where the handler continues. The
  // assertion after the loop makes sure of it, as a handler started elsewhere would prove nothing.
  for (int i = 0; i < 5; ++i) StsReadToken(&t, token, sizeof token, &kind);
  ASSERT_EQ(kind, kStsTokSection);
  EXPECT_EQ(StsOnConfigPunch(&t, r.get(), 0), kStsInvalidArg);
  EXPECT_EQ(r->pDeviceInfo, nullptr);
}

// The section announces 99 lines and has two. The form feed ends it, and the following block is
// still read, which the out bin shows.
TEST(StsReplyHandlers, VersionCountLargerThanTheLinesStopsAtTheFormFeed) {
  Record r;
  std::string reply = "@PJL INFO CONFIG\r\nVERSION [99 ENUMERATED]\r\n\tKVDL=1.0\r\n\tQ55=\"0123456789ABCDEFGH\"\r\n" + kFf +
                      "@PJL INFO OUTBINSTATUS\r\nUPPER=READY\r\n" + kFf;
  EXPECT_EQ(StsParseReply(r.get(), kStsPortTable, reply.c_str()), kStsOk);
  EXPECT_EQ(Ids(r.get(), "pLoadedEmul"), (V{15, 7}));
  auto* q55 = static_cast<StsLoadedEmul*>(r->pLoadedEmul->next);
  // Of the 18 characters between the quotes 15 are kept.
  EXPECT_STREQ(q55->version, "0123456789ABCDE");
  EXPECT_EQ(Ids(r.get(), "pOutBinInfo"), (V{1}));
}


// A caller's table against the keys of each token: rows run in table order,
// duplicates each once, a row without a handler never; a key is compared
// whole, so a token cut to 32 characters matches the 32-character key and not
// the 33-character one. A table too large for the row index is scanned, with
// the same calls.
std::vector<DWORD> g_calls;
// Records which row was called by its argument. It reads no tokens, so it does not disturb the
// matching of those that follow.
DWORD Note(StsTokenizer*, StsPrnInfoEx*, DWORD argument) {
  g_calls.push_back(argument);
  return kStsOk;
}

TEST(StsReplyMatching, CallerRowsRunInOrderOnWholeKeys) {
  const std::string word40(40, 'W');
  // The rows below hold plain pointers into these strings, so both must outlive the table.
  const std::string key32(32, 'W'), key33(33, 'W');
  const std::vector<StsReplyRow> rows = {
      {"INFO", "CONFIG", "", "", "", Note, 1},
      {"INFO", "CONFIG", "", "", "", nullptr, 2},
      {"INFO", "CONFIG", "", "", "", Note, 3},
      {"INFO", "CONFIG", "OPTIONS", "DISK", "", Note, 4},
      {"INFO", "CONFIGX", "", "", "", Note, 5},
      {"INFO", key32.c_str(), "", "", "", Note, 6},
      {"INFO", key33.c_str(), "", "", "", Note, 7},
      {"INFO", "CONFIG", "OPTIONS", "", "", Note, 8},
      {"INFO", "CONFIG", "OPTIONS", "DIS", "", Note, 9},
  };
  const std::string reply =
      "@PJL INFO CONFIG\r\nOPTIONS [1 ENUMERATED]\r\n\tDISK\r\n" + kFf + "@PJL INFO " + word40 + "\r\nDUPLEX\r\n" + kFf;
  // CONFIG calls rows 1 and 3, and row 2 has no handler. OPTIONS then calls 8 and DISK calls 4:
  // the order of the tokens comes before that of the table. In the second block the 40-character
  // word is cut to 32 and calls 6. CONFIGX, DIS and the 33-character key match nothing.
  const std::vector<DWORD> expected = {1, 3, 8, 4, 6};
  for (std::size_t padding : {0, 200}) {
    SCOPED_TRACE(padding);
    // The 200 filler rows take the table past the index limit. Any false match among them would
    // show up as 99 in the calls.
    std::vector<StsReplyRow> table(padding, StsReplyRow{"NEVER", "", "", "", "", Note, 99});
    table.insert(table.end(), rows.begin(), rows.end());
    // The parser receives only a pointer to the rows, so the null row is needed to end them.
    table.push_back(StsReplyRow{nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0});
    g_calls.clear();
    Record r;
    EXPECT_EQ(StsParseReply(r.get(), table.data(), reply.c_str()), kStsOk);
    EXPECT_EQ(g_calls, expected);
  }
}

}  // namespace

// Parallel-port reply trees: validation against the query, the PJL reply and
// the IEEE 1284 device ID.
#include <cstring>
#include <memory>

#include "status/sts_centro.h"
#include "status/sts_query.h"
#include "sts_test_support.h"

namespace {

using ststest::Ids;
using ststest::Record;
using ststest::ReadReply;
using Tree = std::unique_ptr<StsNode, ststest::TreeDeleter>;
using V = std::vector<int>;

// These tests build a reply tree by hand, with a query subtree and text nodes under one root, pass
// it to PatSetCentroDataTo and check the record it fills. The failure tests check the error code
// as well, and that refused data stores nothing. StsCheckReplyComplete, StsParseDeviceId and
// StsSplitField are also called directly on plain strings, without a tree. Text nodes are added
// with their NUL counted in the size, since a device ID without one is refused.
void AddText(StsNode* parent, DWORD tag, const std::string& text) {
  ASSERT_TRUE(StsNodeCreate(parent, tag, text.c_str(), static_cast<DWORD>(text.size() + 1)));
}

// A query tree of the given flags for a record without trays.
StsNode* Query(DWORD flags) {
  // The record exists only during this call, so the returned tree is used after the record is
  // gone. The caller takes over the tree; the tests append it to a root held by a Tree.
  Record r;
  return PatCreateQueryInfo(r.get(), 2, flags);
}

TEST(StsCentro, FullExchangeWithQuery) {
  Tree root(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
  // As the cases of the next test show, 0x2 asks for the device ID, 0x4 for the CONFIG category
  // and 0x10 for a status text, so both text nodes below are needed for the reply to count as
  // complete.
  StsNodeAppend(root.get(), Query(0x4 | 0x10 | 0x2));
  AddText(root.get(), kStsTagPjlText, ReadReply("info_config.txt") + ReadReply("outbinstatus.txt"));
  AddText(root.get(), kStsTagDeviceId, "MFG:Kv Printers;MDL:KV 3500;PRN:x;DES:Page printer;STS:10001,1,Ready;");
  Record r;
  // A nonzero error is planted first, so the zero expected below can only come from the call
  // resetting it.
  SetLastError(99);
  // The call tag 0x302 has 2 in its low byte and is accepted, while a plain 3 is refused in
  // ArgumentsAndTreeShape.
  ASSERT_TRUE(PatSetCentroDataTo(root.get(), 0, r.get(), 0x302));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(Ids(r.get(), "pDeviceInfo"), (V{101, 16, 15, 33, 1, 132}));
  EXPECT_EQ(Ids(r.get(), "pOutBinInfo"), (V{1, 34, 8}));
  EXPECT_STREQ(r->pMakerName, "Kv Printers");
  EXPECT_STREQ(r->pModelName, "KV 3500");
  EXPECT_STREQ(r->pDescription, "Page printer");
  EXPECT_EQ(r->bModelIndex, 255);
  EXPECT_EQ(r->bOnline, 1);
  EXPECT_EQ(r->bOffline, 0);
  EXPECT_EQ(r->bOperatorCall, 0);
  ASSERT_EQ(Ids(r.get(), "pEngineStatus"), (V{static_cast<WORD>(10001)}));
  EXPECT_STREQ(r->pEngineStatus->text, "Ready");
}

// Each case asks for something through queryFlags and then leaves the answer out, cuts it short or
// puts a malformed part ahead of it. All of them must end in kStsReplyIncomplete, with nothing
// stored.
TEST(StsCentro, ValidationFailuresLeaveTheRecord) {
  struct Case {
    const char* name;
    DWORD queryFlags;
    const char* reply;  // null: no reply text node
    bool deviceId;
    DWORD error;
  } cases[] = {
      {"device ID asked, none given", 0x2, nullptr, false, kStsReplyIncomplete},
      {"INTRAY1SIZE not answered", 0x4 | 0x8, "@PJL INFO CONFIG\r\nDUPLEX\r\n\f", false, kStsReplyIncomplete},
      {"category without a later form feed", 0x4, "@PJL INFO CONFIG\r\nDUPLEX\r\n", false, kStsReplyIncomplete},
      {"text asked, none given", 0x10, nullptr, true, kStsReplyIncomplete},
      {"tokenizer error before the answer", 0x10, "@PJL INFO X\r\nA:B\r\n@PJL INFO OUTBINSTATUS\r\n\f", false,
       kStsReplyIncomplete},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tree root(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
    StsNodeAppend(root.get(), Query(c.queryFlags));
    if (c.reply) AddText(root.get(), kStsTagPjlText, c.reply);
    if (c.deviceId) AddText(root.get(), kStsTagDeviceId, "MFG:X;");
    Record r;
    EXPECT_FALSE(PatSetCentroDataTo(root.get(), 0, r.get(), 2));
    EXPECT_EQ(GetLastError(), c.error);
    // The second and third replies do hold a DUPLEX line, and the fourth case does hold a maker.
    // Null pointers here therefore show that validation comes before any storing, not that there
    // was nothing to store.
    EXPECT_EQ(r->pDeviceInfo, nullptr);
    EXPECT_EQ(r->pMakerName, nullptr);
  }
}

TEST(StsCentro, CompletenessCheck) {
  std::string query = "\x1b%-12345X@PJL\r\n@PJL INFO CONFIG\r\n@PJL INQUIRE INTRAY1SIZE\r\n\x1b%-12345X";
  EXPECT_EQ(StsCheckReplyComplete(query.c_str(), "@PJL INFO CONFIG\r\nDUPLEX\r\n\f"), kStsReplyIncomplete);
  // The answers come in the reverse order of the queries, which is accepted: each category is
  // looked for on its own.
  EXPECT_EQ(StsCheckReplyComplete(query.c_str(),
                                  "@PJL INQUIRE INTRAY1SIZE\r\nA4SRT\r\n\f@PJL INFO CONFIG\r\nDUPLEX\r\n\f"),
            kStsOk);
  // The query names no category after INFO, so the result is invalid data and not an incomplete
  // reply, although a form feed is present.
  EXPECT_EQ(StsCheckReplyComplete("@PJL INFO", "@PJL INFO\r\n\f"), kStsInvalidData);
  // The category's first place in the reply counts: a form feed after it
  // answers it, though a later repetition has none.
  EXPECT_EQ(StsCheckReplyComplete("@PJL INFO CONFIG\r\n@PJL INFO CONFIG\r\n\x1b%-12345X",
                                  "@PJL INFO CONFIG\r\nDUPLEX\r\n\f@PJL INFO CONFIG\r\nDUPLEX\r\n"),
            kStsOk);
  // The only form feed stands before the category, so it does not count as the end of that answer.
  EXPECT_EQ(StsCheckReplyComplete("@PJL INFO CONFIG\r\n\x1b%-12345X", "\f@PJL INFO CONFIG\r\nDUPLEX\r\n"),
            kStsReplyIncomplete);
}

TEST(StsCentro, ArgumentsAndTreeShape) {
  Record r;
  Tree reply(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
  Tree wrongRoot(StsNodeCreate(nullptr, 5, nullptr, 0));
  DWORD fourteen = 14, fifteen = 15;
  // A root with this tag carries a DWORD of 4 bytes, and its value decides: 14 is refused and 15
  // is accepted.
  Tree emul14(StsNodeCreate(nullptr, kStsTagEmulUniqRoot, &fourteen, 4));
  Tree emul15(StsNodeCreate(nullptr, kStsTagEmulUniqRoot, &fifteen, 4));
  Tree emptyText(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
  StsNodeCreate(emptyText.get(), kStsTagPjlText, nullptr, 0);
  Tree unterminated(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
  // Size 6 covers just the characters of MFG:X; and not the NUL, which makes the node invalid even
  // though the literal itself has one in memory.
  StsNodeCreate(unterminated.get(), kStsTagDeviceId, "MFG:X;", 6);
  Record old;
  old->dwVersion = 403;
  struct Case {
    const char* name;
    StsNode* root;
    StsPrnInfoEx* record;
    DWORD tag;
    DWORD error;
  } cases[] = {
      {"null root", nullptr, r.get(), 2, kStsInvalidArg},
      {"null record", reply.get(), nullptr, 2, kStsInvalidArg},
      {"call tag 3", reply.get(), r.get(), 3, kStsInvalidArg},
      {"root tag 5", wrongRoot.get(), r.get(), 2, kStsInvalidArg},
      {"record version 403", reply.get(), old.get(), 2, kStsInvalidArg},
      {"tag-3 root holding 14", emul14.get(), r.get(), 2, kStsInvalidArg},
      {"tag-3 root holding 15", emul15.get(), r.get(), 2, kStsOk},
      {"empty reply text", emptyText.get(), r.get(), 2, kStsInvalidArg},
      {"device ID without NUL", unterminated.get(), r.get(), 2, kStsInvalidArg},
      {"nothing to parse", reply.get(), r.get(), 2, kStsOk},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatSetCentroDataTo(c.root, 0, c.record, c.tag), c.error == kStsOk ? TRUE : FALSE) << c.name;
    EXPECT_EQ(GetLastError(), c.error) << c.name;
  }
  // The cases share one record, so this one check covers the whole table, including the maker in
  // the refused device ID.
  EXPECT_EQ(r->pMakerName, nullptr);
}

TEST(StsCentro, PaperBankOfTwoTraysReplacesTray3) {
  Tree root(StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0));
  AddText(root.get(), kStsTagPjlText,
          "@PJL INFO CONFIG\r\nIN TRAYS [2 ENUMERATED]\r\n\tINTRAY3\r\n\tINTRAY4\r\nDUPLEX\r\n\f");
  Record r;
  ASSERT_TRUE(PatSetCentroDataTo(root.get(), 0, r.get(), 2));
  // The two tray lines give the single item 102, with no entry of their own, and 1 is left for
  // DUPLEX. The count is a separate field and has to agree with the list.
  EXPECT_EQ(Ids(r.get(), "pDeviceInfo"), (V{102, 1}));
  EXPECT_EQ(r->dwDeviceInfoCount, 2u);
}

// One device ID string and what the parser must make of it. The statuses are in list order, and an
// empty list means that no status item may be created.
struct DeviceIdCase {
  const char* name;
  std::string id;
  V statuses;
  BYTE online, offline, operatorCall;
  const char* text;  // of every status item
};

TEST(StsDeviceId, StatusField) {
  const DeviceIdCase cases[] = {
      {"example", "MFG:Kv;STS:40100/10001,1,Add paper;", {40100, 10001}, 1, 0, 1, "Add paper"},
      {"without the on-line part", "STS:10001;MDL:M;", {10001}, 0, 1, 0, ""},
      {"off line, no text", "STS:10001,0;", {10001}, 0, 1, 0, ""},
      {"operator error excluded", "STS:40342/40440,1,x;", {40342, 40440}, 1, 0, 0, "x"},
      {"empty pieces skipped", "STS://10023//,2,t,u;", {10023}, 2, 1, 0, "t,u"},
      {"huge code saturates", "STS:99999999999999999999,1;", {0x7FFFFFFF}, 1, 0, 0, ""},
      {"no status field", "MFG:x;", {}, 0, 0, 0, ""},
  };
  for (const DeviceIdCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    EXPECT_EQ(StsParseDeviceId(c.id.c_str(), r.get()), kStsOk);
    std::vector<int> codes;
    for (auto* s = r->pEngineStatus; s; s = static_cast<StsEngineStatus*>(s->next)) {
      codes.push_back(s->code);
      EXPECT_STREQ(s->text, c.text);
    }
    EXPECT_EQ(codes, c.statuses);
    EXPECT_EQ(r->bOnline, c.online);
    EXPECT_EQ(r->bOffline, c.offline);
    EXPECT_EQ(r->bOperatorCall, c.operatorCall);
  }
}

TEST(StsDeviceId, CountersStringsAndSkippedKeys) {
  Record r;
  // A supply item is put in beforehand so that the test can see the parser empty the list: below,
  // both the pointer and the count must be back at zero.
  StsPrnInfoAddItem(r.get(), "pSupplyInfo", StsNewItem(sizeof(StsSupplyInfo), 3));
  ASSERT_EQ(StsParseDeviceId("PRN:a:b;QIJ:12345/10,20,30;CMD:KVDL,PCL;MDL:Model 9;", r.get()), kStsOk);
  ASSERT_EQ(Ids(r.get(), "pCounterInfo"), (V{1}));
  // Only the number before the slash becomes the counter value. The second colon in PRN:a:b must
  // not disturb the keys after it.
  EXPECT_EQ(r->pCounterInfo->value, 12345);
  EXPECT_EQ(r->pSupplyInfo, nullptr);
  EXPECT_EQ(r->dwSupplyInfoCount, 0u);
  EXPECT_EQ(r->pLoadedEmul, nullptr);
  EXPECT_STREQ(r->pModelName, "Model 9");
  EXPECT_EQ(r->bModelIndex, 255);
}

TEST(StsDeviceId, OverlongValueIsCutAndNotReadAsAKey) {
  std::string maker(300, 'M');
  Record r;
  // No semicolon follows the 300 letters, so the value runs on through DES:no. The copy stops at
  // 255 characters, and the rest is skipped up to the semicolon, so DES is not taken for a key and
  // parsing resumes at MDL.
  ASSERT_EQ(StsParseDeviceId(("MFG:" + maker + "DES:no;MDL:m;").c_str(), r.get()), kStsOk);
  EXPECT_EQ(std::string(r->pMakerName), std::string(255, 'M'));
  EXPECT_EQ(r->pDescription, nullptr);
  EXPECT_STREQ(r->pModelName, "m");
}

// The capacity includes the NUL: with 4, "abcdef;g" gives the copy "abc". The rest is still "g",
// since the characters that do not fit are skipped along with the delimiter. At the end of the
// source the rest is an empty string and not null.
TEST(StsSplitField, StopsAtDelimiterCapacityOrEnd) {
  struct Case {
    const char* source;
    std::size_t capacity;
    const char* delimiters;
    const char* copy;
    const char* rest;
  } cases[] = {{"MFG:x;", 256, ":", "MFG", "x;"}, {"abc", 256, ";", "abc", ""},        {"abcdef;g", 4, ";", "abc", "g"},
               {"a,b;c", 256, ",;", "a", "b;c"}, {";x", 256, ";", "", "x"},         {"", 8, ";", "", ""}};
  for (const Case& c : cases) {
    char out[256];
    const char* rest = StsSplitField(c.source, out, c.capacity, c.delimiters);
    EXPECT_STREQ(out, c.copy) << c.source;
    EXPECT_STREQ(rest, c.rest) << c.source;
  }
}

}  // namespace

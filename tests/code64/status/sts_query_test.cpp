// PJL status queries: the tree shape and the query text, byte for byte.
#include <memory>

#include "status/sts_query.h"
#include "sts_test_support.h"
#include "support/test_machine.h"

namespace {

using ststest::Record;
using Tree = std::unique_ptr<StsNode, ststest::TreeDeleter>;

// The PJL Universal Exit Language sequence, 9 bytes long, which opens and closes every query text.
// The hex escape ends at the percent sign because that is not a hex digit.
const std::string kUel = "\x1b%-12345X";

// Expected inquiries for one ordinary tray: INTRAY1 gives INTRAY1SIZE, INTRAY1QUANT, INTRAY1MEDIA
// and then the bare INTRAY1, in that order.
std::string Lines(const char* item) {
  std::string s = item;
  return "@PJL INQUIRE " + s + "SIZE\r\n@PJL INQUIRE " + s + "QUANT\r\n@PJL INQUIRE " + s +
         "MEDIA\r\n@PJL INQUIRE " + s + "\r\n";
}
// The bypass tray does not fit Lines: it has no QUANT inquiry, and its last name is INTRAYMULTI.
const std::string kBypassLines =
    "@PJL INQUIRE INTRAYMSIZE\r\n@PJL INQUIRE INTRAYMMEDIA\r\n@PJL INQUIRE INTRAYMULTI\r\n";

void AddTrays(Record& r, std::initializer_list<WORD> ids) {
  for (WORD id : ids) StsPrnInfoAddItem(r.get(), "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), id));
}

// The query text of the tree (its NUL included in the node), or "(none)".
std::string QueryText(const StsNode* root) {
  const StsNode* node = StsNodeFindSibling(root->firstChild, kStsTagPjlText);
  if (!node) return "(none)";
  // The last byte must be the NUL, and it is left out of the returned string; a text node
  // therefore needs at least one byte.
  EXPECT_EQ(StsNodeBytes(node)[node->dataLength - 1], 0);
  return std::string(reinterpret_cast<const char*>(StsNodeBytes(node)), node->dataLength - 1);
}

struct QueryCase {
  const char* name;
  DWORD flags;
  // An initializer_list does not own its elements. They live as long as the local table of cases,
  // so a case must not be copied out of it.
  std::initializer_list<WORD> trays;
  bool marker;
  std::string text;
};

TEST(StsQuery, TextAndMarkerByFlags) {
  // Whatever the flags, the parts keep a fixed order: INFO CONFIG, the trays, then OUTBINSTATUS.
  // Flags 0x4, 0x100 and 0x20000 each ask for INFO CONFIG, and it appears once. A requested tray
  // that is not in the table adds no lines, but the opening and closing sequences are still sent.
  const QueryCase cases[] = {
      {"example: config, bypass and tray 1, out bins", 0x4 | 0x8 | 0x10, {kStsTrayBypass, kStsTray1}, false,
       kUel + "@PJL\r\n@PJL INFO CONFIG\r\n" + kBypassLines + Lines("INTRAY1") + "@PJL INFO OUTBINSTATUS\r\n" +
           kUel},
      {"no flags", 0, {}, false, "(none)"},
      {"device ID only", 0x2, {}, true, "(none)"},
      {"model and status want the marker", 0x400 | 0x80000, {}, true, "(none)"},
      {"empty tray list asks the default trays", 0x8, {}, false,
       kUel + "@PJL\r\n" + Lines("INTRAY1") + Lines("INTRAY2") + kUel},
      {"tray outside the table", 0x8, {42}, false, kUel + "@PJL\r\n" + kUel},
      {"emulations ask INFO CONFIG", 0x100, {}, false, kUel + "@PJL\r\n@PJL INFO CONFIG\r\n" + kUel},
      {"duplex with marker", 0x20000 | 0x2, {}, true, kUel + "@PJL\r\n@PJL INFO CONFIG\r\n" + kUel},
      {"LCT and tray 4 in list order", 0x8, {kStsTray3Lct, kStsTray4}, false,
       kUel + "@PJL\r\n" + Lines("INTRAYLCT") + Lines("INTRAY4") + kUel},
      {"other bits add nothing", 0x1 | 0x40 | 0x1000, {}, false, "(none)"},
  };
  for (const QueryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Record r;
    AddTrays(r, c.trays);
    // A stale error value, so that the zero below must have been set by the successful call.
    SetLastError(1234);
    // The low byte of 0x1202 is 2, the accepted call tag; the upper bits do not matter.
    Tree root(PatCreateQueryInfo(r.get(), 0x1202, c.flags));
    ASSERT_TRUE(root);
    EXPECT_EQ(GetLastError(), 0u);
    EXPECT_EQ(root->tag, 1u);
    bool marker = StsNodeFindSibling(root->firstChild, kStsTagDeviceId) != nullptr;
    EXPECT_EQ(marker, c.marker);
    std::string text = QueryText(root.get());
    EXPECT_EQ(text, c.text) << kvdltest::HexDump(text.data(), text.size());
    // The marker always comes first.
    if (c.marker) {
      EXPECT_EQ(root->firstChild->tag, kStsTagDeviceId);
    }
  }
}

TEST(StsQuery, RepeatedTraysGrowPastTheFirstRoom) {
  Record r;
  // Repeated trays are not merged. One tray takes 26 + 27 + 27 + 22 = 102 bytes, so 40 of them
  // with the 24 bytes around them make 4104, well past 1023.
  for (int i = 0; i < 40; ++i) AddTrays(r, {kStsTray1});
  Tree root(PatCreateQueryInfo(r.get(), 2, 0x8));
  ASSERT_TRUE(root);
  std::string text = QueryText(root.get());
  std::string expected = kUel + "@PJL\r\n";
  for (int i = 0; i < 40; ++i) expected += Lines("INTRAY1");
  EXPECT_GT(text.size(), 1023u);
  EXPECT_EQ(text, expected + kUel);
}

TEST(StsQuery, RefusedArguments) {
  Record r;
  struct Case {
    const char* name;
    StsPrnInfoEx* record;
    DWORD tag;
    DWORD version;
  } cases[] = {{"null record", nullptr, 2, 404}, {"call tag 3", r.get(), 3, 404}, {"version 403", r.get(), 2, 403}};
  for (const Case& c : cases) {
    // The version is set anew for each case, so the first two are refused for their own argument
    // and only the last for its version.
    r->dwVersion = c.version;
    SetLastError(0);
    EXPECT_EQ(PatCreateQueryInfo(c.record, c.tag, 0x4), nullptr) << c.name;
    EXPECT_EQ(GetLastError(), kStsInvalidArg) << c.name;
  }
}

TEST(StsQuery, EmulationUniqueQuery) {
  Record r;
  Tree root(PatCreateEmulUniqQueryInfo(r.get(), 2, 15, 0));
  ASSERT_TRUE(root);
  EXPECT_EQ(GetLastError(), 0u);
  // One child only: this query adds the text node and no device ID marker.
  EXPECT_EQ(root->firstChild, root->lastChild);
  EXPECT_EQ(QueryText(root.get()), kUel + "@PJL\r\n@PJL INFO KVDL\r\n" + kUel);
  // Only the low 16 bits of the emulation count.
  Tree high(PatCreateEmulUniqQueryInfo(r.get(), 2, 0x1000F, 0));
  // 0x1000F cut to 16 bits is 15, the emulation accepted above.
  EXPECT_TRUE(high);

  struct Case {
    StsPrnInfoEx* record;
    DWORD tag, emulation;
  } refused[] = {{r.get(), 2, 14}, {r.get(), 3, 15}, {nullptr, 2, 15}};
  for (const Case& c : refused) {
    EXPECT_EQ(PatCreateEmulUniqQueryInfo(c.record, c.tag, c.emulation, 0), nullptr);
    EXPECT_EQ(GetLastError(), kStsInvalidArg);
  }
}

}  // namespace

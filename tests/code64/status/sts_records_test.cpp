// Node trees, record lists by key name and the working record of a status tree.
#include <cstring>
#include <memory>
#include <string>

#include "status/sts_query.h"
#include "sts_test_support.h"

namespace {

using ststest::Ids;
using ststest::Record;
using Tree = std::unique_ptr<StsNode, ststest::TreeDeleter>;

// Passing a parent to StsNodeCreate links the new node as that parent's last child, so 1002 stays
// ahead of 1000: creation order counts, not the tag. The children are kept as plain pointers
// because they hang in the tree that a owns.
TEST(StsNodes, AppendKeepsChildOrderAndRefusesLinkedNodes) {
  Tree a(StsNodeCreate(nullptr, 1, nullptr, 0));
  Tree b(StsNodeCreate(nullptr, 1, nullptr, 0));
  StsNode* first = StsNodeCreate(a.get(), 1002, nullptr, 0);
  StsNode* second = StsNodeCreate(a.get(), 1000, "x", 2);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(a->firstChild, first);
  EXPECT_EQ(a->lastChild, second);
  EXPECT_EQ(first->nextSibling, second);
  EXPECT_EQ(second->parent, a.get());

  // A node that already has a parent cannot move; both trees stay as they were.
  EXPECT_FALSE(StsNodeAppend(b.get(), second));
  // Both sides of the refused append are checked: b gained no child, and second still ends a's
  // child list with a as its parent.
  EXPECT_EQ(b->firstChild, nullptr);
  EXPECT_EQ(a->lastChild, second);
  EXPECT_EQ(second->parent, a.get());
  EXPECT_EQ(StsNodeFindSibling(a->firstChild, 1000), second);
  EXPECT_EQ(StsNodeFindSibling(a->firstChild, 7), nullptr);
  // A null data pointer is accepted only with size 0, as in the creations above. With size 4 there
  // is nothing to fill the node from, so no node is made.
  EXPECT_EQ(StsNodeCreate(nullptr, 1, nullptr, 4), nullptr);
}

// The node holds 4 bytes and the mode says how that may differ from the caller's size. Exact takes
// 4 and refuses 8 and 2. Shorter allows a node shorter than the buffer, so 8 passes and 2 fails.
// Longer allows a node longer than the buffer, so 2 passes and 8 fails.
TEST(StsNodes, CopyDataFollowsTheSizeRule) {
  Tree node(StsNodeCreate(nullptr, 2, "abcd", 4));
  char out[8] = {};
  struct Case {
    DWORD size, mode;
    bool ok;
  } cases[] = {{4, kStsCopyExact, true},   {8, kStsCopyExact, false},  {2, kStsCopyExact, false},
               {8, kStsCopyShorter, true}, {2, kStsCopyShorter, false}, {2, kStsCopyLonger, true},
               {8, kStsCopyLonger, false}};
  for (const Case& c : cases)
    EXPECT_EQ(StsNodeCopyData(node.get(), out, c.size, c.mode), c.ok ? TRUE : FALSE) << c.size << "/" << c.mode;
  // The accepted 2-byte copy rewrites only "ab", so the four bytes of the earlier copies are still
  // complete here.
  EXPECT_EQ(std::memcmp(out, "abcd", 4), 0);
}

TEST(StsNodes, TextMustEndWithinTheNode) {
  Tree ok(StsNodeCreate(nullptr, 1000, "ab\0", 3));
  // Size 3 leaves the literal's own terminator outside the node. The text has no end within its
  // data, so it is refused instead of being read past the node.
  Tree unterminated(StsNodeCreate(nullptr, 1000, "abc", 3));
  Tree empty(StsNodeCreate(nullptr, 1000, nullptr, 0));
  EXPECT_STREQ(StsNodeText(ok.get()), "ab");
  EXPECT_EQ(StsNodeText(unterminated.get()), nullptr);
  EXPECT_EQ(StsNodeText(empty.get()), nullptr);
}

TEST(StsRecordLists, AddFindRemoveClearByKey) {
  Record r;
  // Id 3 is added twice on purpose: adding appends at the end and does not reject duplicates.
  for (WORD id : {3, 5, 3})
    ASSERT_TRUE(StsPrnInfoAddItem(r.get(), "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), id)));
  EXPECT_EQ(Ids(r.get(), "pTrayInfo"), (std::vector<int>{3, 5, 3}));
  EXPECT_EQ(r->dwTrayInfoCount, 3u);
  EXPECT_EQ(StsPrnInfoFindItem(r.get(), "pTrayInfo", 3), r->pTrayInfo);
  // StsNewItem stores the full item size in the common header, here that of StsTrayInfo.
  EXPECT_EQ(static_cast<StsItemHeader*>(StsPrnInfoFindItem(r.get(), "pTrayInfo", 5))->size, sizeof(StsTrayInfo));

  // Only the first match goes: {3, 5, 3} becomes {5, 3}, and the count follows from 3 to 2.
  EXPECT_TRUE(StsPrnInfoRemoveItem(r.get(), "pTrayInfo", 3));
  EXPECT_EQ(Ids(r.get(), "pTrayInfo"), (std::vector<int>{5, 3}));
  EXPECT_EQ(r->dwTrayInfoCount, 2u);
  EXPECT_FALSE(StsPrnInfoRemoveItem(r.get(), "pTrayInfo", 9));

  EXPECT_TRUE(StsPrnInfoClearList(r.get(), "pTrayInfo"));
  EXPECT_EQ(r->pTrayInfo, nullptr);
  EXPECT_EQ(r->dwTrayInfoCount, 0u);

  // Unknown keys are refused (the item is freed) and change nothing.
  EXPECT_FALSE(StsPrnInfoAddItem(r.get(), "pTrays", StsNewItem(sizeof(StsDeviceInfo), 1)));
  // String keys and list keys are separate sets. pModelName names a string, so it cannot be
  // cleared as a list, and pEngineStatus names a list, so it cannot be set as a string.
  EXPECT_FALSE(StsPrnInfoClearList(r.get(), "pModelName"));
  EXPECT_FALSE(StsPrnInfoSetString(r.get(), "pEngineStatus", "x"));
}

// The status monitor hands records in: a list whose last item links back to
// its first is followed no further than its count, by every operation.
TEST(StsRecordLists, CircularListStopsAtItsCount) {
  Record r;
  for (WORD id : {kStsTray1, kStsTrayBypass})
    ASSERT_TRUE(StsPrnInfoAddItem(r.get(), "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), id)));
  // The second item now points to the first, so no null link ends the list and the count of 2 is
  // the only bound.
  static_cast<StsTrayInfo*>(r->pTrayInfo->next)->next = r->pTrayInfo;

  EXPECT_EQ(StsPrnInfoFindItem(r.get(), "pTrayInfo", kStsTray2), nullptr);
  EXPECT_FALSE(StsPrnInfoRemoveItem(r.get(), "pTrayInfo", kStsTray2));
  // Adding fails on such a list as well, and the count stays at 2.
  EXPECT_FALSE(StsPrnInfoAddItem(r.get(), "pTrayInfo", StsNewItem(sizeof(StsTrayInfo), kStsTray2)));
  EXPECT_EQ(r->dwTrayInfoCount, 2u);

  // The query asks for each listed tray once.
  Tree query(PatCreateQueryInfo(r.get(), kStsCallQuery, 0x8));
  ASSERT_TRUE(query);
  const StsNode* text = StsNodeFindSibling(query->firstChild, kStsTagPjlText);
  ASSERT_TRUE(text);
  std::string lines(reinterpret_cast<const char*>(StsNodeBytes(text)));
  // The first and the last occurrence are at the same place, so the line is not repeated by a
  // second trip round the list.
  EXPECT_EQ(lines.find("INTRAY1SIZE"), lines.rfind("INTRAY1SIZE"));
  EXPECT_EQ(lines.find("INTRAYMSIZE"), lines.rfind("INTRAYMSIZE"));

  // Clearing frees the two items once each.
  EXPECT_TRUE(StsPrnInfoClearList(r.get(), "pTrayInfo"));
  EXPECT_EQ(r->pTrayInfo, nullptr);
}

TEST(StsRecordLists, StringsStatusesAndDevices) {
  Record r;
  EXPECT_TRUE(StsPrnInfoSetString(r.get(), "pModelName", "first"));
  // Setting a string again replaces the earlier value.
  EXPECT_TRUE(StsPrnInfoSetString(r.get(), "pModelName", "second"));
  EXPECT_STREQ(r->pModelName, "second");

  StsPrnInfoAddStatus(r.get(), 40100);
  StsPrnInfoAddStatus(r.get(), -254);
  ASSERT_EQ(r->dwEngineStatusCount, 2u);
  EXPECT_EQ(r->pEngineStatus->code, 40100);
  // code16 carries the same code as a WORD; 40100 fits, being below 65536.
  EXPECT_EQ(r->pEngineStatus->code16, static_cast<WORD>(40100));
  auto* last = static_cast<StsEngineStatus*>(r->pEngineStatus->next);
  // Statuses are appended in the order added, and the signed code field keeps -254 as it is.
  EXPECT_EQ(last->code, -254);
  EXPECT_STREQ(last->text, "");

  StsPrnInfoAddItem(r.get(), "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), kStsDevDuplexUnit));
  EXPECT_TRUE(StsPrnInfoHasDevice(r.get(), kStsDevDuplexUnit));
  EXPECT_FALSE(StsPrnInfoHasDevice(r.get(), kStsDevHardDisk));
}

// Codes from 40001 to 49999 are tested at both ends, with 40000 and 50000 just outside. 40342 and
// 40440 lie within that span and still do not count as operator errors.
TEST(StsOperatorError, Range) {
  struct Case {
    LONG code;
    bool error;
  } cases[] = {{40000, false}, {40001, true},  {40342, false}, {40440, false},
               {41050, true},  {49999, true},  {50000, false}, {-254, false}};
  for (const Case& c : cases) EXPECT_EQ(StsIsOperatorError(c.code), c.error) << c.code;
}

// A status tree of root tag 10 holding the addresses of its records.
class StatusTree : public ::testing::Test {
 protected:
  // The data of each child is the address of a record, 8 bytes in a 64-bit build. generalLength
  // lets a test cut the general address short. rootLength must not exceed the 16 bytes of zeros_;
  // for 0 the data pointer is null, which a node without data allows.
  void Build(DWORD rootLength, DWORD generalLength = 8) {
    root_.reset(StsNodeCreate(nullptr, kStsTagStatusRoot, rootLength ? zeros_ : nullptr, rootLength));
    StsPrnInfoEx* g = general_.get();
    StsPrnInfoEx* k = perKind_.get();
    StsNodeCreate(root_.get(), kStsTagGeneralRecord, &g, generalLength);
    StsNodeCreate(root_.get(), kStsTagKindRecord, &k, sizeof k);
    StsNodeCreate(root_.get(), 7, &k, sizeof k);
  }
  BYTE zeros_[16] = {};
  Record general_, perKind_;
  Tree root_;
  // After a selection this shares list pointers with general_ and perKind_, so it is a plain
  // struct whose lists are not released here. Releasing them would free the same items twice.
  StsPrnInfoEx working_{};
};

TEST_F(StatusTree, GeneralChildWithFourBytesCountsAsMissing) {
  Build(0, 4);
  EXPECT_EQ(StsSelectPrnInfo(kStsKindGeneral, root_.get(), &working_), kStsInvalidArg);
}

TEST_F(StatusTree, VersionAndKindChecks) {
  Build(7);
  // Only the version of the per-kind record changes between the two calls, and it alone turns the
  // result from refused to accepted: 403 is too low, 404 is enough.
  perKind_->dwVersion = 403;
  EXPECT_EQ(StsSelectPrnInfo(kStsKindGeneral, root_.get(), &working_), kStsInvalidArg);
  perKind_->dwVersion = 404;
  EXPECT_EQ(StsSelectPrnInfo(kStsKindGeneral, root_.get(), &working_), kStsOk);
  EXPECT_EQ(StsSelectPrnInfo(kStsKindGeneral | kStsKindAlternate, root_.get(), &working_), kStsOk);
  // Kind 0x8000 takes the child whose tag is the root's data length (7).
  EXPECT_EQ(StsSelectPrnInfo(kStsKindCustom, root_.get(), &working_), kStsOk);
  // The tree and the version were good enough for the calls above, so this refusal is due to the
  // kind 2 itself.
  EXPECT_EQ(StsSelectPrnInfo(2, root_.get(), &working_), kStsInvalidArg);
}

TEST_F(StatusTree, WorkingRecordMergesGeneralPointers) {
  Build(0);
  StsPrnInfoSetString(perKind_.get(), "pMakerName", "kind maker");
  StsPrnInfoSetString(perKind_.get(), "pModelName", "kind model");
  StsPrnInfoSetString(general_.get(), "pModelName", "general model");
  StsPrnInfoAddItem(general_.get(), "pDeviceInfo", StsNewItem(sizeof(StsDeviceInfo), 1));
  StsPrnInfoAddItem(general_.get(), "pEmulUniqInfo", StsNewItem(sizeof(StsEmulUniqInfo), 15));
  StsPrnInfoAddItem(perKind_.get(), "pCounterInfo", StsNewItem(sizeof(StsCounterInfo), 1));
  general_->dwMemoryKB = 1024;
  general_->bModelIndex = 3;
  general_->bOnline = 1;
  perKind_->bPrinting = 1;

  // The result starts from the per-kind record, and a pointer set in the general record takes
  // precedence. The maker name exists only per kind and stays; the model name is set in both and
  // comes from the general record.
  ASSERT_EQ(StsSelectPrnInfo(kStsKindGeneral, root_.get(), &working_), kStsOk);
  EXPECT_STREQ(working_.pMakerName, "kind maker");
  EXPECT_STREQ(working_.pModelName, "general model");
  // The lists are shared, not duplicated, so the working record is usable only while general_ and
  // perKind_ keep their lists. Each count comes along with its pointer.
  EXPECT_EQ(working_.pDeviceInfo, general_->pDeviceInfo);
  EXPECT_EQ(working_.dwDeviceInfoCount, 1u);
  EXPECT_EQ(working_.pEmulUniqInfo, general_->pEmulUniqInfo);
  EXPECT_EQ(working_.dwEmulUniqInfoCount, 1u);
  EXPECT_EQ(working_.pCounterInfo, perKind_->pCounterInfo);
  // Of the plain fields, memory size and model index come from the general record. The state flags
  // do not: bOnline stays 0 although general_ has 1, and bPrinting is the per-kind value.
  EXPECT_EQ(working_.dwMemoryKB, 1024u);
  EXPECT_EQ(working_.bModelIndex, 3);
  EXPECT_EQ(working_.bOnline, 0);
  EXPECT_EQ(working_.bPrinting, 1);
}

}  // namespace

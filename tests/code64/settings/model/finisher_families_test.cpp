// The finisher families' data: the paper lists as listed, and the computed
// item rows of every family block.
#include "code64/settings/model/finisher_families.h"

#include <gtest/gtest.h>

#include "code64/settings/model/finisher_papers.h"

namespace {

using F = FinFamily;
using M = FinMember;

TEST(FinisherPapers, ListsHoldTheirCodes) {
  struct Case {
    const std::uint16_t* list;
    int count;
  };
  const Case cases[] = {
      {kFinListStandard, 13},
      {kFinListFin500, 11},
      {kFinListFinVesquin, 14},
      {kFinListFinTolvena, 7},
      {kFinListFinTolvenaBase, 13},
      {kFinListFinBF11Support, 7},
      {kFinListSmallStandard, 11},
      {kFinListSmallFinTolvena, 11},
      {kFinListSmallFinTolvenaBase, 10},
      {kFinListBig, 9},
  };
  for (const Case& c : cases) EXPECT_EQ(FinListCount(c.list), c.count);
  EXPECT_EQ(FinListCount(nullptr), 0);
  EXPECT_EQ(FinListHas(nullptr, 9), 0);
  EXPECT_EQ(FinListHas(kFinListBig, 0), 0);  // the terminator is no code
  EXPECT_EQ(FinListHas(kFinListFinVesquin, 512), 1);
}

TEST(FinisherFamilies, ItemRowsNameEachFamilyBlock) {
  EXPECT_EQ(kFinItemRowCount, 67);
  const FinItemRow* row = FinFindItemRow(791);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->family, F::FinBF11);
  EXPECT_EQ(row->member, M::StapleSupportSize);
  for (std::uint16_t id : {737, 738, 743, 747, 786, 793, 802, 810, 818, 819}) {
    EXPECT_EQ(FinFindItemRow(id), nullptr) << id;
  }
  // Descriptors are found by family; the feed order tries each family once.
  std::uint16_t tried = 0;
  for (int i = 0; i < kFinFamilyCount; ++i) {
    EXPECT_EQ(FinGetFamily(static_cast<F>(i)).family, static_cast<F>(i));
    tried |= FinFamilyBit(kFinFeedOrder[i]);
  }
  EXPECT_EQ(tried, 0x7FF);
  EXPECT_EQ(kFinFeedOrder[kFinFamilyCount - 1], F::FinTolvenaBase);
}

}  // namespace

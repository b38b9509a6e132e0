// The application exchange block on a printer of the sample model: requests
// applied in the UI DLL's merge (kinds, the request table, requests that are
// not the application's own), the answer and the consumed request of a copy,
// and the finisher table.
#include "code64/ui64/entry/exchange_block.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/document_properties.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner_session.h"
#include "code64/ui64/sample_ui_fixture.h"
#include "support/sample_printer.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

// The merge flags of the document road without a window.
constexpr std::uint32_t kNoUiMergeFlags = 0x22000008;

std::string Hex(const BYTE* bytes, std::size_t n) {
  std::string out;
  char buf[4];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof(buf), "%02X ", bytes[i]);
    out += buf;
  }
  return out;
}

class ExchangeBlockTest : public SampleUiUserTest {
 protected:
  // A case of the answer's golden bytes 0 to 17: items set on the
  // settings as they were at the start, and the bytes the answer then holds.
  struct AnswerCase {
    const char* name;
    std::vector<std::pair<std::uint16_t, std::int32_t>> setup;
    std::vector<BYTE> answer;
  };
  template <std::size_t N>
  void ExpectAnswers(const AnswerCase (&cases)[N]) {
    const std::vector<BYTE> plain(ctx_->block, ctx_->block + kSettingsBlockSize);
    for (const AnswerCase& c : cases) {
      std::memcpy(ctx_->block, plain.data(), plain.size());
      for (const auto& [id, value] : c.setup) CtxSetItemValue(ctx_, id, static_cast<std::uint64_t>(value));
      ASSERT_EQ(UiWriteExchangeAnswer(ctx_), 1) << c.name;
      const BYTE* answer = ctx_->block + kDmExchangeAnswer;
      EXPECT_EQ(std::vector<BYTE>(answer, answer + 18), c.answer) << c.name << ": " << Hex(answer, 18);
    }
  }
  void SetUp() override {
    SampleUiUserTest::SetUp();
    if (HasFatalFailure()) return;
    ctx_ = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindDocNoUi), nullptr);
    ASSERT_NE(ctx_, nullptr);
  }
  void TearDown() override {
    if (ctx_ != nullptr) CtxReleaseAs(ctx_, CtxReleaseDestroy);
    SampleUiUserTest::TearDown();
  }

  // The context's DEVMODE with a request of kind (1 unless said) and the
  // given bytes, present.
  std::vector<BYTE> Request(std::initializer_list<std::pair<int, BYTE>> bytes, BYTE kind = 1) {
    std::vector<BYTE> dm(ctx_->block, ctx_->block + kDmTotalSize);
    BYTE* req = dm.data() + kDmExchangeRequest;
    req[0] = kind;
    req[1] = 1;
    for (const auto& [at, value] : bytes) req[at] = value;
    return dm;
  }
  int Merge(std::vector<BYTE>& dm) {
    return DmMergePrivate(ctx_, reinterpret_cast<DEVMODEW*>(dm.data()), kNoUiMergeFlags);
  }
  std::int32_t Item(std::uint16_t id) { return static_cast<std::int32_t>(CtxGetItemValue(ctx_, id)); }
  DEVMODEW* Own() { return reinterpret_cast<DEVMODEW*>(ctx_->block); }

  SettingsContext* ctx_ = nullptr;
};

// Requests of the apply kind, each with the items it writes into the working
// copy before the merge's value checks.
struct ApplyCase {
  const char* name;
  std::vector<std::pair<int, BYTE>> bytes;
  std::vector<std::pair<std::uint16_t, std::int32_t>> setup;
  std::vector<std::pair<std::uint16_t, std::int32_t>> expected;
};

TEST_F(ExchangeBlockTest, ApplyRequestsSetTheirItems) {
  const ApplyCase cases[] = {
      {"duplex on, type 2", {{2, 3}}, {}, {{item::kdmFuncSelectDuplex, 1}, {item::kdmDuplexType, 2}}},
      {"duplex off", {{2, 1}}, {{item::kdmFuncSelectDuplex, 1}}, {{item::kdmFuncSelectDuplex, 0}}},
      {"staple 4", {{5, 4}}, {}, {{item::kdmStapleType, 50}, {item::kdmFuncSelectStaple, 1}}},
      {"staple 8", {{5, 8}}, {}, {{item::kdmStapleType, 65}, {item::kdmFuncSelectStaple, 1}}},
      {"staple 10", {{5, 10}}, {}, {{item::kdmStapleType, 66}, {item::kdmFuncSelectStaple, 1}}},
      {"bin 7", {{6, 7}}, {}, {{item::kdmOutputTrayID, 17}}},
      {"bin 14, finisher", {{6, 14}}, {{item::kdmOutputOptionTypeFin2000, 1}}, {{item::kdmOutputTrayID, 32}}},
      {"bin 14, no finisher", {{6, 14}}, {}, {{item::kdmOutputTrayID, 0}}},
      {"resolution 3", {{7, 3}}, {}, {{item::kdmDstResolutionW, 1200}}},
      {"scale preset",
       {{10, 0x03}, {11, 0x40}},
       {},
       {{item::kdmScaleH, 75}, {item::kdmFuncSelectScale, 1}, {item::kdmScaleType, 1}}},
      {"scale percent",
       {{10, 0x96}, {11, 0x00}},
       {},
       {{item::kdmScaleH, 150}, {item::kdmFuncSelectScale, 1}, {item::kdmScaleType, 1}}},
      {"out paper 18", {{13, 18}}, {}, {{item::kdmOutPaperSize, 269}}},
  };
  for (const ApplyCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [id, value] : c.setup) CtxSetItemValue(ctx_, id, static_cast<std::uint32_t>(value));
    std::vector<BYTE> before(ctx_->block, ctx_->block + kDmTotalSize);
    std::vector<BYTE> in = Request({});
    for (const auto& [at, value] : c.bytes) in[kDmExchangeRequest + at] = value;
    ASSERT_EQ(UiApplyExchangeRequest(ctx_, in.data()), 1);
    EXPECT_NE(ctx_->work->workFlags & DmMergeExchanged, 0u);
    // The context's DEVMODE is put back; the working copy carries the
    // request's values to the merge's checks.
    EXPECT_EQ(std::memcmp(before.data(), ctx_->block, kDmTotalSize), 0) << "the context's DEVMODE was not put back";
    std::memcpy(ctx_->block, in.data(), kDmTotalSize);
    for (const auto& [id, value] : c.expected) EXPECT_EQ(Item(id), value) << "item " << id;
    std::memcpy(ctx_->block, before.data(), kDmTotalSize);
    for (const auto& [id, value] : c.setup) CtxSetItemValue(ctx_, id, 0);
  }
}

TEST_F(ExchangeBlockTest, NupFollowsTheOrientation) {
  for (const auto& [orientation, type] : {std::pair<short, int>{2, 3}, {1, 1}}) {
    SCOPED_TRACE(orientation);
    std::vector<BYTE> in = Request({{12, 2}});
    reinterpret_cast<DEVMODEW*>(in.data())->dmOrientation = orientation;
    ASSERT_EQ(Merge(in), 1);
    EXPECT_EQ(Item(item::kdmFuncSelectNup), 1);
    EXPECT_EQ(Item(item::kdmNUPPOSTKind), 1);
    EXPECT_EQ(Item(item::kdmNUPType), type);
  }
}

TEST_F(ExchangeBlockTest, SortingByteZeroStillSetsCollate) {
  CtxSetItemValue(ctx_, item::kdmFuncSelectSort, 1);
  std::vector<BYTE> in = Request({{2, 3}});
  reinterpret_cast<DEVMODEW*>(in.data())->dmCollate = 0;
  ASSERT_EQ(UiApplyExchangeRequest(ctx_, in.data()), 1);
  EXPECT_EQ(reinterpret_cast<DEVMODEW*>(in.data())->dmCollate, 1);
}

TEST_F(ExchangeBlockTest, AbsentRequestChangesNothing) {
  std::vector<BYTE> in = Request({{2, 3}, {5, 4}, {6, 7}, {7, 3}, {12, 3}, {13, 18}});
  in[kDmExchangeRequest + 1] = 0;
  const std::vector<BYTE> untouched = in;
  ASSERT_EQ(UiApplyExchangeRequest(ctx_, in.data()), 1);
  EXPECT_EQ(in, untouched);
  ASSERT_EQ(Merge(in), 1);
  EXPECT_EQ(ctx_->work->workFlags & DmMergeExchanged, 0u);
  EXPECT_NE(Item(item::kdmOutPaperSize), 269);
}

TEST_F(ExchangeBlockTest, DefaultsKindIgnoresTheSettingBytes) {
  CtxSetItemValue(ctx_, item::kdmFuncSelectDuplex, 1);
  std::vector<BYTE> in = Request({{2, 3}, {5, 4}, {7, 3}, {13, 18}}, 2);
  ASSERT_EQ(Merge(in), 1);
  SettingsContext* fresh = CtxOpenWithInfo(printer_, printer_, nullptr, static_cast<std::int32_t>(CallerKindDocNoUi), nullptr);
  ASSERT_NE(fresh, nullptr);
  DmApplyDriverDefaults(fresh);
  for (std::uint16_t id : {item::kdmFuncSelectDuplex, item::kdmDuplexType, item::kdmStapleType, item::kdmDstResolutionW,
                           item::kdmOutPaperSize}) {
    EXPECT_EQ(CtxGetItemValue(ctx_, id), CtxGetItemValue(fresh, id)) << "item " << id;
  }
  CtxReleaseAs(fresh, CtxReleaseDestroy);
}

TEST_F(ExchangeBlockTest, AnotherDriversBytesAreNoRequest) {
  const std::int32_t paper = Item(item::kdmOutPaperSize);
  std::vector<BYTE> foreign = Request({{13, 18}, {7, 3}});
  // Another driver's private header around the same bytes.
  std::memset(foreign.data() + kDmPrivSignature, 0x5A, 24);
  foreign[kDmDriverType] = 0x5A;
  ASSERT_EQ(Merge(foreign), 1);
  EXPECT_EQ(ctx_->work->workFlags & DmMergeExchanged, 0u);
  EXPECT_EQ(Item(item::kdmOutPaperSize), paper);
  // A private part too short to show its model carries none either.
  std::vector<BYTE> shortPart = Request({{13, 18}});
  reinterpret_cast<DEVMODEW*>(shortPart.data())->dmDriverExtra = 100;
  ASSERT_EQ(Merge(shortPart), 1);
  EXPECT_EQ(ctx_->work->workFlags & DmMergeExchanged, 0u);
  EXPECT_EQ(Item(item::kdmOutPaperSize), paper);
}

TEST_F(ExchangeBlockTest, AnswerAndConsumedRequest) {
  CtxSetItemValue(ctx_, item::kdmSourceOptionTypeDuplex, 1);
  BYTE* request = ctx_->block + kDmExchangeRequest;
  std::memset(request, 0x11, kDmExchangeBlockSize);
  ASSERT_EQ(UiWriteExchangeAnswer(ctx_), 1);
  const BYTE* answer = ctx_->block + kDmExchangeAnswer;
  SCOPED_TRACE(Hex(answer, kDmExchangeBlockSize));
  EXPECT_EQ(answer[0], 0);
  EXPECT_EQ(answer[1], 7);
  EXPECT_EQ(answer[3], 3);
  EXPECT_NE(answer[7] & 0x02, 0);
  EXPECT_EQ(answer[11], 1);
  EXPECT_EQ(answer[12], 63);
  EXPECT_EQ(answer[16], 0);
  EXPECT_EQ(answer[17], 1);
  for (std::uint32_t i = 18; i < kDmExchangeBlockSize; ++i) EXPECT_EQ(answer[i], 0) << "byte " << i;
  EXPECT_EQ(std::vector<BYTE>(request, request + kDmExchangeBlockSize), std::vector<BYTE>(kDmExchangeBlockSize, 0));
  CtxSetItemValue(ctx_, item::kdmSourceOptionTypeDuplex, 0);
  ASSERT_EQ(UiWriteExchangeAnswer(ctx_), 1);
  EXPECT_EQ(answer[1], 0);
}

// The answer's list bytes (sorting, punch, staples, bins, resolutions,
// papers) as the model's offered values give them, for the printer as it is
// and with finishers installed: golden bytes 0 to 17.
TEST_F(ExchangeBlockTest, TheAnswerNamesTheOfferedValues) {
  // The sample has its duplex unit fitted (byte 1 is 7).
  const std::vector<BYTE> installed = {0x00, 0x07, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x00,
                                       0x00, 0x06, 0x01, 0x3F, 0xBF, 0x0D, 0x00, 0x00, 0x01};
  std::vector<BYTE> withoutDuplex = installed;
  withoutDuplex[1] = 0x00;
  const AnswerCase cases[] = {
      {"as installed", {}, installed},
      {"finisher 10058", {{10058, 1}}, installed},
      {"finisher 10060", {{10060, 1}}, installed},
      {"finisher 10082", {{10082, 1}}, installed},
      {"finisher 10103 without the duplex unit", {{10103, 1}, {item::kdmSourceOptionTypeDuplex, 0}}, withoutDuplex},
  };
  ExpectAnswers(cases);
}

// The answer's list bytes where the finishers and storage make the sorting,
// punch and staple lists non-empty, and where a lock pins a list to one
// value: golden bytes 0 to 17.
TEST_F(ExchangeBlockTest, TheAnswerNamesTheOfferedFinishingValues) {
  // Bytes 2 (sorting), 4 (punch), 5 and 6 (staples) change with the
  // finishers; the rest as installed.
  auto answer = [](BYTE sorts, BYTE punches, BYTE staplesA, BYTE staplesB) {
    return std::vector<BYTE>{0x00, 0x07, sorts, 0x03, punches, staplesA, staplesB, 0x02, 0x00,
                             0x00, 0x06, 0x01, 0x3F, 0xBF, 0x0D, 0x00, 0x00, 0x01};
  };
  const AnswerCase cases[] = {
      {"storage", {{10070, 1}}, answer(0x01, 0x00, 0x00, 0x00)},
      {"storage, finisher NA", {{10070, 1}, {10074, 1}}, answer(0x03, 0x07, 0xC3, 0x07)},
      {"storage, finisher EU", {{10070, 1}, {10075, 1}}, answer(0x03, 0x07, 0xC3, 0x07)},
      {"memory, finisher NE", {{10012, 256}, {10076, 1}}, answer(0x03, 0x00, 0xC3, 0x07)},
      {"memory, finisher without punch", {{10012, 384}, {10077, 1}}, answer(0x03, 0x00, 0xC3, 0x07)},
      {"storage, FIN4 NA", {{10070, 1}, {10098, 1}}, answer(0x03, 0x07, 0xC0, 0x07)},
      {"storage, FIN4 domestic", {{10070, 1}, {10103, 1}}, answer(0x03, 0x00, 0xC0, 0x07)},
      {"finisher NA, no storage", {{10074, 1}}, answer(0x00, 0x07, 0x00, 0x00)},
  };
  ExpectAnswers(cases);
}

TEST_F(ExchangeBlockTest, FinisherTable) {
  EXPECT_EQ(UiIsFinisherCode(33, kUiFinisherSecondCode), 1);
  EXPECT_EQ(UiIsFinisherCode(31, 64), 1);
  EXPECT_EQ(UiIsFinisherCode(8, kUiFinisherSecondCode), 0);
  const UiFinisherRow* none = UiFindInstalledFinisher(ctx_);
  EXPECT_EQ(none->item, -1);
  EXPECT_EQ(none->firstCode, 0);
  EXPECT_EQ(none->secondCode, 0);
  CtxSetItemValue(ctx_, item::kdmOutputOptionTypeFin2000, 1);
  EXPECT_EQ(UiFindInstalledFinisher(ctx_)->secondCode, 32);
  EXPECT_EQ(UiSetExchangeItem(ctx_, item::kdmOutPaperSize, 9), 1u << 2);
  EXPECT_EQ(UiSetExchangeItem(ctx_, item::kdmOutputOptionTypeFin2000, 0), 0u);
  EXPECT_EQ(Item(item::kdmOutputOptionTypeFin2000), 1);
}

TEST_F(ExchangeBlockTest, DocumentPropertiesAppliesAndAnswers) {
  std::vector<BYTE> in = Request({{2, 2}, {5, 3}});
  std::vector<BYTE> out(kDmTotalSize);
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                  reinterpret_cast<DEVMODEW*>(in.data()), DM_IN_BUFFER | DM_OUT_BUFFER),
            IDOK);
  // The output's items are read through a context holding it.
  std::memcpy(ctx_->block, out.data(), kDmTotalSize);
  EXPECT_EQ(Item(item::kdmFuncSelectDuplex), 1);
  EXPECT_EQ(Item(item::kdmDuplexType), 1);
  EXPECT_EQ(Item(item::kdmStapleType), 33);
  const BYTE* answer = out.data() + kDmExchangeAnswer;
  EXPECT_EQ(answer[17], 1) << Hex(answer, kDmExchangeBlockSize);
  EXPECT_EQ(std::vector<BYTE>(out.begin() + kDmExchangeRequest, out.begin() + kDmExchangeRequest + kDmExchangeBlockSize),
            std::vector<BYTE>(kDmExchangeBlockSize, 0));
}

}  // namespace
}  // namespace kvdltest

// The PJL command engine: command bases and updates applied to a settings
// context, the text written back, the change text, the punch and booklet
// mappings, force feed and the trials.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "code64/exclude/pjl_engine.h"
#include "code64/export_guard.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/item_context.h"
#include "code64/settings/model/image_text.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/pjl_fake_model.h"
#include "support/test_machine.h"

namespace {

using kvdltest::ItemContext;

const char kBaseItems[] =
    "@PJL SET APLPAGESIZE = A4 \r\n@PJL SET APLPAGELAYOUT = PORTRAIT \r\n@PJL SET PAPER = SAME \r\n"
    "@PJL SET TRAY = ALL \r\n";

// Seams of the rules for one test: a rule step that runs at every recompute.
class Rules {
 public:
  using Step = void (*)(SettingsContext* ctx);
  explicit Rules(Step step = nullptr, int feed = 0) {
    saved_ = CtxSeams();
    Current() = this;
    step_ = step;
    feed_ = feed;
    CtxSeams().ruleApplyAll = [](BYTE*, SettingsContext* ctx) {
      if (Current()->step_ != nullptr) Current()->step_(ctx);
    };
    CtxSeams().judgeFinishFeed = [](SettingsContext*, int kind) { return kind == Current()->feed_ ? 1 : 0; };
  }
  ~Rules() { CtxSeams() = saved_; }
  Rules(const Rules&) = delete;
  Rules& operator=(const Rules&) = delete;
  static Rules*& Current() {
    static Rules* current = nullptr;
    return current;
  }

 private:
  SettingsSeams saved_;
  Step step_ = nullptr;
  int feed_ = 0;
};

// A handle on an item context, with the command flow of the settings API:
// a base applies every line whose key names a job option, requires the base
// items and is rebuilt at once; an update applies one applicable line.
class Engine {
 public:
  explicit Engine(const PjlOptionTable* options = nullptr) : h_(std::make_unique<ExcHandle>()) {
    PjlInitHandle(h_.get(), ctx_.get(), nullptr);
    if (options != nullptr) h_->options = options;
  }
  ~Engine() { PjlFreeHandleTexts(h_.get()); }

  int Base(const std::string& text) {
    PjlFreeHandleTexts(h_.get());
    h_->slots = PjlSlots{};
    std::size_t offset = 0;
    char key[kPjlFieldSize], value[kPjlFieldSize];
    for (int n; (n = PjlParseSetLine(text.c_str() + offset, key, value)) > 0; offset += static_cast<std::size_t>(n)) {
      const PjlOptionRow* row = PjlFindOption(h_->options, ctx_.get(), key, kPjlUseJob);
      if (row != nullptr) PjlApplySetLine(h_.get(), row, key, value, PjlApplyMode::Base);
    }
    if (PjlHasBaseItems(h_.get()) != 0) return -2;
    h_->baseText = static_cast<char*>(MemAllocZero(text.size() + 1));
    std::memcpy(h_->baseText, text.c_str(), text.size());
    h_->baseLength = static_cast<std::int32_t>(text.size() + 1);
    return PjlBuildChangeText(h_.get(), nullptr, 0);
  }
  int Update(const std::string& line) {
    char key[kPjlFieldSize], value[kPjlFieldSize];
    if (PjlParseSetLine(line.c_str(), key, value) <= 0) return -1;
    const PjlOptionRow* row = PjlFindOption(h_->options, ctx_.get(), key, kPjlUseJob);
    if (row == nullptr || PjlIsOptionApplicable(h_.get(), row) == 0) return -1;
    int r = PjlApplySetLine(h_.get(), row, key, value, PjlApplyMode::Update);
    // Memory that runs out answers -1 through the export's guard.
    return KvdlGuardExport(-1, [&] { return PjlBuildChangeText(h_.get(), line.c_str(), r); });
  }
  std::string BaseText() const { return h_->baseText != nullptr ? h_->baseText : ""; }
  std::string Change() const { return h_->changeText != nullptr ? h_->changeText : ""; }
  std::string Current() const {
    PjlText t{};
    PjlTextInit(&t);
    PjlWriteCurrentSettings(&t, h_.get());
    std::string s(t.data, static_cast<std::size_t>(t.length));
    PjlTextFree(&t);
    return s;
  }
  std::uint64_t Item(std::uint16_t id) { return CtxGetItemValue(ctx_.get(), id); }
  void Set(std::uint16_t id, std::uint64_t v) { CtxSetItemValue(ctx_.get(), id, v); }
  ExcHandle* h() { return h_.get(); }
  SettingsContext* ctx() { return ctx_.get(); }

 private:
  ItemContext ctx_;
  std::unique_ptr<ExcHandle> h_;
};

std::string Line(const char* key, const char* value) { return std::string("@PJL SET ") + key + " = " + value + " \r\n"; }

TEST(PjlEngine, BaseIsRebuiltToTheSettings) {
  Rules rules;
  Engine e;
  ASSERT_EQ(e.Base(std::string(kBaseItems) + Line("MEMORYSIZE", "256MB") + Line("COPIES", "2")), 0);
  // MEMORYSIZE names no job option; COPIES needs its model node, which this
  // model lacks, so neither is among the current settings.
  EXPECT_EQ(e.BaseText(), kBaseItems);
  EXPECT_EQ(e.Item(8), 9u);
  EXPECT_EQ(e.Item(46), 1024u);
  EXPECT_EQ(e.Change(), "");
  EXPECT_EQ(e.Base(Line("APLPAGESIZE", "A4")), -2);  // the base items are missing
}

// Model-driven options are read and written through the item's model node.
TEST(PjlEngine, ModelDrivenOptions) {
  kvdltest::FakeModel model;
  static const MdlNodeRange copies{1, 1, 1, 999};
  MdlNodeView node{};
  node.commandBefore = "@PJL SET COPIES = ";
  node.commandAfter = " \r\n";
  node.hasRange = true;
  node.range = copies;
  model.nodes[12] = node;
  Rules rules;
  Engine e;
  ASSERT_EQ(e.Base(std::string(kBaseItems) + Line("COPIES", "3")), 0);
  EXPECT_EQ(e.Item(12), 3u);
  EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + Line("COPIES", "3"));
  EXPECT_EQ(e.Update(Line("COPIES", "5")), 0);
  EXPECT_EQ(e.Item(12), 5u);
  EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + Line("COPIES", "5"));
}

// A text option keeps its text between quotes; a text that cannot stand in
// a PJL line is stored but never written.
TEST(PjlEngine, ModelDrivenText) {
  kvdltest::FakeModel model;
  MdlNodeView node{};
  node.commandBefore = "@PJL SET CODE = ";
  node.commandAfter = " \r\n";
  model.nodes[203] = node;
  std::vector<PjlOptionRow> rows(TblGetPjlKeywords(nullptr)->rows, TblGetPjlKeywords(nullptr)->rows + 48);
  rows.push_back({203, 0, kPjlRowModelDriven, kPjlUseJob, PjlKind::Text, "CODE", nullptr, nullptr, nullptr, nullptr});
  const PjlOptionTable table = {rows.size(), rows.data()};
  Rules rules;
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"\"ab12\"", Line("CODE", "\"ab12\"")},
      {"\"a\x1b" "E\"", ""},
      {"\"a\"b\"", ""},
  };
  for (const Case& k : cases) {
    Engine e(&table);
    ASSERT_EQ(e.Base(std::string(kBaseItems) + Line("CODE", k.value.c_str())), 0);
    EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + k.written) << k.value;
  }
  // A shorter text after a longer one leaves nothing of the longer behind
  // its terminator: the 9-byte field holds the text and zeros.
  Engine e(&table);
  ASSERT_EQ(e.Base(std::string(kBaseItems) + Line("CODE", "\"ab\"")), 0);
  EXPECT_EQ(e.Update(Line("CODE", "\"abcdefgh\"")), 0);
  EXPECT_EQ(e.Update(Line("CODE", "\"12\"")), 0);
  const char* field = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(e.Item(203)));
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(std::string(field, 9), std::string("12\0\0\0\0\0\0\0", 9));
  // A text as long as the field would lose its terminator: the line is left
  // out, the stored text stays and is reported back; one byte shorter fits.
  EXPECT_EQ(e.Update(Line("CODE", "\"abcdefghi\"")), 1);
  EXPECT_EQ(std::string(field, 9), std::string("12\0\0\0\0\0\0\0", 9));
  EXPECT_EQ(e.Change(), Line("CODE", "\"12\""));
  EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + Line("CODE", "\"12\""));
  EXPECT_EQ(e.Update(Line("CODE", "\"abcdefgh\"")), 0);
  EXPECT_EQ(std::string(field, 9), std::string("abcdefgh\0", 9));
}

// Numbers of model-driven options are read strictly and must fit the
// item's field; a refused line changes nothing. Signed items (the margins)
// are written back signed, so they match the base.
TEST(PjlEngine, ModelDrivenNumbers) {
  kvdltest::FakeModel model;
  auto node = [](const char* before) {
    MdlNodeView v{};
    v.commandBefore = before;
    v.commandAfter = " \r\n";
    v.hasRange = true;
    v.range = MdlNodeRange{1, 1, -1000, 1000};
    return v;
  };
  model.nodes[12] = node("@PJL SET COPIES = ");
  model.nodes[98] = node("@PJL SET MARGINODD = ");
  Rules rules;
  struct Case {
    const char* value;
    std::int32_t stored;  // dmCopies (signed 16 bits) after the update from 2
  };
  const Case cases[] = {
      {"7", 7},    {"+7", 7},   {"-1", -1},      {"32767", 32767}, {"32768", 2},
      {"65537", 2}, {"10abc", 2}, {"", 2},         {"-32769", 2},    {"99999999999999999999", 2},
  };
  for (const Case& k : cases) {
    Engine e;
    ASSERT_EQ(e.Base(std::string(kBaseItems) + Line("COPIES", "2")), 0) << k.value;
    e.Update(Line("COPIES", k.value));
    EXPECT_EQ(static_cast<std::int32_t>(e.Item(12)), k.stored) << k.value;
    EXPECT_EQ(e.h()->slots.values[12 - 1], k.stored) << k.value;
  }
  Engine e;
  const std::string base = std::string(kBaseItems) + Line("MARGINODD", "-5");
  ASSERT_EQ(e.Base(base), 0);
  EXPECT_EQ(static_cast<std::int32_t>(e.Item(98)), -5);
  EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + Line("MARGINODD", "-5"));
  EXPECT_EQ(e.Change(), "");
  EXPECT_EQ(e.Update(Line("MARGINODD", "-6")), 0);
  EXPECT_EQ(e.BaseText(), std::string(kBaseItems) + Line("MARGINODD", "-6"));
}

TEST(PjlEngine, UpdatesAndTheirConsequences) {
  // The rules send manual feed back to tray 1 and pick portrait for A3.
  Rules rules([](SettingsContext* ctx) {
    if (CtxGetItemValue(ctx, item::dmDefaultSource) == 4) CtxSetItemValue(ctx, item::dmDefaultSource, 1);
    if (CtxGetItemValue(ctx, item::dmPaperSize) == 8) CtxSetItemValue(ctx, item::dmOrientation, 1);
  });
  Engine e;
  ASSERT_EQ(e.Base(std::string(kBaseItems)), 0);
  // The value already recorded: nothing changes, no change text.
  EXPECT_EQ(e.Update(Line("TRAY", "ALL")), 0);
  EXPECT_EQ(e.Change(), "");
  // A value the rules reject: the actual value is reported.
  EXPECT_EQ(e.Update(Line("TRAY", "MANUAL")), 1);
  EXPECT_EQ(e.Change(), Line("TRAY", "TRAY1"));
  EXPECT_EQ(e.BaseText().find(Line("TRAY", "TRAY1")) != std::string::npos, true);
  // A change the rules carry over to another option.
  EXPECT_EQ(e.Update(Line("APLPAGELAYOUT", "LANDSCAPE")), 0);
  EXPECT_EQ(e.Update(Line("APLPAGESIZE", "A3")), 1);
  EXPECT_EQ(e.Change(), Line("APLPAGELAYOUT", "PORTRAIT"));
  // A line for an option the base did not set is not applicable.
  EXPECT_EQ(e.Update(Line("DUPLEX", "ON")), -1);
}

TEST(PjlEngine, ForceFeedIsRefusedAndReported) {
  Rules rules(nullptr, 1);  // finishing needs short-edge feed
  Engine e;
  ASSERT_GE(e.Base(std::string(kBaseItems) + Line("STAPLE", "OFF") + Line("FORCEFEED", "SEF")), 0);
  const std::string base = e.BaseText();
  EXPECT_NE(base.find(Line("FORCEFEED", "SEF")), std::string::npos);
  EXPECT_EQ(e.Update(Line("FORCEFEED", "LEF")), 1);
  const std::string change = e.Change();
  const std::string last = Line("FORCEFEED", "SEF");
  ASSERT_GE(change.size(), last.size());
  EXPECT_EQ(change.substr(change.size() - last.size()), last);
  EXPECT_EQ(e.BaseText(), base);
}

// The administrator has locked the tray to tray 1: a base asking for any
// tray and an update asking for tray 2 both leave tray 1 stored, and the
// change text tells the application so.
TEST(PjlEngine, LockedValuesHoldAndRefusedLinesAreReported) {
  Rules rules;
  static int enforced = 0;
  enforced = 0;
  CtxSeams().lockEnforceLockedValues = [](HANDLE, SettingsContext* ctx) {
    ++enforced;
    CtxSetItemValue(ctx, item::dmDefaultSource, 1);
    return 1;
  };
  Engine e;
  EXPECT_EQ(e.Base(kBaseItems), 1);
  EXPECT_EQ(e.Item(13), 1u);
  EXPECT_EQ(e.Change(), Line("TRAY", "TRAY1"));
  EXPECT_NE(e.BaseText().find(Line("TRAY", "TRAY1")), std::string::npos);
  EXPECT_GT(enforced, 0);
  EXPECT_EQ(e.Update(Line("TRAY", "TRAY2")), 1);
  EXPECT_EQ(e.Item(13), 1u);
  EXPECT_EQ(e.Change(), Line("TRAY", "TRAY1"));
  // A recompute on its own holds the lock too: a rule moving the tray ends
  // at the locked one.
  e.Set(13, 3);
  EXPECT_EQ(PjlRecomputeSettings(e.ctx()), 0);
  EXPECT_EQ(e.Item(13), 1u);
}

TEST(PjlEngine, PunchFollowsTheHoleKind) {
  Rules rules;
  Engine e;
  e.Set(10098, 1);  // a finisher with US punching
  ASSERT_GE(e.Base(std::string(kBaseItems) + Line("PUNCH", "OFF") + Line("PUNCHHOLE", "US3")), 0);
  EXPECT_EQ(e.h()->slots.values[kPjlItemPunchHole - 1], 3);
  EXPECT_GE(e.Update(Line("PUNCH", "RIGHT")), 0);
  EXPECT_EQ(e.Item(120), 18u);  // base 17 + right
  EXPECT_EQ(e.Item(62), 1u);
  EXPECT_NE(e.Current().find(Line("PUNCH", "RIGHT")), std::string::npos);
  EXPECT_NE(e.Current().find(Line("PUNCHHOLE", "US3")), std::string::npos);
}

TEST(PjlEngine, BindingFollowsTheBookletKind) {
  Rules rules;
  Engine e;
  e.Set(58, 1);
  ASSERT_GE(e.Base(std::string(kBaseItems) + Line("BINDING", "TOP") + Line("BOOKLET", "BOOKLETF")), 0);
  EXPECT_EQ(e.Item(94), 20u);
  EXPECT_GE(e.Update(Line("BINDING", "LEFT")), 0);
  EXPECT_EQ(e.Item(94), 22u);  // base 20 + left
}

TEST(PjlEngine, SortIsWrittenOnceAsCollate) {
  Engine e;
  PjlRecordValue(e.h(), 119, 1);
  PjlRecordValue(e.h(), 92, 0);
  PjlRecordValue(e.h(), 61, 1);
  const std::string want = Line("COLLATE", "SORT") + Line("NUP", "OFF") + std::string(1, '\0');
  const std::string got = e.Current();
  EXPECT_EQ(got, want) << kvdltest::HexDump(got.data(), got.size());
  EXPECT_EQ(PjlRecordValue(e.h(), 725, 1), -1);
  EXPECT_EQ(PjlIsValueNew(e.h(), 0, 1), 0);
  EXPECT_EQ(PjlIsValueNew(e.h(), 61, 1), 0);
  EXPECT_EQ(PjlIsValueNew(e.h(), 61, 2), 1);
}

// Rows with dependencies, extra lines and a printer-option condition, which
// no shipped row has.
TEST(PjlEngine, InjectedRows) {
  const PjlExtraLine extra[] = {{"EXTRA", "1"}};
  const PjlChoiceRow choices[] = {{0, 1, "ON", nullptr, nullptr, nullptr, extra, 1},
                                  {kPjlChoiceDefault, 0, "OFF", nullptr, nullptr, nullptr, nullptr, 0}};
  const PjlChoiceTable list = {2, choices};
  const PjlNode dependency{nullptr, PjlConnector::Or, 56, 1};
  const PjlNode support{nullptr, PjlConnector::Or, 10014, 1};  // read as 244
  std::vector<PjlOptionRow> rows(TblGetPjlKeywords(nullptr)->rows, TblGetPjlKeywords(nullptr)->rows + 48);
  rows.push_back({55, 0, kPjlRowChoices, kPjlUseJob | kPjlUsePrinterOption, PjlKind::List, "TESTOPT", &dependency,
                  &list, nullptr, &support});
  const PjlOptionTable table = {rows.size(), rows.data()};
  Rules rules;
  Engine e(&table);
  ASSERT_GE(e.Base(std::string(kBaseItems) + Line("TESTOPT", "ON")), 0);
  EXPECT_EQ(e.Item(56), 1u);
  EXPECT_EQ(e.Item(55), 1u);
  EXPECT_NE(e.Current().find(Line("TESTOPT", "ON") + Line("EXTRA", "1")), std::string::npos);
  EXPECT_EQ(PjlFindOption(&table, e.ctx(), "TESTOPT", kPjlUsePrinterOption), nullptr);
  e.Set(244, 1);
  EXPECT_EQ(PjlFindOption(&table, e.ctx(), "TESTOPT", kPjlUsePrinterOption), &rows.back());
}

TEST(PjlEngine, TrialsLeaveEverythingAsItWas) {
  struct Case {
    const char* what;
    Rules::Step step;
    int want;
  };
  const Case cases[] = {
      {"no consequence", nullptr, 1},
      {"the rules change the paper", [](SettingsContext* ctx) {
         if (CtxGetItemValue(ctx, item::dmDefaultSource) == 4) CtxSetItemValue(ctx, item::dmPaperSize, 1);
       }, 0},
  };
  for (const Case& k : cases) {
    Rules rules(k.step);
    Engine e;
    e.Set(10021, 1);  // a manual feeder
    ASSERT_GE(e.Base(std::string(kBaseItems)), 0);
    const std::vector<BYTE> devmode(e.ctx()->block, e.ctx()->block + DmGetTotalSize());
    const PjlSlots slots = e.h()->slots;
    const PjlOptionRow* tray = PjlFindOption(e.h()->options, e.ctx(), "TRAY", kPjlUseJob);
    const PjlChoiceRow* manual = PjlFindChoiceByText(e.ctx(), tray, "MANUAL");
    EXPECT_EQ(PjlTestValueByTrial(e.h(), tray, manual, 0, nullptr), k.want) << k.what;
    EXPECT_EQ(std::memcmp(devmode.data(), e.ctx()->block, devmode.size()), 0) << k.what;
    EXPECT_EQ(std::memcmp(&slots, &e.h()->slots, sizeof slots), 0) << k.what;
  }
  Rules rules;
  Engine e;
  ASSERT_GE(e.Base(std::string(kBaseItems)), 0);
  const PjlOptionRow* tray = PjlFindOption(e.h()->options, e.ctx(), "TRAY", kPjlUseJob);
  // Not offered without the manual feeder.
  EXPECT_EQ(PjlTestValueByTrial(e.h(), tray, PjlFindChoiceByText(e.ctx(), tray, "MANUAL"), 0, nullptr), 0);
  const PjlOptionRow* paper = PjlFindOption(e.h()->options, e.ctx(), "PAPER", kPjlUseJob);
  EXPECT_EQ(PjlIsChoiceAllowed(e.ctx(), paper, &paper->choices->rows[paper->choices->count - 1]), 0);  // an alternate
  EXPECT_EQ(PjlTestNumberByTrial(e.ctx(), tray, 3), 3);
  EXPECT_EQ(e.Item(13), 7u);  // put back
}

// A trial is a question: the items' written marks, the modified flag and the
// change-flag word come out as they went in.
TEST(PjlEngine, TrialsLeaveTheContextUnmarked) {
  Rules rules([](SettingsContext* ctx) {
    if (CtxGetItemValue(ctx, item::dmDefaultSource) == 4) CtxSetItemValue(ctx, item::dmPaperSize, 1);
  });
  Engine e;
  e.Set(10021, 1);  // a manual feeder
  ASSERT_GE(e.Base(std::string(kBaseItems)), 0);
  SettingsContext* ctx = e.ctx();
  // The tray posts a change flag when written, as the property sheets ask.
  CtxFindItem(ctx, item::dmDefaultSource)->changeBits = 0x10000;
  for (int i = 0; i < ctx->items->count; ++i) ctx->items->rows[i].flags &= ~kItemFlagChangedMask;
  ctx->work->modified = 0;
  ctx->work->changeFlags = 0x4;
  std::vector<std::uint64_t> flags;
  for (int i = 0; i < ctx->items->count; ++i) flags.push_back(ctx->items->rows[i].flags);
  auto unchanged = [&](const char* what) {
    for (int i = 0; i < ctx->items->count; ++i) {
      EXPECT_EQ(ctx->items->rows[i].flags, flags[static_cast<std::size_t>(i)]) << what << " item " << ctx->items->rows[i].id;
    }
    EXPECT_EQ(ctx->work->modified, 0) << what;
    EXPECT_EQ(ctx->work->changeFlags, 0x4u) << what;
  };
  const PjlOptionRow* tray = PjlFindOption(e.h()->options, ctx, "TRAY", kPjlUseJob);
  EXPECT_EQ(PjlTestValueByTrial(e.h(), tray, PjlFindChoiceByText(ctx, tray, "MANUAL"), 0, nullptr), 0);
  unchanged("value trial");
  EXPECT_EQ(PjlTestNumberByTrial(ctx, tray, 4), 4);
  unchanged("number trial");
  EXPECT_EQ(e.Item(13), 7u);
  EXPECT_EQ(e.Item(8), 9u);
}

}  // namespace

namespace {

// Out of memory at any allocation of an update: -1 and the base as it was,
// or the update done.
TEST(PjlEngine, OutOfMemoryKeepsTheBase) {
  Rules rules([](SettingsContext* ctx) {
    if (CtxGetItemValue(ctx, item::dmDefaultSource) == 4) CtxSetItemValue(ctx, item::dmDefaultSource, 1);
  });
  bool sawFailure = false;
  for (int n = 0; n < 6; ++n) {
    Engine e;
    ASSERT_EQ(e.Base(std::string(kBaseItems)), 0);
    const std::string base = e.BaseText();
    MemFailAllocationsAfter(n);
    int r = e.Update(Line("TRAY", "MANUAL"));
    MemFailAllocationsAfter(-1);
    if (r == -1) {
      sawFailure = true;
      EXPECT_EQ(e.BaseText(), base) << n;
    } else {
      EXPECT_EQ(r, 1) << n;
      EXPECT_EQ(e.Change(), Line("TRAY", "TRAY1")) << n;
    }
  }
  EXPECT_TRUE(sawFailure);
}

}  // namespace

namespace {

// The sample description compiled into a context, with the model's seams
// installed and a rule step that applies every item node's rule at each
// recompute (a control's node, such as a Default button's, runs only when
// the control is pressed). Declared after the engine whose context it
// serves.
class SampleModel {
 public:
  explicit SampleModel(SettingsContext* ctx) : ctx_(ctx), image_(kvdltest::FlattenSample()) {
    saved_ = CtxSeams();
    MdlInstallSeams();
    CtxSeams().ruleApplyAll = [](BYTE*, SettingsContext* c) {
      for (const ItemNode* n = MdlFirstNode(c); n != nullptr; n = MdlNodeNext(n)) {
        if (MdlNodeItemId(n) != 0) RuleApply(n, c);
      }
    };
    if (image_.end != 0) {
      MdlRelocateImage(image_.data());
      ctx->model = image_.data();
    }
    RuleAllocStack(ctx);
  }
  ~SampleModel() {
    RuleFreeStack(ctx_);
    ctx_->model = nullptr;
    CtxSeams() = saved_;
  }
  SampleModel(const SampleModel&) = delete;
  SampleModel& operator=(const SampleModel&) = delete;
  bool loaded() const { return ctx_->model != nullptr; }

 private:
  SettingsContext* ctx_;
  kvdltest::FlatImage image_;
  SettingsSeams saved_;
};

// The model nodes behind the model-driven options, as the sample declares
// them: commands, choices, Boolean texts and numeric ranges.
TEST(PjlSampleModel, NodesOfTheOptions) {
  Engine e;
  SampleModel sample(e.ctx());
  ASSERT_TRUE(sample.loaded());
  SettingsContext* ctx = e.ctx();
  MdlNodeView view{};
  ASSERT_TRUE(PjlFindItemNode(ctx, 12, 0, nullptr, &view));  // dmCopies
  EXPECT_STREQ(view.commandBefore, "@PJL SET QTY=");
  ASSERT_TRUE(view.hasRange);
  EXPECT_EQ(view.range.minimum, 1);
  EXPECT_EQ(view.range.maximum, 999);
  std::int64_t n = 0;
  EXPECT_TRUE(PjlParseNodeNumber(&view, "25", &n));
  EXPECT_EQ(n, 25);  // no display ratio in the sample: numbers as they stand
  ASSERT_TRUE(PjlFindItemNode(ctx, 98, 0, nullptr, &view));  // kdmMarginOdd
  EXPECT_EQ(view.commandBefore, nullptr);
  EXPECT_EQ(view.range.maximum, 300);
  char text[32];
  EXPECT_EQ(PjlFormatNodeValue(ctx, &view, PjlKind::Number, 98, static_cast<std::uint32_t>(-5), text, sizeof text), 3u);
  EXPECT_STREQ(text, "-5");
  ASSERT_TRUE(PjlFindItemNode(ctx, 54, 0, nullptr, &view));  // kdmMediaType
  // Choices carry value ids; their names are the command texts.
  const std::uint16_t thick = CtxFindValueSymbolByName("KDMKDMMEDIATYPE_257")->valueId;
  const std::uint16_t recycled = CtxFindValueSymbolByName("KDMKDMMEDIATYPE_258")->valueId;
  EXPECT_EQ(PjlParseNodeValue(&view, PjlKind::List, "@PJL SET MEDIATYPE=THICK"), thick);
  EXPECT_EQ(PjlParseNodeValue(&view, PjlKind::List, "THICK"), 0u);
  ASSERT_EQ(PjlFormatNodeValue(ctx, &view, PjlKind::List, 54, recycled, text, sizeof text), 30u);
  EXPECT_STREQ(text, "@PJL SET MEDIATYPE=RECYCLED\r\n");
  ASSERT_TRUE(PjlFindItemNode(ctx, 58, 0, nullptr, &view));  // kdmFuncSelectDuplex
  EXPECT_STREQ(view.trueText, "@PJL SET DUPLEX=ON\r\n");
  EXPECT_STREQ(view.falseText, "@PJL SET DUPLEX=OFF\r\n");
  EXPECT_EQ(PjlParseNodeValue(&view, PjlKind::Boolean, "@PJL SET DUPLEX=ON"), 1u);
  // The sample has no memory list; its user code is a text after its command.
  EXPECT_FALSE(PjlFindItemNode(ctx, 10012, 0, nullptr, &view));
  ASSERT_TRUE(PjlFindItemNode(ctx, 203, 0, nullptr, &view));
  EXPECT_STREQ(view.commandBefore, "@PJL SET USERCODE=");
}

// Model-driven options applied through the sample's nodes. Its copies
// command is a job-stream text ("@PJL SET QTY=", no line end) that makes no
// PJL SET line of its own: the option is applied but not written back, and
// the lines after it survive the rebuild of the base.
TEST(PjlSampleModel, OptionsThroughTheModel) {
  Engine e;
  SampleModel sample(e.ctx());
  ASSERT_TRUE(sample.loaded());
  const std::string base = std::string(kBaseItems) + Line("COPIES", "3") + Line("PAPERSCALEH", "150");
  ASSERT_EQ(e.Base(base), 0);
  EXPECT_EQ(e.Item(12), 3u);
  EXPECT_EQ(e.Item(90), 150u);
  EXPECT_EQ(e.BaseText(), kBaseItems);
  EXPECT_EQ(e.Update(Line("COPIES", "65537")), 0);  // beyond dmCopies: refused
  EXPECT_EQ(e.Item(12), 3u);
  EXPECT_EQ(e.Update(Line("COPIES", "10abc")), 0);
  EXPECT_EQ(e.Item(12), 3u);
  EXPECT_EQ(e.Update(Line("COPIES", "12")), 0);
  EXPECT_EQ(e.Item(12), 12u);
  EXPECT_EQ(e.BaseText(), kBaseItems);
}

// Trials under the sample's rules: transparencies turn duplex off, so with
// duplex on they would change another option; thick paper would not. Either
// way the context comes out as it went in, written marks included.
TEST(PjlSampleModel, TrialsUnderTheRules) {
  Engine e;
  SampleModel sample(e.ctx());
  ASSERT_TRUE(sample.loaded());
  e.Set(10014, 1);  // a duplex unit
  ASSERT_GE(e.Base(std::string(kBaseItems) + Line("DUPLEX", "ON") + Line("MEDIATYPE", "PLAIN") + Line("COPIES", "3")),
            0);
  ASSERT_EQ(e.Item(58), 1u);
  SettingsContext* ctx = e.ctx();
  for (int i = 0; i < ctx->items->count; ++i) ctx->items->rows[i].flags &= ~kItemFlagChangedMask;
  ctx->work->modified = 0;
  const std::vector<BYTE> devmode(ctx->block, ctx->block + DmGetTotalSize());
  auto unchanged = [&](const char* what) {
    EXPECT_EQ(std::memcmp(devmode.data(), ctx->block, devmode.size()), 0) << what;
    for (int i = 0; i < ctx->items->count; ++i) {
      EXPECT_EQ(ctx->items->rows[i].flags & kItemFlagChangedMask, 0u) << what << " item " << ctx->items->rows[i].id;
    }
    EXPECT_EQ(ctx->work->modified, 0) << what;
  };
  const PjlOptionRow* media = PjlFindOption(e.h()->options, ctx, "MEDIATYPE", kPjlUseJob);
  struct Case {
    const char* text;
    int want;
  };
  for (const Case& k : {Case{"TRANSPARENCY", 0}, Case{"THICK", 1}}) {
    EXPECT_EQ(PjlTestValueByTrial(e.h(), media, PjlFindChoiceByText(ctx, media, k.text), 0, nullptr), k.want) << k.text;
    unchanged(k.text);
  }
  const PjlOptionRow* copies = PjlFindOption(e.h()->options, ctx, "COPIES", kPjlUseJob);
  EXPECT_EQ(PjlTestNumberByTrial(ctx, copies, 5), 5);
  unchanged("copies");
  EXPECT_EQ(e.Item(12), 3u);
  // The same trial of a model-driven value, its line made by the node.
  EXPECT_EQ(PjlTestValueByTrial(e.h(), copies, nullptr, 5, "5"), 1);
  unchanged("copies by value");
  // Applied for real, the rules do turn duplex off.
  EXPECT_EQ(e.Update(Line("MEDIATYPE", "TRANSPARENCY")), 1);
  EXPECT_EQ(e.Change(), Line("DUPLEX", "OFF"));
}

}  // namespace

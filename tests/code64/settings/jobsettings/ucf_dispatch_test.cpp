// The feature-module dispatch: the HookList a context gets, the walk over
// the rows and where it stops, payloads without modules, the bound on
// nested sends and the hook items' values.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "../item_context.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/model/rule_evaluator.h"

namespace {

// A module table whose rows record what they see; a row answers the codes
// listed for it.
struct Recorder {
  // Entries are added as each handler starts, so a nested send's calls stand after the call that
  // made them.
  std::vector<std::pair<int, std::uint32_t>> seen;  // {row, code}
  // One list per row, indexed by row number. Events and commands share the lists, because only the
  // code is compared.
  std::vector<std::vector<std::uint32_t>> answers = std::vector<std::vector<std::uint32_t>>(kUcfModuleCount);
  std::vector<void*> buffers = std::vector<void*>(kUcfModuleCount);
  // Nested sends: a handler given resend sends it again from row 0.
  std::uint32_t resendEvent = 0;
  std::uint16_t resendCommand = 0;

  // The handlers are plain function pointers with no room for a test object, so they find the
  // running test's recorder here. It is null outside a test of the fixture, and a handler called
  // then would dereference null.
  static Recorder*& Current() {
    static Recorder* r = nullptr;
    return r;
  }
  bool Answers(int row, std::uint32_t code) const {
    for (std::uint32_t c : answers[static_cast<std::size_t>(row)]) {
      if (c == code) return true;
    }
    return false;
  }
  // Rows come back in call order, with repeats, so a nested send shows a row once per level.
  std::vector<int> RowsSeeing(std::uint32_t code) const {
    std::vector<int> rows;
    for (const auto& s : seen) {
      if (s.second == code) rows.push_back(s.first);
    }
    return rows;
  }
};

// Each row gets its own instance of the template, which is how a handler knows its row number
// without being passed it.
template <int Row>
std::uint32_t OnEvent(SettingsContext* ctx, std::uint32_t code, void* payload, void* buffer) {
  Recorder& r = *Recorder::Current();
  r.seen.emplace_back(Row, code);
  r.buffers[Row] = buffer;
  // The resend happens before this handler returns, so the inner walk is finished before the outer
  // one goes on to row 3. Zero means no resend.
  if (Row == 2 && code == r.resendEvent && r.resendEvent != 0) UcfSendEvent(ctx, code, payload);
  if (Row == 2 && code == UcfEvModuleText) {
    auto* e = static_cast<UcfModuleTextEvent*>(payload);
    const std::u16string name = u"Profile A";
    // The terminator is copied as the tenth character of "Profile A", but the loop stops at the
    // capacity, so a smaller buffer is filled without one.
    for (std::size_t i = 0; i < name.size() + 1 && i < e->capacity; ++i) e->text[i] = name.c_str()[i];
  }
  return r.Answers(Row, code) ? 1 : 0;
}

template <int Row>
std::uint32_t OnCommand(SettingsContext* ctx, std::uint16_t code, void*) {
  Recorder& r = *Recorder::Current();
  r.seen.emplace_back(Row, code);
  // Row 2 resends 122 as 113, as the colour-profile module does.
  if (Row == 2 && code == UcfCmdResendSave) UcfSendCommand(ctx, UcfCmdSaveProfile);
  if (Row == 2 && code == r.resendCommand && r.resendCommand != 0) UcfSendCommand(ctx, code);
  return r.Answers(Row, code) ? 1 : 0;
}

template <int... Rows>
constexpr std::array<UcfModule, sizeof...(Rows)> MakeRows(std::integer_sequence<int, Rows...>) {
  // The pack expands to one entry per row number. Only the chapter row asks for a buffer, of 8
  // bytes, and no row has its own buffer pointer yet.
  return {UcfModule{Rows == UcfRowChapters ? 8 : 0, nullptr, OnCommand<Rows>, nullptr, OnEvent<Rows>}...};
}
const auto kRecordingRows = MakeRows(std::make_integer_sequence<int, kUcfModuleCount>{});

class UcfDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder and the table must be in place before the install, which copies the rows and at
    // once sends them UcfEvInstalled.
    Recorder::Current() = &rec_;
    UcfSetModuleTable(kRecordingRows.data(), kUcfModuleCount);
    UcfInstallModules(ctx_.get());
  }
  void TearDown() override {
    // Removing the modules sends UcfEvRemoving to the handlers, so the recorder is taken away
    // last.
    UcfRemoveModules(ctx_.get());
    UcfSetModuleTable(nullptr, 0);
    Recorder::Current() = nullptr;
  }
  SettingsContext* ctx() { return ctx_.get(); }

  Recorder rec_;
  kvdltest::ItemContext ctx_;
};

TEST_F(UcfDispatch, InstallCopiesTheRowsWithTheirOwnBuffersAndAnnounces) {
  const HookList& hooks = ctx()->work->hookList;
  ASSERT_EQ(hooks.count, kUcfModuleCount);
  // The context works on its own copy of the rows, so the buffers it allocates never show up in
  // the constant table.
  EXPECT_NE(hooks.rows, kRecordingRows.data());
  for (int row = 0; row < kUcfModuleCount; ++row) {
    EXPECT_EQ(hooks.rows[row].buffer != nullptr, row == UcfRowChapters) << row;
  }
  // Event 1 reached every row, with the row's buffer.
  EXPECT_EQ(rec_.RowsSeeing(UcfEvInstalled).size(), static_cast<std::size_t>(kUcfModuleCount));
  EXPECT_EQ(rec_.buffers[UcfRowChapters], hooks.rows[UcfRowChapters].buffer);

  rec_.seen.clear();
  // TearDown removes the modules again, so removal must also cope with a context that has no rows
  // left.
  UcfRemoveModules(ctx());
  EXPECT_EQ(rec_.RowsSeeing(UcfEvRemoving).size(), static_cast<std::size_t>(kUcfModuleCount));
  EXPECT_EQ(ctx()->work->hookList.rows, nullptr);
  EXPECT_EQ(ctx()->work->hookList.count, 0);
}

TEST_F(UcfDispatch, TheFirstNonZeroAnswerHidesTheCodeFromHigherRows) {
  struct Case {
    const char* what;
    std::uint32_t code;
    int answeringRow;  // -1: none
    bool command;
    // The rows expected to see the code, in order: 0 up to and including the answering row, or all
    // ten when none answers.
    std::vector<int> rowsSeeing;
  };
  const std::vector<int> all{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const Case cases[] = {
      {"edit value answered by the custom-size module", UcfEvEditValue, UcfRowCustomSize, false, {0, 1, 2, 3}},
      {"chapters answer 18 and let it pass", UcfEvSyncLoaded, -1, false, all},
      {"chapters answer 23 and let it pass", UcfEvSyncSaved, -1, false, all},
      {"chapters answer 24 and let it pass", UcfEvFileTransferred, -1, false, all},
      {"chapter veto stops at row 4", UcfEvSyncSaveItem, UcfRowChapters, false, {0, 1, 2, 3, 4}},
      {"device answer at the last row", UcfEvReadExtendedData, UcfRowJobType, false, all},
      {"stamp command at row 1", UcfCmdStoreStamp, UcfRowStamps, true, {0, 1}},
      {"unanswered command", 318, -1, true, all},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rec_.seen.clear();
    // Answers left from the case before would stop this walk at the wrong row.
    for (auto& a : rec_.answers) a.clear();
    if (c.answeringRow >= 0) rec_.answers[static_cast<std::size_t>(c.answeringRow)].push_back(c.code);
    if (c.command) {
      UcfSendCommand(ctx(), static_cast<std::uint16_t>(c.code));
    } else {
      // One payload type serves all the events here: the recording handlers look inside a payload
      // only for UcfEvModuleText, which is not among the cases.
      UcfControlValueEvent payload{};
      UcfSendEvent(ctx(), c.code, &payload);
    }
    EXPECT_EQ(rec_.RowsSeeing(c.code), c.rowsSeeing);
  }
}

TEST_F(UcfDispatch, NestedSendsAreBounded) {
  // The colour-profile module's resend of 122 as 113 goes through.
  rec_.seen.clear();
  // Row 2 answers both codes. Its resend starts a new walk at row 0 that ends at row 2, which
  // gives 0, 1, 2 for the inner command.
  rec_.answers[UcfRowQuality] = {UcfCmdResendSave, UcfCmdSaveProfile};
  UcfSendCommand(ctx(), UcfCmdResendSave);
  EXPECT_EQ(rec_.RowsSeeing(UcfCmdSaveProfile), (std::vector<int>{0, 1, 2}));

  // A module that resends whatever it gets stops at the depth bound, and the
  // context takes sends again afterwards.
  for (bool command : {false, true}) {
    rec_.seen.clear();
    // Each pass arms one kind of resend and sets the other to zero, so events and commands meet
    // the bound separately.
    rec_.resendEvent = command ? 0u : std::uint32_t{UcfEvProfilesChanged};
    rec_.resendCommand = command ? std::uint16_t{121} : std::uint16_t{0};
    if (command) {
      UcfSendCommand(ctx(), 121);
    } else {
      UcfSendEvent(ctx(), UcfEvProfilesChanged, nullptr);
    }
    const std::uint32_t code = command ? 121u : UcfEvProfilesChanged;
    // Rows 0 to 2 at every level; the levels unwind through rows 3 to 9.
    EXPECT_EQ(rec_.RowsSeeing(code).size(), static_cast<std::size_t>(kUcfMaxSendDepth * kUcfModuleCount));
    // The depth has to return to zero, or later sends on this context would reach the bound too
    // early.
    EXPECT_EQ(ctx()->work->hookList.depth, 0);
  }
}

TEST(UcfDispatchWithoutModules, PayloadsStayAsTheSenderSetThem) {
  kvdltest::ItemContext ctx;
  // No HookList at all, and one whose rows could not be allocated.
  for (bool tryInstall : {false, true}) {
    SCOPED_TRACE(tryInstall ? "rows not allocated" : "never installed");
    if (tryInstall) {
      // The failure is switched on for the install alone and off again with -1, so that it hits
      // the rows and not what the test itself allocates later.
      MemFailAllocationsAfter(0);
      UcfInstallModules(ctx.get());
      MemFailAllocationsAfter(-1);
      EXPECT_EQ(ctx.get()->work->hookList.count, 0);
    }
    // The starting values differ from what a cleared payload would hold, such as 7 and the range
    // -3 to 9, so a dispatch that reset them would be noticed.
    UcfAnswerEvent answer{7};
    UcfSyncItemEvent sync{2, ctx.item(12), 0};
    UcfLoadChaptersEvent chapters{1};
    UcfControlRangeEvent range{nullptr, -3, 9, 0};
    UcfSendEvent(ctx.get(), UcfEvFitPaperClass, &answer);
    UcfSendEvent(ctx.get(), UcfEvSyncSaveItem, &sync);
    UcfSendEvent(ctx.get(), UcfEvLoadChapters, &chapters);
    UcfSendEvent(ctx.get(), UcfEvControlRange, &range);
    UcfSendCommand(ctx.get(), UcfCmdStoreStamp);
    EXPECT_EQ(answer.answer, 7u);
    EXPECT_EQ(sync.veto, 0u);
    EXPECT_EQ(chapters.result, 1u);
    EXPECT_EQ(range.minimum, -3);
    EXPECT_EQ(range.maximum, 9);
    EXPECT_EQ(range.found, 0u);
    // Runs in both passes, so removal is also tried on a context that never got any rows.
    UcfRemoveModules(ctx.get());
  }
}

TEST(UcfDispatchWithoutModules, SettingsSideTableHasTenRowsAndTheChapterBuffer) {
  std::int32_t count = 0;
  const UcfModule* rows = GetUcfModuleTable(&count);
  ASSERT_EQ(count, kUcfModuleCount);
  for (int i = 0; i < count; ++i) {
    EXPECT_EQ(rows[i].bufferSize, i == UcfRowChapters ? 8 : 0) << i;
    // The shared table states only the buffer's size. The buffer itself belongs to a context's
    // copy of the rows.
    EXPECT_EQ(rows[i].buffer, nullptr);
    EXPECT_EQ(rows[i].onUi, nullptr);
  }
}

TEST_F(UcfDispatch, ModuleTextIsWrittenWithinTheBuffersCapacity) {
  // The library routes event 16 through the seam to the modules.
  const SettingsSeams saved = CtxSeams();
  // Installing the seams changes the rule sources as well as CtxSeams(), so both are saved here
  // and put back at the end.
  const RuleSources savedSources = RuleGetSources();
  UcfInstallSeams();
  EXPECT_EQ(RuleGetSources().ucfHook, JudgeUcfHook);
  rec_.answers[UcfRowQuality] = {UcfEvModuleText};
  // Five characters hold four of the name and the terminator, so "Profile A" comes back as "Prof".
  WCHAR small[5] = u"xxxx";
  ResDecorateString(ctx(), 565, small, 5);
  EXPECT_EQ(std::u16string(small), u"Prof");
  WCHAR whole[64] = u"old";
  ResDecorateString(ctx(), 565, whole, 64);
  EXPECT_EQ(std::u16string(whole), u"Profile A");
  CtxSeams() = saved;
  RuleGetSources() = savedSources;
}

TEST(UcfHooks, HookItemValues) {
  kvdltest::ItemContext ctx;
  struct Case {
    std::uint16_t item;
    std::int16_t copies;
    std::int16_t cycle;
    std::int32_t expected;
  };
  const Case cases[] = {
      {1260, 1, 5, 0},                     // first hook item: no module value
      {1295, 1, 5, 0},                     // past the colour-profile hooks
      {kUcfHookCmmBuiltIn, 1, 5, 1},       // nothing selected: index -1
      {kUcfHookCmmFull, 1, 5, 0},          // no list: 0 of 16
      {kUcfHookCmmFileReadable, 1, 5, 1},  // the add-profile page has its file edit
      {kUcfHookSeparationShort, 2, 3, 1},
      {kUcfHookSeparationShort, 3, 3, 0},
      {kUcfHookSeparationShort, -1, 0, 1},  // signed 16-bit
      {1420, 1, 5, 0},                      // outside the module hooks
  };
  for (const Case& c : cases) {
    // The cast to 16 bits keeps a negative number from being widened to a 64-bit item value with
    // all its high bits set.
    CtxSetItemValue(ctx.get(), 12, static_cast<std::uint16_t>(c.copies));
    CtxSetItemValue(ctx.get(), 411, static_cast<std::uint16_t>(c.cycle));
    EXPECT_EQ(JudgeUcfHook(ctx.get(), c.item), c.expected) << c.item << " " << c.copies << "/" << c.cycle;
  }
}

}  // namespace

// Gates of settings files: conditions, the disable section, the type gate,
// preset entries and the copy of a settings file.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/static_tables.h"
#include "platform/profile/profile.h"
#include "paths_fixture.h"

namespace kvdltest {
namespace {

// The rule test stand-in: a value "holds" when its id is in the true set;
// every value looked at is recorded.
struct Rules {
  // The seams are plain functions with no place for a state of their own, so what they answer from
  // and what they record lives in static members. GatesTest::SetUp empties both before a test
  // starts.
  static inline std::set<std::uint16_t> trueIds;
  static inline std::vector<std::uint16_t> asked;
  // The value is of no interest, the address is: Find hands it out as the condition node and
  // Disabled checks that the same pointer comes back.
  static inline const int kNode = 0;
  static const void* Find(SettingsContext*, const char* name) {
    // A name other than the condition symbol gives null, as a model without such a node would.
    return std::string(name) == kConditionSymbol ? &kNode : nullptr;
  }
  static int Disabled(const void* node, std::uint16_t valueId, SettingsContext*) {
    EXPECT_EQ(node, &kNode);
    // Recorded in order and with repeats, so a test can tell a value that was skipped from one
    // that was asked and found false.
    asked.push_back(valueId);
    // A 1 makes the value count as true in a condition, whatever the seam's name suggests: with A
    // alone in the set, "A | B" gives 1.
    return trueIds.count(valueId) ? 1 : 0;
  }
};

// Settings-file and preset stand-ins that record their calls.
struct Files {
  static inline std::vector<std::string> calls;
  static int Append(SettingsContext*, const WCHAR*, const WCHAR* name, const WCHAR* comment) {
    calls.push_back("append " + plat::ToUtf8(name) + "/" + plat::ToUtf8(comment));
    return 1;
  }
  static int Push(SettingsContext*) {
    calls.push_back("push");
    return 1;
  }
  static void Pop(SettingsContext*, int restore) { calls.push_back("pop " + std::to_string(restore)); }
  static int Load(HANDLE, const WCHAR* path, std::uint32_t flags, SettingsContext*) {
    // The folder is cut off and the flags are written in decimal: C:\_kvdl\src.qsd with flags 4
    // becomes "load src.qsd 4".
    calls.push_back("load " + plat::ToUtf8(StrGetLeafName(path)) + " " + std::to_string(flags));
    return 1;
  }
  static int Save(HANDLE, const WCHAR* path, std::uint32_t flags, SettingsContext*) {
    calls.push_back("save " + plat::ToUtf8(StrGetLeafName(path)) + " " + std::to_string(flags));
    return 1;
  }
};

class GatesTest : public PathsTest {
 protected:
  void SetUp() override {
    PathsTest::SetUp();
    Rules::trueIds.clear();
    Rules::asked.clear();
    Files::calls.clear();
    // Value-initialised, so a seam not named below is null, and assigning the whole struct leaves
    // nothing of an earlier test behind.
    SettingsSeams seams{};
    seams.findRuleNodeBySymbol = Rules::Find;
    seams.ruleNodeIsDisabled = Rules::Disabled;
    seams.appendPreset = Files::Append;
    seams.pushUndo = Files::Push;
    seams.popUndo = Files::Pop;
    seams.loadSettings = Files::Load;
    seams.saveSettings = Files::Save;
    CtxSeams() = seams;
    // Three value symbols with distinct value ids.
    const ValueNameTable* table = TblGetValueNames();
    std::set<std::uint16_t> seen;
    for (std::uint64_t i = 0; i < table->count && symbols_.size() < 3; ++i) {
      const ValueNameRow& row = table->rows[i];
      // The insert stands last in the condition, so an id enters the set only when its row passed
      // the other two checks. Distinct ids are needed because the asked list holds ids: two names
      // sharing one could not be told apart there.
      if (row.isValue == 1 && row.valueId != 0 && seen.insert(row.valueId).second) symbols_.push_back(&row);
    }
    // Name and Id index this vector without a check. A fatal failure in SetUp keeps the test body
    // from running, so they never meet a short vector.
    ASSERT_EQ(symbols_.size(), 3u);
    MakeFolder(u"C:\\_kvdl");
  }
  void TearDown() override {
    // The seams are global to the process; emptied here, they do not reach into the tests that run
    // afterwards.
    CtxSeams() = SettingsSeams{};
    PathsTest::TearDown();
  }

  std::u16string Name(int i) const { return plat::FromUtf8(symbols_[i]->name); }
  std::uint16_t Id(int i) const { return symbols_[i]->valueId; }

  // Points into the rows of the static name table; the fixture owns none of them.
  std::vector<const ValueNameRow*> symbols_;
};

TEST_F(GatesTest, ConditionExpressions) {
  Rules::trueIds = {Id(0)};  // A true, B and C false
  const std::u16string a = Name(0), b = Name(1), c = Name(2);
  struct Case {
    std::u16string expression;
    int result;
    // The exact sequence of lookups, which shows how the terms are taken: from left to right,
    // without precedence. "B & A | A" stops at B and gives 0, where "&" binding tighter would have
    // given 1. "A & C | A" goes on past the false C, because an "|" follows, and asks A a second
    // time.
    std::vector<std::uint16_t> asked;
  } cases[] = {
      {a + u" | " + b, 1, {Id(0)}},              // B is not looked up
      {b + u" & " + a + u" | " + a, 0, {Id(1)}},  // false before "&" ends it
      {b + u"\t|\t" + a, 1, {Id(1), Id(0)}},
      {u"!" + b, 1, {Id(1)}},
      {u"!" + a, 0, {Id(0)}},
      {u"!NoSuchValueName", 0, {}},
      {u"NoSuchValueName | " + a, 1, {Id(0)}},
      {a + u" & ! " + c, 1, {Id(0)}},  // an empty token after "!" ends it
      {a + u" & " + c + u" | " + a, 1, {Id(0), Id(2), Id(0)}},
      {std::u16string(200, u'X') + u" | " + a, 1, {Id(0)}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(plat::ToUtf8(k.expression));
    Rules::asked.clear();
    EXPECT_EQ(QstEvalCondition(k.expression.c_str(), &Rules::kNode, nullptr), k.result);
    EXPECT_EQ(Rules::asked, k.asked);
  }
}

TEST_F(GatesTest, ConditionGroups) {
  Rules::trueIds = {Id(0)};
  const std::u16string file = u"C:\\_kvdl\\gate.qsd";
  struct Case {
    const char* name;
    // Keys read ConditionOption<group>_<index>. One true key is enough for its group, while a
    // false group fails the file even when another one passed. Indexes count from 0 without gaps:
    // ConditionOption2_1 without a ConditionOption2_0 is not looked at, so its false value does no
    // harm.
    std::vector<std::pair<std::u16string, std::u16string>> keys;
    int result;
  } cases[] = {
      {"no section", {}, 1},
      {"one true key", {{u"ConditionOption0_0", Name(1)}, {u"ConditionOption0_1", Name(0)}}, 1},
      {"every key false", {{u"ConditionOption0_0", Name(1)}, {u"ConditionOption0_1", Name(2)}}, 0},
      {"group 1 alone, false", {{u"ConditionOption1_0", Name(1)}}, 0},
      {"group 1 alone, true", {{u"ConditionOption1_0", Name(0)}}, 1},
      {"a gap ends the group", {{u"ConditionOption0_0", Name(0)}, {u"ConditionOption2_1", Name(1)}}, 1},
      {"second group fails", {{u"ConditionOption0_0", Name(0)}, {u"ConditionOption1_0", Name(2)}}, 0},
  };
  SettingsContext* ctx = Light();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A null key removes the whole section. Without this the false group 0 of "every key false"
    // would still be in the file and fail "group 1 alone, true".
    IniWriteString(u"condition", nullptr, nullptr, file.c_str());
    for (const auto& kv : c.keys) ASSERT_TRUE(IniWriteString(u"condition", kv.first.c_str(), kv.second.c_str(), file.c_str()));
    EXPECT_EQ(QstCheckConditions(file.c_str(), ctx), c.result);
  }
  // Without the model's condition node every file passes.
  CtxSeams().findRuleNodeBySymbol = nullptr;
  // The file still holds the keys of the last case, which gave 0 a moment ago, so the 1 comes from
  // the absent node and not from the file.
  EXPECT_EQ(QstCheckConditions(file.c_str(), ctx), 1);
}

TEST_F(GatesTest, DisabledFilesAddNoPresetEntry) {
  SettingsContext* ctx = Light();
  const std::u16string file = u"C:\\_kvdl\\p.qsd";
  // The keys of the disable section are model names. An entry for another model leaves the file
  // enabled here; the one for "KVDL Model" below is the one this context answers to.
  ASSERT_TRUE(IniWriteString(u"disable", u"Other Model", u"1", file.c_str()));
  EXPECT_EQ(QstIsNotDisabled(file.c_str(), ctx), 1);
  EXPECT_EQ(QstAddPresetEntry(file.c_str(), u"", nullptr, kQstFlagCheckGates, ctx), 1);
  ASSERT_TRUE(IniWriteString(u"disable", u"KVDL Model", u"1", file.c_str()));
  EXPECT_EQ(QstIsNotDisabled(file.c_str(), ctx), 0);
  // The file is disabled by now, yet the call still returns 1. The return value does not tell
  // whether an entry was added; the recorded calls do.
  EXPECT_EQ(QstAddPresetEntry(file.c_str(), u"Mine", u"c", kQstFlagCheckGates, ctx), 1);
  // Without kQstFlagCheckGates the disable section is not consulted, so the same file gets its
  // entry.
  EXPECT_EQ(QstAddPresetEntry(file.c_str(), u"Mine", u"c", 0, ctx), 1);
  // Three calls, two entries: the gated one in the middle is missing. The first was given an empty
  // name, which is replaced by "NoName".
  EXPECT_EQ(Files::calls, (std::vector<std::string>{"append NoName/", "append Mine/c"}));
  // Acceptance is a separate question from the disable section: the file is still disabled for
  // this model and is accepted all the same.
  EXPECT_EQ(QstIsFileAccepted(file.c_str(), ctx), 1);
}

TEST_F(GatesTest, TypeGateFollowsTheTintBlockFunction) {
  SettingsContext* ctx = Full();
  ASSERT_NE(ctx, nullptr);
  ASSERT_NE(ctx->block, nullptr);
  const std::u16string qsr = u"C:\\_kvdl\\a.qsr", qsd = u"C:\\_kvdl\\a.qsd", txt = u"C:\\_kvdl\\a.txt";
  // While the tint block item is off the extension does not matter, so even a .txt passes.
  EXPECT_EQ(QstCheckTypeGate(txt.c_str(), ctx), 1);
  CtxSetItemValue(ctx, item::kdmFunc2SelectTintBlockUI, 1);
  EXPECT_EQ(QstCheckTypeGate(txt.c_str(), ctx), 0);
  // With the item on, .qsr and .qsd are the extensions that still pass here; .qsq is refused like
  // .txt.
  EXPECT_EQ(QstCheckTypeGate(u"C:\\_kvdl\\a.qsq", ctx), 0);
  EXPECT_EQ(QstCheckTypeGate(qsr.c_str(), ctx), 1);
  EXPECT_EQ(QstCheckTypeGate(qsd.c_str(), ctx), 1);
  // The section depends on the extension: a .qsr is read from "Office", a .qsd from the section of
  // the display language, here "us". A value of 1 closes the gate, while 0 leaves it open just as
  // the missing key did above.
  ASSERT_TRUE(IniWriteString(u"Office", u"kdmFuncSelectWaterMark", u"1", qsr.c_str()));
  ASSERT_TRUE(IniWriteString(u"us", u"kdmFuncSelectWaterMark", u"0", qsd.c_str()));
  EXPECT_EQ(QstCheckTypeGate(qsr.c_str(), ctx), 0);
  EXPECT_EQ(QstCheckTypeGate(qsd.c_str(), ctx), 1);
}

TEST_F(GatesTest, CopyCarriesGatesReadonlyAndSettings) {
  SettingsContext* ctx = Light();
  const std::u16string src = u"C:\\_kvdl\\src.qsd", dst = u"C:\\_kvdl\\dst.qsr";
  // "Readonly" comes from the display language's section: without a settings
  // block kdmLanguageID reads 0, Japanese.
  machine_.WriteFile(src,
                     "[condition]\r\nConditionOption0_0=A\r\nConditionOption0_1=B\r\n"
                     "[jp]\r\nReadonly=1\r\n");
  // The target starts with entries the source does not have. They must be gone afterwards: the
  // copy replaces the gate sections and does not merge them.
  machine_.WriteFile(dst, "[disable]\r\nOld=1\r\n[condition]\r\nConditionOption5_5=Z\r\n");
  QstCopySettingsFile(dst.c_str(), src.c_str(), 4, ctx);
  // The source is loaded into the context itself, so the load and the save stand between the undo
  // push and the pop. The load gets the caller's flags as they are; the save gets them with 8192
  // added, 4 + 8192 = 8196.
  EXPECT_EQ(Files::calls, (std::vector<std::string>{"push", "load src.qsd 4", "save dst.qsr 8196", "pop 1"}));
  WCHAR buf[64] = {};
  // The call returns the number of characters copied: 1 for the value "B", and 0 below for a
  // missing key with an empty default.
  EXPECT_EQ(IniGetString(u"condition", u"ConditionOption0_1", u"", buf, 64, dst.c_str()), 1u);
  EXPECT_EQ(IniGetString(u"condition", u"ConditionOption5_5", u"", buf, 64, dst.c_str()), 0u);
  EXPECT_EQ(IniGetInt(u"disable", u"Old", 0, dst.c_str()), 0u);
  // The mark was read from "[jp]" of the .qsd and lands in "[Office]", the section a .qsr uses.
  EXPECT_EQ(IniGetString(u"Office", u"Readonly", u"", buf, 64, dst.c_str()), 1u);
  EXPECT_EQ(QstHasVersion(dst.c_str(), ctx), 0);
  ASSERT_TRUE(IniWriteString(u"Office", u"QstVersion", u"322", dst.c_str()));
  EXPECT_EQ(QstHasVersion(dst.c_str(), ctx), 1);

  // A missing source changes nothing.
  Files::calls.clear();
  QstCopySettingsFile(dst.c_str(), u"C:\\_kvdl\\none.qsd", 0, ctx);
  EXPECT_TRUE(Files::calls.empty());
  // The condition key of the first copy is still there, so the target's sections are not cleared
  // before the source is known to exist.
  EXPECT_EQ(IniGetString(u"condition", u"ConditionOption0_1", u"", buf, 64, dst.c_str()), 1u);

  // A target without a drive letter is not written anywhere.
  QstCopySettingsFile(u"relative.qsr", src.c_str(), 0, ctx);
  EXPECT_TRUE(Files::calls.empty());
  // The profile functions take a bare file name as one in the Windows folder, so that is where a
  // stray write would have ended up.
  EXPECT_FALSE(std::filesystem::exists(machine_.Host(u"C:\\Windows\\relative.qsr")));
}

// A library without the settings-file or undo calls copies nothing: no gate
// sections without settings, no "Readonly" mark, no half-done undo.
TEST_F(GatesTest, CopyDoesNothingWhileACallItNeedsIsAbsent) {
  SettingsContext* ctx = Light();
  const std::u16string src = u"C:\\_kvdl\\src.qsd", dst = u"C:\\_kvdl\\dst.qsr";
  // Compared byte for byte below, so a dropped section or an added key would show.
  const std::string before = "[disable]\r\nOld=1\r\n";
  machine_.WriteFile(src, "[condition]\r\nConditionOption0_0=A\r\n[disable]\r\nX=1\r\n[jp]\r\nReadonly=1\r\n");
  using Clear = void (*)(SettingsSeams&);
  // Lambdas without a capture convert to the plain function pointer type, which lets the table
  // hold them.
  const std::pair<const char*, Clear> missing[] = {
      {"pushUndo", [](SettingsSeams& s) { s.pushUndo = nullptr; }},
      {"popUndo", [](SettingsSeams& s) { s.popUndo = nullptr; }},
      {"loadSettings", [](SettingsSeams& s) { s.loadSettings = nullptr; }},
      {"saveSettings", [](SettingsSeams& s) { s.saveSettings = nullptr; }},
  };
  const SettingsSeams full = CtxSeams();
  for (const auto& [name, clear] : missing) {
    SCOPED_TRACE(name);
    // Start from the full set in each round, so that exactly one call is absent at a time.
    CtxSeams() = full;
    clear(CtxSeams());
    machine_.WriteFile(dst, before);
    Files::calls.clear();
    QstCopySettingsFile(dst.c_str(), src.c_str(), 0, ctx);
    // The calls that are present must not be made either. A missing popUndo, for instance, has to
    // be noticed before pushUndo runs, or the undo level would stay open.
    EXPECT_TRUE(Files::calls.empty());
    std::ifstream in(machine_.Host(dst), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
  }
  CtxSeams() = full;
}

}  // namespace
}  // namespace kvdltest

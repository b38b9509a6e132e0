// The English language resource DLL, loaded by name as the UI DLL loads it,
// has a text for every id the settings library and the driver's tables ask
// for: each value id of the value-name table, each message, each string of
// the value-to-string table and the fixed texts the settings API loads.
#include <gtest/gtest.h>

#include <string>

#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/value_strings.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

// Strings loaded by fixed id: an unknown stamp kind (96), an allowed value the
// model names nowhere (204), on and off (370, 371), the quality set (922).
constexpr UINT kFixedStrings[] = {96, 204, 370, 371, 922};

class LanguageTexts : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    module_ = LoadLibraryW(u"QX36L7us.dll");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override { FreeLibrary(module_); }
  std::string Text(UINT id) {
    WCHAR buf[512] = {};
    LoadStringW(module_, id, buf, 512);
    return plat::ToUtf8(buf);
  }
  HMODULE module_ = nullptr;
};

TEST_F(LanguageTexts, EveryValueIdHasAText) {
  const ValueNameTable* values = TblGetValueNames();
  int checked = 0;
  for (std::uint64_t i = 0; i < values->count; ++i) {
    const ValueNameRow& row = values->rows[i];
    // Resource-only rows name pictures; value id 0 ends a value map.
    if (row.itemId == 0 || row.isValue != 1 || row.valueId == 0) continue;
    EXPECT_FALSE(Text(row.valueId).empty()) << row.name << " value id " << row.valueId;
    ++checked;
  }
  EXPECT_GT(checked, 900);
}

TEST_F(LanguageTexts, EveryMessageAndTableStringHasAText) {
  const MessageTable* messages = TblGetMessages();
  ASSERT_EQ(messages->count, kMessageCount);
  for (std::uint64_t i = 0; i < messages->count; ++i) {
    EXPECT_FALSE(Text(messages->rows[i].stringId).empty())
        << messages->rows[i].name << " string " << messages->rows[i].stringId;
  }
  const ValueStringPair* pairs = TblGetValueStringPairs();
  int n = 0;
  for (; pairs[n].valueId != 0; ++n) {
    EXPECT_FALSE(Text(pairs[n].stringId).empty()) << "value " << pairs[n].valueId << " string " << pairs[n].stringId;
  }
  EXPECT_EQ(n, kValueStringPairCount);
  for (UINT id : kFixedStrings) EXPECT_FALSE(Text(id).empty()) << id;
}

// Value texts are short labels, keyed by name: a paper keeps its text in every
// item that lists it, and a custom-size slot keeps the name the decoration
// replaces.
TEST_F(LanguageTexts, ValuesNamedAlikeReadAlike) {
  struct Case {
    const char* name;
    const char* text;
  } cases[] = {
      {"KDMPAPERSIZE_9", "A4"},          {"KDMTRAY2PAPER_9", "A4"},        {"KDMOUTPAPERSIZE_1", "Letter"},
      {"KDMDEFAULTSOURCE_3", "Tray 2"},  {"KDMCOVERINPUTTRAY_3", "Tray 2"}, {"KDMDUPLEXTYPE_1", "Top Binding"},
      {"KDMPAPERSIZE_384", "Custom Size 1"}, {"KDMPRESETNO_0", "PresetList0"}, {"KDMTRAY1PAPER_0", "Unknown"},
  };
  const ValueNameTable* values = TblGetValueNames();
  for (const Case& c : cases) {
    const ValueNameRow* found = nullptr;
    for (std::uint64_t i = 0; i < values->count && found == nullptr; ++i) {
      if (std::string(values->rows[i].name) == c.name) found = &values->rows[i];
    }
    ASSERT_NE(found, nullptr) << c.name;
    EXPECT_EQ(Text(found->valueId), c.text) << c.name;
  }
}

}  // namespace

// The Exc exports on the handle's own context: listing the stored
// watermarks leaves the settings block as it was, force feed offered only as
// the engine writes it, and the ANSI DEVMODE's device name cut on a
// character boundary of a double-byte code page.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/exc_handles.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "platform/text/text.h"
#include "platform/win32.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

std::string Line(const std::string& key, const std::string& value) { return "@PJL SET " + key + " = " + value + " \r\n"; }

const std::string kBaseItems =
    Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") + Line("TRAY", "ALL");

class ExcExportsTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override { AddPrinter("Office"); }
  void TearDown() override {
    if (held_ != nullptr) ExcFreeExclusive(held_);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  }
  void AddPrinter(const std::string& name) {
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_,
                                  "--user admin printer add '" + name + "' --model '" + std::string(KVDL_SOURCE_DIR) +
                                      "/models/KX5500AA.KPD'",
                                  out),
              0)
        << out;
  }
  void Open() {
    DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
    held_ = ExcGetExclusive("Office");
    ASSERT_NE(held_, nullptr);
    ASSERT_NE(ExcFindHandle(held_), nullptr);
  }
  SettingsContext* ctx() { return ExcFindHandle(held_)->context; }
  std::string Values(const char* option, int offered) {
    std::int32_t needed = 0;
    std::vector<char> list(256);
    if (ExcGetCommandValue(held_, option, offered, 256, list.data(), &needed) != 0) return "<failed>";
    return std::string(list.data(), static_cast<std::size_t>(needed));
  }
  ExcHandle* held_ = nullptr;
};

// Loading each watermark rewrites the device and work records too; the
// whole block is put back, so the command texts see nothing of the walk.
TEST_F(ExcExportsTest, WatermarkListLeavesTheSettingsBlock) {
  Open();
  // The printer's settings folder, which no one has made yet.
  std::u16string folder = CtxGetSettingsIniPath(ctx());
  folder.resize(folder.rfind(u'\\'));
  CreateDirectoryW(folder.c_str(), nullptr);
  // Three stored watermarks: text, image, text, each with its own colour.
  const struct {
    std::uint64_t kind, red;
  } stamps[] = {{1, 10}, {2, 20}, {1, 30}};
  for (int i = 0; i < 3; ++i) {
    CtxSetItemValue(ctx(), item::kdmWmKind, stamps[i].kind);
    CtxSetItemValue(ctx(), item::wdmWmColorR, stamps[i].red);
    PrsSaveStamp(ctx(), i);
  }
  std::int32_t needed = 0;
  ASSERT_EQ(ExcSetCommandBase(held_, kBaseItems.c_str(), &needed), 0);
  ASSERT_EQ(PrsGetStampCount(ctx()), 3);
  const std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
  const std::string block = Line("WMKORDER", "PAPER");
  struct Case {
    std::int32_t kind;
    int blocks;
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    std::vector<char> list(4096, 'Z');
    ASSERT_EQ(ExcGetWaterMarkList(held_, c.kind, 4096, list.data(), &needed), 0);
    int blocks = 0;
    for (std::size_t i = 0; i + 1 < static_cast<std::size_t>(needed); i += std::strlen(list.data() + i) + 1) {
      EXPECT_NE(std::string(list.data() + i).find(block), std::string::npos) << list.data() + i;
      ++blocks;
    }
    EXPECT_EQ(blocks, c.blocks) << c.kind;
    EXPECT_EQ(list[static_cast<std::size_t>(needed) - 1], '\0');
    EXPECT_EQ(list[static_cast<std::size_t>(needed)], 'Z');
    EXPECT_TRUE(std::memcmp(before.data(), ctx()->block, kSettingsBlockSize) == 0) << "kind " << c.kind;
  }
}

// While staple is recorded and the base has a FORCEFEED line, only the feed
// the engine writes is offered; otherwise all three are.
TEST_F(ExcExportsTest, ForceFeedOfferedAsTheEngineWritesIt) {
  Open();
  const std::string all("SEF\0LEF\0ALL\0\0", 13);
  std::int32_t needed = 0;
  ASSERT_GE(ExcSetCommandBase(held_, (kBaseItems + Line("FORCEFEED", "SEF")).c_str(), &needed), 0);
  EXPECT_EQ(Values("FORCEFEED", 1), all) << "no staple recorded";
  const std::string stapled = kBaseItems + Line("STAPLE", "OFF") + Line("FORCEFEED", "SEF");
  ASSERT_EQ(ExcSetCommandBase(held_, stapled.c_str(), &needed), 1);
  // The sample's finishing judges accept neither SEF nor LEF.
  EXPECT_EQ(Values("FORCEFEED", 1), std::string("ALL\0\0", 5));
  EXPECT_EQ(Values("FORCEFEED", 0), all);
  const SettingsSeams saved = CtxSeams();
  CtxSeams().judgeFinishFeed = [](SettingsContext*, int kind) { return kind == 2 ? 1 : 0; };
  EXPECT_EQ(Values("FORCEFEED", 1), std::string("LEF\0\0", 5));
  CtxSeams() = saved;
}

// A base is kept with its NUL within the PJL text limit: one byte more is
// refused before it is copied, and leaves no base.
TEST_F(ExcExportsTest, BaseBeyondTheTextLimitIsRefused) {
  Open();
  std::string base = kBaseItems + std::string(static_cast<std::size_t>(kPjlTextMax) - 1 - kBaseItems.size(), ' ');
  std::int32_t needed = -5;
  ASSERT_EQ(ExcSetCommandBase(held_, base.c_str(), &needed), 0);
  EXPECT_EQ(ExcFindHandle(held_)->baseLength, 111);  // rebuilt to the four lines
  base.push_back(' ');
  EXPECT_EQ(ExcSetCommandBase(held_, base.c_str(), &needed), -1);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(ExcFindHandle(held_)->baseText, nullptr);
}

// The device name is cut to 31 bytes before a double-byte character that
// would not fit whole.
TEST_F(ExcExportsTest, DevmodeNameCutOnACharacterBoundary) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  // 30 single bytes, then a character of two bytes, then one more.
  const std::u16string wide = std::u16string(30, u'A') + u"\u6F22B";
  AddPrinter(plat::ToUtf8(wide));
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  const std::string ansi = plat::Narrow(wide, 932);
  ASSERT_EQ(ansi.size(), 33u);
  std::vector<BYTE> dm(1172, 0xAB);
  std::int32_t needed = 0;
  EXPECT_EQ(ExcGetDriverDevmode(ansi.c_str(), 1, 1172, dm.data(), &needed), 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(dm.data()), 32), std::string(30, 'A') + std::string(2, '\0'));
  plat::SetProcessCodePage(1252);
}

}  // namespace

// The settings side's module rows answering the device query's events:
// chapter trays from tray flags (8), chapter default trays (9, 10) and the
// job module's device answers (17, 21), through the DLL's own table.
#include "code64/settings/jobsettings/ucf_device_events.h"

#include <gtest/gtest.h>

#include "../item_context.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_modules.h"

namespace {

constexpr std::uint16_t kChapterDefTray1 = 10278;

class UcfDeviceEvents : public ::testing::Test {
 protected:
  void SetUp() override { UcfInstallModules(ctx()); }
  void TearDown() override { UcfRemoveModules(ctx()); }
  SettingsContext* ctx() { return items_.get(); }
  kvdltest::ItemContext items_;
};

TEST_F(UcfDeviceEvents, ChapterTrayQuestion) {
  struct Case {
    std::uint32_t flags, number;
    std::uint16_t answer;
  } cases[] = {
      {0x20, 0, 1}, {0x40, 0, 1}, {0x80, 0, 1}, {0x04, 0, 0}, {0x20, 1, 1}, {0x40, 1, 0},
      {0x40, 2, 1}, {0x80, 3, 1}, {0x20, 3, 0}, {0xE0, 4, 0},
  };
  for (const Case& c : cases) {
    UcfChapterTrayFlagsEvent ask{c.flags, c.number, 7};
    UcfSendEvent(ctx(), UcfEvChapterTrayFlags, &ask);
    EXPECT_EQ(ask.answer, c.answer) << std::hex << c.flags << " kind " << c.number;
  }
}

TEST_F(UcfDeviceEvents, ChapterDefaultTrays) {
  // Event 10 starts all three at device tray 3's code.
  UcfSendEvent(ctx(), UcfEvChapterTraysReset, nullptr);
  for (std::uint16_t k = 0; k < 3; ++k) EXPECT_EQ(CtxGetItemValue(ctx(), kChapterDefTray1 + k), 1u);
  struct Case {
    std::uint32_t flags;
    std::uint16_t item;
    BYTE bit;
  } cases[] = {{0x20, kChapterDefTray1, 0x04}, {0xC0, kChapterDefTray1 + 1, 0x08}, {0x80, kChapterDefTray1 + 2, 0x10}};
  for (const Case& c : cases) {
    BYTE mask = 0x01;
    UcfChapterDefaultTrayEvent offer{c.flags, 256, &mask};
    UcfSendEvent(ctx(), UcfEvChapterDefaultTray, &offer);
    EXPECT_EQ(CtxGetItemValue(ctx(), c.item), 256u) << std::hex << c.flags;
    EXPECT_EQ(mask, 0x01 | c.bit);
    CtxSetItemValue(ctx(), c.item, 1);
  }
  // No chapter flag: nothing changes.
  BYTE mask = 0;
  UcfChapterDefaultTrayEvent offer{0x04, 256, &mask};
  UcfSendEvent(ctx(), UcfEvChapterDefaultTray, &offer);
  EXPECT_EQ(mask, 0);
  for (std::uint16_t k = 0; k < 3; ++k) EXPECT_EQ(CtxGetItemValue(ctx(), kChapterDefTray1 + k), 1u);
}

// The graphics DLL's chapter module takes no default chapter trays from a
// device; the reset and the tray question are as on the settings side.
TEST(UcfDeviceEventsGraphics, ChapterDefaultTraysAreNotTaken) {
  const CtxLibraryHost saved = CtxGetLibraryHost();
  CtxSetLibraryHost(CtxLibraryHost::Graphics);
  kvdltest::ItemContext items;
  UcfInstallModules(items.get());
  UcfSendEvent(items.get(), UcfEvChapterTraysReset, nullptr);
  BYTE mask = 0;
  UcfChapterDefaultTrayEvent offer{0x20, 256, &mask};
  UcfSendEvent(items.get(), UcfEvChapterDefaultTray, &offer);
  EXPECT_EQ(CtxGetItemValue(items.get(), kChapterDefTray1), 1u);
  EXPECT_EQ(mask, 0);
  UcfChapterTrayFlagsEvent ask{0x40, 2, 7};
  UcfSendEvent(items.get(), UcfEvChapterTrayFlags, &ask);
  EXPECT_EQ(ask.answer, 1u);
  UcfRemoveModules(items.get());
  CtxSetLibraryHost(saved);
}

TEST_F(UcfDeviceEvents, JobModuleAnswersExtendedDataAndQueryInto) {
  UcfReadExtendedDataEvent ask{0};
  UcfSendEvent(ctx(), UcfEvReadExtendedData, &ask);
  EXPECT_EQ(ask.answer, 1u);
  // Without a printer or the library the query into a DEVMODE fails.
  UcfDeviceQueryIntoEvent query{nullptr, 7};
  UcfSendEvent(ctx(), UcfEvDeviceQueryInto, &query);
  EXPECT_EQ(query.result, 0u);
}

}  // namespace

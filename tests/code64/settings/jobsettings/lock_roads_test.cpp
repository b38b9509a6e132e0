// The administrator's locks on every road that writes settings: for each
// road and each lock kind of the sample model, a request for another value
// ends with the locked value, the public fields that mirror a locked item
// follow it, and the rest of the DEVMODE ends as a request for the locked
// value would have left it.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_handlers.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/pjl/pjl_options.h"
#include "support/test_machine.h"
#include "sync_fixture.h"

namespace kvdltest {
namespace {

enum : std::uint16_t {
  kDefaultSource = 13,
  kPrintQuality = 14,
  kColor = 15,
  kDuplex = 16,
  kYResolution = 17,
  kPublicMediaType = 29,
  kDstResolutionW = 38,
  kDstResolutionH = 39,
  kMediaType = 54,
  kFuncSelectNup = 56,
  kFuncSelectDuplex = 58,
  kNupPostKind = 91,
  kNupType = 92,
  kDuplexType = 94,
  kDstResolutionBoth = 152,
  kLockInfoTray = 1202,
  kLockInfoMedia = 1203,
  kLockDstResolutionBoth = 10434,
};

// One lock kind: its bit, its printer-data values, the request a road gets
// (items set to other values than the locked ones) and the items that must
// end locked, public mirrors included.
struct ItemValue {
  std::uint16_t id;
  std::uint64_t value;
};
struct LockKind {
  const char* name;
  std::uint16_t bit;
  std::vector<std::pair<std::u16string, std::uint32_t>> data;
  std::vector<ItemValue> request;
  std::vector<ItemValue> locked;
  // Without the lock, asking for the locked value does not keep it: a rule
  // or the validation turns it off.
  bool againstRule = false;
};

std::vector<LockKind> Kinds() {
  return {
      {"tray", 10419, {{u"LockTrayData", 1}}, {{kDefaultSource, 3}}, {{kDefaultSource, 1}}},
      {"media",
       10420,
       {{u"LockMediaData", 1}},
       {{kMediaType, 2}, {kPublicMediaType, 2}},
       {{kMediaType, 1}, {kPublicMediaType, 1}}},
      {"duplex",
       10423,
       {{u"LockDuplexTypeData", 17}},
       // Off, and transparency, whose rule turns duplex off.
       {{kFuncSelectDuplex, 0}, {kDuplex, 1}, {kMediaType, 2}, {kPublicMediaType, 2}},
       {{kFuncSelectDuplex, 1}, {kDuplexType, 17}, {kDuplex, 3}},
       true},
      {"resolution",
       10425,
       {},
       {{kDstResolutionBoth, 4}, {kDstResolutionW, 1200}, {kDstResolutionH, 1200}, {kPrintQuality, 1200},
        {kYResolution, 1200}},
       {{kDstResolutionBoth, 1}, {kDstResolutionW, 300}, {kDstResolutionH, 300}, {kPrintQuality, 300},
        {kYResolution, 300}}},
      {"colour", 10426, {{u"LockColorData", 1}}, {{kColor, 2}}, {{kColor, 1}}},
      {"N-up kind",
       10421,
       {{u"LockNUPPOSTKindData", 2}, {u"LockNUPTypeData", 1}},
       {{kFuncSelectNup, 0}, {kNupPostKind, 1}},
       // The sample model has no N-up node: its validation turns N-up off.
       {{kFuncSelectNup, 1}, {kNupPostKind, 2}, {kNupType, 1}},
       true},
  };
}

class LockRoadsTest : public SyncTest {
 public:
  void SetUp() override {
    SyncTest::SetUp();
    saved_ = CtxSeams();
    DmInstallCheckSeams();
    CtxSeams().lockEnforceLockedValues = LockEnforceLockedValues;
    ASSERT_EQ(JobSideCreate(ctx()), 1);
    // The driver defaults, every lock off, the locked resolution code 1 (300
    // x 300) and the printer's locked values.
    BYTE* built = DmBuildDefault(ctx(), 0);
    ASSERT_NE(built, nullptr);
    defaults_.assign(built, built + kSettingsBlockSize);
    MemFree(built);
    std::memcpy(ctx()->block, defaults_.data(), defaults_.size());
    for (std::uint16_t bit = 10418; bit <= 10433; ++bit) Set(bit, 0);
    Set(kLockDstResolutionBoth, 1);
    defaults_.assign(ctx()->block, ctx()->block + kSettingsBlockSize);
    for (const LockKind& kind : Kinds()) {
      for (const auto& [name, value] : kind.data) PutData(name, &value, sizeof value);
    }
    rows_[UcfRowLocks].onCommand = UcfLocksOnCommand;
    UcfSetModuleTable(rows_.data(), kUcfModuleCount);
    UcfInstallModules(ctx());
  }
  void TearDown() override {
    UcfRemoveModules(ctx());
    UcfSetModuleTable(nullptr, 0);
    JobSideFree(ctx());
    SyncTest::TearDown();
    CtxSeams() = saved_;
  }

  void Fresh() { std::memcpy(ctx()->block, defaults_.data(), defaults_.size()); }
  void Lock(const LockKind& kind) { Set(kind.bit, 1); }
  // The context's lock bits as the printer's stored ones.
  void Store() { ASSERT_EQ(SyncSaveArea(printer_, ctx(), SyncAreaDevice, kSyncSaveAll), 1); }
  void Ask(const std::vector<ItemValue>& values) {
    for (const ItemValue& v : values) Set(v.id, v.value);
  }
  std::vector<BYTE> Devmode() { return std::vector<BYTE>(ctx()->block, ctx()->block + kDmTotalSize); }
  std::u16string File(const char* name) { return u"C:\\_kvdl\\" + std::u16string(name, name + std::strlen(name)); }

  std::vector<BYTE> defaults_;
  std::array<UcfModule, kUcfModuleCount> rows_{};
  SettingsSeams saved_{};
};

// A road: what it does with a context that holds the request. Roads that
// read a file get it written beforehand from the request.
struct Road {
  const char* name;
  void (*run)(LockRoadsTest& t, SettingsContext* ctx, const std::u16string& file);
  bool fromFile;
  bool comparable;  // ends as a request for the locked value would
};

void Merge(SettingsContext* ctx, std::uint32_t flags) {
  std::vector<BYTE> incoming(ctx->block, ctx->block + kDmTotalSize);
  auto* dm = reinterpret_cast<DEVMODEW*>(incoming.data());
  dm->dmFields |= DM_DEFAULTSOURCE | DM_COLOR | DM_DUPLEX | DM_PRINTQUALITY | DM_MEDIATYPE;
  ASSERT_EQ(DmMergePrivate(ctx, dm, flags), 1);
}

const Road kRoads[] = {
    {"creation's area load",
     [](LockRoadsTest& t, SettingsContext* ctx, const std::u16string&) {
       t.Store();
       SyncLoadArea(ctx->printer, ctx, SyncAreaAll, 0);
     },
     false, true},
    {"merge c", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { Merge(ctx, 0xc); }, false, true},
    {"merge 10008", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { Merge(ctx, 0x10008); }, false,
     true},
    {"merge 10000008", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { Merge(ctx, 0x10000008); },
     false, true},
    {"merge 8", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { Merge(ctx, 0x8); }, false, true},
    {"driver defaults", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { DmApplyDriverDefaults(ctx); },
     false, false},
    {"PJL recompute", [](LockRoadsTest&, SettingsContext* ctx, const std::u16string&) { PjlRecomputeSettings(ctx); },
     false, true},
    {"preset load",
     [](LockRoadsTest&, SettingsContext* ctx, const std::u16string& file) {
       QstLoadSettings(ctx->printer, file.c_str(), QstFlagPreset | QstFlagQuiet, ctx);
       EXPECT_EQ(CtxGetLastIniError(ctx), 0u);
     },
     true, false},
    {"quality-set load",
     [](LockRoadsTest&, SettingsContext* ctx, const std::u16string& file) {
       QstLoadSettings(ctx->printer, file.c_str(), QstFlagQuality, ctx);
       EXPECT_EQ(CtxGetLastIniError(ctx), 0u);
     },
     true, false},
    {"preset apply",
     [](LockRoadsTest&, SettingsContext* ctx, const std::u16string& file) {
       PrsClearPresets(ctx);
       ASSERT_EQ(PrsAppendPreset(ctx, file.c_str(), u"Asked", u""), 1);
       EXPECT_EQ(PrsApplyPresetIndex(ctx, 0), 1);
       EXPECT_EQ(CtxGetLastIniError(ctx), 0u);
     },
     true, false},
};

TEST_F(LockRoadsTest, EveryRoadEndsWithTheLockedValues) {
  for (const Road& road : kRoads) {
    for (const LockKind& kind : Kinds()) {
      SCOPED_TRACE(std::string(road.name) + ", " + kind.name + " lock");
      // What the road leaves when it is asked for the locked values, no lock
      // set.
      std::vector<BYTE> asLocked;
      const bool comparable = road.comparable && !kind.againstRule;
      if (comparable) {
        Fresh();
        Ask(kind.request);
        Ask(kind.locked);
        road.run(*this, ctx(), u"");
        asLocked = Devmode();
      }
      // The request, under the lock.
      Fresh();
      Ask(kind.request);
      const std::u16string file = File("asked.qst");
      if (road.fromFile) {
        ASSERT_EQ(QstSaveSettings(printer_, file.c_str(), QstFlagPreset, ctx()), 1);
        Fresh();
      }
      Lock(kind);
      road.run(*this, ctx(), file);
      for (const ItemValue& v : kind.locked) EXPECT_EQ(Value(v.id), v.value) << "item " << v.id;
      if (comparable) {
        const std::vector<BYTE> now = Devmode();
        for (std::size_t i = 0; i < now.size(); ++i) {
          EXPECT_EQ(now[i], asLocked[i]) << "DEVMODE byte " << i;
        }
      }
    }
  }
}

// Creating a context records the locked values for the feature modules (the
// lists a sheet or a capability query offers), not the stored ones.
TEST_F(LockRoadsTest, CreationRemembersTheLockedValues) {
  Fresh();
  const std::vector<LockKind> kinds = Kinds();
  Lock(kinds[0]);
  Lock(kinds[1]);
  Store();
  Ask(kinds[0].request);
  Ask(kinds[1].request);
  ASSERT_EQ(SyncOpenItems(ctx()), 1);
  EXPECT_EQ(Value(kDefaultSource), 1u);
  EXPECT_EQ(Value(kLockInfoTray), 1u);
  EXPECT_EQ(Value(kLockInfoMedia), 1u);
  EXPECT_EQ(Value(kPublicMediaType), 1u);
}

// A plain load compares the file with the locked values: a file holding
// exactly them loads, one holding another tray or media is refused with
// status 3 and changes nothing.
TEST_F(LockRoadsTest, PlainLoadTakesExactlyTheLockedValues) {
  const std::vector<LockKind> kinds = Kinds();
  Fresh();
  Ask(kinds[0].locked);
  Ask(kinds[1].locked);
  const std::u16string lockedFile = File("locked.qst");
  ASSERT_EQ(QstSaveSettings(printer_, lockedFile.c_str(), 0, ctx()), 1);
  Fresh();
  Ask(kinds[0].request);
  Ask(kinds[1].request);
  const std::u16string askedFile = File("asked.qst");
  ASSERT_EQ(QstSaveSettings(printer_, askedFile.c_str(), 0, ctx()), 1);

  // The stored settings hold the requests; the context made of them holds
  // the locks.
  Lock(kinds[0]);
  Lock(kinds[1]);
  Store();
  ASSERT_EQ(SyncOpenItems(ctx()), 1);
  ASSERT_EQ(Value(kDefaultSource), 1u);
  const std::vector<BYTE> before(ctx()->block, ctx()->block + kSettingsBlockSize);
  EXPECT_EQ(QstLoadSettings(printer_, askedFile.c_str(), 0, ctx()), 0);
  EXPECT_EQ(CtxGetLastIniError(ctx()), static_cast<std::uint32_t>(QstStatus::OptionsMismatch));
  EXPECT_EQ(std::memcmp(before.data(), ctx()->block, kSettingsBlockSize), 0);
  EXPECT_EQ(QstLoadSettings(printer_, lockedFile.c_str(), 0, ctx()), 1);
  EXPECT_EQ(CtxGetLastIniError(ctx()), 0u);
  EXPECT_EQ(Value(kDefaultSource), 1u);
  EXPECT_EQ(Value(kMediaType), 1u);
}

// Holding a lock that already holds writes nothing: no item is marked
// changed.
TEST_F(LockRoadsTest, HeldLocksMarkNothingChanged) {
  Fresh();
  for (const LockKind& kind : Kinds()) Lock(kind);
  ASSERT_EQ(LockEnforceLockedValues(printer_, ctx()), 1);
  for (int i = 0; i < ctx()->items->count; ++i) ctx()->items->rows[i].flags &= ~kItemFlagChangedMask;
  ctx()->work->modified = 0;
  ASSERT_EQ(LockEnforceLockedValues(printer_, ctx()), 1);
  for (int i = 0; i < ctx()->items->count; ++i) {
    EXPECT_EQ(ctx()->items->rows[i].flags & kItemFlagChangedMask, 0u) << "item " << ctx()->items->rows[i].id;
  }
  EXPECT_EQ(ctx()->work->modified, 0);
}

// Each enforcement reads the locked values as they are then: a value another
// process rewrote after an enforcement is the one the next one holds.
TEST_F(LockRoadsTest, EachEnforcementReadsTheLockedValuesAsTheyAreThen) {
  Fresh();
  for (const LockKind& kind : Kinds()) Lock(kind);
  ASSERT_EQ(LockEnforceLockedValues(printer_, ctx()), 1);
  ASSERT_EQ(Value(kDefaultSource), 1u);
  ASSERT_EQ(Value(kColor), 1u);
  const HANDLE printer = printer_;
  EXPECT_TRUE(RunInChildren(1, [printer](int) {
    DWORD tray = 3, color = 2;
    return SetPrinterDataW(printer, const_cast<LPWSTR>(u"LockTrayData"), REG_DWORD, reinterpret_cast<LPBYTE>(&tray),
                           sizeof tray) == ERROR_SUCCESS &&
           SetPrinterDataW(printer, const_cast<LPWSTR>(u"LockColorData"), REG_DWORD, reinterpret_cast<LPBYTE>(&color),
                           sizeof color) == ERROR_SUCCESS;
  }));
  ASSERT_EQ(LockEnforceLockedValues(printer_, ctx()), 1);
  EXPECT_EQ(Value(kDefaultSource), 3u);
  EXPECT_EQ(Value(kColor), 2u);
}

// A feature module that, told of one code during a merge, waits on another
// process that rewrites the locked tray.
struct ModuleWait {
  std::uint32_t code = 0;
  bool command = false;
  HANDLE printer = nullptr;
  DWORD tray = 0;
  bool done = false;
};
ModuleWait g_moduleWait;

bool RewriteTrayInChild(HANDLE printer, DWORD tray) {
  return RunInChildren(1, [printer, tray](int) {
    DWORD value = tray;
    return SetPrinterDataW(printer, const_cast<LPWSTR>(u"LockTrayData"), REG_DWORD, reinterpret_cast<LPBYTE>(&value),
                           sizeof value) == ERROR_SUCCESS;
  });
}
void WaitIfAsked(std::uint32_t code, bool command) {
  ModuleWait& w = g_moduleWait;
  if (w.done || w.printer == nullptr || code != w.code || command != w.command) return;
  w.done = RewriteTrayInChild(w.printer, w.tray);
}
std::uint32_t WaitOnEvent(SettingsContext*, std::uint32_t code, void*, void*) {
  WaitIfAsked(code, false);
  return 0;
}
std::uint32_t WaitOnCommand(SettingsContext*, std::uint16_t code, void*) {
  WaitIfAsked(code, true);
  return 0;
}

// A merge holds the locked values as they are when it reaches them: a value
// another process rewrote before the merge, or while a module the merge
// called waited on that process, is the one the merge ends with.
TEST_F(LockRoadsTest, AMergeHoldsTheLockedValuesAsTheyAreAfterEachWait) {
  struct Case {
    const char* what;
    std::uint32_t flags;
    std::uint32_t code;  // 0: rewritten before the merge
    bool command;
  };
  // Merges with the lock steps load the area after the first enforcement;
  // a print job's merge goes from it to the merged fields.
  const Case cases[] = {
      {"before the merge", 0xc, 0, false},
      {"before a print job's merge", 0x10008, 0, false},
      {"during the area load's event", 0xc, UcfEvSyncLoaded, false},
      {"during the merged fields' event", 0xc, UcfEvMergeChapters, false},
      {"during a print job's merged fields' event", 0x10008, UcfEvMergeChapters, false},
      {"during a print job's selected profile's load", 0x10008, UcfCmdLoadSelectedProfile, true},
  };
  CtxSeams().ucfSendEvent = UcfSendEvent;
  rows_[UcfRowPresets].onEvent = WaitOnEvent;
  rows_[UcfRowPresets].onCommand = WaitOnCommand;
  UcfRemoveModules(ctx());
  UcfInstallModules(ctx());
  const LockKind tray = Kinds()[0];
  DWORD locked = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    Lock(tray);
    Merge(ctx(), c.flags);
    ASSERT_EQ(Value(kDefaultSource), locked);
    locked = locked == 1 ? 3 : 1;
    if (c.code == 0) {
      ASSERT_TRUE(RewriteTrayInChild(printer_, locked));
    } else {
      g_moduleWait = ModuleWait{c.code, c.command, printer_, locked, false};
    }
    Fresh();
    Lock(tray);
    Merge(ctx(), c.flags);
    EXPECT_TRUE(c.code == 0 || g_moduleWait.done);
    g_moduleWait = ModuleWait{};
    EXPECT_EQ(Value(kDefaultSource), locked);
  }
}

}  // namespace
}  // namespace kvdltest

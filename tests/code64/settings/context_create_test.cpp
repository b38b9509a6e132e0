// Creation of settings contexts: build types, the work area, copies that are
// independent of the template, failures that leave nothing behind, and the
// open-time snapshot of the font lists.
#include <cstring>

#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_tables.h"
#include "context_fixture.h"

namespace kvdltest {
namespace {

class ContextCreateTest : public ContextTest {};

TEST_F(ContextCreateTest, BuildType4HasNeitherBlockNorModel) {
  SettingsContext* ctx = Create(kBuildTypeLight, CallerKindExc);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->block, nullptr);
  EXPECT_EQ(ctx->model, nullptr);
  ASSERT_NE(CtxFindItem(ctx, 7), nullptr);
  EXPECT_EQ(CtxGetItemAddress(ctx, CtxFindItem(ctx, 7)), nullptr);
  EXPECT_EQ(CtxGetItemValue(ctx, 7), 0u);
  EXPECT_EQ(FakeSteps::syncs, 0);
  EXPECT_EQ(FakeSteps::installs, 1);
  CtxRelease(ctx, CtxReleaseDestroy);
  EXPECT_EQ(FakeSteps::removes, 1);
}

TEST_F(ContextCreateTest, WorkAreaTakesFlagsKindAndPrinterFacts) {
  SettingsContext* ctx = Create(CtxFlagNoMutex | CtxFlagNoAdminCheck | kBuildTypeLight, CallerKindDrvApi);
  ASSERT_NE(ctx, nullptr);
  const SettingsWorkArea* w = ctx->work;
  EXPECT_EQ(w->useMutex, 0u);
  EXPECT_EQ(w->checkAdmin, 0u);
  EXPECT_EQ(w->buildType, 4);
  EXPECT_EQ(w->callerKind, CallerKindDrvApi);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(ctx)), u"Office");
  EXPECT_EQ(std::u16string(w->driverName), u"KVDL Model");
  EXPECT_EQ(w->serverKind, 2u);
  EXPECT_EQ(w->attributesKnown, 1u);
  EXPECT_TRUE(w->printerAttributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(w->modelFlags, 0u);
  EXPECT_EQ(std::u16string(w->languageCode), u"us") << "no help-language file known yet";
  for (BYTE* undo : w->undoSnapshot) EXPECT_NE(undo, nullptr);
  EXPECT_NE(w->openSnapshot, nullptr);
  EXPECT_NE(w->lockDefault, nullptr);
  CtxRelease(ctx, CtxReleaseDestroy);
}

TEST_F(ContextCreateTest, PrinterNameCopies) {
  WCHAR* name = PrnGetPrinterName(printer_);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::u16string(name), u"Office");
  MemFree(name);
  EXPECT_EQ(PrnGetPrinterName(nullptr), nullptr);
  EXPECT_EQ(std::u16string(CtxGetPrinterName(nullptr)), u"");
}

TEST_F(ContextCreateTest, CallerKindRemapping) {
  // depth: how many installation scopes of this thread are open.
  struct Case {
    std::uint32_t kind;
    std::int32_t depth;
    std::uint32_t stored;
  } cases[] = {
      {CallerKindGraphics, 0, kCallerKindGraphicsStored},
      {CallerKindGraphics, 1, CallerKindGraphics | CallerFlagInstalling},
      {CallerKindUi, 1, CallerKindUi | CallerFlagInstalling},
      {CallerKindUi, 2, CallerKindUi | CallerFlagInstalling},
      {CallerKindUi, 0, CallerKindUi},
  };
  for (const Case& c : cases) {
    for (std::int32_t i = 0; i < c.depth; ++i) CtxEnterInstallScope();
    SettingsContext* ctx = Create(kBuildTypeLight, c.kind);
    for (std::int32_t i = 0; i < c.depth; ++i) CtxLeaveInstallScope();
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(ctx->work->callerKind, c.stored) << std::hex << c.kind << " depth " << c.depth;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  // An unmatched leave does not open a negative depth that a later scope
  // would have to make up.
  CtxLeaveInstallScope();
  CtxEnterInstallScope();
  EXPECT_EQ(CtxGetInstallFlag(), 1);
  CtxLeaveInstallScope();
  EXPECT_EQ(CtxGetInstallFlag(), 0);
}

TEST_F(ContextCreateTest, FullBuildLoadsModelBlockAndItemsAndTakesSnapshot) {
  SettingsContext* ctx = Create(0, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->model, &FakeSteps::kModel);
  ASSERT_NE(ctx->block, nullptr);
  EXPECT_NE(ctx->work->evalStack, nullptr);
  EXPECT_EQ(FakeSteps::syncs, 1);
  // Driver name from the printer; no fallback needed.
  EXPECT_EQ(std::u16string(ctx->work->driverName), u"KVDL Model");
  EXPECT_EQ(std::memcmp(ctx->block, ctx->work->openSnapshot, kSettingsBlockSize), 0);
  CtxRelease(ctx, CtxReleaseDestroy);
}

TEST_F(ContextCreateTest, ItemSynchronisationByBuildTypeAndFlag) {
  struct Case {
    std::uint16_t flags;
    int syncs;
  } cases[] = {{0x0000, 1}, {0x0001, 0}, {0x0003, 0}, {0x0701, 1}, {0x0703, 1}, {0x0404, 0}};
  for (const Case& c : cases) {
    FakeSteps::syncs = 0;
    SettingsContext* ctx = Create(c.flags, CallerKindUi);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(FakeSteps::syncs, c.syncs) << std::hex << c.flags;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}

TEST_F(ContextCreateTest, DriverNameFallsBackForBuildTypes013WithoutPrinterInfo) {
  struct Case {
    std::uint16_t flags;
    const char16_t* driver;
  } cases[] = {{0x0000, u"US"}, {0x0001, u"US"}, {0x0002, u""}, {0x0003, u"US"}, {0x0004, u""}};
  PRINTER_INFO_2W info{};  // no names, and no printer to ask
  for (const Case& c : cases) {
    SettingsContext* ctx = CtxCreate(nullptr, nullptr, nullptr, c.flags, CallerKindUi, 0, &info);
    ASSERT_NE(ctx, nullptr);
    EXPECT_EQ(std::u16string(ctx->work->driverName), c.driver) << c.flags;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
}

TEST_F(ContextCreateTest, FailedStepsGiveNullAndLeaveNothingBehind) {
  FakeSteps::modelFails = true;
  EXPECT_EQ(Create(0, CallerKindUi), nullptr);
  FakeSteps::modelFails = false;
  FakeSteps::blockFails = true;
  EXPECT_EQ(Create(0x0002, CallerKindUi), nullptr);
  EXPECT_EQ(FakeSteps::installs, FakeSteps::removes);
  // With the library's own steps (the job settings' installed as at process
  // attach) but no model description for the printer, full builds fail the
  // same way and light builds still work.
  JobInstallSeams();
  CtxSetBuildSeams(nullptr);
  for (std::uint16_t flags : {0x0000, 0x0001, 0x0002, 0x0003, 0x0701}) EXPECT_EQ(Create(flags, CallerKindUi), nullptr);
  SettingsContext* light = Create(kBuildTypeLight, CallerKindUi);
  ASSERT_NE(light, nullptr);
  // The library's own module step gave it the DLL's ten module rows.
  EXPECT_EQ(light->work->hookList.count, 10);
  EXPECT_NE(light->work->hookList.rows, nullptr);
  CtxRelease(light, CtxReleaseDestroy);
  EXPECT_EQ(FontBufCount(), 0u);
}

TEST_F(ContextCreateTest, OutOfMemoryAtAnyStepGivesNullAndLeavesNothing) {
  // Every allocation of a full creation fails in turn; the creation either
  // fails whole or (once past the last allocation) succeeds whole. Every page
  // with rows costs one copy of its control array, so the bound leaves room
  // for all 79 pages.
  bool succeeded = false;
  for (int n = 0; n < 256 && !succeeded; ++n) {
    MemFailAllocationsAfter(n);
    SettingsContext* ctx = Create(0x0001, CallerKindUi);
    MemFailAllocationsAfter(-1);
    if (ctx != nullptr) {
      succeeded = true;
      EXPECT_NE(ctx->block, nullptr);
      EXPECT_NE(ctx->work->openSnapshot, nullptr);
      CtxRelease(ctx, CtxReleaseDestroy);
    }
    EXPECT_EQ(FakeSteps::installs, FakeSteps::removes) << n;
  }
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(FontBufCount(), 0u);
}

TEST_F(ContextCreateTest, CopiesAreIndependentOfTheTemplateAndOfEachOther) {
  const SettingsContext* tmpl = CtxGetTemplate();
  SettingsContext* a = Create(0, CallerKindUi);
  SettingsContext* b = Create(0, CallerKindUi);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Owned tables are copies; the name tables are shared.
  EXPECT_NE(a->items, tmpl->items);
  EXPECT_NE(a->items->rows, b->items->rows);
  EXPECT_NE(a->pages, tmpl->pages);
  EXPECT_NE(a->pages->rows, b->pages->rows);
  EXPECT_EQ(a->pages->count, kPageCount);
  EXPECT_NE(a->constants, tmpl->constants);
  EXPECT_EQ(a->symbols, tmpl->symbols);
  EXPECT_EQ(a->messages, tmpl->messages);

  // Changes to one copy reach neither the template nor the other copy.
  CtxSetItemValue(a, 7, 2);
  a->constants->slot[DrvConstMachineId].number = 1;
  a->pages->rows[0].flags = 0xFFFF;
  CtxFindItem(a, 7)->changeBits = 0x10000;
  EXPECT_EQ(CtxGetItemValue(b, 7), 0u);
  EXPECT_EQ(CtxGetConstNumber(b, DrvConstMachineId), 157u);
  EXPECT_EQ(CtxGetConstNumber(nullptr, DrvConstMachineId), 157u);
  EXPECT_NE(b->pages->rows[0].flags, 0xFFFFu);
  EXPECT_NE(tmpl->pages->rows[0].flags, 0xFFFFu);
  EXPECT_EQ(CtxFindItem(b, 7)->changeBits, 0u);
  EXPECT_EQ(tmpl->items->rows[6].changeBits, 0u);
  EXPECT_EQ(tmpl->block[0], 0);
  CtxRelease(a, CtxReleaseDestroy);
  CtxRelease(b, CtxReleaseDestroy);
}

TEST_F(ContextCreateTest, GraphicsHostKeepsTheTemplatePages) {
  CtxSetLibraryHost(CtxLibraryHost::Graphics);
  SettingsContext* ctx = Create(kBuildTypeLight, CallerKindGraphics);
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->pages, CtxGetTemplatePages());
  CtxRelease(ctx, CtxReleaseDestroy);
  EXPECT_EQ(CtxGetTemplatePages()->count, kPageCount);
  CtxSetLibraryHost(CtxLibraryHost::Api);
}

TEST_F(ContextCreateTest, DriverConstantsAndModelList) {
  struct Case {
    int slot;
    std::uint64_t number;
  } numbers[] = {{DrvConstSpecVersion, 0x401}, {DrvConstFields, 0x7F03}, {DrvConstDefPaperSize, 9},
                 {DrvConstPrivSignature, 0x76697270}, {DrvConstPrivVersion, 322}, {DrvConstMachineId, 157},
                 {DrvConstCustomLengthMax, 59526}};
  for (const Case& c : numbers) EXPECT_EQ(CtxGetConstNumber(nullptr, c.slot), c.number) << c.slot;
  EXPECT_EQ(std::u16string(CtxGetConstText(nullptr, DrvConstSettingsIniName)), u"QX36M754.ini");
  EXPECT_EQ(std::u16string(CtxGetConstText(nullptr, DrvConstModelVersion)), u"7.62");
  EXPECT_EQ(std::u16string(CtxGetConstText(nullptr, DrvConstInstallerIniName)), u"QXINST.INI");
  EXPECT_EQ(CtxGetConstText(nullptr, kDriverConstantCount), nullptr);
  // Number slots (and the model list) are no texts: a text read of one is
  // null, never the number taken for an address.
  SettingsContext* ctx = Create(0x0004, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  for (const SettingsContext* owner : {static_cast<const SettingsContext*>(nullptr),
                                       static_cast<const SettingsContext*>(ctx)}) {
    for (int slot : {0, 10, 35, 36, 54, 62, 64}) EXPECT_EQ(CtxGetConstText(owner, slot), nullptr) << slot;
    EXPECT_EQ(std::u16string(CtxGetConstText(owner, 50)), u"");
  }
  CtxRelease(ctx, CtxReleaseDestroy);
  ASSERT_EQ(CtxCountModels(nullptr), 6);
  for (int i = 0; i < 6; ++i) {
    const ModelEntry* row = CtxGetModelEntry(nullptr, i);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(CtxFindModelEntry(nullptr, row->driverName), row);
    EXPECT_EQ(row->flags, 0u);
  }
  EXPECT_EQ(CtxGetModelEntry(nullptr, 6), nullptr);
  EXPECT_EQ(CtxFindModelEntry(nullptr, u"TARVO KVDL"), nullptr);
}

TEST_F(ContextCreateTest, OpenSnapshotHoldsItsOwnFontListsBoundedByTheLiveBuffer) {
  SettingsContext* ctx = Create(0x0001, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  // Device fonts: 2 entries in a buffer of 2; option fonts claim 9 entries
  // but have a buffer of 1; the substitution table is empty.
  std::uint32_t dev = FontBufAlloc(2 * kDeviceFontEntrySize);
  std::uint32_t opt = FontBufAlloc(kDeviceFontEntrySize);
  std::memset(FontBufGet(dev, nullptr), 0xAB, 2 * kDeviceFontEntrySize);
  std::memset(FontBufGet(opt, nullptr), 0xCD, kDeviceFontEntrySize);
  CtxSetItemValue(ctx, item::kdmDeviceFontNum, 2);
  CtxSetItemValue(ctx, item::kdmDeviceFont, dev);
  CtxSetItemValue(ctx, item::kdmOptionFontNum, 9);
  CtxSetItemValue(ctx, item::kdmOptionFont, opt);
  CtxSetItemValue(ctx, item::kdmFontTable, FontBufAlloc(16));
  ASSERT_EQ(CtxTakeOpenSnapshot(ctx), 1);

  std::uint32_t snapDev = static_cast<std::uint32_t>(CtxGetSnapshotItemValue(ctx, item::kdmDeviceFont));
  std::uint32_t snapOpt = static_cast<std::uint32_t>(CtxGetSnapshotItemValue(ctx, item::kdmOptionFont));
  EXPECT_NE(snapDev, dev);
  EXPECT_NE(snapOpt, opt);
  EXPECT_EQ(std::memcmp(FontBufGet(snapDev, nullptr), FontBufGet(dev, nullptr), 2 * kDeviceFontEntrySize), 0);
  std::size_t optSize = 0;
  auto* optCopy = static_cast<BYTE*>(FontBufGet(snapOpt, &optSize));
  ASSERT_EQ(optSize, 9 * kDeviceFontEntrySize);
  EXPECT_EQ(optCopy[kDeviceFontEntrySize - 1], 0xCD);
  EXPECT_EQ(optCopy[kDeviceFontEntrySize], 0);
  // A zero count gives the snapshot neither count nor buffer.
  EXPECT_EQ(CtxGetSnapshotItemValue(ctx, item::kdmFontTable), 0u);
  EXPECT_EQ(CtxGetSnapshotItemValue(ctx, item::kdmFontTableNum), 0u);

  CtxRelease(ctx, CtxReleaseDestroy);
  EXPECT_EQ(FontBufCount(), 0u);
}

TEST_F(ContextCreateTest, ReleaseType1LeavesTheLiveFontListsToTheCaller) {
  SettingsContext* ctx = Create(0x0001, CallerKindUi);
  ASSERT_NE(ctx, nullptr);
  std::uint32_t table = FontBufAlloc(kFontSubstEntrySize);
  CtxSetItemValue(ctx, item::kdmFontTable, table);
  CtxRelease(ctx, CtxReleaseKeepFonts1);
  EXPECT_NE(FontBufGet(table, nullptr), nullptr);
  FontBufFree(table);
  EXPECT_EQ(FontBufCount(), 0u);
}

// Only release types 1 to 3 hand the font lists over; every other type that
// destroys the context frees them, an unknown one included.
TEST_F(ContextCreateTest, DestroyingReleaseTypesFreeTheFontListsUnlessTakenOver) {
  struct Case {
    std::uint16_t releaseType;
    bool kept;
  } cases[] = {{CtxReleaseKeepFonts1, true}, {CtxReleaseKeepFonts2, true}, {CtxReleaseKeepFonts3, true},
               {CtxReleaseDestroy, false}, {6, false},  {0x8000, false},    {0xFFFF, false}};
  for (const Case& k : cases) {
    SettingsContext* ctx = Create(0x0001, CallerKindUi);
    ASSERT_NE(ctx, nullptr);
    std::uint32_t table = FontBufAlloc(kFontSubstEntrySize);
    CtxSetItemValue(ctx, item::kdmFontTable, table);
    CtxRelease(ctx, k.releaseType);
    EXPECT_EQ(FontBufGet(table, nullptr) != nullptr, k.kept) << k.releaseType;
    FontBufFree(table);
    EXPECT_EQ(FontBufCount(), 0u) << k.releaseType;
  }
}

}  // namespace
}  // namespace kvdltest

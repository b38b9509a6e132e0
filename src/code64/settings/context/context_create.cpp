// Creation of a settings context by deep copy of the template, its
// destruction and the open-time snapshot.
#include <atomic>
#include <cstring>

#include "code64/settings/context/context_internal.h"
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/model/computed_inputs.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_readers.h"
#include "platform/text/facts.h"

namespace {

// Nesting depth of the calling thread's installation scopes.
thread_local std::int32_t t_installDepth = 0;
std::atomic<const CtxBuildSeams*> g_seams{nullptr};
std::atomic<CtxLibraryHost> g_host{CtxLibraryHost::Api};

// The steps the library has of its own until a DLL installs its record:
// the model load and the rule stack; the job settings add the settings
// block, item synchronisation and the feature modules when they install
// their seams.
CtxBuildSeams g_librarySteps{MdlLoadModel, RuleAllocStack, RuleFreeStack, nullptr, nullptr,
                             nullptr,      nullptr,        nullptr,       nullptr, nullptr};

bool KeepsTemplatePages() { return g_host.load(std::memory_order_relaxed) == CtxLibraryHost::Graphics; }

PageTable* CopyPages(const PageTable* src) {
  auto* table = static_cast<PageTable*>(MemAllocZero(sizeof(PageTable)));
  if (table == nullptr) return nullptr;
  if (src == nullptr || src->rows == nullptr || src->count <= 0) return table;
  std::size_t n = static_cast<std::size_t>(src->count);
  table->rows = static_cast<PageDescriptor*>(MemAllocZero(n * sizeof(PageDescriptor)));
  if (table->rows == nullptr) {
    MemFree(table);
    return nullptr;
  }
  std::memcpy(table->rows, src->rows, n * sizeof(PageDescriptor));
  table->count = src->count;
  // Every page gets its own control array; on failure the pages copied so far
  // are released with the table.
  bool ok = true;
  for (std::size_t i = 0; i < n; ++i) {
    PageDescriptor& page = table->rows[i];
    const ControlEntry* controls = page.controls;
    page.controls = nullptr;
    if (!ok || controls == nullptr || page.controlCount <= 0) continue;
    std::size_t bytes = static_cast<std::size_t>(page.controlCount) * sizeof(ControlEntry);
    page.controls = static_cast<ControlEntry*>(MemAllocZero(bytes));
    if (page.controls == nullptr) {
      ok = false;
      continue;
    }
    std::memcpy(page.controls, controls, bytes);
  }
  if (!ok) {
    for (std::size_t i = 0; i < n; ++i) MemFree(table->rows[i].controls);
    MemFree(table->rows);
    MemFree(table);
    return nullptr;
  }
  return table;
}

void FreePages(PageTable* table) {
  if (table == nullptr || table == CtxGetTemplatePages()) return;
  if (table->rows != nullptr) {
    for (int i = 0; i < table->count; ++i) MemFree(table->rows[i].controls);
  }
  MemFree(table->rows);
  MemFree(table);
}

// Font-list pairs of the open snapshot: {count item, buffer item, entry size}.
struct FontPair {
  std::uint16_t countItem;
  std::uint16_t bufferItem;
  std::size_t entrySize;
};
constexpr FontPair kFontPairs[] = {
    {item::kdmDeviceFontNum, item::kdmDeviceFont, kDeviceFontEntrySize},
    {item::kdmOptionFontNum, item::kdmOptionFont, kDeviceFontEntrySize},
    {item::kdmFontTableNum, item::kdmFontTable, kFontSubstEntrySize},
};

// The work area of a new context (the template's all-zero image, then the
// per-request fields); false when memory runs out.
bool SetUpWorkArea(SettingsContext* ctx, std::uint16_t flags, std::uint32_t kind, const PRINTER_INFO_2W* info) {
  auto* work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
  if (work == nullptr) return false;
  std::memcpy(work, CtxGetTemplate()->work, sizeof(SettingsWorkArea));
  ctx->work = work;
  // Remembered items point into one context's item table: none is carried
  // over from the template.
  JudgeResetInputs(work);
  work->jobSide = nullptr;
  work->uiRecord = nullptr;
  CtxCachePrinterInfo(info, ctx);
  for (BYTE*& undo : work->undoSnapshot) {
    undo = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
    if (undo == nullptr) return false;
  }
  work->useMutex = (flags & CtxFlagNoMutex) ? 0 : 1;
  work->checkAdmin = (flags & CtxFlagNoAdminCheck) ? 0 : 1;
  work->buildType = static_cast<std::uint16_t>(flags & CtxFlagBuildTypeMask);
  work->callerKind = kind;
  CtxCurrentUser(work->creatorUser);

  std::uint16_t type = work->buildType;
  if (type == 0 || type == 1 || type == 3) CtxGetDriverName(ctx);
  const ModelEntry* model = CtxFindModelEntry(ctx, work->driverName);
  work->modelFlags = model != nullptr ? model->flags : 0;
  // The UI DLL's record, before the language step that may fill it.
  if (CtxSeams().uiRecordCreate != nullptr && CtxSeams().uiRecordCreate(ctx) == 0) return false;
  CtxInitLanguageSection(ctx);
  const CtxBuildSeams* seams = CtxGetBuildSeams();
  work->openSnapshot = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  work->lockDefault = static_cast<BYTE*>(MemAllocZero(kSettingsBlockSize));
  if (work->openSnapshot == nullptr || work->lockDefault == nullptr) return false;
  // The job settings' record, before the modules that use it.
  if (CtxSeams().jobSideCreate != nullptr && CtxSeams().jobSideCreate(ctx) == 0) return false;
  if (seams->installModules != nullptr) {
    seams->installModules(ctx);
    work->modulesInstalled = 1;
  }
  return true;
}

// The model, the rule stack, the settings block and the stored items of
// build types 0 to 3; false when a step is missing or fails.
bool BuildSettings(SettingsContext* ctx, std::uint16_t flags) {
  const CtxBuildSeams* seams = CtxGetBuildSeams();
  std::uint16_t type = ctx->work->buildType;
  bool sync = type == 0 || (flags & CtxFlagSyncItems) != 0;
  if (seams->loadModel == nullptr || seams->allocRuleStack == nullptr || seams->buildDefaultBlock == nullptr ||
      (sync && seams->syncOpenItems == nullptr)) {
    return false;
  }
  ctx->model = seams->loadModel(ctx);
  if (ctx->model == nullptr) return false;
  if (seams->allocRuleStack(ctx) != 0) return false;
  ctx->block = seams->buildDefaultBlock(ctx, type);
  if (ctx->block == nullptr) return false;
  if (sync) seams->syncOpenItems(ctx);
  if (type == 0 && seams->batchInstall != nullptr && CtxGetLibraryHost() == CtxLibraryHost::Ui) {
    seams->batchInstall(ctx);
  }
  CtxTakeOpenSnapshot(ctx);
  return true;
}

SettingsContext* BuildContext(HANDLE printer, HANDLE printer2, std::uint16_t flags, std::uint32_t kind,
                              const PRINTER_INFO_2W* info) {
  auto* ctx = static_cast<SettingsContext*>(MemAllocZero(sizeof(SettingsContext)));
  if (ctx == nullptr) return nullptr;
  // The shared, read-only tables come from the template; the owned ones are
  // copied below.
  const SettingsContext* tmpl = CtxGetTemplate();
  ctx->printer = printer;
  ctx->printer2 = printer2;
  ctx->symbols = tmpl->symbols;
  ctx->valueNames = tmpl->valueNames;
  ctx->displayStrings = tmpl->displayStrings;
  ctx->messages = tmpl->messages;

  // Any allocation that fails ends the creation with nothing left behind,
  // also when a step throws.
  bool ok = false;
  try {
    ok = (ctx->items = CtxCopyItemTable(CtxGetItemDefs())) != nullptr;
    if (ok) {
      ctx->pages = KeepsTemplatePages() ? CtxGetTemplatePages() : CopyPages(CtxGetTemplatePages());
      ok = ctx->pages != nullptr;
    }
    if (ok) {
      ctx->constants = static_cast<DriverConstants*>(MemAllocZero(sizeof(DriverConstants)));
      ok = ctx->constants != nullptr;
      if (ok) std::memcpy(ctx->constants, CtxGetTemplateConstants(), sizeof(DriverConstants));
    }
    ok = ok && SetUpWorkArea(ctx, flags, kind, info);
    if (ok && ctx->work->buildType < kBuildTypeLight) ok = BuildSettings(ctx, flags);
  } catch (...) {
    CtxDestroy(ctx, CtxReleaseDestroy);
    throw;
  }
  if (!ok) {
    CtxDestroy(ctx, CtxReleaseDestroy);
    return nullptr;
  }
  return ctx;
}

}  // namespace

void CtxSetBuildSeams(const CtxBuildSeams* seams) { g_seams.store(seams, std::memory_order_release); }

CtxBuildSeams& CtxLibraryBuildSteps() { return g_librarySteps; }

const CtxBuildSeams* CtxGetBuildSeams() {
  const CtxBuildSeams* seams = g_seams.load(std::memory_order_acquire);
  return seams != nullptr ? seams : &g_librarySteps;
}

void CtxSetLibraryHost(CtxLibraryHost host) { g_host.store(host, std::memory_order_relaxed); }
CtxLibraryHost CtxGetLibraryHost() { return g_host.load(std::memory_order_relaxed); }

void CtxEnterInstallScope() { ++t_installDepth; }
// An unmatched leave never takes the depth below zero.
void CtxLeaveInstallScope() {
  if (t_installDepth > 0) --t_installDepth;
}
std::int32_t CtxGetInstallFlag() { return t_installDepth > 0 ? 1 : 0; }

void CtxCurrentUser(WCHAR (&user)[kUserNameChars]) {
  DWORD cch = kUserNameChars;
  if (!GetUserNameW(user, &cch)) user[0] = 0;
  user[kUserNameChars - 1] = 0;
}

namespace {

// The caller kind a context is made and parked under.
std::uint32_t StoredKind(std::int32_t callerKind) {
  std::uint32_t kind = static_cast<std::uint32_t>(callerKind);
  if (CtxGetInstallFlag() == 1) kind |= CallerFlagInstalling;
  if (kind == CallerKindGraphics) kind = kCallerKindGraphicsStored;
  return kind;
}

}  // namespace

SettingsContext* CtxCreate(HANDLE printer, HANDLE printer2, void*, std::uint16_t flags, std::int32_t callerKind,
                           std::int32_t requestMode, const PRINTER_INFO_2W* printerInfo) {
  const std::uint32_t kind = StoredKind(callerKind);
  // A parked context is found by the printer's name alone: the spooler's
  // whole record is asked for only when a context has to be built.
  if (SettingsContext* parked = CtxCacheLookup(printer, printer2, flags, kind, requestMode, printerInfo))
    return parked;
  MemBlock<PRINTER_INFO_2W> fetched;
  if (printerInfo == nullptr) {
    fetched = PrnHoldPrinterInfo2(printer);
    printerInfo = fetched.get();
  }
  return BuildContext(printer, printer2, flags, kind, printerInfo);
}

SettingsContext* CtxOpenParked(HANDLE printer, HANDLE printer2, std::int32_t callerKind,
                               const PRINTER_INFO_2W* printerInfo) {
  if (printerInfo == nullptr) return nullptr;
  return CtxCacheLookup(printer, printer2, 0, StoredKind(callerKind), 0, printerInfo);
}

SettingsContext* CtxOpen(HANDLE printer, HANDLE printer2, void* unused, std::int32_t callerKind) {
  return CtxCreate(printer, printer2, unused, 0, callerKind, 0, nullptr);
}

void CtxFreeUndoLevels(SettingsWorkArea* work) {
  if (work == nullptr) return;
  for (BYTE*& undo : work->undoSnapshot) {
    MemFree(undo);
    undo = nullptr;
  }
  for (std::int32_t i = 0; i < work->undoOverflowCount; ++i) MemFree(work->undoOverflow[i].block);
  MemFree(work->undoOverflow);
  work->undoOverflow = nullptr;
  work->undoOverflowCount = 0;
  work->undoDepth = 0;
}

void CtxDestroy(SettingsContext* ctx, std::uint16_t releaseType) {
  if (ctx == nullptr) return;
  const CtxBuildSeams* seams = CtxGetBuildSeams();
  SettingsWorkArea* work = ctx->work;
  bool graphics = CtxGetLibraryHost() == CtxLibraryHost::Graphics;

  if (work != nullptr) {
    CtxFreeSnapshotLists(ctx);
    MemFree(work->openSnapshot);
    MemFree(work->lockDefault);
    work->openSnapshot = nullptr;
    work->lockDefault = nullptr;
  }
  // Types 1 to 3: the caller has taken over the font-list buffers; every
  // other type, known or not, frees them.
  bool fontsTakenOver = releaseType >= CtxReleaseKeepFonts1 && releaseType <= CtxReleaseKeepFonts3;
  if (!fontsTakenOver) FontFreeItemLists(ctx);
  if (!graphics) ResFreeResourceDll(ctx);
  if (ctx->model != nullptr && seams->freeRuleStack != nullptr) seams->freeRuleStack(ctx);
  // The feature modules leave while the tables they may read still exist.
  if (work != nullptr && work->modulesInstalled && seams->removeModules != nullptr) seams->removeModules(ctx);
  if (work != nullptr && work->jobSide != nullptr && CtxSeams().jobSideFree != nullptr) CtxSeams().jobSideFree(ctx);
  if (work != nullptr && work->uiRecord != nullptr && CtxSeams().uiRecordFree != nullptr) CtxSeams().uiRecordFree(ctx);

  CtxFreeItemTable(ctx->items);
  if (!graphics) FreePages(ctx->pages);
  MemFree(ctx->constants);
  MemFree(ctx->block);
  if (work != nullptr) {
    CtxFreeUndoLevels(work);
    MemFree(work->pendingFontTable);
    if (CtxGetLibraryHost() == CtxLibraryHost::Ui && seams->deleteDrawHandle != nullptr) {
      for (HANDLE h : work->uiDrawHandles) {
        if (h != nullptr) seams->deleteDrawHandle(h);
      }
    }
    MemFree(work);
  }
  MemFree(ctx);
}

int CtxTakeOpenSnapshot(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->openSnapshot == nullptr || ctx->block == nullptr) {
    return 0;
  }
  std::memcpy(ctx->work->openSnapshot, ctx->block, kSettingsBlockSize);
  // The snapshot gets its own copy of each font list; the copy never reads
  // past the live buffer, whatever its count item says.
  for (const FontPair& p : kFontPairs) {
    std::size_t count = static_cast<std::size_t>(CtxGetItemValue(ctx, p.countItem));
    std::size_t liveSize = 0;
    void* live = FontBufGet(static_cast<std::uint32_t>(CtxGetItemValue(ctx, p.bufferItem)), &liveSize);
    std::uint32_t copy = 0;
    if (count != 0 && live != nullptr) copy = FontBufAlloc(count * p.entrySize);
    if (copy == 0) {
      CtxSetSnapshotItemValue(ctx, p.countItem, 0);
      CtxSetSnapshotItemValue(ctx, p.bufferItem, 0);
      continue;
    }
    std::size_t n = count * p.entrySize < liveSize ? count * p.entrySize : liveSize;
    std::memcpy(FontBufGet(copy, nullptr), live, n);
    CtxSetSnapshotItemValue(ctx, p.bufferItem, copy);
  }
  return 1;
}

int CtxFreeSnapshotLists(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr || ctx->work->openSnapshot == nullptr) return 0;
  for (const FontPair& p : kFontPairs) {
    FontBufFree(static_cast<std::uint32_t>(CtxGetSnapshotItemValue(ctx, p.bufferItem)));
    CtxSetSnapshotItemValue(ctx, p.bufferItem, 0);
  }
  return 1;
}

// kvdlhost chapters: the chapter pages of a printer, listed, inserted,
// deleted and cleared through the settings library's chapter module on a full
// settings context of the printer, as the UI DLL's chapter page would; the
// list is kept in the printer's settings ini.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/chapter_list.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/ucf_api_operation.h"
#include "code64/ui64/pages/chapter_parse.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

constexpr std::uint16_t kItemChapterNum = 996;
constexpr std::uint16_t kItemChapterKind = 1002;

// A whole decimal number 1 to 65535, or 0.
std::uint32_t PageNumber(const std::string& s) {
  char* end = nullptr;
  const long v = std::strtol(s.c_str(), &end, 10);
  if (s.empty() || *end != 0 || v < 1 || v > static_cast<long>(kChapterLastPage)) return 0;
  return static_cast<std::uint32_t>(v);
}

int List(SettingsContext* ctx) {
  std::printf("%d of %d chapters, in %s\n", static_cast<int>(CtxGetItemValue(ctx, kItemChapterNum)),
              UcfChapterCapacity(ctx), plat::ToUtf8(CtxGetSettingsIniPath(ctx)).c_str());
  for (std::int32_t i = 0;; ++i) {
    const ChapterEntry* e = UcfGetChapterEntry(ctx, i);
    if (e == nullptr || e->page == 0) break;
    std::printf("%d\tpage %u\tkind %u\ttray %u\tprint %u", i, e->page, e->kind, e->tray, e->print);
    if (e->kind == kChapterKindRange) std::printf("\trange %s", plat::ToUtf8(e->range).c_str());
    std::printf("\n");
  }
  return kOk;
}

int Store(SettingsContext* ctx, const std::string& printer) {
  if (int rc = MakeSettingsFolder(ctx); rc != kOk) return rc;
  if (SyncSaveArea(ctx->printer, ctx, SyncAreaWork, kSyncSaveAll | kSyncModeIni) != 1) {
    return Fail("cannot write the chapters of " + printer + " into " + plat::ToUtf8(CtxGetSettingsIniPath(ctx)),
                GetLastError());
  }
  return kOk;
}

int Insert(SettingsContext* ctx, const std::string& printer, const std::string& pages) {
  const std::size_t dash = pages.find('-');
  const std::uint32_t first = PageNumber(pages.substr(0, dash));
  const std::uint32_t last = dash == std::string::npos ? 0 : PageNumber(pages.substr(dash + 1));
  if (first == 0 || (dash != std::string::npos && (last == 0 || last < first))) {
    return Usage("bad pages '" + pages + "': A or A-B, pages 1 to 65535, B not below A");
  }
  // A range is a chapter of its own settings; a single page takes the kind
  // the settings name for new chapters.
  if (last != 0 && last != first) CtxSetItemValue(ctx, kItemChapterKind, kChapterKindRange);
  UcfApiInsertRequest in{{first, 0}, last, 0};
  UcfApiOperation(ctx, UcfApiChapterInsert, &in);
  if (in.result != 0) {
    return Fail("the chapter list of " + printer + " refuses " + pages +
                " (full, overlapping a range, or too many trays)");
  }
  if (int rc = Store(ctx, printer); rc != kOk) return rc;
  std::printf("inserted %s\n", pages.c_str());
  return kOk;
}

// A typed page text as the chapter dialog takes it: checked, parsed, sorted
// and merged; a refusal names the message the dialog would show.
int Add(SettingsContext* ctx, const std::string& printer, const std::string& text, const std::string& kind) {
  if (!kind.empty()) {
    char* end = nullptr;
    const long k = std::strtol(kind.c_str(), &end, 10);
    if (*end != 0 || k < 0 || k > 3) return Usage("bad chapter kind '" + kind + "': 0 to 3");
    CtxSetItemValue(ctx, kItemChapterKind, static_cast<std::uint64_t>(k));
  }
  const std::u16string wide = plat::FromUtf8(text);
  if (wide.size() > static_cast<std::size_t>(kChapterTextChars)) {
    return Usage("the page text '" + text + "' is longer than 512 characters");
  }
  auto tables = std::make_unique<ChapterParseTables>();
  const ChapterTextRefusal badCharacter = EnvTestFeatureBit(9) != 0 ? ChapterTextRefusal::BadCharacterFeature9
                                                                    : ChapterTextRefusal::BadCharacter;
  std::uint32_t refusal = ChapterTextCharsValid(wide.c_str()) ? 0 : static_cast<std::uint32_t>(badCharacter);
  ChapterParseResult parsed{0, ChapterTextRefusal::None};
  if (refusal == 0) {
    parsed = ChapterParseText(wide.c_str(), ChapterKeepsRanges(ctx), ChapterParseLimit(ctx), tables.get());
    refusal = static_cast<std::uint32_t>(parsed.refusal);
  }
  if (refusal == 0 && parsed.count > 0) {
    ChapterSortPages(ctx, tables.get(), parsed.count);
    refusal = UcfMergeChapters(ctx, tables->values, tables->texts[0]);
  }
  if (refusal != 0) {
    return Fail("the chapter list of " + printer + " refuses '" + text + "': message " + std::to_string(refusal));
  }
  if (int rc = Store(ctx, printer); rc != kOk) return rc;
  std::printf("added %d chapter pages\n", parsed.count);
  return kOk;
}

int Delete(SettingsContext* ctx, const std::string& printer, const std::string& indexText) {
  char* end = nullptr;
  const long index = std::strtol(indexText.c_str(), &end, 10);
  if (indexText.empty() || *end != 0 || index < 0 || index > 0xFFFF) {
    return Usage("bad chapter index '" + indexText + "'");
  }
  UcfApiIndexRequest in{static_cast<std::int32_t>(index), 0};
  UcfApiOperation(ctx, UcfApiChapterDelete, &in);
  if (in.result != 0) {
    return Fail(printer + " has no chapter " + indexText + " (" +
                std::to_string(CtxGetItemValue(ctx, kItemChapterNum)) + " chapters)");
  }
  if (int rc = Store(ctx, printer); rc != kOk) return rc;
  std::printf("deleted chapter %ld\n", index);
  return kOk;
}

int Clear(SettingsContext* ctx, const std::string& printer) {
  UcfApiResultRequest in{0};
  UcfApiOperation(ctx, UcfApiChapterClear, &in);
  if (int rc = Store(ctx, printer); rc != kOk) return rc;
  std::printf("cleared the chapters\n");
  return kOk;
}

}  // namespace

int Chapters(const Args& a) {
  if (a.size() < 2) return Usage("chapters needs a printer name and list, insert, add, delete or clear");
  const std::string& op = a[1];
  const bool withKind = op == "add" && a.size() == 5 && a[3] == "--kind";
  const bool known = ((op == "list" || op == "clear") && a.size() == 2) ||
                     ((op == "insert" || op == "delete" || op == "add") && a.size() == 3) || withKind;
  if (!known) return Usage("chapters: bad arguments after " + a[0]);
  return WithSettings(a[0], PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
    // An edit reads the list, changes it and writes it back under the named
    // mutex, so an edit of another process in the meantime is kept, not
    // overwritten with the list as it was before it.
    std::optional<EnvDriverMutexScope> lock;
    if (op != "list") lock.emplace(ctx);
    // The chapter settings come from the settings ini; an edit reads them
    // again under the lock (the context may have read them before it).
    CtxLoadChapterSettings(ctx);
    if (lock) SyncLoadArea(ctx->printer, ctx, SyncAreaWork, kSyncModeIni);
    if (op == "list") return List(ctx);
    if (op == "insert") return Insert(ctx, a[0], a[2]);
    if (op == "add") return Add(ctx, a[0], a[2], withKind ? a[4] : std::string());
    if (op == "delete") return Delete(ctx, a[0], a[2]);
    return Clear(ctx, a[0]);
  });
}

}  // namespace kvdlhost

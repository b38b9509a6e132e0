// The feature modules' answers to the ini walks' item question, kept per
// context.
#include "code64/settings/jobsettings/sync_item_answers.h"

#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/jobsettings/job_side.h"

namespace {

constexpr std::uint32_t kFirstEvent = 4;  // a row saved
constexpr std::uint32_t kEventCount = 2;  // and 5, a row loaded

using SendEvent = void (*)(SettingsContext* ctx, std::uint32_t code, void* payload);

}  // namespace

// The answers of each event. KeptAnswers is a member type, not a file-local
// one, so the struct has no member of an internal type.
struct SyncItemAnswers {
  // One event's answers and what they were given for.
  struct KeptAnswers {
    SendEvent seam;
    const UcfModule* modules;
    std::int32_t moduleCount;
    const SettingsItem* items;
    std::int32_t itemCount;
    std::int16_t* passed;  // itemCount entries at most; null until asked
    std::int32_t passedCount;
  };
  KeptAnswers events[kEventCount];
};

namespace {

using KeptAnswers = SyncItemAnswers::KeptAnswers;

void FreeEvents(SyncItemAnswers* answers) {
  for (KeptAnswers& kept : answers->events) {
    MemFree(kept.passed);
    kept = KeptAnswers{};
  }
}

bool GivenFor(const KeptAnswers& kept, SendEvent seam, const HookList& hooks, const ItemTable& items) {
  return kept.passed != nullptr && kept.seam == seam && kept.modules == hooks.rows &&
         kept.moduleCount == hooks.count && kept.items == items.rows && kept.itemCount == items.count;
}

}  // namespace

void SyncKeepItemAnswers(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->itemAnswers != nullptr) return;
  side->itemAnswers = static_cast<SyncItemAnswers*>(MemAllocZero(sizeof(SyncItemAnswers)));
}

void SyncForgetItemAnswers(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side != nullptr && side->itemAnswers != nullptr) FreeEvents(side->itemAnswers);
}

void SyncFreeItemAnswers(SettingsContext* ctx) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->itemAnswers == nullptr) return;
  FreeEvents(side->itemAnswers);
  MemFree(side->itemAnswers);
  side->itemAnswers = nullptr;
}

bool SyncKeptPassedRows(SettingsContext* ctx, std::uint32_t event, SyncItemVeto vetoed, SyncPassedRows* passed) {
  JobSide* side = JobSideOf(ctx);
  if (side == nullptr || side->itemAnswers == nullptr || ctx->items == nullptr || passed == nullptr) return false;
  if (event < kFirstEvent || event >= kFirstEvent + kEventCount) return false;
  KeptAnswers& kept = side->itemAnswers->events[event - kFirstEvent];
  const SendEvent seam = CtxSeams().ucfSendEvent;
  const HookList& hooks = ctx->work->hookList;
  const ItemTable& items = *ctx->items;
  if (!GivenFor(kept, seam, hooks, items)) {
    MemFree(kept.passed);
    kept = KeptAnswers{};
    // Worst case every row passes: one entry per row.
    const std::int32_t rows = items.count > 0 ? items.count : 0;
    auto* list = static_cast<std::int16_t*>(MemAllocZero(static_cast<std::size_t>(rows + 1) * sizeof(std::int16_t)));
    if (list == nullptr) return false;
    std::int32_t count = 0;
    for (std::int32_t row = 0; row < rows; ++row) {
      if (!vetoed(ctx, &items.rows[row], event)) list[count++] = static_cast<std::int16_t>(row);
    }
    kept = KeptAnswers{seam, hooks.rows, hooks.count, items.rows, items.count, list, count};
  }
  *passed = SyncPassedRows{kept.passed, kept.passedCount};
  return true;
}

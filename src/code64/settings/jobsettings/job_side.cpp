// The job settings' per-context record.
#include "code64/settings/jobsettings/job_side.h"

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/jobsettings/ini_write_batch.h"
#include "code64/settings/jobsettings/sync_item_answers.h"

// Makes, finds and frees the record a context's work area owns; lookups give null before creation
// and after freeing.
JobSide* JobSideOf(SettingsContext* ctx) {
  return ctx != nullptr && ctx->work != nullptr ? ctx->work->jobSide : nullptr;
}

int JobSideCreate(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // A record already made with the context is kept with its snapshots.
  if (ctx->work->jobSide != nullptr) return 1;
  // Zero filling matters: null pointers in the record mean nothing has been allocated yet.
  ctx->work->jobSide = static_cast<JobSide*>(MemAllocZero(sizeof(JobSide)));
  return ctx->work->jobSide != nullptr ? 1 : 0;
}

void JobSideFree(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  if (ctx->work->jobSide != nullptr) {
    // Takes only the context, so it runs while the record is still attached.
    SyncFreeItemAnswers(ctx);
    delete ctx->work->jobSide->iniRoom;
    for (PresetSnapshot& slot : ctx->work->jobSide->presets) MemFree(slot.block);
  }
  MemFree(ctx->work->jobSide);
  // Lets a later JobSideCreate build a new record.
  ctx->work->jobSide = nullptr;
}

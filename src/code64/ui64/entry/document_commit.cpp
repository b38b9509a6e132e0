// The document settings leaving a context.
#include "code64/ui64/entry/document_commit.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/ui64/entry/exchange_block.h"
#include "code64/ui64/entry/install_tests.h"
#include "code64/ui64/entry/ui_record.h"
#include "platform/win32.h"

namespace {

// Empties the items of the job-owner attributes in mask (user code, owner,
// passwords, user id, document name, authentication texts), so that none of
// them travels in a DEVMODE the context hands out.
void ClearOwnerItems(SettingsContext* ctx, std::uint32_t mask) {
  const JcAttributeRow* rows = JcGetAttributeTable();
  for (int i = 0; rows != nullptr && i < kJcAttributeCount; ++i) {
    const JcAttributeRow& row = rows[i];
    if ((row.mask & mask) == 0 || row.item == 0) continue;
    SettingsItem* item = CtxFindItem(ctx, row.item);
    if (item == nullptr) continue;
    if (row.form == JcValueForm::ItemText)
      CtxSetItemText(ctx, item, u"");
    else
      CtxWriteItemValue(ctx, item, 0);
  }
}

// DM_COLLATE and dmCollate of dm from kdmFuncSelectSort while sorting can be
// offered (canCollate: DmCanCollate's answer), else cleared. A public part
// too short to hold dmCollate has no collate fields to set.
void SetCollateFields(SettingsContext* ctx, DEVMODEW* dm, bool canCollate) {
  if (dm->dmSize < offsetof(DEVMODEW, dmCollate) + sizeof(dm->dmCollate)) return;
  if (canCollate) {
    dm->dmFields |= DM_COLLATE;
    dm->dmCollate = (CtxGetItemValue(ctx, item::kdmFuncSelectSort) & 0xFFFF) != 0 ? 1 : 0;
  } else {
    dm->dmFields &= ~DM_COLLATE;
    dm->dmCollate = 0;
  }
}

// The output keeps the collate fields the copy produced when the caller's
// DEVMODE asked for collation itself and the request did not come from the
// driver's own callers.
bool KeepsCallerCollate(SettingsContext* ctx, const DEVMODEW* input) {
  return input != nullptr && (input->dmFields & DM_COLLATE) != 0 &&
         (UiIsWin2000BeforeSp4() != 0 || CtxGetCallSrc(ctx) != 1);
}

}  // namespace

int UiCopyDevmodeOut(const DEVMODEW* source, const DEVMODEW* input, DEVMODEW* output, SettingsContext* ctx) {
  if (output == nullptr) return UiCopyNoOutput;
  if (source == nullptr || ctx == nullptr) return UiCopyFailed;
  const UiRecord* record = UiRecordOf(ctx);
  const std::uint32_t limit =
      record != nullptr && record->callerOutSize != 0 ? std::min(record->callerOutSize, kDmTotalSize) : kDmTotalSize;
  // What leaves is a copy of the source without the secret items.
  BYTE clean[kDmTotalSize] = {};
  const std::uint32_t sourceBytes =
      std::min<std::uint32_t>(static_cast<std::uint32_t>(source->dmSize) + source->dmDriverExtra, kDmTotalSize);
  std::memcpy(clean, source, sourceBytes);
  if (reinterpret_cast<const BYTE*>(source) == ctx->block) CtxClearSecretItems(ctx, clean, sourceBytes);
  const auto* from = reinterpret_cast<const DEVMODEW*>(clean);
  if (input == nullptr) {
    if (sourceBytes > limit) return UiCopyTooLarge;
    std::memcpy(output, clean, sourceBytes);
    return UiCopyDone;
  }
  // The output's layout: each part's header from the smaller of input and
  // source, so the output is never larger than the source's DEVMODE.
  WORD specVersion = from->dmSpecVersion, size = from->dmSize;
  if (input->dmSize < from->dmSize) {
    specVersion = input->dmSpecVersion;
    size = input->dmSize;
  }
  WORD driverVersion = from->dmDriverVersion, extra = from->dmDriverExtra;
  if (input->dmDriverExtra < from->dmDriverExtra &&
      !(input->dmDriverExtra == 0 && CtxGetItemValue(ctx, item::kdmHidden3Func0) != 0)) {
    driverVersion = input->dmDriverVersion;
    extra = input->dmDriverExtra;
  }
  // The header fields themselves lie in the first bytes of the output.
  const std::uint32_t written = std::max<std::uint32_t>(static_cast<std::uint32_t>(size) + extra,
                                                        offsetof(DEVMODEW, dmFields));
  if (written > limit) return UiCopyTooLarge;
  output->dmSpecVersion = specVersion;
  output->dmSize = size;
  output->dmDriverVersion = driverVersion;
  output->dmDriverExtra = extra;
  return DmCopyOldSpecDevmode(from, output) > 0 ? UiCopyDone : UiCopyFailed;
}

int UiUpdateOutputDevmode(SettingsContext* ctx) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr || ctx->block == nullptr) return 1;
  const std::uint32_t mode = record->callerMode;
  if ((mode & (DM_UPDATE | DM_COPY)) == 0) return 1;
  // A copy carries the answer to the application and consumes its request;
  // an answer that cannot be built leaves both blocks as they were.
  if ((mode & DM_COPY) != 0) UiWriteExchangeAnswer(ctx);
  ClearOwnerItems(ctx, kUiOwnerItemsMask);
  auto* own = reinterpret_cast<DEVMODEW*>(ctx->block);
  DEVMODEW* output = record->callerDevmodeOut;
  const DEVMODEW* input = record->callerDevmodeIn;
  if ((mode & DM_COPY) != 0 || ctx->work->callerKind == CallerKindDocNoUi) {
    if (UiCopyDevmodeOut(own, input, output, ctx) == UiCopyTooLarge) {
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return -1;
    }
    if (output != nullptr) {
      // Whether sorting can be offered, asked once for both uses.
      const bool canCollate = DmCanCollate(ctx) != 0;
      if (!(canCollate && KeepsCallerCollate(ctx, input))) SetCollateFields(ctx, output, canCollate);
    }
    return 1;
  }
  if (output != nullptr && UiCopyDevmodeOut(own, input, output, ctx) == UiCopyTooLarge) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return -1;
  }
  SetCollateFields(ctx, own, DmCanCollate(ctx) != 0);
  return 1;
}

namespace {

// The output updated, then the stored items saved; whether they were.
int UpdateOutputAndSave(SettingsContext* ctx) {
  UiUpdateOutputDevmode(ctx);
  return ctx != nullptr ? SyncSaveDevmodeAreas(ctx->printer, ctx) : 0;
}

}  // namespace

int UiUpdateOutputAndSave(SettingsContext* ctx) {
  UpdateOutputAndSave(ctx);
  return 1;
}

int UiCommitDocumentSettingsSaved(SettingsContext* ctx, int mode) {
  if (ctx != nullptr && ctx->block != nullptr) {
    // The sheet's own steps (a rule's consequence, a preset chosen on it)
    // may have changed a locked setting: what leaves holds the locks.
    LockEnforceLockedValues(ctx->printer, ctx);
    DmSyncPublicFields(ctx->block, ctx, mode);
  }
  return UpdateOutputAndSave(ctx);
}

int UiCommitDocumentSettings(SettingsContext* ctx, int mode) {
  UiCommitDocumentSettingsSaved(ctx, mode);
  return 1;
}

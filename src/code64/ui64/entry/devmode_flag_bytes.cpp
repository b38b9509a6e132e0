// The private DEVMODE flag bytes.
#include "code64/ui64/entry/devmode_flag_bytes.h"

#include "code64/settings/context/settings_block.h"

namespace {

// Turns a flag into its address: the enum value is the byte offset from the start of the settings
// block. A missing context or block gives null, which GetFlag and SetFlag both test, so the
// accessors below need no check of their own.
BYTE* FlagByte(SettingsContext* ctx, DmFlagByte flag) {
  return ctx != nullptr && ctx->block != nullptr ? ctx->block + static_cast<std::uint32_t>(flag) : nullptr;
}
// Widens the unsigned byte, so the answer is 0 to 255; 0 means either a clear flag or no block.
int GetFlag(SettingsContext* ctx, DmFlagByte flag) {
  BYTE* b = FlagByte(ctx, flag);
  return b != nullptr ? *b : 0;
}
// Without a block the write is dropped silently.
void SetFlag(SettingsContext* ctx, DmFlagByte flag, BYTE value) {
  if (BYTE* b = FlagByte(ctx, flag)) *b = value;
}

}  // namespace

int CtxGetPrintLog(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::PrintLog); }
int CtxGetBiDirect(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::BiDirect); }
int CtxGetNoPermission(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::NoPermission); }
int CtxGetPresentUIMode(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::PresentUIMode); }
int CtxGetUserCodeGet(SettingsContext* ctx) { return GetFlag(ctx, DmFlagByte::UserCodeGet); }
void CtxSetCallSrcOff(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::CallSrc, 0); }
void CtxSetBatchInstOff(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::BatchInst, 0); }
void CtxSetPrintLogOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::PrintLog, 1); }
void CtxSetNoPermissionOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::NoPermission, 1); }
void CtxSetUserCodeGetOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::UserCodeGet, 1); }
void CtxSetPropertyTypeOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::PropertyType, 1); }
void CtxSetUserCodeDllOn(SettingsContext* ctx) { SetFlag(ctx, DmFlagByte::UserCodeDLL, 1); }

// The cast makes the offset count bytes, not whole DEVMODEs. It is fixed and ignores dmSize, so dm
// needs a full-length public part.
BYTE* DmGetPrivatePart(DEVMODEW* dm) {
  return dm != nullptr ? reinterpret_cast<BYTE*>(dm) + kDmPublicSize : nullptr;
}

std::int16_t DmGetColor(const DEVMODEW* dm) { return dm != nullptr ? static_cast<std::int16_t>(dm->dmColor) : 0; }

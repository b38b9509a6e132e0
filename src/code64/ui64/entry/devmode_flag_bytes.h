// The private DEVMODE flag bytes the UI DLL's entry points read and stamp
// in a context's settings block, and the private part and signed dmColor of
// a DEVMODE.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

int CtxGetPrintLog(SettingsContext* ctx);
int CtxGetBiDirect(SettingsContext* ctx);
int CtxGetNoPermission(SettingsContext* ctx);
int CtxGetPresentUIMode(SettingsContext* ctx);
int CtxGetUserCodeGet(SettingsContext* ctx);
void CtxSetCallSrcOff(SettingsContext* ctx);
void CtxSetBatchInstOff(SettingsContext* ctx);
void CtxSetPrintLogOn(SettingsContext* ctx);
void CtxSetNoPermissionOn(SettingsContext* ctx);
void CtxSetUserCodeGetOn(SettingsContext* ctx);
void CtxSetPropertyTypeOn(SettingsContext* ctx);
void CtxSetUserCodeDllOn(SettingsContext* ctx);
// The private part of a DEVMODE (byte 220) and its signed dmColor.
BYTE* DmGetPrivatePart(DEVMODEW* dm);
std::int16_t DmGetColor(const DEVMODEW* dm);

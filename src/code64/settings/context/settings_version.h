// Settings versions: stored settings (a private DEVMODE, a settings file)
// carry the version of the driver that wrote them. The hundreds are the
// family, the rest the step within it; settings of an older step of the same
// family are brought up to date by the model's conversion rule, applied once
// per step. Also the rebuild of the administrator's lock-default copy from
// the stored defaults.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Model symbol whose consequences convert one step.
inline constexpr const char* kConvertSymbol = "KPD_ConvertDevmode";
// wdmConvertVersion: the step being converted to; the rule reads it and may
// set it ahead to end the walk early.

enum class VersionRelation : int {
  NotOlder = 0,       // the same step or newer, or a newer family
  OlderStep = 1,      // an older step of the same family: convert
  NotComparable = 2,  // an older family, or both versions below 300
};

VersionRelation EnvCompareVersion(std::uint32_t a, std::uint32_t b);
// Runs the conversion rule for every step old + 1 .. new; 1 when the model
// has the rule, 0 otherwise.
int CtxRunConvertSteps(std::uint32_t oldVersion, std::uint32_t newVersion, SettingsContext* ctx);
// The relation of a DEVMODE's private version to the driver's; -1 without a
// DEVMODE.
int DmCheckVersion(const DEVMODEW* dm);

// Rebuilds the lock-default copy of the work area from the printer's default
// section of the settings ini, or, without one, from the printer data
// "LockDefaultData" with its item ranges re-validated, and stores it in both
// places again. The context's settings, change flags and changed marks are
// as before. Runs under the driver mutex: it rewrites the settings ini. 1; 0
// when memory for the kept copy cannot be had.
int CtxRebuildLockDefault(SettingsContext* ctx);
// Validates the stored value of every item first..last against the model,
// replacing a value the model does not allow; ids without an item, and text
// and buffer items, are skipped.
void CtxRevalidateItemRange(SettingsContext* ctx, std::uint16_t first, std::uint16_t last);

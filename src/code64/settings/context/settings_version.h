// Settings versions: stored settings (a private DEVMODE, a settings file)
// carry the version of the driver that wrote them. The hundreds are the
// family, the rest the step within it; settings of an older step of the same
// family are brought up to date by the model's conversion rule, applied once
// per step.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/spooler/devmode.h"

// Model symbol whose consequences convert one step.
inline constexpr const char* kConvertSymbol = "KPD_ConvertDevmode";
// wdmConvertVersion: the step being converted to; the rule reads it and may
// set it ahead to end the walk early.
inline constexpr std::uint16_t kItemConvertVersion = 1020;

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

// Gates of settings files offered by installer lists and folders: the
// file's "condition" and "disable" sections, its type against the tint-block
// function, and the copy of such a file with its gates and "Readonly" mark.
#pragma once
#include <cstdint>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_context.h"

// Model symbol whose value rules answer the conditions.
inline constexpr const char* kConditionSymbol = "KPD_ConditionOption";
// Flag of QstAddPresetEntry: test the gates first.
inline constexpr std::uint32_t kQstFlagCheckGates = 0x40;
// Added to the caller's flags when QstCopySettingsFile saves the target.
inline constexpr std::uint32_t kQstFlagCopySave = 0x2000;
// Text buffer of QstCopySettingsFile, in characters.
inline constexpr int kQstCopyBufferChars = 30720;

int QstCheckConditions(const WCHAR* path, SettingsContext* ctx);
int QstIsNotDisabled(const WCHAR* path, SettingsContext* ctx);
int QstCheckTypeGate(const WCHAR* path, SettingsContext* ctx);
// Always 1; the entry is added only when the gates pass (flag 0x40 asks for
// them).
int QstAddPresetEntry(const WCHAR* path, const WCHAR* name, const WCHAR* comment, std::uint32_t flags,
                      SettingsContext* ctx);
int QstIsFileAccepted(const WCHAR* path, SettingsContext* ctx);
int QstHasVersion(const WCHAR* path, SettingsContext* ctx);
// Copies a settings file through the context: its gate sections, its
// settings (loaded and saved between an undo push and pop) and its
// "Readonly" mark. Nothing happens without the source, with a target that
// has no drive letter, or while a settings-file or undo call is absent.
void QstCopySettingsFile(const WCHAR* target, const WCHAR* source, std::uint32_t flags, SettingsContext* ctx);

// Evaluates one condition expression ("A | !B & C") left to right against
// the condition node; exposed for tests.
int QstEvalCondition(const WCHAR* expression, const void* node, SettingsContext* ctx);

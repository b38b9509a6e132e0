// Calls from the settings core into modules of the library that join it
// later: the rule evaluator, the DEVMODE builder's language helpers, the
// presets and the settings-file transfer. Each module sets its pointer when
// it is linked in (tests set stand-ins); a null pointer gives the answer
// noted beside it, so the core works, conservatively, without them.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"

struct SettingsSeams {
  // The model's rule node named by a model symbol; null: no node.
  const void* (*findRuleNodeBySymbol)(SettingsContext* ctx, const char* symbolName);
  // 1 when the node's rules disable the value id (0: the whole item); null: 0.
  int (*ruleIsDisabled)(const void* node, std::uint16_t valueId, SettingsContext* ctx);
  // Two-letter codes of the display language and of the help file's
  // language; null: "us".
  const WCHAR* (*languageCode)(SettingsContext* ctx);
  const WCHAR* (*helpLanguageCode)(SettingsContext* ctx);
  // Presets: append an entry; push and pop the undo stack. Null: nothing
  // happens (the append then counts as failed).
  int (*appendPreset)(SettingsContext* ctx, const WCHAR* path, const WCHAR* name, const WCHAR* comment);
  void (*pushUndo)(SettingsContext* ctx);
  void (*popUndo)(SettingsContext* ctx, int restore);
  // Settings files: load a file into the context, save the context into a
  // file; 1 success, 0 failure. Null: 0.
  int (*loadSettings)(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
  int (*saveSettings)(HANDLE printer, const WCHAR* path, std::uint32_t flags, SettingsContext* ctx);
};

// The process's seams (zero until set).
SettingsSeams& CtxSeams();

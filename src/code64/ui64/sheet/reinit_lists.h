// Controls the engine and the feature pages initialise again after changes
// that alter their value lists, and the workaround for hosts that subclass
// the driver's dialog controls.
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// {page id, control id} pairs, ended by a page id 0.
struct ReinitPair {
  std::uint16_t pageId;
  std::uint16_t controlId;
};
// Initialises again each listed control whose page has a window.
void DlgReinitControls(SettingsContext* ctx, const ReinitPair* list);
void DlgRefreshTrayControls(SettingsContext* ctx);
void DlgRefreshPaperControls(SettingsContext* ctx);
void DlgRefreshOutputControls(SettingsContext* ctx);
void DlgRefreshNupDuplexControls(SettingsContext* ctx);
// The preset lists first fall back to the first entry when their value lies
// beyond the preset count.
void DlgRefreshPresetControls(SettingsContext* ctx);
// The stamp combo is emptied and filled again while a watermark is on.
void DlgRefreshStampControls(SettingsContext* ctx);
// While a host window of the two known classes exists, every child of the
// window gets back its class's window procedure.
void DlgUndoForeignSubclass(SettingsContext* ctx, HWND hwnd);

// PSN_APPLY of a sheet page: OK or Apply accepted, and on the sheet's first
// page the sheet-level apply that commits the settings.
#pragma once
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/context/static_tables.h"
#include "platform/win32.h"

// The page's answer (PSNRET_*) is left in DWLP_MSGRESULT; TRUE when the
// apply was refused. closing: the apply is OK's (PSN_APPLY's lParam TRUE),
// so the sheet closes once every page accepted; the page's refresh after the
// sheet-level apply then leaves the controls' windows alone
// (DlgRefreshClosingPage).
INT_PTR DlgApplySheet(SettingsContext* ctx, PageDescriptor* page, HWND hwnd, bool closing = false);
// Refuses the page's apply: the sheet's current page (the given page when
// the sheet shows none) is refreshed and the page answers
// PSNRET_INVALID_NOCHANGEPAGE.
void DlgRefuseApply(SettingsContext* ctx, PageDescriptor* page, HWND hwnd);
// The small-paper-tray lock the device sheet's apply sets while the tray is
// locked and the stored lock byte does not forbid it: on (1) when a row of
// trays (zero-ended) names the locked tray and its item is on, else left as
// it is; off (0) while the tray is not locked.
void DlgApplySmallTrayLock(SettingsContext* ctx, const SizeLimitTrayRow* trays);

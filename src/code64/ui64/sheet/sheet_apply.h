// PSN_APPLY of a sheet page: OK or Apply accepted, and on the sheet's first
// page the sheet-level apply that commits the settings.
#pragma once
#include "code64/settings/context/page_table.h"
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// The page's answer (PSNRET_*) is left in DWLP_MSGRESULT; TRUE when the
// apply was refused.
INT_PTR DlgApplySheet(SettingsContext* ctx, PageDescriptor* page, HWND hwnd);

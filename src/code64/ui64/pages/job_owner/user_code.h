// The user code: the identifier the printer counts and permits jobs by. When
// no usable job-control library supplies it, it comes from the printer's
// administrator (printer data) or from the user's own defaults (QX44L754.ini
// in the settings directory). The user-code provider and its bookkeeping
// are switched off in this build: their entries return at once.
#pragma once
#include "code64/settings/context/settings_context.h"

// Not for a remote printer (0). With printer data "ServerUse" non-zero:
// "UserCodeUse" into kdmLogCodeUse and the ANSI "UserCode" into kdmLogCode
// (missing values give 0 and an empty code), 1. Otherwise the user's
// defaults (UserCodeLoadDefaults).
int UserCodeLoadServerData(SettingsContext* ctx);
// The user's defaults of the printer's section of QX44L754.ini: "UserCode"
// (a number, non-empty: the code is used) gives kdmLogCodeUse and
// "UserCodeString" kdmLogCode; without it kdmLogCodeUse is 0, kdmLogCode
// "MRUUserCode" of section "TARVO UserCode", and the printer's keys are
// written back; a missing file gets empty keys. Then kdmUserCodeFIX from
// "UserCodeFIX" and kdmDllLogCode := the code. 1, 0 without a settings path.
int UserCodeLoadDefaults(SettingsContext* ctx);

// The switched-off provider: nothing is done.
int UserCodeInitIfOn(SettingsContext* ctx);  // 1
void UserCodeApplyProvider(SettingsContext* ctx);
void UserCodeSaveIfOn(SettingsContext* ctx);

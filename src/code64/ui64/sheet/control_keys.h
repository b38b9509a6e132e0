// Key filters of the edit controls: which typed characters a numeric edit
// takes.
#pragma once
#include "code64/settings/context/settings_context.h"
#include "platform/win32.h"

// 1 for "0"-"9", backspace and the display language's decimal mark ("," in
// the decimal-comma languages, "." in the others); 0 for every other
// character.
int CtlIsNumericKey(SettingsContext* ctx, WCHAR character);

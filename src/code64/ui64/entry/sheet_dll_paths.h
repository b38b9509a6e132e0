// Paths of the files the property sheets show from: the driver's help file
// and the DLL that holds the pages' pictures.
#pragma once

#include "code64/settings/context/settings_context.h"

// Driver directory + the printer data "HelpFileName" (a plain leaf); without
// one, the resource DLL path with its extension after the last dot replaced
// by "hlp". 1 when a path fits the buffer (size characters), else 0 with an
// empty text.
int UiGetHelpFilePath(SettingsContext* ctx, WCHAR* buffer, int size);
// The resource DLL path with the characters at length - 8, - 6 and - 5
// replaced by "C", "X" and "X" (QX36L7us.dll: QX36C7XX.dll). A leaf shorter
// than 8 characters names no bitmap DLL: 0 with an empty text.
int UiGetBitmapDllPath(SettingsContext* ctx, WCHAR* buffer, int size);

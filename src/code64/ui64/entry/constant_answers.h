// Steps of the settings library whose answer in the UI DLL is fixed: no
// alternative tray suffix, the slot flags, the dialogs that mark changes,
// a bit of a byte.
#pragma once
#include <cstdint>

int UiUseAltTraySuffix();
int UiIsSlotFlagOn(int index);
int UiDialogMarksChanged(int dialogId);
int UiTestBit(std::uint32_t value, int n);

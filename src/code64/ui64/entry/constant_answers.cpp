// The settings library's steps with fixed answers in the UI DLL.
#include "code64/ui64/entry/constant_answers.h"

int UiUseAltTraySuffix() { return 0; }

int UiIsSlotFlagOn(int index) {
  constexpr int kSlotFlags[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  return index >= 1 && index <= 8 ? kSlotFlags[index - 1] : 0;
}

int UiDialogMarksChanged(int dialogId) { return dialogId == 1020 || dialogId == 1025 ? 0 : 1; }

int UiTestBit(std::uint32_t value, int n) { return n >= 0 && n <= 7 ? static_cast<int>((value >> n) & 1) : 0; }

// Tests of the operating system and the process the UI DLL runs in.
#pragma once

int UiIsWin2000Sp4();
// 1 when the process is explorer.exe of the Windows directory.
int UiIsExplorerProcess();

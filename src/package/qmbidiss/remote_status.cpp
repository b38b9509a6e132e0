// Stand-in of the maker's remote-status component, which takes over device
// queries for printers in terminal-services mode. The driver only tests that
// it is installed: the file in the system directory and its flag QMBIDI_FLG
// (DWORD 1) under HKLM\SOFTWARE\TARVO\QmPrinterDriver. It does nothing when
// loaded.
#include "platform/win32.h"

KVDL_EXPORT BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

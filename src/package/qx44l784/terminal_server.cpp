// Stand-in of the terminal-server test DLL of the driver package: the driver
// keeps per-user copies of a printer's settings only when this DLL in its
// driver directory says the machine is a terminal server, that is a server
// edition with the terminal-server suite installed.
#include "platform/win32.h"

KVDL_EXPORT int _IsTSE_WMICOM_KVDL_Printer_Driver() {
  OSVERSIONINFOEXW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&v))) return 0;
  const bool server = v.wProductType != VER_NT_WORKSTATION;
  const bool terminal = (v.wSuiteMask & VER_SUITE_TERMINAL) != 0;
  return server && terminal ? 1 : 0;
}

// Engine services beside drawing; colour management is in color.cpp.
#include "platform/gdi/services.h"

#include <algorithm>
#include <cstring>

#include "platform/sync/clock.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/text/text.h"

// Small engine services that share no state: each hands its request to the platform's time, code
// page, text or resource calls and reshapes the answer into the caller's types.
extern "C" void EngQueryLocalTime(ENG_TIME_FIELDS* ptf) {
  if (!ptf) return;
  SYSTEMTIME st{};
  // SYSTEMTIME keeps the weekday third but it goes last here, so the fields are copied singly.
  GetLocalTime(&st);
  *ptf = ENG_TIME_FIELDS{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds,
                         st.wDayOfWeek};
}

extern "C" void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  // Code page ids fit 16 bits (UTF-8 is 65001), so the narrowing loses nothing.
  if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

extern "C" void EngUnicodeToMultiByteN(CHAR* MultiByteString, ULONG MaxBytesInMultiByteString,
                                       ULONG* BytesInMultiByteString, WCHAR* UnicodeString,
                                       ULONG BytesInUnicodeString) {
  int written = 0;
  // Halving drops an odd trailing byte: 7 bytes give 3 units.
  int units = static_cast<int>(std::min<ULONG>(BytesInUnicodeString / sizeof(WCHAR), 0x7FFFFFFF));
  if (MultiByteString && UnicodeString && units > 0 && MaxBytesInMultiByteString > 0) {
    // Whole characters only: convert, then cut at the room there is.
    std::string text = plat::Narrow(std::u16string_view(UnicodeString, static_cast<std::size_t>(units)));
    written = static_cast<int>(std::min<std::size_t>(text.size(), MaxBytesInMultiByteString));
    std::memcpy(MultiByteString, text.data(), static_cast<std::size_t>(written));
  }
  // Stays 0 when nothing was converted; otherwise it counts bytes stored, not the room the full
  // text needs.
  if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(written);
}

extern "C" PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize) {
  // Cleared first so a failed lookup leaves no stale size.
  if (pulSize) *pulSize = 0;
  HMODULE module = static_cast<HMODULE>(h);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  // Set even if loading failed, so callers must test the returned pointer.
  if (pulSize) *pulSize = SizeofResource(module, res);
  return data ? LockResource(data) : nullptr;
}

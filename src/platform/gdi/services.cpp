// Engine services beside drawing.
#include "platform/gdi/services.h"

#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "platform/sync/clock.h"
#include "platform/gdi/fault_plan.h"
#include "platform/lasterror.h"
#include "platform/modules/resources.h"
#include "platform/text/text.h"

namespace {

struct ColorTables {
  std::mutex mutex;
  std::map<HPROFILE, std::vector<BYTE>> profiles;
  std::map<HTRANSFORM, LOGCOLORSPACEW> transforms;
  UINT_PTR nextId = 0x3000;
};

ColorTables& Colors() {
  static ColorTables tables;
  return tables;
}

}  // namespace

extern "C" void EngQueryLocalTime(ENG_TIME_FIELDS* ptf) {
  if (!ptf) return;
  SYSTEMTIME st{};
  GetLocalTime(&st);
  *ptf = ENG_TIME_FIELDS{st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds,
                         st.wDayOfWeek};
}

extern "C" void EngGetCurrentCodePage(USHORT* OemCodePage, USHORT* AnsiCodePage) {
  if (OemCodePage) *OemCodePage = static_cast<USHORT>(GetOEMCP());
  if (AnsiCodePage) *AnsiCodePage = static_cast<USHORT>(GetACP());
}

extern "C" void EngUnicodeToMultiByteN(CHAR* MultiByteString, ULONG MaxBytesInMultiByteString,
                                       ULONG* BytesInMultiByteString, WCHAR* UnicodeString,
                                       ULONG BytesInUnicodeString) {
  int written = 0;
  int units = static_cast<int>(std::min<ULONG>(BytesInUnicodeString / sizeof(WCHAR), 0x7FFFFFFF));
  if (MultiByteString && UnicodeString && units > 0 && MaxBytesInMultiByteString > 0) {
    // Whole characters only: convert, then cut at the room there is.
    std::string text = plat::Narrow(std::u16string_view(UnicodeString, static_cast<std::size_t>(units)));
    written = static_cast<int>(std::min<std::size_t>(text.size(), MaxBytesInMultiByteString));
    std::memcpy(MultiByteString, text.data(), static_cast<std::size_t>(written));
  }
  if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(written);
}

extern "C" PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize) {
  if (pulSize) *pulSize = 0;
  HMODULE module = static_cast<HMODULE>(h);
  HRSRC res = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(module, res);
  if (pulSize) *pulSize = SizeofResource(module, res);
  return data ? LockResource(data) : nullptr;
}

extern "C" HPROFILE OpenColorProfileW(PROFILE* pProfile, DWORD dwDesiredAccess, DWORD dwShareMode,
                                      DWORD dwCreationMode) {
  (void)dwDesiredAccess;
  (void)dwShareMode;
  (void)dwCreationMode;
  if (!pProfile || (pProfile->dwType == PROFILE_MEMBUFFER && !pProfile->pProfileData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (pProfile->dwType != PROFILE_MEMBUFFER) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  if (plat::FaultHits(plat::FaultPoint::OpenColorProfile, pProfile->cbDataSize)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const BYTE* data = static_cast<const BYTE*>(pProfile->pProfileData);
  DWORD declared = pProfile->cbDataSize >= 4 ? (DWORD{data[0]} << 24 | DWORD{data[1]} << 16 | DWORD{data[2]} << 8 | data[3]) : 0;
  if (pProfile->cbDataSize < 128 || std::memcmp(data + 36, "acsp", 4) != 0 || declared < 128 ||
      declared > pProfile->cbDataSize) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  HPROFILE handle = reinterpret_cast<HPROFILE>(t.nextId);
  t.nextId += 4;
  t.profiles.emplace(handle, std::vector<BYTE>(data, data + declared));
  return handle;
}

extern "C" BOOL CloseColorProfile(HPROFILE hProfile) {
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  return t.profiles.erase(hProfile) ? TRUE : FALSE;
}

extern "C" HTRANSFORM CreateColorTransformW(LOGCOLORSPACEW* pLogColorSpace, HPROFILE hDestProfile,
                                            HPROFILE hTargetProfile, DWORD dwFlags) {
  (void)dwFlags;
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  bool profilesKnown = (!hDestProfile || t.profiles.count(hDestProfile)) && (!hTargetProfile || t.profiles.count(hTargetProfile));
  if (!pLogColorSpace || pLogColorSpace->lcsSignature != LCS_SIGNATURE || !profilesKnown ||
      (!hDestProfile && !hTargetProfile)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  HTRANSFORM handle = reinterpret_cast<HTRANSFORM>(t.nextId);
  t.nextId += 4;
  t.transforms.emplace(handle, *pLogColorSpace);
  return handle;
}

extern "C" BOOL DeleteColorTransform(HTRANSFORM hxform) {
  auto& t = Colors();
  std::lock_guard lock(t.mutex);
  return t.transforms.erase(hxform) ? TRUE : FALSE;
}

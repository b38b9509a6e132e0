// The DLL's bitmap and version resources behind replaceable functions.
#include "status/sts_module_resources.h"

#include <memory>

namespace {

// The packed DIB of a BITMAP resource of this module.
const BYTE* ModuleBitmapBytes(const char* name, DWORD* size) {
  *size = 0;
  HMODULE module = StsModuleHandle();
  HRSRC found = FindResourceA(module, name, RT_BITMAP);
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  const BYTE* data = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
  if (data) *size = SizeofResource(module, found);
  return data;
}

// The platform's error of a failed call; kStsNotFound when it left none.
DWORD PlatformError() {
  DWORD error = GetLastError();
  return error ? error : DWORD{kStsNotFound};
}

// The file version of this module's version resource, read from its file
// as any program reads it.
DWORD ModuleFileVersion(WORD parts[4]) {
  char path[MAX_PATH];  // 259 characters and the NUL
  DWORD length = GetModuleFileNameA(StsModuleHandle(), path, MAX_PATH);
  if (length == 0) return PlatformError();
  if (length >= MAX_PATH) return ERROR_INSUFFICIENT_BUFFER;
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeA(path, &handle);
  if (size == 0) return PlatformError();
  // Freed however the reading ends, also when a step throws.
  std::unique_ptr<void, decltype(&GlobalFree)> owned(GlobalAlloc(GPTR, size), GlobalFree);
  void* block = owned.get();
  if (!block) return kStsNoMemory;
  DWORD rc = kStsOk;
  void* value = nullptr;
  UINT valueLength = 0;
  if (!GetFileVersionInfoA(path, handle, size, block) || !VerQueryValueA(block, "\\", &value, &valueLength)) {
    rc = PlatformError();
  } else if (!value || valueLength < sizeof(VS_FIXEDFILEINFO)) {
    rc = kStsNotFound;
  } else {
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    parts[0] = HIWORD(info->dwFileVersionMS);
    parts[1] = LOWORD(info->dwFileVersionMS);
    parts[2] = HIWORD(info->dwFileVersionLS);
    parts[3] = LOWORD(info->dwFileVersionLS);
  }
  return rc;
}

StsBitmapFinder g_finder = ModuleBitmapBytes;
StsFileVersionReader g_versionReader = ModuleFileVersion;

}  // namespace

void StsSetBitmapFinder(StsBitmapFinder finder) { g_finder = finder ? finder : ModuleBitmapBytes; }

const BYTE* StsFindBitmapBytes(const char* name, DWORD* size) { return g_finder(name, size); }

HBITMAP StsLoadModuleBitmap(const char* name) { return LoadBitmapA(StsModuleHandle(), name); }

void StsSetFileVersionReader(StsFileVersionReader reader) {
  g_versionReader = reader ? reader : ModuleFileVersion;
}

DWORD StsReadFileVersion(WORD parts[4]) { return g_versionReader(parts); }

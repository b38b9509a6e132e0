// The DLL's bitmap and version resources behind replaceable functions.
#include "status/sts_module_resources.h"

namespace {

// Until the platform offers resource lookup, the module's own resources are
// not reachable and every lookup reports ERROR_RESOURCE_TYPE_NOT_FOUND. The
// default finder becomes FindResourceA(StsModuleHandle(), name, RT_BITMAP),
// LoadResource, LockResource and SizeofResource; the bitmap handle
// LoadBitmapA(StsModuleHandle(), name); the version reader GetModuleFileNameA,
// GetFileVersionInfoSizeA, GetFileVersionInfoA and VerQueryValueA of "\".
constexpr DWORD kResourceTypeNotFound = 1813;

const BYTE* ModuleBitmapBytes(const char*, DWORD* size) {
  *size = 0;
  SetLastError(kResourceTypeNotFound);
  return nullptr;
}

DWORD ModuleFileVersion(WORD parts[4]) {
  for (int i = 0; i < 4; ++i) parts[i] = 0;
  return kResourceTypeNotFound;
}

StsBitmapFinder g_finder = ModuleBitmapBytes;
StsFileVersionReader g_versionReader = ModuleFileVersion;

}  // namespace

void StsSetBitmapFinder(StsBitmapFinder finder) { g_finder = finder ? finder : ModuleBitmapBytes; }

const BYTE* StsFindBitmapBytes(const char* name, DWORD* size) { return g_finder(name, size); }

HBITMAP StsLoadModuleBitmap(const char*) {
  SetLastError(kResourceTypeNotFound);
  return nullptr;
}

void StsSetFileVersionReader(StsFileVersionReader reader) {
  g_versionReader = reader ? reader : ModuleFileVersion;
}

DWORD StsReadFileVersion(WORD parts[4]) { return g_versionReader(parts); }

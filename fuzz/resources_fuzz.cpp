// Resource blobs from outside (a module's ".kvdlrsrc" section) and version
// blocks: every lookup stays inside the data.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A fixed UI language keeps the machine facts out of the lookups.
  SetThreadUILanguage(0x0409);
  std::vector<char> blob(data, data + size);
  plat::RegisterModule(u"fuzzres.dll", {}, nullptr, blob.data(), blob.size());
  HMODULE m = LoadLibraryW(u"fuzzres.dll");
  if (m) {
    WCHAR w[64];
    char a[64];
    for (UINT id : {0u, 1u, 2u, 15u, 16u, 17u, 48u, 100u, 200u}) {
      LoadStringW(m, id, w, 64);
      LoadStringA(m, id, a, 64);
      const WCHAR* p = nullptr;
      if (int n = LoadStringW(m, id, reinterpret_cast<LPWSTR>(&p), 0)) w[0] = p[n - 1];
    }
    for (LPCSTR name : {static_cast<LPCSTR>("BM_TEST"), static_cast<LPCSTR>(MAKEINTRESOURCEA(5))}) {
      if (HBITMAP h = LoadBitmapA(m, name)) {
        BITMAP bm;
        GetObjectA(h, sizeof bm, &bm);
        DeleteObject(h);
      }
    }
    for (WORD type : {2, 6, 10, 16}) {
      HRSRC r = FindResourceExA(m, MAKEINTRESOURCEA(type), MAKEINTRESOURCEA(1), 0x0407);
      const BYTE* d = static_cast<const BYTE*>(LockResource(LoadResource(m, r)));
      DWORD n = SizeofResource(m, r);
      if (d && n) a[0] = static_cast<char>(d[n - 1]);
    }
    if (DWORD n = GetFileVersionInfoSizeW(u"fuzzres.dll", nullptr)) {
      std::vector<BYTE> info(n);
      LPVOID v;
      UINT len;
      if (GetFileVersionInfoW(u"fuzzres.dll", 0, n, info.data())) {
        VerQueryValueA(info.data(), "\\StringFileInfo\\040904B0\\FileVersion", &v, &len);
        VerQueryValueW(info.data(), u"\\VarFileInfo\\Translation", &v, &len);
      }
    }
    FreeLibrary(m);
  }
  plat::UnregisterModule(u"fuzzres.dll");

  // The same bytes as a version block, in a buffer as large as any block
  // length can claim.
  std::vector<BYTE> block(0x10000, 0);
  std::memcpy(block.data(), data, std::min<std::size_t>(size, block.size()));
  LPVOID v;
  UINT len;
  VerQueryValueW(block.data(), u"\\", &v, &len);
  VerQueryValueW(block.data(), u"\\StringFileInfo\\040904B0\\CompanyName", &v, &len);
  return 0;
}

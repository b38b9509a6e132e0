// The text checks of the settings API.
#include "api_text.h"

#include <atomic>
#include <cstring>
#include <string>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

namespace {

std::atomic<ApiMakeFullPathHook> g_makeFullPathHook{nullptr};

bool IsLead(char c) { return IsDBCSLeadByte(static_cast<BYTE>(c)) != FALSE; }

// Walks text by characters; each single-byte character goes to refuse, which
// answers true to make the text invalid. A lead byte without its trail byte
// makes the text invalid too.
template <typename Refuse>
int WalkSingleBytes(const char* p, Refuse refuse) {
  while (*p != '\0') {
    if (IsLead(*p)) {
      if (p[1] == '\0') return 0;
      p += 2;
      continue;
    }
    if (refuse(*p)) return 0;
    ++p;
  }
  return 1;
}

bool IsNameBreaker(char c) { return c != '\0' && std::strchr("/:;,*?<>|\"", c) != nullptr; }

int CheckPathText(const char* text) {
  if (text == nullptr) return 0;
  // A leading drive letter and its colon.
  if (text[0] != '\0' && !IsLead(text[0]) && text[1] == ':') text += 2;
  return WalkSingleBytes(text, [](char c) { return IsNameBreaker(c); });
}

// The last position of a single-byte ch in text, outside double-byte
// characters; null when there is none.
const char* FindLast(const char* text, char ch) {
  const char* last = nullptr;
  for (const char* p = text; *p != '\0';) {
    if (IsLead(*p) && p[1] != '\0') {
      p += 2;
      continue;
    }
    if (*p == ch) last = p;
    ++p;
  }
  return last;
}

struct FaceSearch {
  WCHAR face[LF_FACESIZE + 1];
  bool found;
};

int CALLBACK OnFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* search = reinterpret_cast<FaceSearch*>(param);
  if ((type & TRUETYPE_FONTTYPE) == 0 || font->lfFaceName[0] == u'@') return 1;
  // Exactly, over at most LF_FACESIZE characters.
  for (int i = 0; i < LF_FACESIZE; ++i) {
    if (font->lfFaceName[i] != search->face[i]) return 1;
    if (search->face[i] == 0) break;
  }
  search->found = true;
  return 0;
}

// The wide form of an ANSI path of at most kApiPathBytes - 1 bytes; false
// when it is longer or does not convert.
bool WidenPath(const char* path, WCHAR (&out)[kApiPathBytes]) {
  if (path == nullptr || std::strlen(path) >= static_cast<std::size_t>(kApiPathBytes)) return false;
  return MultiByteToWideChar(CP_ACP, 0, path, -1, out, kApiPathBytes) > 0;
}

int ExtensionIsQpo(const char* text) {
  int n = 0;
  const char* ext = ApiGetExtension(ApiGetLeafName(text), &n);
  return n == 3 && lstrcmpiA(std::string(ext, 3).c_str(), "qpo") == 0 ? 1 : 0;
}

// Creates the file only when it does not exist yet; ERROR_FILE_EXISTS when
// it does (never opened for writing), the creation's error otherwise. The
// created file is deleted again.
DWORD TryCreateAndDelete(const WCHAR* path) {
  HANDLE f = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return GetLastError();
  CloseHandle(f);
  DeleteFileW(path);
  return ERROR_SUCCESS;
}

}  // namespace

int ApiIsAlnum(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const char c = *p;
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  }
  return 1;
}

int ApiIsValidFileName(const char* text) {
  if (text == nullptr) return 0;
  return WalkSingleBytes(text, [](char c) { return c == '\\' || IsNameBreaker(c); });
}

int ApiIsValidPath(const char* text) { return CheckPathText(text); }

int ApiIsValidOverlayPath(const char* text) {
  if (ApiIsValidPath(text) == 0) return 0;
  const char* leaf = ApiGetLeafName(text);
  if (leaf == text || ApiIsValidFileName(leaf) == 0) return 0;
  return ExtensionIsQpo(text);
}

const char* ApiGetLeafName(const char* text) {
  if (text == nullptr) return nullptr;
  const char* slash = FindLast(text, '\\');
  return slash != nullptr ? slash + 1 : text;
}

const char* ApiGetExtension(const char* text, int* length) {
  if (length != nullptr) *length = 0;
  if (text == nullptr) return nullptr;
  const char* dot = FindLast(ApiGetLeafName(text), '.');
  if (dot == nullptr) return text;
  if (length != nullptr) *length = static_cast<int>(std::strlen(dot + 1));
  return dot + 1;
}

int ApiHasChar(const char* text, char ch) {
  if (text == nullptr || ch == '\0') return 0;
  return FindLast(text, ch) != nullptr ? 1 : 0;
}

int ApiIsMethodKind(int value) { return value >= 1 && value <= 3 ? 1 : 0; }

int ApiIsFontInstalled(SettingsContext*, const char* face) {
  if (face == nullptr) return 0;
  FaceSearch search{};
  // A face longer than the compared width still matches on its first characters.
  std::u16string wide = plat::Widen(face);
  plat::WCopy(search.face, LF_FACESIZE + 1, std::u16string_view(wide).substr(0, LF_FACESIZE));
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (dc == nullptr) return 0;
  EnumFontFamiliesW(dc, nullptr, OnFamily, reinterpret_cast<LPARAM>(&search));
  ReleaseDC(desktop, dc);
  return search.found ? 1 : 0;
}

int ApiIsValidFileRef(SettingsContext*, int kind, const char* path) {
  WCHAR wide[kApiPathBytes] = {};
  if ((kind != 2 && kind != 3) || !WidenPath(path, wide) || StrIsAbsolutePath(wide) == 0) return 0;
  if (kind == 2) {
    HANDLE file = nullptr;
    if (ResOpenBitmapFile(wide, &file) == 0) return 0;
    if (file != nullptr && file != INVALID_HANDLE_VALUE) CloseHandle(file);
    return 1;
  }
  if (GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES) return 0;
  return ExtensionIsQpo(path);
}

int ApiMakeFullPath(const char* path, char* out) {
  if (out != nullptr) out[0] = '\0';
  WCHAR wide[kApiPathBytes] = {};
  if (!WidenPath(path, wide) || wide[0] == 0) return 0;
  if (GetFileAttributesW(wide) == INVALID_FILE_ATTRIBUTES) {
    if (ApiMakeFullPathHook hook = g_makeFullPathHook.load(); hook != nullptr) hook(wide);
    DWORD error = TryCreateAndDelete(wide);
    if (error == ERROR_PATH_NOT_FOUND) {
      // One missing folder level: made for the test and removed again, but
      // only when this call made it.
      WCHAR folder[kApiPathBytes] = {};
      std::memcpy(folder, wide, sizeof(folder));
      WCHAR* slash = nullptr;
      for (WCHAR* p = folder; *p != 0; ++p)
        if (*p == u'\\' || *p == u'/') slash = p;
      if (slash == nullptr || slash == folder) return 0;
      *slash = 0;
      const bool made = CreateDirectoryW(folder, nullptr) != FALSE;
      if (!made && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
      error = TryCreateAndDelete(wide);
      if (made) RemoveDirectoryW(folder);
    }
    if (error != ERROR_SUCCESS && error != ERROR_FILE_EXISTS) return 0;
  }
  if (out == nullptr) return 1;
  // A cut full path would name another file: it must fit whole.
  WCHAR full[kApiPathBytes] = {};
  const DWORD n = GetFullPathNameW(wide, kApiPathBytes, full, nullptr);
  if (n == 0 || n >= static_cast<DWORD>(kApiPathBytes)) return 0;
  if (WideCharToMultiByte(CP_ACP, 0, full, -1, out, kApiPathBytes, nullptr, nullptr) <= 0) {
    out[0] = '\0';
    return 0;
  }
  return 1;
}

void ApiSetMakeFullPathHook(ApiMakeFullPathHook hook) { g_makeFullPathHook.store(hook); }

const char* ApiRecordText(const void* record, std::size_t offset, std::size_t size) {
  if (record == nullptr || size == 0) return nullptr;
  const char* field = static_cast<const char*>(record) + offset;
  return std::memchr(field, '\0', size) != nullptr ? field : nullptr;
}

int ApiIsStorableText(const char* text) {
  if (text == nullptr) return 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) return 0;
  }
  return 1;
}

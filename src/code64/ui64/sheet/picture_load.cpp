// Pictures from the language and bitmap DLLs, icons, and bitmap files.
#include <algorithm>
#include <string>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/entry/sheet_dll_paths.h"
#include "code64/ui64/sheet/bmp_file.h"
#include "code64/ui64/sheet/pictures.h"
#include "code64/ui64/sheet/sheet_tables.h"

namespace {

using kvdl_text::Bounded;

// PicReadFileBlocks asks for at most this many bytes in one ReadFile call.
constexpr DWORD kFileBlockBytes = 16384;

// The DLL of one range row; null when it cannot be loaded.
HMODULE SourceDll(SettingsContext* ctx, PictureSource source) {
  switch (source) {
    case PictureSource::BitmapDll: return ResLoadBitmapDll(ctx);
    case PictureSource::LanguageDll: return ResLoadResourceDll(ctx);
    default: return nullptr;
  }
}

// Walks the ranges that hold the id in table order and answers the first
// non-null result of find on a DLL that loaded.
template <typename T, typename Find>
T FromRanges(SettingsContext* ctx, std::int32_t pictureId, Find find) {
  // A row whose first and last are both 0 ends the table; a row with only one of them 0 still
  // counts as a range.
  for (const PictureRangeRow* r = UiGetPictureRangeTable(); r->first != 0 || r->last != 0; ++r) {
    if (pictureId < r->first || pictureId > r->last) continue;
    HMODULE dll = SourceDll(ctx, r->source);
    // Only a DLL that fails to load sends the walk on to a later range. Once one loads, its answer
    // is final, even a null one.
    if (dll == nullptr) continue;
    return find(dll);
  }
  return T{};
}

// Reads exactly count bytes from an absolute offset and leaves the file position behind them; a
// short read counts as failure.
bool ReadAt(HANDLE file, std::uint64_t offset, BYTE* buffer, DWORD count) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  DWORD read = 0;
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ReadFile(file, buffer, count, &read, nullptr) &&
         read == count;
}

// The caller keeps the file handle and closes it. Width and height are written only when a bitmap
// was made.
HBITMAP LoadOpenBmpFile(HANDLE file, std::int32_t* width, std::int32_t* height) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) return nullptr;
  const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
  BYTE head[kBmpHeadBytes] = {};
  BmpFileLayout layout{};
  if (fileSize < kBmpHeadBytes || !ReadAt(file, 0, head, kBmpHeadBytes) || !BmpReadLayout(head, fileSize, &layout))
    return nullptr;
  // The table follows the header (at most 256 entries and three masks).
  BYTE table[256 * 4 + 12] = {};
  if (layout.tableBytes != 0 &&
      !ReadAt(file, kBmpHeadBytes, table, static_cast<DWORD>(layout.tableBytes)))
    return nullptr;
  LARGE_INTEGER bits{};
  bits.QuadPart = static_cast<LONGLONG>(layout.bitsOffset);
  // PicReadFileBlocks reads from the current position, so the file must stand at the pixel rows
  // before that call.
  if (!SetFilePointerEx(file, bits, nullptr, FILE_BEGIN)) return nullptr;
  // The rows: at most 4096 x 4096 x 4 bytes, read into a movable block.
  const auto imageBytes = static_cast<DWORD>(layout.imageBytes);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, imageBytes);
  if (block == nullptr) return nullptr;
  HBITMAP bitmap = nullptr;
  if (PicReadFileBlocks(file, block, imageBytes)) {
    const auto* rows = static_cast<const BYTE*>(GlobalLock(block));
    if (rows != nullptr) bitmap = BmpMakeBitmap(layout, table, rows);
    GlobalUnlock(block);
  }
  GlobalFree(block);
  if (bitmap != nullptr) {
    *width = layout.width;
    *height = layout.height;
  }
  return bitmap;
}

}  // namespace

HMODULE ResLoadBitmapDll(SettingsContext* ctx) {
  if (ctx == nullptr) return nullptr;
  // The module is kept in the context, so later calls reuse it. A failed load leaves null there,
  // and the next call tries again.
  if (ctx->resDll2 != nullptr) return ctx->resDll2;
  WCHAR path[kPathChars] = {};
  if (!UiGetBitmapDllPath(ctx, path, kPathChars)) return nullptr;
  // Only a plain leaf in the driver directory is loaded: a name that climbs
  // or points elsewhere loads nothing.
  const std::u16string full(Bounded(path, kPathChars));
  const std::u16string dir(Bounded(CtxGetDriverDir(ctx), kPathChars));
  // The comparison is exact, case included, and the directory must end in its separator: with
  // "C:\drv\" the path "C:\drv\a.dll" leaves "a.dll", but with "C:\drv" it leaves "\a.dll", which
  // the next check refuses.
  if (dir.empty() || full.size() <= dir.size() || full.compare(0, dir.size(), dir) != 0) return nullptr;
  const std::u16string leaf = full.substr(dir.size());
  if (leaf.find_first_of(u"\\/:") != std::u16string::npos || leaf == u"." || leaf == u"..") return nullptr;
  ctx->resDll2 = LoadLibraryW(full.c_str());
  return ctx->resDll2;
}

// The range test uses the full id, the lookup its low 16 bits. The caller owns the bitmap and must
// delete it.
HBITMAP ResLoadBitmapById(SettingsContext* ctx, std::int32_t pictureId) {
  return FromRanges<HBITMAP>(ctx, pictureId, [&](HMODULE dll) {
    return LoadBitmapW(dll, MAKEINTRESOURCEW(static_cast<std::uint16_t>(pictureId)));
  });
}

HGLOBAL ResLoadBitmapResource(SettingsContext* ctx, std::int32_t pictureId, DWORD* size) {
  // Cleared first, so that every failure reports a size of 0.
  if (size != nullptr) *size = 0;
  return FromRanges<HGLOBAL>(ctx, pictureId, [&](HMODULE dll) -> HGLOBAL {
    HRSRC found = FindResourceW(dll, MAKEINTRESOURCEW(static_cast<std::uint16_t>(pictureId)), RT_BITMAP);
    if (found == nullptr) return nullptr;
    // The handle is resource data belonging to the DLL: it is not freed by the caller and holds
    // only while the DLL stays loaded.
    HGLOBAL data = LoadResource(dll, found);
    if (data != nullptr && size != nullptr) *size = SizeofResource(dll, found);
    return data;
  });
}

// Names skip the range table and are looked up in the bitmap DLL alone.
HBITMAP ResLoadBitmapByName(SettingsContext* ctx, const WCHAR* name) {
  HMODULE dll = ResLoadBitmapDll(ctx);
  return dll != nullptr && name != nullptr ? LoadBitmapW(dll, name) : nullptr;
}

void PicDrawIcon(SettingsContext* ctx, HDC dc, int x, int y, std::uint32_t iconId) {
  if (dc == nullptr) return;
  HMODULE language = ResLoadResourceDll(ctx);
  if (language == nullptr) return;
  // LoadIconW gives a shared icon, so it is not destroyed after drawing.
  HICON icon = LoadIconW(language, MAKEINTRESOURCEW(static_cast<std::uint16_t>(iconId & 0xFFFF)));
  if (icon != nullptr) DrawIcon(dc, x, y, icon);
}

void PicDrawIconInWindow(SettingsContext* ctx, HWND window, std::uint32_t iconId) {
  if (window == nullptr) return;
  HDC dc = GetDC(window);
  PicDrawIcon(ctx, dc, 0, 0, iconId);
  if (dc != nullptr) ReleaseDC(window, dc);
}

int PicReadFileBlocks(HANDLE file, HGLOBAL block, DWORD count) {
  auto* to = static_cast<BYTE*>(GlobalLock(block));
  if (to == nullptr) return 0;
  // The block must hold count bytes before anything is read, since the loop writes through the
  // bare pointer.
  if (GlobalSize(block) < count) {
    GlobalUnlock(block);
    return 0;
  }
  int ok = 1;
  // For 40000 bytes the pieces are 16384, 16384 and 7232. A failed or short read ends the loop,
  // and the block may then be partly filled.
  for (DWORD done = 0; done < count && ok;) {
    const DWORD piece = std::min(count - done, kFileBlockBytes);
    DWORD read = 0;
    ok = ReadFile(file, to + done, piece, &read, nullptr) && read == piece ? 1 : 0;
    done += read;
  }
  GlobalUnlock(block);
  return ok;
}

// Either size pointer may be null; on failure both sizes are given as 0.
HBITMAP PicLoadBmpFile(const WCHAR* path, std::int32_t* width, std::int32_t* height) {
  std::int32_t w = 0, h = 0;
  HANDLE file = INVALID_HANDLE_VALUE;
  HBITMAP bitmap = nullptr;
  if (ResOpenBitmapFile(path, &file)) {
    bitmap = LoadOpenBmpFile(file, &w, &h);
    CloseHandle(file);
  }
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return bitmap;
}

PicRef PicByText(const WCHAR* text) {
  // A colon as second character marks a file path: "C:\a.bmp" is a file, while "LOGO" or a path
  // without a drive letter is a resource name. The test for an empty text comes first so that
  // text[1] is not read past its end. Null becomes a resource name, for which ResLoadBitmapByName
  // answers null.
  const bool path = text != nullptr && text[0] != 0 && text[1] == u':';
  return {path ? PicRefKind::FilePath : PicRefKind::ResourceName, 0, text};
}

// Recolouring of pictures by the colour settings, the palette of palette
// displays and the common controls' version.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>

#include "code64/ui64/entry/ui_record.h"
#include "code64/ui64/sheet/pictures.h"
#include "platform/ui/themes.h"

namespace {

// The setting value that means no change; a step whose setting equals it is skipped or adds
// nothing.
constexpr std::int32_t kNeutral = 50;
// A colour a palette display cannot show exactly (red 0x33, green 0x33, blue
// 0xFF).
constexpr COLORREF kPaletteProbe = 0xFF3333;
constexpr WORD kPaletteVersion = 0x300;
constexpr int kPaletteEntries = 256;
constexpr UINT kSystemDirChars = 260;

std::int32_t Clamp(std::int32_t v) { return std::clamp(v, 0, 255); }

// The brightness and saturation curve: k moves a value toward 255 above 128
// and scales it below.
std::int32_t Curve(std::int32_t v, std::int32_t k) { return v > 128 ? ((128 - k) * v + 255 * k) / 128 : (128 + k) * v / 128; }

bool DisplayNeedsPalette() {
  static std::once_flag once;
  static bool needed = false;
  // The display is probed once and the answer kept for the life of the process; if no display
  // context can be made, it stays false.
  std::call_once(once, [] {
    HDC display = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
    if (display == nullptr) return;
    needed = GetNearestColor(display, kPaletteProbe) != kPaletteProbe;
    DeleteDC(display);
  });
  return needed;
}

}  // namespace

// Luma and colour differences are adjusted first, then the grey or per-channel shift, then the
// a[1] stretch. Values may run past 255 in between, since only the last line clamps both ends.
COLORREF PicAdjustColor(SettingsContext* ctx, COLORREF colour, int grey) {
  UiRecord* record = UiRecordOf(ctx);
  if (record == nullptr) return colour;
  const std::int32_t* a = record->colourAdjust;
  if (std::all_of(a, a + 6, [](std::int32_t v) { return v == kNeutral; })) return colour;
  std::int32_t r = GetRValue(colour), g = GetGValue(colour), b = GetBValue(colour);
  std::int32_t y = (30 * r + 59 * g + 11 * b) / 100;
  // Brightness moves the luma, saturation the two colour differences.
  if (a[0] != kNeutral || a[2] != kNeutral) {
    std::int32_t dr = r - y, db = b - y;
    // A setting of 100 gives k = 75, which lifts a luma of 100 to 158 and one of 200 to 232.
    if (a[0] != kNeutral) y = Curve(y, 3 * (a[0] - kNeutral) / 2);
    if (a[2] != kNeutral) {
      const std::int32_t m = 3 * (a[2] - kNeutral) / 2;
      dr = Curve(dr, m);
      db = Curve(db, m);
    }
    r = std::max(0, y + dr);
    // Green follows from the 30/59/11 luma weights, so that changed red and blue differences leave
    // the luma about where it was.
    g = std::max(0, y - 30 * dr / 59 - 11 * db / 59);
    b = std::max(0, y + db);
  }
  if (grey) {
    r = g = b = y;
  } else {
    r += a[3] - kNeutral;
    g += a[4] - kNeutral;
    b += a[5] - kNeutral;
  }
  if (a[1] != kNeutral) {
    // The stretch turns about 128: with a[1] = 100, f is 356, so 128 becomes 178 - 50 = 128, while
    // 200 becomes 278 - 50 = 228.
    const std::int32_t f = 2 * a[1] + 156;
    for (std::int32_t* x : {&r, &g, &b}) *x = f * *x / 256 + kNeutral - a[1];
  }
  return static_cast<COLORREF>(Clamp(r) + 256 * Clamp(g) + 65536 * Clamp(b));
}

// The arguments choose the job: a null dc only asks whether a palette is needed, an index from 0
// up stores one colour in the block, and a negative index builds the palette and selects it into
// dc.
std::uintptr_t PicPalette(PicPaletteBlock* block, HDC dc, int index, COLORREF colour) {
  if (dc == nullptr) return DisplayNeedsPalette() ? 1 : 0;
  if (!DisplayNeedsPalette() || block == nullptr) return 0;
  if (index >= 0) {
    if (index < kPaletteEntries)
      block->entries[index] = PALETTEENTRY{GetRValue(colour), GetGValue(colour), GetBValue(colour), 0};
    return 0;
  }
  // LOGPALETTE with 256 entries: 4 + 256 x 4 = 1032 bytes.
  alignas(LOGPALETTE) BYTE buffer[sizeof(WORD) * 2 + sizeof(PALETTEENTRY) * kPaletteEntries] = {};
  auto* logical = reinterpret_cast<LOGPALETTE*>(buffer);
  logical->palVersion = kPaletteVersion;
  logical->palNumEntries = kPaletteEntries;
  std::memcpy(logical->palPalEntry, block->entries, sizeof block->entries);
  HPALETTE made = CreatePalette(logical);
  if (made == nullptr) return 0;
  HPALETTE old = SelectPalette(dc, made, FALSE);
  RealizePalette(dc);
  // The new palette stays selected in dc, so it isn't deleted here; the caller gets the previous
  // one to put back.
  return reinterpret_cast<std::uintptr_t>(old);
}

// Returns major * 100 + minor, so 5.82 gives 582, or 0 when any step fails.
int UiGetComctlVersion() {
  WCHAR dir[kSystemDirChars] = {};
  const UINT n = GetSystemDirectoryW(dir, kSystemDirChars);
  // When the buffer is too small the call returns the size it needs, so a large n means dir holds
  // no path.
  if (n == 0 || n >= kSystemDirChars) return 0;
  const std::u16string path = std::u16string(dir, n) + u"\\comctl32.dll";
  HMODULE library = LoadLibraryW(path.c_str());
  if (library == nullptr) return 0;
  int version = 0;
  auto get = reinterpret_cast<PFN_DllGetVersion>(GetProcAddress(library, "DllGetVersion"));
  DLLVERSIONINFO info{};
  // DllGetVersion reads the structure's size from cbSize, so it must be set before the call.
  info.cbSize = sizeof info;
  if (get != nullptr && get(&info) == S_OK) version = static_cast<int>(info.dwMajorVersion * 100 + info.dwMinorVersion);
  FreeLibrary(library);
  return version;
}

// DrvEscape and its escapes: support queries, the copy count, pass-through
// data, the language name, the printable area, the job-owner and
// authentication settings, a few settings read back, the settings-ini path,
// the job header's localised texts, and the library and output DLL names.
// Every escape reads only within the input size and writes only within the
// output size the application gives.
#include "code64/gr64/gr_escape.h"

#include <cstring>
#include <algorithm>
#include <iterator>

#include "code64/gr64/gr_items.h"
#include "code64/gr64/gr_stream.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "platform/memory.h"
#include "platform/text/text.h"

namespace {

// The escape's two buffers as the application gave them.
struct EscapeIo {
  ULONG inSize;
  const BYTE* in;  // null when inSize is 0
  ULONG outSize;
  BYTE* out;  // null when outSize is 0
};
using EscapeHandler = LONG (*)(GrPdev* pdev, const EscapeIo& io);

constexpr LONG kEscapeFailed = -1;
// Copies above this count are taken as this.
constexpr LONG kMaxCopies = 999;
// The answer of escape 8 for escape 17.
constexpr LONG kCopyCountSupported = 999;
constexpr char kLanguageName[] = "KVDL";

// How a text that does not fit its item is treated: a display text is cut
// at a character boundary; an identifier or a secret is refused, since a cut
// one is wrong rather than shorter.
enum class TextFit : std::uint8_t { Cut, Refuse };

// The setting escapes and the items they set.
struct SettingEscape {
  ULONG number;
  std::uint16_t item;
  TextFit fit;
};
constexpr SettingEscape kSettingEscapes[] = {
    {GrEscUserCode, 203, TextFit::Refuse},         // kdmUserCode
    {GrEscOwnerName, 204, TextFit::Cut},           // kdmOwnerName
    {GrEscJobPassword, 207, TextFit::Refuse},      // kdmJOBPassword
    {GrEscUserId, 202, TextFit::Refuse},           // kdmUserID
    {GrEscDocumentName, 206, TextFit::Cut},        // kdmDocumentName
    {GrEscTelNo, 231, TextFit::Cut},               // kdmTelNo
    {GrEscStoredPassword, 208, TextFit::Refuse},   // kdmStoredPassword
    {GrEscAuthUserName, 1112, TextFit::Refuse},    // wdmAuthenticationUserName
    {GrEscAuthNetworkKey, 1114, TextFit::Refuse},  // wdmAuthenticationNetworkKey
    {GrEscAuthPassword, 1113, TextFit::Refuse},    // wdmAuthenticationPassword
};

const SettingEscape* FindSettingEscape(ULONG number) {
  for (const SettingEscape& e : kSettingEscapes)
    if (e.number == number) return &e;
  return nullptr;
}

// The input's ANSI text (up to its terminator or the input's end) stored in
// the escape's item through a zeroed, terminated buffer of the item's size.
// 0 without input or item, or when an identifier does not fit.
LONG StoreTextSetting(GrPdev* pdev, const SettingEscape& e, const EscapeIo& io) {
  SettingsItem* item = CtxFindItem(pdev->settings, e.item);
  if (!io.in || !item || !IsNarrowTextKind(ItemTypeKind(item->type))) return 0;
  std::size_t size = ItemTypeSize(item->type);
  if (size == 0) return 0;
  const char* text = reinterpret_cast<const char*>(io.in);
  std::size_t n = strnlen(text, io.inSize);
  if (n > size - 1) {
    if (e.fit == TextFit::Refuse) return 0;
    n = plat::AnsiCutPoint(std::string_view(text, n), size - 1);
  }
  // Largest item of the table: 193 bytes (item 1113).
  char buffer[256] = {};
  if (size > sizeof buffer) return 0;
  std::memcpy(buffer, text, n);
  CtxWriteItemValue(pdev->settings, item, reinterpret_cast<std::uintptr_t>(buffer));
  CtxWipeSecret(buffer, sizeof buffer);
  return 1;
}

LONG EscSetting(GrPdev* pdev, ULONG number, const EscapeIo& io) {
  const SettingEscape* e = FindSettingEscape(number);
  return e ? StoreTextSetting(pdev, *e, io) : 0;
}

bool PutWord(const EscapeIo& io, std::uint64_t value) {
  if (!io.out || io.outSize < sizeof(std::uint16_t)) return false;
  auto word = static_cast<std::uint16_t>(value);
  std::memcpy(io.out, &word, sizeof word);
  return true;
}

LONG EscQuerySupport(GrPdev* pdev, const EscapeIo& io) {
  std::uint16_t asked = 0;
  if (!io.in || io.inSize < sizeof asked) return 0;
  std::memcpy(&asked, io.in, sizeof asked);
  if (asked == GrEscSetCopyCount) return kCopyCountSupported;
  return GrIsEscapeSupported(pdev, asked) ? 1 : 0;
}

LONG EscSetCopyCount(GrPdev* pdev, const EscapeIo& io) {
  std::int32_t copies = 0;
  if (!io.in || io.inSize < sizeof copies) return kEscapeFailed;
  std::memcpy(&copies, io.in, sizeof copies);
  copies = copies > kMaxCopies - 1 ? kMaxCopies : copies <= 0 ? 1 : copies;
  pdev->copies = static_cast<std::int16_t>(copies);
  CtxSetItemValue(pdev->settings, item::dmCopies, static_cast<std::uint32_t>(copies));
  if (io.out && io.outSize >= sizeof copies) std::memcpy(io.out, &copies, sizeof copies);
  return 1;
}

// A 16-bit byte count, then that many bytes, written after the page buffer.
LONG EscPassThrough(GrPdev* pdev, const EscapeIo& io) {
  std::uint16_t count = 0;
  if (!io.in || io.inSize < sizeof count) return kEscapeFailed;
  std::memcpy(&count, io.in, sizeof count);
  if (count > io.inSize - sizeof count) return kEscapeFailed;
  return GrWritePassThrough(&pdev->stream, io.in + sizeof count, count) ? count : kEscapeFailed;
}

LONG EscLanguageName(GrPdev*, const EscapeIo& io) {
  if (!io.out || io.outSize < sizeof kLanguageName) return 0;
  std::memcpy(io.out, kLanguageName, sizeof kLanguageName);
  return 1;
}

LONG EscPrintArea(GrPdev* pdev, const EscapeIo& io) {
  std::int32_t area[4] = {pdev->printWidthDots, pdev->printLengthDots, 0, 0};
  if (!io.out || io.outSize < sizeof area) return 0;
  if (pdev->flags & GrFlagPageOpen) {
    area[2] = pdev->offsetXDots;
    area[3] = pdev->offsetYDots;
  }
  std::memcpy(io.out, area, sizeof area);
  return 1;
}

// Decimal digits only, a value the item offers.
LONG EscTelLine(GrPdev* pdev, const EscapeIo& io) {
  SettingsItem* item = CtxFindItem(pdev->settings, item::kdmTelLine);
  if (!io.in || !item) return 0;
  const char* text = reinterpret_cast<const char*>(io.in);
  std::size_t n = strnlen(text, io.inSize);
  if (n == 0 || n > 9) return 0;
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return 0;
    value = value * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (!CtxIsValueMapped(pdev->settings, item, value)) return 0;
  CtxWriteItemValue(pdev->settings, item, value);
  return 1;
}

LONG EscDefaultSource(GrPdev* pdev, const EscapeIo& io) {
  PutWord(io, CtxGetItemValue(pdev->settings, item::dmDefaultSource));
  return 1;
}
LONG EscPrnMethod(GrPdev* pdev, const EscapeIo& io) {
  return PutWord(io, CtxGetItemValue(pdev->settings, item::kdmPrnMethod)) ? 1 : 0;
}
LONG EscApiUseFlag(GrPdev* pdev, const EscapeIo& io) {
  return PutWord(io, CtxGetItemValue(pdev->settings, item::kdmAPIUseFlag)) ? 1 : 0;
}

// An absolute path (drive, colon, backslash) ending inside the input,
// shorter than the field and without control characters.
LONG EscSettingsIniPath(GrPdev* pdev, const EscapeIo& io) {
  SettingsContext* ctx = pdev->settings;
  if (!io.in || !ctx || !ctx->work) return 0;
  WCHAR path[kGrPathChars] = {};
  std::size_t units = std::min<std::size_t>(io.inSize / sizeof(WCHAR), kGrPathChars);
  std::size_t n = 0;
  for (; n < units; ++n) {
    std::memcpy(&path[n], io.in + n * sizeof(WCHAR), sizeof(WCHAR));
    if (path[n] == 0) break;
    if (path[n] < 0x20 || path[n] == 0x7F) return 0;
  }
  if (n == units) return 0;  // no terminator inside the input or the field
  bool drive = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
  if (n < 3 || !drive || path[1] != u':' || path[2] != u'\\') return 0;
  std::memcpy(ctx->work->settingsIniPath, path, (n + 1) * sizeof(WCHAR));
  return 1;
}

LONG EscTextTable(GrPdev*, const EscapeIo& io) {
  if (io.in) GrStoreEscapeTextTable(io.in, io.inSize);
  return 1;
}

LONG EscLibraryVersion(GrPdev*, const EscapeIo& io) {
  if (!io.out || io.outSize < sizeof kGrLibraryVersion) return 0;
  std::memcpy(io.out, kGrLibraryVersion, sizeof kGrLibraryVersion);
  return 1;
}

LONG EscOutputDllName(GrPdev* pdev, const EscapeIo& io) {
  if (!io.out || !pdev->spoolDllName) return 0;
  char name[kGrOutputDllNameMax] = {};
  ULONG chars = GrWideLength(pdev->spoolDllName);
  ULONG n = GrUnicodeToAnsi(name, sizeof name - 1, pdev->spoolDllName, chars * sizeof(WCHAR), kGrAnsiMode);
  if (io.outSize < n + 1) return 0;
  std::memcpy(io.out, name, n + 1);
  return 1;
}

struct EscapeRow {
  ULONG number;
  EscapeHandler handler;
};
constexpr EscapeRow kEscapes[] = {
    {GrEscQuerySupport, EscQuerySupport},     {GrEscSetCopyCount, EscSetCopyCount},
    {GrEscPassThrough, EscPassThrough},       {GrEscLanguageName, EscLanguageName},
    {GrEscPrintArea, EscPrintArea},           {GrEscTelLine, EscTelLine},
    {GrEscDefaultSource, EscDefaultSource},   {GrEscPrnMethod, EscPrnMethod},
    {GrEscSettingsIniPath, EscSettingsIniPath}, {GrEscTextTable, EscTextTable},
    {GrEscApiUseFlag, EscApiUseFlag},         {GrEscLibraryVersion, EscLibraryVersion},
    {GrEscOutputDllName, EscOutputDllName},
};

}  // namespace

bool GrIsEscapeSupported(const GrPdev* pdev, ULONG number) {
  switch (number) {
    case GrEscQuerySupport:
    case GrEscSetCopyCount:
    case GrEscLanguageName:
    case GrEscPrintArea:
    case GrEscLibraryVersion:
    case GrEscOutputDllName:
      return true;
    case GrEscPassThrough:
      return pdev->passThrough != 0;
    default:
      return number >= GrEscUserCode && number <= GrEscApiUseFlag;
  }
}

int GrWritePassThrough(GrOutputStream* stream, const void* bytes, std::size_t count) {
  if (!CmdFlushPageBuffer(stream)) return 0;
  return count == 0 || SplWriteBytes(stream, bytes, count) ? 1 : 0;
}

ULONG DrvEscape(SURFOBJ* pso, ULONG number, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev || !GrIsEscapeSupported(pdev, number)) return 0;
  EscapeIo io{pvIn ? cjIn : 0, cjIn ? static_cast<const BYTE*>(pvIn) : nullptr, pvOut ? cjOut : 0,
              cjOut ? static_cast<BYTE*>(pvOut) : nullptr};
  LONG result = 0;
  // The setting escapes share one handler; the others have a row each.
  auto row =
      std::find_if(std::begin(kEscapes), std::end(kEscapes), [&](const EscapeRow& r) { return r.number == number; });
  if (row != std::end(kEscapes))
    result = row->handler(pdev, io);
  else
    result = EscSetting(pdev, number, io);
  return static_cast<ULONG>(result);
}

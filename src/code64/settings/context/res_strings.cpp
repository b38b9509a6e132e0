// Resource strings, their decorations and fixed-point number texts.
#include "code64/settings/context/res_strings.h"

#include <cstdio>
#include <iterator>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/text_helpers.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/context/units.h"
#include "platform/files/files.h"
#include "platform/modules/resources.h"
#include "platform/text/text.h"

namespace {

// Pages whose custom-size ranges the range texts show.
constexpr std::uint16_t kPageFreeSize = 1017;
constexpr std::uint16_t kPageInputFreeSize = 1041;

constexpr std::uint32_t kStringFreeSizeSlot1 = 109;
constexpr std::uint32_t kStringFreeSizeSlot10 = 118;
constexpr int kCustomMediaNameChars = 257;  // 256 characters and the terminator
constexpr int kBuildFeatureCustomMedia = 5;
constexpr int kFeatureBitCustomMedia = 12;
constexpr std::uint32_t kModelFlagCustomMedia = 1;


// Copies src over dst, cut to capacity (always terminated).
void CopyBounded(WCHAR* dst, int capacity, const WCHAR* src) {
  int i = 0;
  for (; src[i] != 0 && i + 1 < capacity; ++i) dst[i] = src[i];
  dst[i] = 0;
}

// Appends src to the text in dst, cut to capacity.
void AppendBounded(WCHAR* dst, int capacity, const WCHAR* src) {
  auto n = static_cast<int>(plat::WLen(dst));
  if (n + 1 >= capacity) return;
  CopyBounded(dst + n, capacity - n, src);
}

// Widens a plain ASCII text.
void WidenAscii(WCHAR* dst, int capacity, const char* src) {
  int i = 0;
  for (; src[i] != 0 && i + 1 < capacity; ++i) dst[i] = static_cast<unsigned char>(src[i]);
  dst[i] = 0;
}

std::int32_t Raw(SettingsContext* ctx, std::uint16_t id) { return static_cast<std::int32_t>(CtxGetItemValue(ctx, id)); }


// Kind 2: " (width x length unit)" after the slot name or the loaded text.
void DecoratePaperSize(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity) {
  bool mm = CtxIsDspUnitMm(ctx) != 0;
  std::int32_t width = 0;
  std::int32_t length = 0;
  if (stringId >= kStringFreeSizeSlot1 && stringId <= kStringFreeSizeSlot10) {
    if (ctx->work == nullptr) return;
    const FreeSizeSlot& slot = ctx->work->freeSizeSlots[stringId - kStringFreeSizeSlot1];
    StrAnsiToWideN(buffer, static_cast<std::size_t>(capacity), slot.userName, sizeof slot.userName);
    // Sizes outside the model's limits for the slot's tray show clamped.
    std::int32_t limits[2][2] = {};
    std::int32_t sizes[2] = {slot.width, slot.length};
    for (int lengthFlag = 0; lengthFlag < 2; ++lengthFlag) {
      std::int32_t& v = sizes[lengthFlag];
      std::int32_t* lim = limits[lengthFlag];
      if (SeamGetFreeSizeLimits(ctx, slot.tray, slot.orientation, &lim[0], &lim[1], lengthFlag)) {
        if (v > lim[1]) {
          v = lim[1];
        } else if (v < lim[0]) {
          v = lim[0];
        }
      }
    }
    width = CtxItemToDisplayUnits(ctx, 0, sizes[0]);
    length = CtxItemToDisplayUnits(ctx, 0, sizes[1]);
  } else {
    bool paper = stringId == 752 || stringId == 13379;
    width = CtxItemToDisplayUnits(ctx, paper ? item::kdmPaperFreeSizeWidth : item::kdmPrintFreeSizeWidth, 0);
    length = CtxItemToDisplayUnits(ctx, paper ? item::kdmPaperFreeSizeLength : item::kdmPrintFreeSizeLength, 0);
  }
  // Two 10-digit numbers and their marks: 48 bytes are plenty.
  char numbers[48];
  if (mm) {
    std::snprintf(numbers, sizeof numbers, "(%d.%01d x %d.%01d", width / 10, width % 10, length / 10, length % 10);
  } else {
    std::snprintf(numbers, sizeof numbers, "(%d.%02d x %d.%02d", width / 100, width % 100, length / 100,
                  length % 100);
  }
  // The suffix: numbers, unit name (at most 15 characters) and ")".
  WCHAR suffix[48 + kUnitNameChars + 2];
  WidenAscii(suffix, 48, numbers);
  WCHAR unit[kUnitNameChars];
  ResLoadString(ctx, mm ? kStringUnitMm : kStringUnitInch, unit, kUnitNameChars, 0);
  AppendBounded(suffix, static_cast<int>(std::size(suffix)), unit);
  AppendBounded(suffix, static_cast<int>(std::size(suffix)), u")");
  // The comma goes into the numbers only, so a "." in a slot name stays even
  // when the text is cut short.
  if (ResIsDecimalCommaLanguage(ctx)) ResSwapDecimalPoints(suffix);
  AppendBounded(buffer, capacity, suffix);
}

// The format with its first two "%s" replaced by a and b; every other
// character, "%" included, is copied as it stands. Cut to capacity.
void FillTwoPlaceholders(const WCHAR* format, const WCHAR* a, const WCHAR* b, WCHAR* out, int capacity) {
  const WCHAR* args[2] = {a, b};
  int used = 0;
  out[0] = 0;
  WCHAR one[2] = {0, 0};
  for (const WCHAR* p = format; *p != 0; ++p) {
    if (used < 2 && p[0] == u'%' && p[1] == u's') {
      AppendBounded(out, capacity, args[used++]);
      ++p;
    } else {
      one[0] = *p;
      AppendBounded(out, capacity, one);
    }
  }
}

// Kind 5: the allowed range of a custom size on the page that shows it.
void DecorateSizeRange(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity) {
  bool mm = CtxIsDspUnitMm(ctx) != 0;
  auto* format = static_cast<WCHAR*>(MemAllocZero(kScratchTextChars * sizeof(WCHAR)));
  auto* minText = static_cast<WCHAR*>(MemAllocZero(kNumberTextChars * sizeof(WCHAR)));
  auto* maxText = static_cast<WCHAR*>(MemAllocZero(kNumberTextChars * sizeof(WCHAR)));
  if (format != nullptr && minText != nullptr && maxText != nullptr) {
    // A format that filled the buffer was cut when it was loaded: fill the
    // whole format and cut the result instead.
    CopyBounded(format, kScratchTextChars, buffer);
    if (static_cast<int>(plat::WLen(buffer)) + 1 >= capacity && ctx->resDll != nullptr) {
      LoadStringW(ctx->resDll, stringId, format, kScratchTextChars);
    }
    auto page = static_cast<std::uint16_t>(ctx->dialogId & 0xFFFF);
    std::uint16_t trayItem = 0;
    std::uint16_t orientItem = 0;
    if (page == kPageFreeSize) {
      trayItem = item::wdmFreeSizeTray;
      orientItem = item::wdmFreeSizeOrient;
    } else if (page == kPageInputFreeSize) {
      bool paper = Raw(ctx, item::wdmInputFreeSizeType) == 1;
      trayItem = paper ? item::kdmPaperFreeSizeTray : item::kdmPrintFreeSizeTray;
      orientItem = paper ? item::kdmPaperFreeSizeOrient : item::kdmPrintFreeSizeOrient;
    }
    if (trayItem == 0) {
      const WCHAR* zero = mm ? u"0" : u"0.00";
      CopyBounded(minText, kNumberTextChars, zero);
      CopyBounded(maxText, kNumberTextChars, zero);
    } else {
      int lengthFlag = stringId == 13273 || stringId == 13274 ? 1 : 0;
      std::int32_t lim[2] = {0, 0};
      if (!SeamGetFreeSizeLimits(ctx, Raw(ctx, trayItem), Raw(ctx, orientItem), &lim[0], &lim[1], lengthFlag)) {
        lim[0] = 0;
        lim[1] = 0;
      }
      WCHAR* texts[2] = {minText, maxText};
      for (int i = 0; i < 2; ++i) {
        ResFormatFixedPoint(texts[i], mm ? 10 : 100, CtxItemToDisplayUnits(ctx, 0, lim[i]), ctx, kNumberTextChars);
        // Whole millimetres show without their ".0".
        std::size_t n = plat::WLen(texts[i]);
        if (mm && n >= 2 && texts[i][n - 1] == u'0') texts[i][n - 2] = 0;
      }
    }
    FillTwoPlaceholders(format, minText, maxText, buffer, capacity);
  }
  MemFree(format);
  MemFree(minText);
  MemFree(maxText);
}

// Kind 6: the user's custom media name in place of the loaded text.
void DecorateCustomMedia(SettingsContext* ctx, std::uint16_t itemId, WCHAR* buffer, int capacity) {
  if (!EnvIsFeatureOn(ctx, kBuildFeatureCustomMedia) || !EnvTestFeatureBit(kFeatureBitCustomMedia) ||
      !EnvTestModelFlag(ctx, kModelFlagCustomMedia)) {
    return;
  }
  WCHAR name[kCustomMediaNameChars] = {};
  if (CtxGetItemText(ctx, CtxFindItem(ctx, itemId), name, kCustomMediaNameChars) == nullptr || name[0] == 0) return;
  if (CtxGetLibraryHost() == CtxLibraryHost::Api) {
    // Applications get the name as ANSI text of fewer bytes than the
    // capacity, never with half a double-byte character.
    char ansi[kCustomMediaNameChars * 2];
    StrWideToAnsi(ansi, name, capacity < static_cast<int>(sizeof ansi) ? capacity : static_cast<int>(sizeof ansi));
    StrAnsiToWide(buffer, ansi, capacity);
    return;
  }
  CopyBounded(buffer, capacity, name);
}

}  // namespace

const DecorationRow* ResFindDecoration(std::uint32_t stringId) {
  for (const DecorationRow* r = ResGetDecorationTable(); r->stringId != 0; ++r) {
    if (r->stringId == stringId) return r;
  }
  return nullptr;
}

void ResLoadString(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity, int decorate) {
  if (buffer == nullptr || capacity < 1) return;
  buffer[0] = 0;
  HMODULE module = ResLoadResourceDll(ctx);
  if (module == nullptr) return;
  LoadStringW(module, stringId, buffer, capacity);
  if (decorate) ResDecorateString(ctx, stringId, buffer, capacity);
}

void ResDecorateString(SettingsContext* ctx, std::uint32_t stringId, WCHAR* buffer, int capacity) {
  if (ctx == nullptr || buffer == nullptr || capacity < 1) return;
  const DecorationRow* row = ResFindDecoration(stringId);
  if (row == nullptr) return;
  switch (row->kind) {
    case DecorationKind::AppendItemText: {
      WCHAR text[kScratchTextChars] = {};
      CtxGetItemText(ctx, CtxFindItem(ctx, row->itemId), text, kScratchTextChars);
      AppendBounded(buffer, capacity, u":");
      AppendBounded(buffer, capacity, text);
      break;
    }
    case DecorationKind::PaperSize:
      DecoratePaperSize(ctx, stringId, buffer, capacity);
      break;
    case DecorationKind::UnitName: {
      WCHAR unit[kUnitNameChars];
      ResLoadString(ctx, CtxIsDspUnitMm(ctx) ? kStringUnitMm : kStringUnitInch, unit, kUnitNameChars, 0);
      CopyBounded(buffer, capacity, unit);
      break;
    }
    case DecorationKind::ModuleText: {
      auto* text = static_cast<WCHAR*>(MemAllocZero(kScratchTextChars * sizeof(WCHAR)));
      if (text == nullptr) break;
      CopyBounded(text, kScratchTextChars, buffer);
      // The module may rewrite the text in place, within the capacity.
      UcfModuleTextEvent event{stringId, text, kScratchTextChars};
      SeamSendEvent(ctx, UcfEvModuleText, &event);
      text[kScratchTextChars - 1] = 0;
      CopyBounded(buffer, capacity, text);
      MemFree(text);
      break;
    }
    case DecorationKind::SizeRange:
      DecorateSizeRange(ctx, stringId, buffer, capacity);
      break;
    case DecorationKind::CustomMedia:
      DecorateCustomMedia(ctx, row->itemId, buffer, capacity);
      break;
  }
}

void ResFormatFixedPoint(WCHAR* buffer, std::int32_t divisor, std::int32_t value, SettingsContext* ctx,
                         int capacity) {
  if (buffer == nullptr || capacity < 1) return;
  int decimals = 0;
  for (std::int32_t d = divisor; d > 1; d /= 10) ++decimals;
  // A sign, 10 digits, the mark and 4 decimals: 24 bytes are plenty.
  char text[24];
  if (decimals >= 1 && decimals <= 4) {
    static constexpr std::int64_t kPowers[5] = {1, 10, 100, 1000, 10000};
    std::int64_t v = value;
    std::int64_t mag = v < 0 ? -v : v;
    std::snprintf(text, sizeof text, "%s%lld.%0*lld", v < 0 ? "-" : "", static_cast<long long>(mag / kPowers[decimals]),
                  decimals, static_cast<long long>(mag % kPowers[decimals]));
  } else {
    std::snprintf(text, sizeof text, "%d", value);
  }
  WidenAscii(buffer, capacity, text);
  if (ResIsDecimalCommaLanguage(ctx)) {
    for (WCHAR* p = buffer; *p != 0; ++p) {
      if (*p == u'.') *p = u',';
    }
  }
}

void ResSwapDecimalPoints(WCHAR* text) {
  if (text == nullptr) return;
  for (std::size_t i = plat::WLen(text); i-- > 0;) {
    if (text[i] == u'(') break;
    if (text[i] == u'.') text[i] = u',';
  }
}

int ResOpenBitmapFile(const WCHAR* path, HANDLE* file) {
  if (file != nullptr) *file = INVALID_HANDLE_VALUE;
  if (path == nullptr || file == nullptr) return 0;
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  // The info header's size field follows the 14-byte file header.
  BYTE size[4] = {};
  DWORD read = 0;
  if (SetFilePointer(h, 14, nullptr, FILE_BEGIN) == 14 && ReadFile(h, size, 4, &read, nullptr) && read == 4 &&
      (size[0] | size[1] << 8 | size[2] << 16 | static_cast<DWORD>(size[3]) << 24) == 40) {
    *file = h;
    return 1;
  }
  CloseHandle(h);
  return 0;
}

void CtxSetItemOrString(SettingsContext* ctx, std::uint16_t id, std::uint64_t value) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (item == nullptr) return;
  if (!IsTextKind(ItemTypeKind(item->type))) {
    CtxWriteItemValueId(ctx, item, value);
    return;
  }
  if (ctx->work == nullptr) return;
  WCHAR* scratch = ctx->work->scratchText;
  ResLoadString(ctx, static_cast<std::uint32_t>(value), scratch, static_cast<int>(std::size(ctx->work->scratchText)), 1);
  CtxSetItemText(ctx, item, scratch);
}

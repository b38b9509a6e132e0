// The get handlers of the text-bearing records: header and footer (47),
// copy protection (55) and a preset's name and comment (56).
#include <string>

#include "api_levels.h"
#include "api_status_get.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "kvdlexc.h"

namespace {

// Fills records that mix numbers with fixed-size ANSI text fields, returning the size or -1, with
// a null record as a size query. Header, footer and copy protection take their texts from settings
// through StCopyText, after clearing the field so that no old bytes trail a shorter text. The
// preset getter instead reads stored printer values, which CopyStoredText converts. It also takes
// input from the record, whose number field selects the preset.
constexpr std::uint32_t kNoPreset = 255;
constexpr std::int32_t kPresetRecord = static_cast<std::int32_t>(sizeof(KvdlPresetRecord));
constexpr std::int32_t kCopyProtectRecord = static_cast<std::int32_t>(sizeof(KvdlCopyProtectRecord));
// Number 0, the current preset, is refused up to and including this level, so it works from level
// 14.
constexpr std::int32_t kCurrentPresetLevel = 13;

bool On(SettingsContext* ctx, std::uint16_t setting) { return CtxGetItemValue(ctx, setting) != 0; }
bool HasCount(std::int32_t count) { return count != -1 && count != 0; }

// A stored text into an ANSI field with every backslash-n made CR LF; left
// out (the field cleared) when it does not fit with its NUL.
void CopyStoredText(const std::u16string& text, char* field, std::size_t size) {
  // A stored a, backslash, n, b becomes a, CR, LF, b. A backslash at the very end has no partner
  // and is copied as it stands.
  std::u16string wide;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && text[i + 1] == u'n') {
      wide += u"\r\n";
      ++i;
    } else {
      wide += text[i];
    }
  }
  // Clearing comes first so that each early return below leaves an empty string.
  std::memset(field, 0, size);
  if (wide.empty()) return;
  // Length -1 makes the count include the NUL, so comparing n with the field size covers the
  // terminator as well. A text that is too long is dropped whole, which avoids cutting a
  // multi-byte character in half.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0 || static_cast<std::size_t>(n) > size) return;
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, field, n, nullptr, nullptr);
}

}  // namespace

std::int32_t StGetHeaderFooter(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1 || record == nullptr) return size;
  // The version 2 type serves both versions, but order may be written only from version 2: the
  // shipped size of version 1 is 104 bytes against 108.
  auto* r = static_cast<KvdlHeaderFooterRecordV2*>(record);
  std::uint32_t flags = 0;
  // Depends on three consecutive setting ids; the first and third switched on give 1 + 4 = 5.
  for (std::uint16_t i = 0; i < 3; ++i)
    if (On(ctx, static_cast<std::uint16_t>(item::kdmHFFuncSelectDate + i))) flags |= 1u << i;
  r->v1.flags = flags;
  StClear(record, offsetof(KvdlHeaderFooterRecordV1, fontName), sizeof r->v1.fontName);
  StCopyText(ctx, item::kdmHFFontName, record, offsetof(KvdlHeaderFooterRecordV1, fontName), sizeof r->v1.fontName, 31);
  r->v1.fontSize = StValue(ctx, item::kdmHFFontPoint);
  // Walks six adjacent fields of the record alongside six adjacent setting ids, so neither the
  // struct nor the ids may be reordered alone.
  std::uint32_t* positions = &r->v1.datePosition;
  for (std::uint16_t i = 0; i < 6; ++i)
    positions[i] = StValue(ctx, static_cast<std::uint16_t>(item::kdmHFDatePosi + i));
  StClear(record, offsetof(KvdlHeaderFooterRecordV1, text), sizeof r->v1.text);
  StCopyText(ctx, item::kdmHFString, record, offsetof(KvdlHeaderFooterRecordV1, text), sizeof r->v1.text, 35);
  if (version >= 2) r->order = HasCount(StAskCount(ctx, 79)) ? StValue(ctx, item::kdmHFFuncSelectOrder) : 0;
  return size;
}

std::int32_t StGetCopyProtect(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (!HasCount(StAskCount(ctx, 84))) return -1;
  if (record == nullptr) return kCopyProtectRecord;
  auto* r = static_cast<KvdlCopyProtectRecord*>(record);
  StClear(record, offsetof(KvdlCopyProtectRecord, text), sizeof r->text);
  // The text is copied before the mode is worked out, because the mode depends on whether there
  // was any.
  const bool hasText = StCopyText(ctx, item::kdmCopyProtectChar, record, offsetof(KvdlCopyProtectRecord, text),
                                  sizeof r->text, sizeof r->text - 1) != 0;
  const bool guard = On(ctx, item::kdmCopyProtectFuncSelectCopyGuard);
  // Guard with text is 3, text alone 2, guard alone 1. With copy protection off it stays 0
  // whatever the other two say.
  std::uint32_t mode = 0;
  if (On(ctx, item::kdmFuncSelectCopyProtect)) {
    if (guard && hasText) mode = 3;
    else if (!guard && hasText) mode = 2;
    else if (guard) mode = 1;
  }
  r->mode = mode;
  r->colour = StValue(ctx, item::kdmCopyProtectColor);
  r->density = StValue(ctx, item::kdmCopyProtectDensity);
  r->tileMask = On(ctx, item::kdmCopyProtectFuncSelectMaskPattern) ? StValue(ctx, item::kdmCopyProtectTileMask) : 0;
  r->reserved514 = StValue(ctx, item::kdmCopyProtectFuncSelectSwitchPattern);
  StClear(record, offsetof(KvdlCopyProtectRecord, fontName), sizeof r->fontName);
  StCopyText(ctx, item::kdmCopyProtectFontName, record, offsetof(KvdlCopyProtectRecord, fontName), sizeof r->fontName,
             sizeof r->fontName - 1);
  r->fontSize = StValue(ctx, item::kdmCopyProtectFontPoint);
  r->fontStyle = StValue(ctx, item::kdmCopyProtectFontStyle);
  r->angle = StValue(ctx, item::kdmCopyProtectAngle);
  // Repeating replaces the stored position with 64.
  r->position = On(ctx, item::kdmCopyProtectFuncSelectRepeat) ? 64 : StValue(ctx, item::kdmCopyProtectPosi);
  r->linePitch = StValue(ctx, item::kdmCopyProtectLinePitch);
  r->reverse = StValue(ctx, item::kdmCopyProtectFuncSelectReverse);
  // Outline is asked first and wins when white background is on too.
  r->outline = On(ctx, item::kdmCopyProtectFuncSelectOutline)           ? 3
               : On(ctx, item::kdmCopyProtectFuncSelectWhiteBackground) ? 255
                                                                        : 0;
  return kCopyProtectRecord;
}

std::int32_t StGetPreset(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  if (!HasCount(StAskCount(ctx, 85))) return -1;
  // Version 1 skips the size lookup; its entry in the shipped version table is {0, 0}.
  if (version >= 2 && ApiStatusVersionSize(ctx, statusId, version) == -1) return -1;
  if (record == nullptr) return kPresetRecord;
  auto* r = static_cast<KvdlPresetRecord*>(record);
  r->version = version;
  auto number = static_cast<std::int32_t>(r->number);
  if (number == 0) {
    if (ApiGetCurrentLevel() <= kCurrentPresetLevel) {
      ApiStatusFail(ctx, KvdlErrInvalidValue);
      return -1;
    }
    // No preset selected: nothing to read.
    if (CtxGetItemValueId(ctx, item::kdmPresetNo) == kNoPreset) return kPresetRecord;
    // The setting counts from 0 and the record from 1: a stored 4 becomes 5 here, and the key
    // below subtracts 1 again.
    number = static_cast<std::int32_t>(StValue(ctx, item::kdmPresetNo)) + 1;
  }
  if (number < 0 || number > PrsGetPresetCount(ctx)) {
    ApiStatusFail(ctx, KvdlErrInvalidValue);
    return -1;
  }
  // Number 255 stands for no preset, so name and comment are left as they were passed in.
  if (static_cast<std::uint32_t>(number) == kNoPreset) return kPresetRecord;
  WCHAR key[kStoredKeyChars] = {};
  // Part 1 is the name and part 2 the comment. Both share one key buffer, so each format must
  // directly precede its read.
  PrsFormatPresetKey(key, number - 1, 1);
  CopyStoredText(PrsReadPrinterValue(ctx, key), r->name, sizeof r->name);
  PrsFormatPresetKey(key, number - 1, 2);
  CopyStoredText(PrsReadPrinterValue(ctx, key), r->comment, sizeof r->comment);
  return kPresetRecord;
}

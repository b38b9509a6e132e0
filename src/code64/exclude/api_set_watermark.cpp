// The API's working watermark (status 16 and selector 247 of status 50),
// stored as watermark 256 with the context's settings put back afterwards,
// and copy protection (status 55).
#include <cstring>

#include "api_caps_dispatch.h"
#include "api_driver_ini.h"
#include "api_levels.h"
#include "api_rules.h"
#include "api_set_layout.h"
#include "api_set_working.h"
#include "api_tables.h"
#include "api_text.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/model_records.h"
#include "kvdlexc.h"

namespace {

// Watermark settings.

// Watermark kinds.
enum WmKind : std::uint32_t { kKindText = 1, kKindBitmap = 2, kKindOverlay = 3, kKindSecurity = 128 };
constexpr std::uint32_t kRepeatedPosition = 64;
// Capabilities 77 and 78 are asked only for text and bitmap records of version 3 or later; 32
// supplies the list that a stored watermark number is checked against.
constexpr std::uint32_t kCapsStampKinds = 77, kCapsStampOrder = 78, kCapsStamps = 32;
constexpr std::int32_t kLevelSecurity = 3;
constexpr std::uint32_t kFunc1SecurityPattern = 0x1;
constexpr std::uint32_t kWorkingWatermark = 256;

// The record's text fields.
constexpr std::size_t kWmTextOffset = 44, kWmTextField = 33;
// Each field size counts the closing NUL, and the fields follow one another without a gap: 44 + 33
// = 77, 77 + 32 = 109, and 109 + 263 = 372, where the line pitch is read. Changing one size means
// moving every later offset.
constexpr std::size_t kWmFontOffset = 77, kWmFontField = 32;
constexpr std::size_t kWmPathOffset = 109, kWmPathField = 263;
constexpr std::size_t kSecurityPathChars = 32;

std::uint32_t U32(const void* record, std::size_t offset) { return SetRecU32(record, offset); }
// The value is unsigned, so a caller's -1 arrives as 4294967295 and is refused with the rest above
// 1.
bool Flag(std::uint32_t v) { return v <= 1; }
bool Allowed(std::uint16_t setting, std::uint32_t v) {
  return TblIsValueAllowed(static_cast<std::int16_t>(setting), static_cast<std::int32_t>(v)) == 1;
}

// A text field of the record, or null with the refusal's code set: 11 for
// a control byte, the transaction's 7 for a field without its NUL.
const char* FieldText(SettingsContext* ctx, const void* record, std::size_t offset, std::size_t size) {
  const char* text = ApiSetRecordText(record, offset, size);
  // A NUL inside the field means the text did end in time, so the null answer must come from its
  // bytes. Without one, the code already set for the transaction is left alone.
  if (text == nullptr && std::memchr(static_cast<const char*>(record) + offset, 0, size) != nullptr)
    ApiSetRefuse(ctx, KvdlErrBadCharacters);
  return text;
}

// Writes an ANSI text (at most a path's length, checked by the caller's
// field size) into a text setting.
void PutText(SettingsContext* ctx, std::uint16_t setting, const char* text) {
  WCHAR wide[kMaxPathChars + 1] = {};
  // The length -1 makes the closing NUL part of the conversion, so a text without characters still
  // counts 1 and gets stored. A result of 0 means the conversion failed, and the setting then
  // keeps its former value.
  if (MultiByteToWideChar(CP_ACP, 0, text, -1, wide, kMaxPathChars + 1) == 0) return;
  if (SettingsItem* item = CtxFindItem(ctx, setting)) CtxSetItemText(ctx, item, wide);
}

// The red, green and blue of a colour index into the three settings after
// first; nothing when the index has no row.
void PutColour(SettingsContext* ctx, std::uint16_t first, std::uint32_t index) {
  // The targets are found by arithmetic on the id, so the red, green and blue settings must stay
  // at first + 1, + 2 and + 3. The first row with the index wins.
  const ApiTables* t = ApiTablesInUse();
  for (int i = 0; i < t->colourCount; ++i) {
    const WatermarkColourRow& c = t->colours[i];
    if (c.index != index) continue;
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(first + 1), c.red);
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(first + 2), c.green);
    CtxSetItemValue(ctx, static_cast<std::uint16_t>(first + 3), c.blue);
    return;
  }
}

// Which printer-stamp kinds capability 77 lists: 1 and 2. False when its
// list cannot be had (code 100).
struct StampKinds {
  bool text = false;
  bool bitmap = false;
};
bool ReadStampKinds(SettingsContext* ctx, StampKinds* kinds) {
  // The first call passes no list and only learns the count; the second fills a list of that size.
  // A count of 0 or less is no failure: both kinds stay false and the watermark is handled without
  // a printer stamp.
  const std::int32_t count = CapsAsk(ctx, kCapsStampKinds, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  if (count <= 0) return true;
  auto* list = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::uint32_t)));
  if (list == nullptr) return ApiSetRefuse(ctx, KvdlErrGeneral), false;
  const std::int32_t got = CapsAsk(ctx, kCapsStampKinds, list, count, CapsAskRules::Dispatch);
  // Both limits are needed: got may differ from the count asked for earlier, and only count
  // entries were allocated. A negative got skips the loop.
  for (std::int32_t i = 0; i < got && i < count; ++i) {
    kinds->text |= list[i] == kKindText;
    kinds->bitmap |= list[i] == kKindBitmap;
  }
  MemFree(list);
  return true;
}

// The model's range of a numeric setting holds v.
bool InRange(SettingsContext* ctx, std::uint16_t setting, std::uint32_t v) {
  NumericValueRecord range{};
  if (!MdlReadNumericRecord(ApiGetEffectiveNode(setting, ctx), &range)) return false;
  // The value is read as signed before the comparison, so 0xFFFFFFFF is tested as -1 and passes
  // only if the range reaches below zero. Both ends of the range are included.
  const auto s = static_cast<std::int64_t>(static_cast<std::int32_t>(v));
  return s >= range.minimum && s <= range.maximum;
}

}  // namespace

// Works in two stages: the record is checked field by field, then its values are put into the
// context under an undo scope and saved from there. Apart from the two texts cleared early, no
// setting is written before every check has passed. A new field therefore needs its check in the
// first stage and its store in the second, under the same condition.
std::int32_t ApiSetWorkingWatermark(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::uint32_t k = U32(record, 4);
  StampKinds kinds;
  // For older versions and other kinds the list is not asked for, and both flags stay false, which
  // switches off the stamp handling further down.
  if (version >= 3 && (k == kKindText || k == kKindBitmap) && !ReadStampKinds(ctx, &kinds)) return -1;

  if (!Allowed(item::kdmWmKind, k)) return -1;
  // All three fields are checked whatever the kind, so even an overlay record needs a properly
  // ended text and font.
  const char* text = FieldText(ctx, record, kWmTextOffset, kWmTextField);
  const char* font = FieldText(ctx, record, kWmFontOffset, kWmFontField);
  const char* path = FieldText(ctx, record, kWmPathOffset, kWmPathField);
  if (text == nullptr || font == nullptr || path == nullptr) return -1;
  // Kind 128 needs level 3, a record of version 2 or later and bit 0 of the ini flags. The ini is
  // read last, only when the other two hold.
  if (k == kKindSecurity && (ApiGetCurrentLevel() < kLevelSecurity || version < 2 ||
                             (ApiGetFunc1Flags(ctx) & kFunc1SecurityPattern) == 0))
    return -1;
  // A security pattern with a text draws the text as a text watermark does.
  const bool patterned = k == kKindSecurity && text[0] != '\0';
  // This decides whether font, colour, density and angle matter at all. A security record without
  // a text skips those checks and stores.
  const bool drawn = k == kKindText || patterned;

  // The texts the working watermark does not carry stay empty in the context.
  PutText(ctx, item::wdmWmChar, "");
  PutText(ctx, item::wdmWmImage, "");

  const std::uint32_t position = U32(record, 8), angle = U32(record, 40), size = U32(record, 36);
  std::uint32_t colour = U32(record, 28);
  if ((k == kKindText || k == kKindBitmap || patterned) && !Allowed(item::wdmWmPosi, position)) return -1;
  if (((k >= kKindText && k <= kKindOverlay) || patterned) && !Flag(U32(record, 12))) return -1;
  if (!Flag(U32(record, 16))) return -1;
  if (drawn) {
    if (!Allowed(item::wdmWmFontStyle, U32(record, 20)) || !Allowed(item::wdmWmEffect, U32(record, 24))) return -1;
    if (k == kKindText && version >= 3 && kinds.text) {
      // The printer draws the stamp in its own colour.
      colour = 0;
      // The record is changed along with the local colour, and it stays changed if a later check
      // refuses.
      std::memset(static_cast<std::uint8_t*>(record) + 28, 0, sizeof(std::uint32_t));
    } else if (patterned ? (colour != 0 && colour != 4 && colour != 5) : !Allowed(item::wdmWmColor, colour)) {
      // A patterned text may only use colours 0, 4 and 5; a plain text may use what the table
      // allows for the setting.
      return -1;
    }
    if (U32(record, 32) > 100) return -1;
  }
  // The field at 36 has two meanings: a font size from 6 to 999 for a drawn text, and a scale from
  // 30 to 999 for a bitmap. A value of 20 is thus fine for text and refused for a bitmap.
  if (drawn && (size < 6 || size > 999)) return -1;
  if (k == kKindBitmap && (size < 30 || size > 999)) return -1;
  if (drawn) {
    if (angle > 359) return -1;
    if (k == kKindText && text[0] == '\0') return -1;
    if (font[0] == '\0' || ApiIsFontInstalled(ctx, font) != 1) return ApiSetRefuse(ctx, KvdlErrFontMissing);
  }
  if ((k == kKindBitmap || k == kKindOverlay) &&
      (path[0] == '\0' || ApiIsValidFileRef(ctx, static_cast<int>(k), path) != 1))
    return ApiSetRefuse(ctx, KvdlErrBadFile);
  // The security path is only measured here, not looked up as a file: 32 characters pass, 33 do
  // not, and an empty path is accepted.
  if (k == kKindSecurity && std::strlen(path) > kSecurityPathChars) return -1;
  // A placed watermark turns only in the middle or repeated.
  if (drawn && position != 0 && position != kRepeatedPosition && angle != 0) return -1;
  if (patterned) {
    // The word at 396 is missing from these checks because only its lowest bit is used when it is
    // stored.
    if (U32(record, 372) >= 1000 || !Allowed(item::wdmWmTextPattern, U32(record, 376)) ||
        !Allowed(item::wdmWmTilePattern, U32(record, 380)) || !Allowed(item::wdmWmTileColor, U32(record, 384)) ||
        U32(record, 388) > 100 || !Allowed(item::wdmWmTileMask, U32(record, 392)))
      return -1;
  }
  if (k == kKindSecurity && !Allowed(item::wdmWmSecretPattern, U32(record, 400))) return -1;
  // The printer must list the record's own kind. If it lists only bitmaps, a text record has its
  // word at 412 neither checked nor stored.
  const bool twoPlane = version >= 3 && ((k == kKindText && kinds.text) || (k == kKindBitmap && kinds.bitmap));
  if (twoPlane && !Flag(U32(record, 412))) return -1;
  const bool order = version >= 3 && (k == kKindText || k == kKindBitmap) &&
                     ApiSetCapabilityOpen(ctx, kCapsStampOrder);
  if (order && !Flag(U32(record, 416))) return -1;

  // The settings are written only to be saved as watermark 256, then put back.
  PrsUndoScope keep(ctx);
  CtxSetItemValue(ctx, item::kdmWmKind, k);
  if (drawn) CtxSetItemValue(ctx, item::wdmWmUnit, 0);
  if (k == kKindText || k == kKindBitmap || patterned) CtxSetItemValue(ctx, item::wdmWmPosi, position);
  CtxSetItemValue(ctx, item::wdmWmOpaque, U32(record, 12));
  CtxSetItemValue(ctx, item::wdmWmPage, U32(record, 16));
  // Start and end page are fixed at 1; no record field supplies them.
  CtxSetItemValue(ctx, item::wdmWmStartPage, 1);
  CtxSetItemValue(ctx, item::wdmWmEndPage, 1);
  if (drawn) {
    CtxSetItemValue(ctx, item::wdmWmFontStyle, U32(record, 20));
    CtxSetItemValue(ctx, item::wdmWmEffect, U32(record, 24));
    CtxSetItemValue(ctx, item::wdmWmColor, colour);
    PutColour(ctx, item::wdmWmColor, colour);
    CtxSetItemValue(ctx, item::wdmWmDensity, U32(record, 32));
    CtxSetItemValue(ctx, item::wdmWmFontPoint, size);
    CtxSetItemValue(ctx, item::wdmWmAngle, angle);
    PutText(ctx, item::wdmWmChar, text);
    PutText(ctx, item::wdmWmFontName, font);
  }
  if (k == kKindBitmap) CtxSetItemValue(ctx, item::wdmWmFontScale, size);
  // A text watermark leaves the image setting as it was cleared above.
  if (k == kKindBitmap || k == kKindOverlay || k == kKindSecurity) PutText(ctx, item::wdmWmImage, path);
  if (patterned) {
    CtxSetItemValue(ctx, item::wdmWmLinePitch, U32(record, 372));
    CtxSetItemValue(ctx, item::wdmWmTextPattern, U32(record, 376));
    CtxSetItemValue(ctx, item::wdmWmTilePattern, U32(record, 380));
    CtxSetItemValue(ctx, item::wdmWmTileColor, U32(record, 384));
    PutColour(ctx, item::wdmWmTileColor, U32(record, 384));
    CtxSetItemValue(ctx, item::wdmWmTileDensity, U32(record, 388));
    CtxSetItemValue(ctx, item::wdmWmTileMask, U32(record, 392));
    // Bit 0 alone decides, and on is stored as 2, not 1: a word of 3 gives 2, a word of 4 gives 0.
    CtxSetItemValue(ctx, item::wdmWmTileRotate, (U32(record, 396) & 1) != 0 ? 2 : 0);
  }
  if (k == kKindSecurity) {
    PutText(ctx, item::wdmWmChar, text);
    CtxSetItemValue(ctx, item::wdmWmSecretPattern, U32(record, 400));
  }
  if (twoPlane) CtxSetItemValue(ctx, item::wdmWMPrinterStamp2PlanePrint, U32(record, 412));
  if (order) CtxSetItemValue(ctx, item::wdmWMFuncSelectOrder, U32(record, 416));
  // The save runs while the return value is worked out, before keep is destroyed at the end of the
  // function, so it still sees the settings written above.
  return PrsSaveStamp(ctx, static_cast<std::int32_t>(kWorkingWatermark)) == 1 ? 1 : -1;
}

// Checks the number against the printer's list, loads that stamp into the context under an undo
// scope and saves it again as 256, so the context serves only as the carrier.
std::int32_t ApiLoadWorkingWatermark(SettingsContext* ctx, std::uint32_t number) {
  // 256 is the number saved to below and is not accepted as a source.
  if (number == kWorkingWatermark) return -1;
  // The number must be one capability 32 lists.
  const std::int32_t count = CapsAsk(ctx, kCapsStamps, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  if (count <= 0) return -1;
  auto* list = static_cast<std::uint32_t*>(MemAllocZero(static_cast<std::size_t>(count) * sizeof(std::uint32_t)));
  if (list == nullptr) return ApiSetRefuse(ctx, KvdlErrGeneral);
  const std::int32_t got = CapsAsk(ctx, kCapsStamps, list, count, CapsAskRules::Dispatch);
  bool listed = false;
  // The loop runs to the end instead of returning on a match, so the list is freed in one place.
  for (std::int32_t i = 0; i < got && i < count; ++i) listed |= list[i] == number;
  MemFree(list);
  // Zero is refused even when listed, because the load below would turn it into index -1.
  if (!listed || number == 0) return -1;

  PrsUndoScope keep(ctx);
  // Clearing before the load keeps the context's own text and image from being saved if the load
  // writes neither.
  PutText(ctx, item::wdmWmChar, "");
  PutText(ctx, item::wdmWmImage, "");
  // Listed numbers are one above the index used for loading: number 1 loads index 0, number 12
  // loads index 11.
  PrsLoadStamp(ctx, static_cast<std::int32_t>(number - 1));
  return PrsSaveStamp(ctx, static_cast<std::int32_t>(kWorkingWatermark)) == 1 ? 1 : -1;
}

// ---- Copy protection ----

namespace {

enum CopyProtectMode : std::uint32_t { kCpOff = 0, kCpGuardOnly = 1, kCpPattern = 2, kCpGuardText = 3 };
enum Outline : std::uint32_t { kOutlineNone = 0, kOutlineDrawn = 3, kOutlineWhite = 255 };
// As in the watermark record, the fields touch: 24 + 65 = 89, and 89 + 35 = 124, where the font
// size is read.
constexpr std::size_t kCpTextOffset = 24, kCpTextField = 65;
constexpr std::size_t kCpFontOffset = 89, kCpFontField = 35;

}  // namespace

// Writes straight into the context with no undo scope, so accepted values stay there. Modes 0 and
// 1 need nothing else from the record and return early; modes 2 and 3 share the checks for text,
// font, position and outline.
std::int32_t ApiSetCopyProtect(SettingsContext* ctx, std::uint32_t, void* record, void*, std::int32_t) {
  const std::uint32_t mode = U32(record, 4);
  // Only the main switch changes; the other copy protection settings keep their values for the
  // next time it is turned on.
  if (mode == kCpOff) {
    CtxSetItemValue(ctx, item::kdmFuncSelectCopyProtect, 0);
    return 1;
  }
  CtxSetItemValue(ctx, item::kdmFuncSelectCopyProtect, 1);
  if (mode == kCpGuardOnly) {
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectCopyGuard, 1);
    PutText(ctx, item::kdmCopyProtectChar, "");
    return 1;
  }
  if (mode != kCpPattern && mode != kCpGuardText) return -1;
  const std::uint32_t mask = U32(record, 16);
  // Colour, density, mask and the switch at 20 belong to pattern mode alone; in guard-text mode
  // they are neither checked nor stored.
  if (mode == kCpPattern) {
    if (!ApiSetValueOk(ctx, item::kdmCopyProtectColor, U32(record, 8)) ||
        !ApiSetValueOk(ctx, item::kdmCopyProtectDensity, U32(record, 12)))
      return -1;
    if (mask != 0 && !ApiSetValueOk(ctx, item::kdmCopyProtectTileMask, mask)) return -1;
    if (!Flag(U32(record, 20))) return -1;
  }
  const char* text = FieldText(ctx, record, kCpTextOffset, kCpTextField);
  const char* font = FieldText(ctx, record, kCpFontOffset, kCpFontField);
  if (text == nullptr || font == nullptr) return -1;
  if (font[0] == '\0' || ApiIsFontInstalled(ctx, font) != 1) return ApiSetRefuse(ctx, KvdlErrFontMissing);
  const std::uint32_t size = U32(record, 124), style = U32(record, 128), angle = U32(record, 132);
  if (!InRange(ctx, item::kdmCopyProtectFontPoint, size) || !ApiSetValueOk(ctx, item::kdmCopyProtectFontStyle, style))
    return -1;
  std::uint32_t position = U32(record, 136);
  // Repetition is recognised by the position being refused as a normal one, and then it must be
  // exactly 64. Should the setting itself ever accept 64, it would be stored as a plain position.
  const bool repeated = !ApiSetValueOk(ctx, item::kdmCopyProtectPosi, position);
  if (repeated && position != kRepeatedPosition) return -1;
  if (repeated && (!InRange(ctx, item::kdmCopyProtectLinePitch, U32(record, 140)) || !Flag(U32(record, 144))))
    return -1;
  // An angle counts only at position 0 or when repeated. Elsewhere it is ignored and 0 is stored,
  // so position 2 with angle 30 is accepted and saved with 0, where the watermark handler would
  // refuse.
  const bool turned = repeated || position == 0;
  if (turned && !InRange(ctx, item::kdmCopyProtectAngle, angle)) return -1;
  const std::uint32_t outline = U32(record, 148);
  if (outline != kOutlineNone && outline != kOutlineDrawn && outline != kOutlineWhite) return -1;

  if (mode == kCpGuardText) {
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectCopyGuard, 1);
  } else {
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectCopyGuard, 0);
    CtxSetItemValue(ctx, item::kdmCopyProtectColor, U32(record, 8));
    CtxSetItemValue(ctx, item::kdmCopyProtectDensity, U32(record, 12));
    // A mask of 0 turns the mask pattern off and leaves the tile mask setting untouched.
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectMaskPattern, mask != 0 ? 1 : 0);
    if (mask != 0) CtxSetItemValue(ctx, item::kdmCopyProtectTileMask, mask);
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectSwitchPattern, U32(record, 20));
    // Value 255 is handled here because the shared outline step below acts only on 0 and 3.
    if (outline == kOutlineWhite) {
      CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectWhiteBackground, 1);
      CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectOutline, 0);
    }
  }
  if (repeated) {
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectRepeat, 1);
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectReverse, U32(record, 144));
    CtxSetItemValue(ctx, item::kdmCopyProtectLinePitch, U32(record, 140));
  } else {
    // The position is stored only in this branch; a repeated text is recorded by the repeat
    // switch, and the position setting keeps its old value.
    CtxSetItemValue(ctx, item::kdmCopyProtectPosi, position);
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectRepeat, 0);
  }
  CtxSetItemValue(ctx, item::kdmCopyProtectAngle, turned ? angle : 0);
  if (outline == kOutlineDrawn || outline == kOutlineNone) {
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectOutline, outline == kOutlineDrawn ? 1 : 0);
    CtxSetItemValue(ctx, item::kdmCopyProtectFuncSelectWhiteBackground, 0);
  }
  PutText(ctx, item::kdmCopyProtectChar, text);
  PutText(ctx, item::kdmCopyProtectFontName, font);
  CtxSetItemValue(ctx, item::kdmCopyProtectFontPoint, size);
  CtxSetItemValue(ctx, item::kdmCopyProtectFontStyle, style);
  return 1;
}

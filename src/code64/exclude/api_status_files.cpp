// The get handlers that load settings into the handle for a moment and put
// them back: a settings file's preset name and comment (1) and the working
// watermark (16). Both work on the undo stack, and every path pops the level
// it pushed, restoring the handle's settings.
#include <string>
#include <vector>

#include "api_caps_dispatch.h"
#include "api_status_get.h"
#include "api_text.h"
#include "api_working_watermark.h"
#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stamps_quality.h"
#include "code64/settings/jobsettings/undo_stack.h"
#include "kvdlexc.h"

namespace {

constexpr std::int32_t kWorkingWatermark = 256;
constexpr std::uint32_t kKindText = 1;
constexpr std::uint32_t kKindImage = 2;
constexpr std::uint32_t kKindBitmap = 3;
constexpr std::uint32_t kKindTile = 128;
constexpr std::uint32_t kLoadForRead = 0x8000;
constexpr std::uint32_t kIniHeaderMismatch = 1;
constexpr std::int32_t kPresetFileRecord = static_cast<std::int32_t>(sizeof(KvdlPresetFileRecord));

// Accepts C:\a and \\server\a; C:a, \a and paths with forward slashes after the drive are refused.
bool IsAbsolute(const std::u16string& path) {
  const bool drive = path.size() >= 3 && path[1] == u':' && path[2] == u'\\';
  const bool share = path.size() >= 2 && path[0] == u'\\' && path[1] == u'\\';
  return drive || share;
}

// A stored text into an ANSI field, backslash-n made CR LF; left out when it
// does not fit with its NUL.
void CopyWithLineEnds(const WCHAR* text, char* field, std::size_t size) {
  std::u16string wide;
  for (const WCHAR* p = text; *p != 0; ++p) {
    // At the last character p[1] is the terminating NUL, so a lone trailing backslash is copied as
    // it stands.
    if (p[0] == u'\\' && p[1] == u'n') {
      wide += u"\r\n";
      // Steps over the backslash; the loop's own increment then passes the n.
      ++p;
    } else {
      wide += *p;
    }
  }
  // Cleared before the early returns, so an empty or oversized text leaves an empty field, not the
  // caller's old bytes.
  std::memset(field, 0, size);
  if (wide.empty()) return;
  // The length counts the NUL, so n equal to size still fits: a 32-byte field takes 31 bytes of
  // text.
  const int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0 || static_cast<std::size_t>(n) > size) return;
  WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, field, n, nullptr, nullptr);
}

bool HasCount(std::int32_t count) { return count != -1 && count != 0; }

// Whether the answer of list capability id holds value.
bool CapabilityLists(SettingsContext* ctx, std::uint32_t id, std::uint32_t value) {
  const std::int32_t count = StAskCount(ctx, id);
  // Other negative counts must stop here too, since the cast below would turn them into a huge
  // vector size.
  if (!HasCount(count) || count < 0) return false;
  std::vector<std::uint32_t> values(static_cast<std::size_t>(count), 0);
  const std::int32_t got = CapsAsk(ctx, id, values.data(), count, CapsAskRules::Dispatch);
  // Bounded by both numbers: a failed second question (-1) runs no pass, and an answer above count
  // cannot lead past the vector.
  for (std::int32_t i = 0; i < got && i < count; ++i)
    if (values[static_cast<std::size_t>(i)] == value) return true;
  return false;
}

}  // namespace

std::int32_t StGetPresetFile(SettingsContext* ctx, std::uint32_t, void* record, std::uint32_t) {
  if (record == nullptr) return kPresetFileRecord;
  auto* r = static_cast<KvdlPresetFileRecord*>(record);
  const char* path = ApiRecordText(record, offsetof(KvdlPresetFileRecord, path), sizeof r->path);
  WCHAR wide[kApiPathBytes + 1] = {};
  // The conversion must come before IsAbsolute, which reads its result; it also fails for a path
  // too long for the buffer.
  if (path == nullptr || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kApiPathBytes + 1) <= 0 ||
      !IsAbsolute(wide)) {
    ApiStatusFail(ctx, KvdlErrBadFile);
    return -1;
  }
  const DWORD attributes = GetFileAttributesW(wide);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    ApiStatusFail(ctx, KvdlErrBadFile);
    return -1;
  }
  std::uint32_t iniError = 0;
  {
    // The load serves only to learn its ini error. The inner block ends the undo scope at once, so
    // the handle has its own settings back before the error is judged and the texts are read.
    PrsUndoScope undo(ctx);
    QstLoadSettings(ctx->printer, wide, kLoadForRead, ctx);
    iniError = CtxGetLastIniError(ctx);
  }
  // Only this error refuses the file; with another value the texts are still read.
  if (iniError == kIniHeaderMismatch) {
    ApiStatusFail(ctx, KvdlErrSettingsFile);
    return -1;
  }
  // The texts straight from the file, which is only read.
  WCHAR name[sizeof r->name] = {};
  // As many wide characters as the field has bytes. The ANSI form can be longer, so
  // CopyWithLineEnds measures it again.
  WCHAR comment[sizeof r->comment] = {};
  IniGetString(CtxGetPrinterName(ctx), u"wdmPresetName", u"", name, sizeof r->name, wide);
  IniGetString(CtxGetPrinterName(ctx), u"wdmPresetComment", u"", comment, sizeof r->comment, wide);
  CopyWithLineEnds(name, r->name, sizeof r->name);
  CopyWithLineEnds(comment, r->comment, sizeof r->comment);
  return kPresetFileRecord;
}

std::int32_t StGetWatermark(SettingsContext* ctx, std::uint32_t statusId, void* record, std::uint32_t version) {
  const std::int32_t size = ApiStatusVersionSize(ctx, statusId, version);
  if (size == -1) return -1;
  // Tested before the null-record return, so even a size query fails when there is no working
  // watermark.
  if (ApiHasWorkingWatermark(ctx) == 0) {
    ApiStatusFail(ctx, KvdlErrNoWatermark);
    return -1;
  }
  if (record == nullptr) return size;
  PrsUndoScope undo(ctx);
  // Text and image are emptied before the load so that values left in the handle cannot pass for
  // the stamp's; hasChar below depends on this.
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmChar), u"");
  CtxSetItemText(ctx, CtxFindItem(ctx, item::wdmWmImage), u"");
  PrsLoadStamp(ctx, kWorkingWatermark);
  const std::uint32_t k = StValue(ctx, item::kdmWmKind);
  // Version 1 cannot describe a tile, which is known only once the stamp is loaded; the return
  // still pops the undo level.
  if (version == 1 && k == kKindTile) {
    ApiStatusFail(ctx, KvdlErrVersion);
    return -1;
  }
  // Typed as version 3 for every request, but the caller's record may be shorter: fields beyond v1
  // may be touched only behind the version tests below.
  auto* r = static_cast<KvdlWatermarkRecordV3*>(record);
  KvdlWatermarkRecordV1& v1 = r->v2.v1;
  StClear(record, offsetof(KvdlWatermarkRecordV1, text), sizeof v1.text);
  // StCopyText leaves the field alone when it copies nothing, hence the clear before it. A text
  // too long for the field also gives 0, so such a tile counts as having no text.
  const bool hasChar = StCopyText(ctx, item::wdmWmChar, record, offsetof(KvdlWatermarkRecordV1, text), sizeof v1.text,
                                  sizeof v1.text - 1) != 0;
  const bool text = k == kKindText || (k == kKindTile && hasChar);
  // The copy above ran for every kind, so an image or bitmap stamp that also carries a text has it
  // removed here.
  if (!text) StClear(record, offsetof(KvdlWatermarkRecordV1, text), sizeof v1.text);
  v1.kind = k;
  v1.position = (k == kKindText || k == kKindImage || text) ? StValue(ctx, item::wdmWmPosi) : 0;
  // Wider than the position test: a bitmap (3) reports its opacity but position 0, while a tile
  // (128) gets both only when it has text.
  v1.opacity = ((k >= kKindText && k <= kKindBitmap) || text) ? StValue(ctx, item::wdmWmOpaque) : 0;
  v1.page = StValue(ctx, item::wdmWmPage);
  v1.fontStyle = text ? StValue(ctx, item::wdmWmFontStyle) : 0;
  v1.effect = text ? StValue(ctx, item::wdmWmEffect) : 0;
  v1.colour = text ? StValue(ctx, item::wdmWmColor) : 0;
  v1.density = text ? StValue(ctx, item::wdmWmDensity) : 0;
  // One field with two meanings: the point size for text, the scale for an image, and 0 for a
  // bitmap.
  v1.fontSize = text ? StValue(ctx, item::wdmWmFontPoint) : k == kKindImage ? StValue(ctx, item::wdmWmFontScale) : 0;
  v1.angle = text ? StValue(ctx, item::wdmWmAngle) : 0;
  StClear(record, offsetof(KvdlWatermarkRecordV1, fontName), sizeof v1.fontName);
  if (text) StCopyText(ctx, item::wdmWmFontName, record, offsetof(KvdlWatermarkRecordV1, fontName), sizeof v1.fontName,
                       sizeof v1.fontName - 1);
  StClear(record, offsetof(KvdlWatermarkRecordV1, image), sizeof v1.image);
  if (k == kKindImage || k == kKindBitmap || (version >= 2 && k == kKindTile))
    StCopyText(ctx, item::wdmWmImage, record, offsetof(KvdlWatermarkRecordV1, image), sizeof v1.image,
               sizeof v1.image - 1);
  if (version >= 2) {
    const bool tile = k == kKindTile && hasChar;
    // Walks four adjacent 32-bit fields from linePitch alongside four consecutive setting ids, so
    // the record layout and the id order must stay in step.
    std::uint32_t* tileFields = &r->v2.linePitch;
    for (std::uint16_t i = 0; i < 4; ++i)
      tileFields[i] = tile ? StValue(ctx, static_cast<std::uint16_t>(item::wdmWmLinePitch + i)) : 0;
    r->v2.tileDensity = tile ? StValue(ctx, item::wdmWmTileDensity) : 0;
    r->v2.tileMask = tile ? StValue(ctx, item::wdmWmTileMask) : 0;
    // The setting's 2 is reported as 1, and its other values as 0.
    r->v2.tileRotate = tile && StValue(ctx, item::wdmWmTileRotate) == 2 ? 1 : 0;
    // Depends on the kind alone, so a tile without text still reports its pattern.
    r->v2.secretPattern = k == kKindTile ? StValue(ctx, item::wdmWmSecretPattern) : 0;
    r->v2.reserved[0] = 0;
    r->v2.reserved[1] = 0;
  }
  if (version >= 3) {
    // Capability 77 must list the number of the watermark's own kind: 1 for text, 2 for an image.
    // Other kinds ask nothing and report 0.
    const bool plane = (k == kKindText && CapabilityLists(ctx, 77, 1)) || (k == kKindImage && CapabilityLists(ctx, 77, 2));
    r->twoPlanePrint = plane ? StValue(ctx, item::wdmWMPrinterStamp2PlanePrint) : 0;
    // Here it is enough that capability 78 has entries; their values are not looked at.
    r->order = (k == kKindText || k == kKindImage) && HasCount(StAskCount(ctx, 78))
                   ? StValue(ctx, item::wdmWMFuncSelectOrder)
                   : 0;
  }
  return size;
}

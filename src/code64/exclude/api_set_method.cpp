// The printing method of status 10 with its job-control texts and
// passwords: the checks of each method, then the method and its texts
// written, the method and the overlay path stored at once, and the texts
// handed to the job-control library (which seals the passwords).
#include <cstring>

#include "api_caps_dispatch.h"
#include "api_rules.h"
#include "api_set_access.h"
#include "api_set_layout.h"
#include "api_settings_ops.h"
#include "api_text.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/settings_items.h"
#include "kvdlexc.h"

namespace {

constexpr std::uint32_t kPaperFromOutput = 1024;  // dmPaperSize stands for kdmOutPaperSize
constexpr std::uint16_t kStoredJobCustomAlert = 10075;
constexpr std::uint32_t kCapsPasswordForm = 83;
constexpr std::uint32_t kOfferedFlags = kApiTestDisabled | kApiTestHidden;

// Job-control attributes.
enum JobControl : std::uint32_t {
  kJcOwner = 2,
  kJcJobPassword = 4,
  kJcUserId = 8,
  kJcDocument = 16,
  kJcStoredPassword = 128,
};

// Field flags of the record.
enum MethodFlag : std::uint32_t {
  kFlUserId = 0x1,
  kFlJobPassword4 = 0x2,
  kFlStoredPassword4 = 0x4,
  kFlOwner = 0x8,
  kFlDocument3 = 0x10,
  kFlMergeFile = 0x20,
  kFlOverlay = 0x40,
  kFlJobPassword8 = 0x80,
  kFlStoredPassword8 = 0x100,
  kFlDocument8 = 0x200,
  kFlDocument9 = 0x400,
  kFlStoredPassword9 = 0x800,
  kFlDocument10 = 0x1000,
  kFlStoredPassword10 = 0x2000,
  kFlShared = 0x4000,
};
// The flags a version does not carry.
constexpr std::uint32_t kNotInVersion1 = 0x7F80, kNotInVersion2 = 0x7E00;

// The record's text fields: offset and size.
struct Field {
  std::size_t offset;
  std::size_t size;
};
constexpr Field kUserIdField{12, 9}, kJobPw4Field{21, 5}, kStoredPw4Field{26, 5}, kOwnerField{31, 17},
    kDocumentField{48, 17}, kMergeField{65, 65}, kOverlayField{130, 260}, kJobPw8Field{390, 9},
    kStoredPw8Field{399, 9};
constexpr std::size_t kSharedOffset = 480;

// Worst case of a stored text read back: the path of 953, 260 characters.
constexpr std::size_t kStoredTextChars = 261;

// The text of a field, or null with the refusal's code set: 11 for a
// control byte, the transaction's 7 for a field without its NUL.
const char* ReadText(SettingsContext* ctx, const void* record, Field f) {
  const char* text = ApiSetRecordText(record, f.offset, f.size);
  if (text == nullptr && std::memchr(static_cast<const char*>(record) + f.offset, 0, f.size) != nullptr)
    ApiSetRefuse(ctx, KvdlErrBadCharacters);
  return text;
}

bool AllDigits(const char* text) {
  for (const char* p = text; *p != '\0'; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}
bool DigitsBetween(const char* text, std::size_t least, std::size_t most) {
  const std::size_t n = std::strlen(text);
  return n >= least && n <= most && AllDigits(text);
}

bool StoredTextEmpty(SettingsContext* ctx, std::uint16_t setting) {
  SettingsItem* item = CtxFindItem(ctx, setting);
  if (item == nullptr) return true;
  WCHAR text[kStoredTextChars] = {};
  CtxGetItemText(ctx, item, text, kStoredTextChars);
  return text[0] == 0;
}

// One request's texts and where they go after the checks.
struct MethodWrites {
  ApiSetPlan plan;
  std::uint32_t jobControl[6] = {};
  int jobControlCount = 0;
  explicit MethodWrites(SettingsContext* ctx) : plan(ctx) {}
  void Text(std::uint16_t setting, const char* text, std::uint32_t attribute) {
    plan.PutText(setting, text);
    if (attribute != 0) jobControl[jobControlCount++] = attribute;
  }
};

// The user-ID rule: with the flag, a non-empty alphanumeric text (code 11
// instead of 7 for other characters when strict); without it, the stored
// user ID after reading the library's must not be empty.
bool UserIdRule(SettingsContext* ctx, const void* record, std::uint32_t flags, bool strict, MethodWrites& w) {
  if ((flags & kFlUserId) == 0) {
    ApiReadJobControl(ctx, kJcUserId);
    return !StoredTextEmpty(ctx, item::kdmUserID);
  }
  const char* id = ReadText(ctx, record, kUserIdField);
  if (id == nullptr || id[0] == '\0') return false;
  if (ApiIsAlnum(id) != 1) {
    if (strict) ApiSetRefuse(ctx, KvdlErrBadCharacters);
    return false;
  }
  w.Text(item::kdmUserID, id, kJcUserId);
  return true;
}
// Flag 0x1 without the rule: a non-empty user ID must be alphanumeric.
bool OptionalUserId(SettingsContext* ctx, const void* record, std::uint32_t flags, MethodWrites& w) {
  if ((flags & kFlUserId) == 0) return true;
  const char* id = ReadText(ctx, record, kUserIdField);
  if (id == nullptr || (id[0] != '\0' && ApiIsAlnum(id) != 1)) return false;
  w.Text(item::kdmUserID, id, kJcUserId);
  return true;
}

// A document name without a double quote (code 11 when strict).
bool DocumentName(SettingsContext* ctx, const void* record, bool strict, std::uint32_t attribute, MethodWrites& w) {
  const char* name = ReadText(ctx, record, kDocumentField);
  if (name == nullptr) return false;
  if (ApiHasChar(name, '"') == 1) {
    if (strict) ApiSetRefuse(ctx, KvdlErrBadCharacters);
    return false;
  }
  w.Text(item::kdmDocumentName, name, attribute);
  return true;
}

// Methods 8 to 10: the document names, stored-job passwords and shared
// print data that each reads.
bool HeldJob(SettingsContext* ctx, const void* record, std::uint32_t flags, std::uint32_t documentFlag,
             std::uint32_t passwordFlag, MethodWrites& w) {
  if (!UserIdRule(ctx, record, flags, true, w)) return false;
  if ((flags & documentFlag) != 0 && !DocumentName(ctx, record, true, 0, w)) return false;
  if ((flags & passwordFlag) != 0) {
    const char* pw = ReadText(ctx, record, kStoredPw8Field);
    if (pw == nullptr) return false;
    const std::size_t n = std::strlen(pw);
    if (n != 0 && (n < 4 || n > 8)) return false;
    if (!AllDigits(pw)) {
      ApiSetRefuse(ctx, KvdlErrBadCharacters);
      return false;
    }
    w.Text(item::kdmStoredPassword, pw, 0);
  }
  if ((flags & kFlShared) != 0 && ApiIsItemOffered(ctx, item::kdmSharedPrnData, 0, kOfferedFlags) != 0)
    return w.plan.Test(item::kdmSharedPrnData, SetRecU32(record, kSharedOffset));
  return true;
}

}  // namespace

std::int32_t ApiSetPrintMethod(SettingsContext* ctx, std::uint32_t statusId, void* record, void*, std::int32_t) {
  const std::uint32_t version = ApiSetRecordVersion(statusId, record);
  if (version == 0) return -1;
  const std::int32_t form = CapsAsk(ctx, kCapsPasswordForm, nullptr, kCapsRoomUnknown, CapsAskRules::Dispatch);
  const std::int32_t digits = form == 8 ? 8 : 4;
  if (digits == 8 && version == 1) return -1;
  const std::uint32_t m = SetRecU32(record, 4);
  if (!ApiSetValueOk(ctx, item::kdmPrnMethod, m)) return -1;
  if (m == 3) {
    std::uint32_t paper = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::kdmOutPaperSize));
    if (paper == kPaperFromOutput) paper = static_cast<std::uint32_t>(CtxGetItemValue(ctx, item::dmPaperSize));
    if (DmIsCustomPaperCode(paper) != 0 && ApiIsAlertActive(ctx, item::kdmPrnMethod, kStoredJobCustomAlert, m, 1) != 0)
      return -1;
  }
  std::uint32_t flags = SetRecU32(record, 8);
  if (version == 1) flags &= ~kNotInVersion1;
  if (version == 2) flags &= ~kNotInVersion2;

  MethodWrites w(ctx);
  // The full overlay path, queued in the plan until it commits.
  char full[kApiPathBytes] = {};
  w.plan.Put(item::kdmPrnMethod, m);
  w.plan.PutStored(item::kdmPrnMethod, ApiStoredKind::SyncItem);
  bool ok = true;
  switch (m) {
    case 0:
      ok = OptionalUserId(ctx, record, flags, w);
      break;
    case 1:
      ok = UserIdRule(ctx, record, flags, false, w);
      if (ok && (flags & kFlJobPassword4) != 0) {
        const char* pw = ReadText(ctx, record, kJobPw4Field);
        ok = pw != nullptr && DigitsBetween(pw, 4, 4);
        if (ok) w.Text(item::kdmJOBPassword, pw, kJcJobPassword);
      } else if (ok && (flags & kFlJobPassword8) != 0) {
        const char* pw = ReadText(ctx, record, kJobPw8Field);
        ok = pw != nullptr && DigitsBetween(pw, 4, digits == 4 ? 4 : 8);
        if (ok) w.Text(item::kdmJOBPassword, pw, kJcJobPassword);
      } else if (ok) {
        // The stored password must be a whole one; it is never read out.
        ApiReadJobControl(ctx, kJcJobPassword);
        SettingsItem* item = CtxFindItem(ctx, item::kdmJOBPassword);
        WCHAR held[kStoredTextChars] = {};
        if (item != nullptr) CtxGetItemText(ctx, item, held, kStoredTextChars);
        std::size_t n = 0;
        while (n < kStoredTextChars && held[n] != 0) ++n;
        ok = n >= 4;
        std::memset(held, 0, sizeof held);
      }
      break;
    case 2:
      ok = UserIdRule(ctx, record, flags, false, w);
      break;
    case 3: {
      ok = OptionalUserId(ctx, record, flags, w);
      if (ok && (flags & kFlStoredPassword4) != 0) {
        const char* pw = ReadText(ctx, record, kStoredPw4Field);
        ok = pw != nullptr && (pw[0] == '\0' || DigitsBetween(pw, 4, 4));
        if (ok) w.Text(item::kdmStoredPassword, pw, kJcStoredPassword);
      } else if (ok && (flags & kFlStoredPassword8) != 0) {
        const char* pw = ReadText(ctx, record, kStoredPw8Field);
        ok = pw != nullptr && (pw[0] == '\0' || DigitsBetween(pw, 4, digits == 4 ? 4 : 8));
        if (ok) w.Text(item::kdmStoredPassword, pw, kJcStoredPassword);
      }
      if (ok && (flags & kFlOwner) != 0) {
        const char* owner = ReadText(ctx, record, kOwnerField);
        ok = owner != nullptr && ApiHasChar(owner, '"') != 1;
        if (ok) w.Text(item::kdmOwnerName, owner, kJcOwner);
      }
      if (ok && (flags & kFlDocument3) != 0) ok = DocumentName(ctx, record, false, kJcDocument, w);
      break;
    }
    case 5:
      if ((flags & kFlMergeFile) != 0) {
        const char* merge = ReadText(ctx, record, kMergeField);
        ok = merge != nullptr && ApiIsValidFileName(merge) == 1;
        if (ok) w.Text(item::kdmMergeFileName, merge, 0);
      }
      break;
    case 7: {
      if (CtxGetItemValue(ctx, item::kdmFuncSelectWaterMark) != 0) return -1;
      if ((flags & kFlOverlay) != 0) {
        const char* path = ReadText(ctx, record, kOverlayField);
        ok = path != nullptr && path[0] != '\0' && ApiIsValidOverlayPath(path) == 1 &&
             ApiMakeFullPath(path, full) == 1;
        if (ok) {
          w.Text(item::wdmOvlPath, full, 0);
          w.plan.PutStored(item::wdmOvlPath, ApiStoredKind::SyncItem);
        }
      } else {
        ok = !StoredTextEmpty(ctx, item::wdmOvlPath);
      }
      break;
    }
    case 8:
      ok = UserIdRule(ctx, record, flags, true, w) &&
           ((flags & kFlDocument8) == 0 || DocumentName(ctx, record, true, 0, w));
      break;
    case 9:
      ok = HeldJob(ctx, record, flags, kFlDocument9, kFlStoredPassword9, w);
      break;
    case 10:
      ok = HeldJob(ctx, record, flags, kFlDocument10, kFlStoredPassword10, w);
      break;
    default:
      return -1;
  }
  if (!ok || w.plan.Commit() != 1) return -1;
  for (int i = 0; i < w.jobControlCount; ++i) ApiWriteJobControl(ctx, w.jobControl[i]);
  return 1;
}

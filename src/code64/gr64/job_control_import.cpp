// The job-control import of the document's start: the library in the
// driver directory is loaded for the moment of the import, gated on a user
// name, asked for the masked attributes of the calling user, and released.
// Texts are cut to their row's size, converted to the ANSI code page and
// stored through a zeroed, terminated buffer of the item's size; the login
// password goes through the library's transform first. Every buffer that
// held a password, a key text or a transform output is wiped when its scope
// ends, and nothing here is logged.
#include "code64/gr64/job_control_import.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "code64/gr64/gr_pdev.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_types.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/memory.h"
#include "platform/win32.h"

namespace {

// One attribute of the import and its item.
struct ImportRow {
  std::uint32_t attribute;
  std::uint32_t mask;
  std::uint16_t item;
  std::uint16_t bufferBytes;  // UTF-16 bytes read, terminator included
};
constexpr std::uint32_t kAttrAuthUser = 9;
constexpr std::uint32_t kAttrLoginPassword = 10;
constexpr std::uint32_t kAttrAuthKey = 11;
constexpr ImportRow kImportRows[] = {
    {1, 0x1, 203, 18},    {2, 0x2, 204, 34},    {3, 0x4, 207, 18},          {4, 0x8, 202, 18},
    {5, 0x10, 206, 34},   {6, 0x20, 231, 130},  {7, 0x40, item::kdmTelLine, 18}, {8, 0x80, 208, 18},
    {kAttrAuthUser, 0x800, 1112, 258},          {kAttrLoginPassword, 0x1000, 1113, 386},
    {kAttrAuthKey, 0x2000, 1114, 66},
};
// The largest row buffer, and the most a value may claim before it is
// taken as unreadable.
constexpr std::size_t kRowBytesMax = 386;
constexpr std::uint32_t kValueBytesMax = 64 * 1024;
// The login password is read in at most this many bytes.
constexpr std::size_t kLoginPasswordBytes = 512;
// The key texts of secure mode, each read in this many bytes.
constexpr std::size_t kKeyTextBytes = 258;
// ANSI bytes of a converted text: two per UTF-16 unit at most.
constexpr std::size_t kAnsiMax = kLoginPasswordBytes;

enum TransformMode : std::uint32_t { ModeFinal = 1, ModeSecure = 2, ModeStandard = 4 };
constexpr std::uint32_t kKeyParameter = 256;
constexpr std::uint32_t kRunFailed = static_cast<std::uint32_t>(-1);
constexpr WCHAR kUnknownOwner[] = u"UNKNOWN";
constexpr DWORD kUserNameChars = 257;  // 256 and the terminator

// Whether the job has an owner other than "UNKNOWN", else whether the
// calling user has a name. The name is not kept.
bool HasUserName(HANDLE printer, DWORD jobId) {
  DWORD needed = 0;
  GetJobW(printer, jobId, 1, nullptr, 0, &needed);
  if (needed >= sizeof(JOB_INFO_1W)) {
    std::vector<BYTE> job(needed);
    if (GetJobW(printer, jobId, 1, job.data(), needed, &needed)) {
      const auto* info = reinterpret_cast<const JOB_INFO_1W*>(job.data());
      if (info->pUserName && info->pUserName[0] && std::u16string_view(info->pUserName) != kUnknownOwner) return true;
    }
  }
  WCHAR name[kUserNameChars] = {};
  DWORD chars = kUserNameChars;
  return GetUserNameW(name, &chars) && name[0] != 0;
}

// An ANSI text of n bytes written to the item through a zeroed, terminated
// buffer of the item's size. False when it does not fit.
bool StoreNarrow(SettingsContext* ctx, std::uint16_t id, const char* text, std::size_t n) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (!item || !IsNarrowTextKind(ItemTypeKind(item->type))) return false;
  std::size_t size = ItemTypeSize(item->type);
  char buffer[kRowBytesMax] = {};
  CtxSecretWipe wipe(buffer);
  if (size == 0 || size > sizeof buffer || n >= size) return false;
  std::memcpy(buffer, text, n);
  CtxWriteItemValue(ctx, item, reinterpret_cast<std::uintptr_t>(buffer));
  return true;
}

// A UTF-16 text in the ANSI code page, cut at a character boundary to fit
// the item.
void StoreText(SettingsContext* ctx, std::uint16_t id, const WCHAR* text) {
  SettingsItem* item = CtxFindItem(ctx, id);
  if (!item) return;
  std::size_t size = std::min<std::size_t>(ItemTypeSize(item->type), kRowBytesMax);
  char ansi[kRowBytesMax] = {};
  CtxSecretWipe wipe(ansi);
  if (size == 0) return;
  ULONG n = GrUnicodeToAnsi(ansi, static_cast<ULONG>(size - 1), text, GrWideLength(text) * sizeof(WCHAR),
                            kGrAnsiMode);
  StoreNarrow(ctx, id, ansi, n);
}

// The telephone line is a number: decimal digits the item offers.
void StoreTelLine(SettingsContext* ctx, const WCHAR* text) {
  SettingsItem* item = CtxFindItem(ctx, item::kdmTelLine);
  std::uint32_t value = 0;
  std::size_t n = 0;
  for (; text[n] >= u'0' && text[n] <= u'9' && n < 9; ++n) value = value * 10 + (text[n] - u'0');
  if (!item || n == 0 || text[n] != 0 || !CtxIsValueMapped(ctx, item, value)) return;
  CtxWriteItemValue(ctx, item, value);
}

// One run of a transform context: the size query, then the output.
std::uint32_t Run(JobTransformInterface* t, std::uint64_t handle, const void* input, std::uint32_t length,
                  std::vector<BYTE>& output) {
  std::uint32_t need = 0;
  std::uint32_t rc = t->transform(handle, input, length, nullptr, &need);
  if (rc != 0) return rc;
  output.assign(need, 0);
  if (need == 0) return 0;
  rc = t->transform(handle, input, length, output.data(), &need);
  if (rc == 0 && need <= output.size()) output.resize(need);
  return rc == 0 && need <= output.size() ? 0 : kRunFailed;
}

}  // namespace

int JobReadSecureMode(HANDLE printer) {
  WCHAR name[] = u"AuthenticationSecureMode";
  DWORD type = 0, value = 0, needed = 0;
  DWORD rc = GetPrinterDataW(printer, name, &type, reinterpret_cast<LPBYTE>(&value), sizeof value, &needed);
  return rc == ERROR_SUCCESS && type == REG_DWORD && needed == sizeof value && (value & 1) ? 1 : 0;
}

bool JobGetJobControlText(JobControlInterface* iface, std::uint64_t session, std::uint32_t attribute, WCHAR* buffer,
                          std::size_t bufferBytes) {
  std::memset(buffer, 0, bufferBytes);
  std::uint32_t needed = 0;
  std::uint32_t rc = iface->getAttribute(session, attribute, JcKindText, nullptr, 0, &needed);
  if (rc != 0 || needed == 0 || needed > kValueBytesMax) return false;
  // The library may need more than the row holds; the text is cut after.
  std::vector<BYTE> temp(std::max<std::size_t>(needed, bufferBytes), 0);
  CtxSecretWipe wipe(temp);
  rc = iface->getAttribute(session, attribute, JcKindText, temp.data(), static_cast<std::uint32_t>(temp.size()),
                           &needed);
  if (rc == 0) std::memcpy(buffer, temp.data(), bufferBytes);
  buffer[bufferBytes / sizeof(WCHAR) - 1] = 0;
  if (rc != 0) std::memset(buffer, 0, bufferBytes);
  return rc == 0 && buffer[0] != 0;
}

std::uint32_t JobTransformLoginPassword(HANDLE printer, char* out, JobTransformInterface* transform,
                                        JobControlInterface* iface, std::uint64_t session) {
  out[0] = '\0';
  std::uint32_t mode = JobReadSecureMode(printer) ? ModeSecure : ModeStandard;
  std::uint64_t handle = 0;
  std::uint32_t rc = transform->open(mode, &handle);
  if (rc != 0) return rc;

  // Secure mode keys the transform with the user name and network key.
  if (mode == ModeSecure) {
    WCHAR user[kKeyTextBytes / sizeof(WCHAR)] = {};
    WCHAR key[kKeyTextBytes / sizeof(WCHAR)] = {};
    CtxSecretWipe wipeUser(user), wipeKey(key);
    const WCHAR* texts[2] = {nullptr, nullptr};
    std::uint32_t flags = 0;
    if (iface->attributeFlags(session, kAttrAuthUser, &flags) == 0 && (flags & 1) &&
        JobGetJobControlText(iface, session, kAttrAuthUser, user, sizeof user))
      texts[0] = user;
    flags = 0;
    if (iface->attributeFlags(session, kAttrAuthKey, &flags) == 0 && (flags & 1) &&
        JobGetJobControlText(iface, session, kAttrAuthKey, key, sizeof key))
      texts[1] = key;
    rc = transform->setParameter(handle, kKeyParameter, texts, sizeof texts);
    if (rc != 0) {
      transform->close(handle);
      return rc;
    }
  }

  // The password in the ANSI code page through the first context.
  WCHAR password[kLoginPasswordBytes / sizeof(WCHAR)] = {};
  char ansi[kAnsiMax] = {};
  std::vector<BYTE> first, final;
  CtxSecretWipe wipePassword(password), wipeAnsi(ansi), wipeFirst(first), wipeFinal(final);
  bool read = JobGetJobControlText(iface, session, kAttrLoginPassword, password, sizeof password);
  ULONG length = read ? GrUnicodeToAnsi(ansi, sizeof ansi, password, GrWideLength(password) * sizeof(WCHAR),
                                        kGrAnsiMode)
                      : 0;
  rc = read ? Run(transform, handle, ansi, length, first) : kJcNoValue;
  transform->close(handle);
  if (rc != 0 || first.empty()) return rc;

  // The first output through a final context, kept only when it fits.
  rc = transform->open(ModeFinal, &handle);
  if (rc == 0) {
    rc = Run(transform, handle, first.data(), static_cast<std::uint32_t>(first.size()), final) == 0 ? 0 : kRunFailed;
    transform->close(handle);
  }
  if (rc == 0 && final.size() > kJobLoginPasswordMax) rc = kRunFailed;
  if (rc == 0) {
    std::memcpy(out, final.data(), final.size());
    out[final.size()] = '\0';
  }
  return rc;
}

namespace {

// The library, its interfaces and the record of one import, given back
// however the import ends (a store that runs out of memory throws).
struct ImportHold {
  MemBlock<PRINTER_INFO_2W> info;
  HMODULE module = nullptr;
  JcDisposeInterfaceProc dispose = nullptr;
  JobControlInterface* iface = nullptr;
  JobTransformInterface* transform = nullptr;
  std::uint64_t session = 0;
  bool opened = false;
  ImportHold() = default;
  ImportHold(const ImportHold&) = delete;
  ImportHold& operator=(const ImportHold&) = delete;
  ~ImportHold() {
    if (opened) iface->close(session);
    if (transform) dispose(transform);
    if (iface) dispose(iface);
    if (module) FreeLibrary(module);
  }
};

}  // namespace

int JobLoadJobControlItems(SettingsContext* ctx, HANDLE printer, DWORD jobId, std::uint32_t mask) {
  ImportHold hold;
  hold.info.reset(reinterpret_cast<PRINTER_INFO_2W*>(JcGetPrinterInfo(printer, 2)));
  const PRINTER_INFO_2W* info = hold.info.get();
  if (!info) return 0;
  HMODULE module = hold.module = JcLoadPrinterLibrary(printer);
  auto get = module ? reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(module, kJobControlGetExport)) : nullptr;
  auto dispose = hold.dispose =
      module ? reinterpret_cast<JcDisposeInterfaceProc>(GetProcAddress(module, kJobControlDisposeExport)) : nullptr;

  // The first version of the list the library answers; from 517 on also
  // the transform.
  JobControlInterface*& iface = hold.iface;
  JobTransformInterface*& transform = hold.transform;
  std::uint16_t version = 0;
  bool asked = false;
  if (get && dispose) {
    asked = JcAskInterface(get, &iface, &version) == 0;
    if (!asked) iface = nullptr;
    if (asked && version >= kJcVersions[0]) {
      void* table = nullptr;
      if (get(kJcTransformInterface, &table) == 0 && table)
        transform = static_cast<JobTransformInterface*>(table);
      else
        asked = false;
    }
  }

  if (asked && (version < kJcVersions[0] || HasUserName(printer, jobId))) {
    std::uint64_t& session = hold.session;
    if (info->pPrinterName && iface->open(info->pPrinterName, &session) == 0) {
      hold.opened = true;
      for (const ImportRow& row : kImportRows) {
        if (!(mask & row.mask)) continue;
        if (row.attribute == kAttrLoginPassword) {
          if (!transform) continue;
          char result[kJobLoginPasswordMax + 1] = {};
          CtxSecretWipe wipe(result);
          // Kept only when it fits the item with its terminator.
          if (JobTransformLoginPassword(printer, result, transform, iface, session) == 0 && result[0])
            StoreNarrow(ctx, row.item, result, std::strlen(result));
          continue;
        }
        WCHAR text[kRowBytesMax / sizeof(WCHAR)] = {};
        CtxSecretWipe wipe(text);
        if (JobGetJobControlText(iface, session, row.attribute, text, row.bufferBytes)) {
          if (row.item == item::kdmTelLine)
            StoreTelLine(ctx, text);
          else
            StoreText(ctx, row.item, text);
        }
      }
    }
  }
  return hold.opened ? 1 : 0;
}

int JobImportJobControl(SettingsContext* ctx, HANDLE printer, DWORD jobId) {
  JobLoadJobControlItems(ctx, printer, jobId, kJobImportMask);
  return 1;
}

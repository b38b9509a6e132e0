// The job-control client: connection, session and attribute transfers.
#include "code64/settings/context/job_control.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/languages.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "platform/spooler/spool_scope.h"
#include "platform/win32.h"

namespace {

// Fixed 32-byte text buffers of attributes 7, 256 and 257.
constexpr std::uint32_t kFixedTextChars = 16;
// Item text buffers: the largest job-control item holds 193 bytes, so its
// buffer of item size x 2 bytes holds 193 characters.
constexpr std::uint32_t kMaxItemChars = 256;
// The largest value size a library may report and still be read through a
// temporary: far above any attribute the driver keeps, small enough that a
// library reporting nonsense cannot make it allocate gigabytes.
constexpr std::uint32_t kMaxValueBytes = 64 * 1024;
// The option property of the library and the bit that makes it take the
// authentication user name itself.
constexpr std::uint32_t kOptionProperty = 9;
constexpr std::uint32_t kOptionTakesAuthName = 0x100;
// A process-wide option: skip writing attributes 9 and 10 when the library
// takes them itself. Off in this build.
constexpr bool kSkipAuthWritesOption = false;

// Each row holds the attribute, its mask bit, its item (0 for none) and the form of its value. The
// bit follows the row's place, not the attribute number: attribute 256 has 0x100 and attribute 9
// has 0x800, so a mask has to be built from this table.
const JcAttributeRow kRows[kJcAttributeCount] = {
    {1, 0x1, 203, JcValueForm::ItemText},        // kdmUserCode
    {2, 0x2, 204, JcValueForm::ItemText},        // kdmOwnerName
    {3, 0x4, 207, JcValueForm::ItemText},        // kdmJOBPassword
    {4, 0x8, 202, JcValueForm::ItemText},        // kdmUserID
    {5, 0x10, 206, JcValueForm::ItemText},       // kdmDocumentName
    {6, 0x20, 231, JcValueForm::ItemText},       // kdmTelNo
    {7, 0x40, item::kdmTelLine, JcValueForm::TelLine},
    {8, 0x80, 208, JcValueForm::ItemText},       // kdmStoredPassword
    {256, 0x100, 0, JcValueForm::DriverKind},
    {257, 0x200, item::wdmDriverVersion, JcValueForm::DriverVersion},
    {258, 0x400, 0, JcValueForm::Language},
    {9, 0x800, 1112, JcValueForm::ItemText},     // wdmAuthenticationUserName
    {10, 0x1000, 1113, JcValueForm::ItemText},   // wdmAuthenticationPassword
    {11, 0x2000, 1114, JcValueForm::ItemText},   // wdmAuthenticationNetworkKey
};

JobControlState* StateOf(SettingsContext* ctx) {
  // The state lives inside the context's work area, so the pointer is good only as long as that
  // area is.
  return ctx != nullptr && ctx->work != nullptr ? &ctx->work->jobControl : nullptr;
}
JobControlInterface* TableOf(SettingsContext* ctx) {
  JobControlState* s = StateOf(ctx);
  // Null means either no work area or no connected library; callers that must tell them apart ask
  // StateOf first.
  return s != nullptr ? static_cast<JobControlInterface*>(s->table) : nullptr;
}

// The platform's error, never 0 for a failure.
std::uint32_t LastErrorOr(std::uint32_t fallback) {
  // To be called straight after the failing call, since a later platform call may replace the
  // error. A 0 passed on would read as success to the callers of JcConnect.
  DWORD e = GetLastError();
  return e != 0 ? e : fallback;
}

// The Windows language id of kdmLanguageID: sublanguage x 1024 + primary
// language, 0 for a language without a Windows id.
std::uint32_t WindowsLanguageId(SettingsContext* ctx) {
  std::uint16_t sub = 0;
  std::uint16_t primary = ResGetPrimaryLangId(static_cast<std::uint16_t>(CtxGetItemValue(ctx, item::kdmLanguageID)), &sub);
  // US English, for example, is sublanguage 1 and primary language 9: 1 x 1024 + 9 = 1033.
  return static_cast<std::uint32_t>(sub) * 1024 + primary;
}

// Decimal digits at the start of a text; false without any (or beyond 32 bits).
bool ParseDecimal(const WCHAR* text, std::uint32_t* out) {
  std::uint64_t v = 0;
  int digits = 0;
  for (; *text >= u'0' && *text <= u'9'; ++text, ++digits) {
    v = v * 10 + static_cast<std::uint64_t>(*text - u'0');
    // Tested after every digit, so the 64-bit sum cannot wrap however long the text is. 4294967295
    // passes and 4294967296 is refused, with out left unwritten.
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = static_cast<std::uint32_t>(v);
  // Parsing stops at the first other character: "12ab" gives 12, while "ab" stores 0 and answers
  // false.
  return digits > 0;
}

void ClearUserCodeFlags(SettingsContext* ctx) {
  CtxSetItemValue(ctx, item::kdmUserCodeGet, 0);
  CtxSetItemValue(ctx, item::kdmUserCodeDLL, 0);
}

// Walks the rows in table order and applies op to each masked one.
template <typename Op>
void ForMasked(std::uint32_t mask, Op op) {
  // Mask bits without a row are ignored. What op returns is not looked at, so one failing
  // attribute does not stop the ones after it.
  for (const JcAttributeRow& r : kRows)
    if (mask & r.mask) op(r.attribute);
}


}  // namespace

std::uint32_t JcAskInterface(JcGetInterfaceProc get, JobControlInterface** table, std::uint16_t* version) {
  std::uint32_t rc = kJcNotSupported;
  // The list ends with 0 and is tried in its order; the first version that yields a table wins.
  // After a failure version holds the last one tried, so it means something only when the result
  // is 0.
  for (const std::uint16_t* v = kJcVersions; *v != 0; ++v) {
    *version = *v;
    // Starts as null for every version, so a pointer left by a refused version cannot pass for the
    // next one's table.
    void* raw = nullptr;
    rc = get(*v, &raw);
    *table = static_cast<JobControlInterface*>(raw);
    if (rc == 0) {
      // An answer of success without a table cannot be used.
      if (*table != nullptr) return 0;
      // Without this a success code from the last version would be returned along with a null
      // table.
      rc = kJcNotSupported;
    }
  }
  return rc;
}

HMODULE JcLoadPrinterLibrary(HANDLE printer) {
  WCHAR path[kMaxPathChars] = {};
  PrnGetDriverDir(printer, path);
  const std::size_t dirLen = plat::WLenMax(path, kMaxPathChars);
  const std::size_t nameLen = plat::WLen(kJobControlDll);
  // The sum must stay below the buffer size to leave room for the ending zero. An empty directory
  // is refused too, so that kJobControlDll is never loaded without the printer's driver directory
  // before it.
  if (dirLen == 0 || dirLen + nameLen >= kMaxPathChars) return nullptr;
  plat::WCopy(path + dirLen, kMaxPathChars - dirLen, kJobControlDll);
  // The caller owns the module and has to free it; SessionHold does so for JcRunPrinterSession.
  return LoadLibraryW(path);
}

const JcAttributeRow* JcGetAttributeTable() { return kRows; }

bool JcIsPerJobItem(std::uint16_t itemId) {
  if (itemId == 0) return false;
  if (CtxIsSecretItem(itemId)) return true;
  // Only the two forms that carry job data count: wdmDriverVersion has a row as well, but it
  // describes the driver and must survive JcForgetPerJobItems.
  for (const JcAttributeRow& r : kRows)
    if (r.item == itemId && (r.form == JcValueForm::ItemText || r.form == JcValueForm::TelLine)) return true;
  return false;
}

namespace {

// The telephone line as a reset leaves it: its model default (a value id),
// 0 without a model.
void ResetTelLine(SettingsContext* ctx, SettingsItem* item) {
  // The two writes differ on purpose: the model's default is a value id, while the 0 without a
  // model is a plain stored value.
  if (CtxSeams().mdlGetItemDefault != nullptr)
    CtxWriteItemValueId(ctx, item, CtxSeams().mdlGetItemDefault(item::kdmTelLine, ctx));
  else
    CtxWriteItemValue(ctx, item, 0);
}

}  // namespace

void JcForgetPerJobItems(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr || ctx->items == nullptr) return;
  // Every reused context passes here: the per-job rows are found once.
  constexpr auto perJob = [](std::uint64_t id) { return id <= 0xFFFF && JcIsPerJobItem(static_cast<std::uint16_t>(id)); };
  // The static is filled on the first call and shared by all contexts. perJob captures nothing, so
  // it converts to the plain function pointer that both helpers take. Its range test comes before
  // the cast because id 65739 would otherwise be cut to 203 and taken for a per-job item.
  static const std::vector<int> perJobRows = CtxStaticItemRowsWhere(perJob);
  CtxVisitItemRowsWhere(ctx->items, perJobRows, perJob, [&](SettingsItem* item) {
    // Tested before the kinds, because this item goes back to its model default and not to 0 or an
    // empty text.
    if (item->id == item::kdmTelLine) {
      ResetTelLine(ctx, item);
    } else if (!IsTextKind(ItemTypeKind(item->type))) {
      CtxWriteItemValue(ctx, item, 0);
    } else if (BYTE* field = CtxGetItemAddress(ctx, item)) {
      // The whole field is wiped, not just its first character, so the tail of a stored password
      // does not stay in the block.
      CtxWipeSecret(field, ItemTypeSize(item->type));
    }
  });
}

// The row returned is static and stays usable for the life of the program; an unknown attribute
// gives null.
const JcAttributeRow* JcFindAttribute(std::uint32_t attribute) {
  for (const JcAttributeRow& r : kRows)
    if (r.attribute == attribute) return &r;
  return nullptr;
}

namespace {

// Loads the library from path (read beforehand) and asks its interface.
std::uint32_t ConnectFrom(JobControlState* state, SettingsContext* ctx, const WCHAR* path) {
  *state = JobControlState{};
  HMODULE module = LoadLibraryW(path);
  if (module == nullptr) {
    // JcLibraryWouldNotLoad reads this mark, which JcDisconnect leaves alone. The next attempt
    // clears it with the rest of the state, so a failed load does not block a later one.
    state->loadFailed = 1;
    return LastErrorOr(ERROR_MOD_NOT_FOUND);
  }
  state->module = module;
  state->getInterface = reinterpret_cast<void*>(GetProcAddress(module, kJobControlGetExport));
  state->disposeInterface = reinterpret_cast<void*>(GetProcAddress(module, kJobControlDisposeExport));
  std::uint32_t rc = 0;
  if (state->getInterface == nullptr || state->disposeInterface == nullptr) {
    // The error is taken before JcDisconnect below frees the module, as that call may change it.
    rc = LastErrorOr(ERROR_PROC_NOT_FOUND);
  } else {
    JobControlInterface* table = nullptr;
    rc = JcAskInterface(reinterpret_cast<JcGetInterfaceProc>(state->getInterface), &table, &state->version);
    // Stored before rc is looked at, so that JcDisconnect can also dispose a table that came with
    // a failure.
    state->table = table;
  }
  if (rc != 0) JcDisconnect(state, ctx);
  return rc;
}

}  // namespace

std::uint32_t JcConnect(JobControlState* state, SettingsContext* ctx) {
  if (state == nullptr || ctx == nullptr) return ERROR_INVALID_PARAMETER;
  // ConnectFrom overwrites the whole state, so running it while a library is loaded would lose the
  // module handle and the open session.
  if (state->module != nullptr) return 0;
  return ConnectFrom(state, ctx, CtxGetDriverFilePath(ctx, kJobControlDll));
}

// True only after a failed load. A library that loaded but lacks an export, or offers no usable
// interface, answers false.
bool JcLibraryWouldNotLoad(SettingsContext* ctx) {
  const JobControlState* s = StateOf(ctx);
  return s != nullptr && s->loadFailed != 0;
}

std::uint32_t JcDisconnect(JobControlState* state, SettingsContext*) {
  if (state == nullptr) return 0;
  // The dispose function is code of the module, so it has to run before FreeLibrary. An open
  // session is not closed here: JcClosePrinter needs the table and must be called first. A second
  // call finds only nulls and does nothing.
  if (state->getInterface != nullptr && state->disposeInterface != nullptr && state->table != nullptr)
    reinterpret_cast<JcDisposeInterfaceProc>(state->disposeInterface)(state->table);
  // The exports go with the module.
  state->table = nullptr;
  state->getInterface = nullptr;
  state->disposeInterface = nullptr;
  if (state->module != nullptr) FreeLibrary(state->module);
  state->module = nullptr;
  return 0;
}

std::uint32_t JcOpenPrinter(SettingsContext* ctx) {
  JobControlState* s = StateOf(ctx);
  if (s == nullptr) return ERROR_INVALID_PARAMETER;
  // An open session is used again, so repeated calls do not open a second one that nobody would
  // close.
  if (s->session != 0) return 0;
  JobControlInterface* t = TableOf(ctx);
  if (t == nullptr) return ERROR_INVALID_HANDLE;
  return t->open(CtxGetPrinterName(ctx), &s->session);
}

std::uint32_t JcClosePrinter(SettingsContext* ctx) {
  JobControlState* s = StateOf(ctx);
  if (s == nullptr || s->session == 0) return 0;
  JobControlInterface* t = TableOf(ctx);
  std::uint32_t rc = t != nullptr ? t->close(s->session) : 0;
  // Forgotten even when close fails, so the next JcOpenPrinter starts a new session instead of
  // using a doubtful one.
  s->session = 0;
  return rc;
}

std::uint32_t JcReadAttribute(SettingsContext* ctx, std::uint32_t attribute) {
  JobControlState* s = StateOf(ctx);
  JobControlInterface* t = TableOf(ctx);
  // Without a session this is a quiet success: the operations that work on an open session do
  // nothing when there is none.
  if (s == nullptr || s->session == 0 || t == nullptr) return 0;
  const JcAttributeRow* row = JcFindAttribute(attribute);
  if (row == nullptr || (row->form != JcValueForm::ItemText && row->form != JcValueForm::TelLine))
    return kJcNotSupported;
  SettingsItem* item = CtxFindItem(ctx, row->item);
  if (item == nullptr) return kJcNotSupported;
  // The item's byte size is used as a count of characters: an item of 193 bytes is read through
  // 193 characters, or 386 bytes.
  std::uint32_t chars = row->form == JcValueForm::TelLine ? kFixedTextChars : ItemTypeSize(item->type);
  // Everything below relies on this range: chars - 1 is used as an index, and buf holds
  // kMaxItemChars.
  if (chars == 0 || chars > kMaxItemChars) return kJcNotSupported;

  // The value may be a password: every buffer it passes is wiped.
  WCHAR buf[kMaxItemChars] = {};
  CtxSecretWipe wipe(buf);
  std::uint32_t flags = 0;
  std::uint32_t rc = t->attributeFlags(s->session, attribute, &flags);
  if (rc != 0) return rc;
  if (!(flags & 1)) return 0;
  std::uint32_t needed = 0;
  // A first call without a buffer asks only for the size. Some answers of kJcNotSupported still
  // carry a size, so that code alone does not end the read; a size of 0 does.
  rc = t->getAttribute(s->session, attribute, JcKindText, nullptr, 0, &needed);
  if ((rc != 0 && rc != kJcNotSupported) || needed == 0) return rc;
  if (needed > kMaxValueBytes) return ERROR_INVALID_DATA;

  // A value larger than the buffer is read whole and cut to the buffer.
  std::uint32_t bytes = chars * sizeof(WCHAR);
  if (needed <= bytes) {
    rc = t->getAttribute(s->session, attribute, JcKindText, buf, bytes, &needed);
  } else {
    // One character more than the division gives covers an odd size: 401 bytes need 201
    // characters, not 200. This branch has needed above bytes, so the copy below stays inside
    // temp.
    std::vector<WCHAR> temp(needed / sizeof(WCHAR) + 1, 0);
    CtxSecretWipe wipeTemp(temp);
    rc = t->getAttribute(s->session, attribute, JcKindText, temp.data(), needed, &needed);
    std::memcpy(buf, temp.data(), bytes);
  }
  // The library need not end its text, and a cut one has no end at all, so the last character is
  // given up for the zero.
  buf[chars - 1] = 0;
  // An empty value does not erase the item: what the context held before stays.
  if (rc != 0 || buf[0] == 0) return rc;
  if (row->form == JcValueForm::TelLine) {
    std::uint32_t number = 0;
    // A text that does not start with digits leaves the item as it was, and the result is still
    // the library's.
    if (ParseDecimal(buf, &number)) CtxWriteItemValue(ctx, item, number);
  } else {
    CtxSetItemText(ctx, item, buf);
  }
  return rc;
}

// Sends one attribute from the context to the library. Of the operations only JcOpReset makes a
// difference here: it first puts the item back to empty or its default, then sends that.
std::uint32_t JcWriteAttribute(SettingsContext* ctx, std::uint32_t attribute, std::uint32_t operation) {
  JobControlState* s = StateOf(ctx);
  JobControlInterface* t = TableOf(ctx);
  if (s == nullptr || s->session == 0 || t == nullptr) return 0;
  const JcAttributeRow* row = JcFindAttribute(attribute);
  if (row == nullptr) return kJcNotSupported;
  if (kSkipAuthWritesOption && (attribute == 9 || attribute == 10) && s->version >= 517 &&
      (JcReadOptionFlags(t, s->session) & kOptionTakesAuthName))
    return 0;
  bool reset = operation == JcOpReset;
  SettingsItem* item = row->item != 0 ? CtxFindItem(ctx, row->item) : nullptr;
  // Past this line the item is null only for rows without one, so the text, telephone and version
  // cases may use it unchecked.
  if (row->item != 0 && item == nullptr) return kJcNotSupported;

  WCHAR text[kMaxItemChars] = {};
  CtxSecretWipe wipe(text);
  switch (row->form) {
    case JcValueForm::ItemText: {
      std::uint32_t chars = ItemTypeSize(item->type);
      if (chars == 0 || chars > kMaxItemChars) return kJcNotSupported;
      if (reset) CtxSetItemText(ctx, item, u"");
      CtxGetItemText(ctx, item, text, chars);
      // The full buffer is sent whatever the text's length, with zeros behind a short text: 386
      // bytes for an item of size 193.
      return t->setAttribute(s->session, attribute, JcKindText, text, chars * sizeof(WCHAR));
    }
    case JcValueForm::TelLine: {
      if (reset) ResetTelLine(ctx, item);
      char digits[kFixedTextChars];
      // The largest 32-bit number has 10 digits, so with its zero it fits the 16 characters.
      std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(CtxReadItemValue(ctx, item)));
      // The digits are plain ASCII, so widening each one is enough; text was zeroed above and
      // needs no end written.
      for (std::size_t i = 0; digits[i] != 0; ++i) text[i] = static_cast<WCHAR>(digits[i]);
      return t->setAttribute(s->session, attribute, JcKindText, text, kFixedTextChars * sizeof(WCHAR));
    }
    case JcValueForm::DriverKind:
      plat::WCopy(text, kFixedTextChars, kJcDriverKindText);
      return t->setAttribute(s->session, attribute, JcKindText, text, kFixedTextChars * sizeof(WCHAR));
    case JcValueForm::DriverVersion: {
      CtxGetItemText(ctx, item, text, kFixedTextChars);
      JcVersionEvent event{text, kFixedTextChars};
      // The event carries the buffer itself and its size, so a receiver can change the version
      // text in place. The zero after it is set again in case all 16 characters were filled.
      SeamSendEvent(ctx, kJcVersionEvent, &event);
      text[kFixedTextChars - 1] = 0;
      return t->setAttribute(s->session, attribute, JcKindText, text, kFixedTextChars * sizeof(WCHAR));
    }
    case JcValueForm::Language: {
      std::uint32_t id = WindowsLanguageId(ctx);
      return t->setAttribute(s->session, attribute, JcKindNumber, &id, sizeof id);
    }
  }
  return kJcNotSupported;
}

std::uint32_t JcReadOptionFlags(JobControlInterface* iface, std::uint64_t session) {
  if (iface == nullptr) return 0;
  // The query runs between two bracket calls with swapped arguments. The second has to follow even
  // a failed query, so there is no return between them.
  iface->bracket(session, 2, 0);
  std::uint32_t value = 0, needed = 0;
  // A failed query counts as no option set, whatever it may have left in value.
  if (iface->queryProperty(session, kOptionProperty, 1, 4, &value, sizeof value, &needed) != 0) value = 0;
  iface->bracket(session, 0, 2);
  return value;
}

std::uint32_t JcDispatch(SettingsContext* ctx, std::uint32_t operation, std::uint32_t mask) {
  JobControlState* s = StateOf(ctx);
  if (s == nullptr) return ERROR_INVALID_PARAMETER;
  // Done before the switch, so it holds for every operation that takes the caller's mask, session
  // writes and resets included.
  if (!EnvIsFeatureOn(ctx, 0)) mask &= ~kJcAuthMask;
  // The library is another program's module, which may wait for its server:
  // from its load to its release the spooler reads look at the store again
  // (spool_scope.h), and so do the caller's reads after it. The library's
  // path is read before, from the caller's look.
  const bool connects = (operation == JcOpRead || operation == JcOpWrite || operation == JcOpOpen ||
                         operation == JcOpOpenReadAll) &&
                        s->module == nullptr;
  const WCHAR* path = connects ? CtxGetDriverFilePath(ctx, kJobControlDll) : nullptr;
  plat::SpoolReadPause libraryCalls;
  // A path means the library is not loaded yet. Without one JcConnect either finds the module
  // already there and answers 0, or looks up the path itself.
  auto connect = [s, ctx, path] { return path != nullptr ? ConnectFrom(s, ctx, path) : JcConnect(s, ctx); };
  auto read = [ctx](std::uint32_t a) { JcReadAttribute(ctx, a); };
  auto write = [ctx, operation](std::uint32_t a) { JcWriteAttribute(ctx, a, operation); };
  switch (operation) {
    case JcOpRead:
    case JcOpWrite: {
      std::uint32_t rc = connect();
      if (rc != 0) return rc;
      // When the printer cannot be opened the transfer is skipped, but the closing steps still run
      // and that error is returned. Failures of single attributes are not reported.
      std::uint32_t opened = JcOpenPrinter(ctx);
      if (opened == 0) {
        if (operation == JcOpRead)
          ForMasked(mask, read);
        else
          ForMasked(mask, write);
      }
      // This also ends a session that an earlier JcOpOpen left open; within such a session
      // JcOpSessionRead and JcOpSessionWrite are the ones to use.
      JcClosePrinter(ctx);
      JcDisconnect(s, ctx);
      if (operation == JcOpRead) ClearUserCodeFlags(ctx);
      return opened;
    }
    case JcOpOpen:
    case JcOpOpenReadAll: {
      std::uint32_t rc = connect();
      if (rc != 0) return rc;
      rc = JcOpenPrinter(ctx);
      if (operation == JcOpOpenReadAll) {
        // The caller's mask is not used here, so the authentication bits have to be taken out a
        // second time. After a failed open that left no session, each read returns at once.
        ForMasked(EnvIsFeatureOn(ctx, 0) ? kJcAllMask : kJcAllMask & ~kJcAuthMask, read);
        ClearUserCodeFlags(ctx);
      }
      // The library stays loaded and the session open until JcOpClose, even when opening the
      // printer failed.
      return rc;
    }
    case JcOpClose:
    case JcOpClose2:
      // The order matters: closing the session needs the table that JcDisconnect disposes.
      JcClosePrinter(ctx);
      JcDisconnect(s, ctx);
      return 0;
    case JcOpSessionRead:
      ForMasked(mask, read);
      return 0;
    case JcOpSessionWrite:
    case JcOpReset:
      // Reset and write share this loop; the lambda passes operation on, and JcWriteAttribute
      // tells them apart.
      ForMasked(mask, write);
      return 0;
    case JcOpClearFlags:
      ClearUserCodeFlags(ctx);
      return 0;
    default:
      return 0;
  }
}

std::uint32_t JcReadAttributes(SettingsContext* ctx, std::uint32_t mask) { return JcDispatch(ctx, JcOpRead, mask); }
std::uint32_t JcWriteAttributes(SettingsContext* ctx, std::uint32_t mask) {
  return JcDispatch(ctx, JcOpWrite, mask);
}
std::uint32_t JcReadAttributesIfEnabled(SettingsContext* ctx, std::uint32_t mask) {
  // With job control off this answers 0, the same as a success, and the library is not touched.
  return EnvJobControlOn() ? JcReadAttributes(ctx, mask) : 0;
}
std::uint32_t JcWriteAttributesIfEnabled(SettingsContext* ctx, std::uint32_t mask) {
  return EnvJobControlOn() ? JcWriteAttributes(ctx, mask) : 0;
}

// Sizes are in bytes and include the ending zero: 18 is 8 characters, 34 is 16, 130 is 64 and 258
// is 128. The default of 2 has room for the zero alone, so those attributes come back as an empty
// text.
std::uint32_t JcOnceBufferBytes(std::uint32_t attribute) {
  switch (attribute) {
    case 1: case 3: case 4: case 7: case 8: return 18;
    case 2: case 5: return 34;
    case 6: return 130;
    case 9: return 258;
    default: return 2;
  }
}

namespace {

// What a printer session holds, given back however the session ends (a use
// that runs out of memory throws): the session closed, the interface
// disposed, the library freed, the printer record freed, in that order.
struct SessionHold {
  // Being a member, it is freed after the destructor's body, so the printer name it holds outlives
  // the session and the library.
  MemBlock<PRINTER_INFO_2W> info;
  HMODULE module = nullptr;
  JcDisposeInterfaceProc dispose = nullptr;
  JobControlInterface* t = nullptr;
  // Kept apart from the number, so that no value of session has to mean "not open".
  bool open = false;
  std::uint64_t session = 0;
  SessionHold() = default;
  SessionHold(const SessionHold&) = delete;
  SessionHold& operator=(const SessionHold&) = delete;
  ~SessionHold() {
    if (open) t->close(session);
    // dispose is tested nowhere, so whoever sets t has to set dispose with it.
    if (t != nullptr) dispose(t);
    if (module != nullptr) FreeLibrary(module);
  }
};

}  // namespace

// Answers 1 when use was run, not when use succeeded; use reports its own outcome through data.
// Every early return leaves the release to hold.
int JcRunPrinterSession(HANDLE printer, std::uint16_t minVersion, JcSessionUse use, void* data) {
  SessionHold hold;
  hold.info.reset(reinterpret_cast<PRINTER_INFO_2W*>(JcGetPrinterInfo(printer, 2)));
  if (hold.info == nullptr) return 0;
  hold.module = JcLoadPrinterLibrary(printer);
  if (hold.module == nullptr) return 0;
  auto get = reinterpret_cast<JcGetInterfaceProc>(GetProcAddress(hold.module, kJobControlGetExport));
  auto dispose = reinterpret_cast<JcDisposeInterfaceProc>(GetProcAddress(hold.module, kJobControlDisposeExport));
  std::uint16_t version = 0;
  if (get == nullptr || dispose == nullptr) return 0;
  JobControlInterface* t = nullptr;
  if (JcAskInterface(get, &t, &version) != 0) return 0;
  // Handed over only after JcAskInterface succeeded, so the destructor never disposes a table from
  // a refused version.
  hold.t = t;
  hold.dispose = dispose;
  const WCHAR* name = hold.info->pPrinterName;
  // The tests run left to right, so the printer is opened only for a library new enough and a
  // printer with a name. A minVersion of 0 accepts any version.
  if (version < minVersion || name == nullptr || t->open(name, &hold.session) != 0) return 0;
  hold.open = true;
  use(t, hold.session, data);
  return 1;
}

int JcReadAttributeOnce(HANDLE printer, std::uint32_t attribute, std::uint32_t kind, WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  // The callback captures nothing, so its inputs and its result travel in this struct through
  // data.
  struct Read {
    std::uint32_t attribute, kind, bytes;
    WCHAR* buffer;
    int result;
  } read{attribute, kind, JcOnceBufferBytes(attribute), buffer, 0};
  // Cleared first, so every failure below leaves an empty text. The caller's buffer must therefore
  // hold at least JcOnceBufferBytes(attribute) bytes.
  std::memset(buffer, 0, read.bytes);
  JcRunPrinterSession(printer, 0, [](JobControlInterface* t, std::uint64_t session, void* data) {
    auto& r = *static_cast<Read*>(data);
    std::uint32_t needed = 0;
    std::uint32_t rc = t->getAttribute(session, r.attribute, r.kind, nullptr, 0, &needed);
    // Other error codes do not end it here: if a size came with them, the second call decides.
    if (rc == kJcNoValue || needed == 0 || needed > kMaxValueBytes) return;
    if (needed <= r.bytes) {
      rc = t->getAttribute(session, r.attribute, r.kind, r.buffer, r.bytes, &needed);
    } else {
      std::vector<BYTE> temp(needed, 0);
      CtxSecretWipe wipeTemp(temp);
      rc = t->getAttribute(session, r.attribute, r.kind, temp.data(), needed, &needed);
      // Only a value larger than the buffer gets here. For attribute 1 a value of 40 bytes is read
      // whole and its first 18 are copied.
      std::memcpy(r.buffer, temp.data(), r.bytes);
    }
    // For 18 bytes this is index 8, the ninth character; for the default of 2 it is index 0.
    r.buffer[r.bytes / sizeof(WCHAR) - 1] = 0;
    r.result = rc == 0 ? 1 : 0;
  }, &read);
  // Stays 0 when no session came about, as the callback did not run then.
  return read.result;
}

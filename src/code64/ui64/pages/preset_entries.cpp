// The preset list's entries: writability, user file names, finding by name,
// and the maintenance dialog's moves.
#include "code64/ui64/pages/preset_entries.h"

#include <array>
#include <atomic>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/ui64/pages/user_lists.h"
#include "platform/ui/controls.h"
#include "platform/ui/user.h"

namespace {

using kvdl_text::Bounded;

// User file names run from user0000.qst to user9999.qst.
constexpr int kUserFileNames = 10000;
constexpr const char16_t* kEntryPrefix = u"PresetList";

// Null stands for the FileNameTaken check. PresetMakeUserFileName loads it once per search, so one
// search never mixes two tests.
std::atomic<PresetNameTakenTest> gNameTakenTest{nullptr};

bool Valid(SettingsContext* ctx) { return ctx != nullptr && ctx->work != nullptr && ctx->block != nullptr; }

// The paths and section every step of one operation uses, read once: the
// work area rebuilds the settings-ini path at each call.
struct PresetIni {
  std::u16string ini;
  std::u16string section;
  // Does not check ctx: every caller tests Valid(ctx) before building one.
  explicit PresetIni(SettingsContext* ctx)
      : ini(Bounded(CtxGetSettingsIniPath(ctx), kMaxPathChars)),
        section(Bounded(CtxGetPrinterName(ctx), kPrinterNameChars)) {}
  // chars counts the terminator, so at most chars - 1 characters come back. A missing key reads as
  // empty text, the same as a key stored empty.
  std::u16string Read(const std::u16string& key, int chars) const {
    std::u16string buf(static_cast<std::size_t>(chars), u'\0');
    IniGetString(section.c_str(), key.c_str(), u"", buf.data(), static_cast<DWORD>(chars), ini.c_str());
    buf.resize(Bounded(buf.data(), buf.size()).size());
    return buf;
  }
  bool Write(const std::u16string& key, const std::u16string& value) const {
    return IniWriteString(section.c_str(), key.c_str(), value.c_str(), ini.c_str()) != 0;
  }
  // ReadNames indexes its fixed array by this count, so the limit passed here must stay equal to
  // that array's size.
  std::int32_t Count() const {
    return UserListReadCount(ini.c_str(), section.c_str(), u"Count", kUserListMaxPresets);
  }
};

// Kind 0 is the entry's settings file, 1 its name and 2 its comment; PresetTextKind uses the same
// numbers.
std::u16string EntryKey(std::int32_t index, int kind) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatPresetKey(key, index, kind);
  return key;
}

}  // namespace

// Takes the digits after the prefix as the index: "PresetList12" gives 1, then 1 * 10 + 2 = 12,
// while "PresetList16" and "PresetList07" give -1. Callers use the result to form ini keys, so a
// text that is not exactly a key must not pass.
std::int32_t PresetEntryOfListPosition(HWND list, std::int32_t position) {
  if (list == nullptr || position < 0) return -1;
  // LB_GETTEXT takes no buffer size, so the length is asked first. It excludes the terminator,
  // hence the refusal at kStoredKeyChars itself; LB_ERR is negative and ends here too.
  const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(position), 0);
  if (length <= 0 || length >= kStoredKeyChars) return -1;
  WCHAR text[kStoredKeyChars] = {};
  if (SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text)) != length)
    return -1;
  const std::u16string_view s(text, static_cast<std::size_t>(length));
  const std::u16string_view prefix(kEntryPrefix);
  // One or two digits are allowed, which also keeps the index below 100 while it is summed up.
  if (s.size() <= prefix.size() || s.size() > prefix.size() + 2 || s.substr(0, prefix.size()) != prefix) return -1;
  std::int32_t index = 0;
  for (char16_t c : s.substr(prefix.size())) {
    if (c < u'0' || c > u'9') return -1;
    index = index * 10 + (c - u'0');
  }
  // No leading zero: the key must be the one PrsFormatPresetKey makes.
  if (s.size() == prefix.size() + 2 && s[prefix.size()] == u'0') return -1;
  return index < kUserListMaxPresets ? index : -1;
}

namespace {

// The default 0 makes a missing file, section or key count as free.
int FileNameTaken(SettingsContext* ctx, const WCHAR* path) {
  return IniGetInt(CtxGetPrinterName(ctx), u"QstMachine", 0, path) != 0 ? 1 : 0;
}

// The folder user files are made in: the per-user settings directory in a
// terminal-server session, except while an installation runs.
int UserFileDir(SettingsContext* ctx, WCHAR* dir) {
  if (EnvIsTerminalServerCached(ctx->printer) != 0 && (ctx->work->callerKind & CallerFlagInstalling) == 0)
    return CtxGetUserSettingsDir(dir, kMaxPathChars, ctx);
  return CtxGetSettingsDir(dir, kMaxPathChars, ctx);
}

// A file of the driver's defaults ("qsr"): its path ends in 'r'.
bool IsDefaultsFile(const std::u16string& path) {
  return path.size() >= 3 && (path.back() == u'r' || path.back() == u'R');
}

// The names of entries 0 to count - 1 (260 characters each).
struct EntryNames {
  std::array<std::u16string, kUserListMaxPresets> names;
  std::int32_t count = 0;
};
// Reads each name once, so comparing pairs needs no further ini access: 16 entries make 120 pairs
// but 16 reads.
EntryNames ReadNames(const PresetIni& ini) {
  EntryNames all;
  all.count = ini.Count();
  for (std::int32_t i = 0; i < all.count; ++i) all.names[i] = ini.Read(EntryKey(i, 1), kStoredValueChars);
  return all;
}

// Reads the values of both keys, then writes each under the other.
bool SwapKeyValues(const PresetIni& ini, const std::u16string& a, const std::u16string& b) {
  // Both values must be in hand before the first write, or the second key would get its own value
  // back. The second write is tried only when the first succeeded.
  const std::u16string va = ini.Read(a, kPresetTextChars);
  const std::u16string vb = ini.Read(b, kPresetTextChars);
  return ini.Write(a, vb) && ini.Write(b, va);
}

}  // namespace

PresetNameTakenTest PresetSetNameTakenTest(PresetNameTakenTest test) { return gNameTakenTest.exchange(test); }

// Only the value 1 locks the file; 0, 2 or a missing key leave it writable. Null arguments also
// answer 1, whereas PresetIsEntryWritable answers 0 for a bad context or index.
int PresetIsFileWritable(SettingsContext* ctx, const WCHAR* path) {
  if (ctx == nullptr || ctx->work == nullptr || path == nullptr) return 1;
  return IniGetInt(CtxGetPrinterName(ctx), u"Readonly", 0, path) == 1 ? 0 : 1;
}

int PresetIsEntryWritable(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx) || index < 0 || index >= kUserListMaxPresets) return 0;
  const std::u16string path = PresetIni(ctx).Read(EntryKey(index, 0), kStoredValueChars);
  return PresetIsFileWritable(ctx, path.c_str());
}

int PresetMakeUserFileName(SettingsContext* ctx, WCHAR* path) {
  if (path == nullptr) return 0;
  // Emptied before the other checks, so each later failure leaves an empty path.
  path[0] = 0;
  if (!Valid(ctx)) return 0;
  WCHAR dir[kMaxPathChars] = {};
  if (UserFileDir(ctx, dir) <= 0 || dir[0] == 0) return 0;
  const PresetNameTakenTest test = gNameTakenTest.load();
  const std::u16string base = std::u16string(Bounded(dir, kMaxPathChars)) + u"\\user";
  for (int i = 0; i < kUserFileNames; ++i) {
    // Adding 10000 and dropping the leading 1 pads to four digits: i = 7 gives "10007", then
    // "0007".
    const std::string digits = std::to_string(kUserFileNames + i).substr(1);
    const std::u16string candidate = base + std::u16string(digits.begin(), digits.end()) + u".qst";
    // All candidates have the same length, so if one does not fit, none will and the search ends.
    if (candidate.size() >= static_cast<std::size_t>(kPresetTextChars)) return 0;
    if ((test != nullptr ? test(ctx, candidate.c_str()) : FileNameTaken(ctx, candidate.c_str())) != 0) continue;
    kvdl_text::PutText(path, kPresetTextChars, candidate);
    return 1;
  }
  return 0;
}

int PresetEnsureFileName(SettingsContext* ctx, std::int32_t index) {
  if (!Valid(ctx) || index < 0 || index >= kUserListMaxPresets) return 0;
  const PresetIni ini(ctx);
  const std::u16string key = EntryKey(index, 0);
  const std::u16string path = ini.Read(key, kStoredValueChars);
  // A file of the entry's own is kept. An empty path or a defaults file is replaced, so a later
  // save does not go to the driver's file.
  if (!path.empty() && !IsDefaultsFile(path)) return 1;
  WCHAR fresh[kPresetTextChars] = {};
  if (PresetMakeUserFileName(ctx, fresh) == 0) return 0;
  // Only the entry's file key changes; the settings file itself is neither created nor copied
  // here.
  return ini.Write(key, fresh) ? 1 : 0;
}

char* PresetGetNameBuffer(SettingsContext* ctx) {
  return reinterpret_cast<char*>(CtxGetItemAddress(ctx, CtxFindItem(ctx, item::wdmPresetName)));
}

char* PresetGetCommentBuffer(SettingsContext* ctx) {
  return reinterpret_cast<char*>(CtxGetItemAddress(ctx, CtxFindItem(ctx, item::wdmPresetComment)));
}

std::int32_t PresetFindByName(SettingsContext* ctx, const WCHAR* name, std::int32_t preferred) {
  if (!Valid(ctx) || name == nullptr) return -1;
  const PresetIni ini(ctx);
  const std::int32_t count = ini.Count();
  // Cut to the longest text Read can return, so an overlong name still matches its stored, equally
  // cut form.
  const std::u16string_view wanted = Bounded(name, kStoredValueChars - 1);
  // Tried first so that a shared name stays with the current entry: if entries 2 and 5 have the
  // same name, preferred 5 answers 5 and preferred -1 answers 2.
  if (preferred >= 0 && preferred < count && ini.Read(EntryKey(preferred, 1), kStoredValueChars) == wanted)
    return preferred;
  for (std::int32_t i = 0; i < count; ++i) {
    if (i != preferred && ini.Read(EntryKey(i, 1), kStoredValueChars) == wanted) return i;
  }
  return -1;
}

// With the names A, B, A, B, index -1 answers 2 (the pair 0 and 2) and index 3 answers 1. Two
// empty names count as equal.
std::int32_t PresetFindDuplicateName(SettingsContext* ctx, HWND, std::int32_t index) {
  if (!Valid(ctx) || index < -1 || index >= kUserListMaxPresets) return -1;
  const EntryNames all = ReadNames(PresetIni(ctx));
  if (index >= 0) {
    if (index >= all.count) return -1;
    for (std::int32_t j = 0; j < all.count; ++j) {
      if (j != index && all.names[j] == all.names[index]) return j;
    }
    return -1;
  }
  for (std::int32_t i = 0; i < all.count; ++i) {
    for (std::int32_t j = i + 1; j < all.count; ++j) {
      if (all.names[i] == all.names[j]) return j;
    }
  }
  return -1;
}

std::int32_t PresetPostDuplicate(SettingsContext* ctx, HWND dialog, std::int32_t index) {
  const std::int32_t found = PresetFindDuplicateName(ctx, dialog, index);
  // Posted rather than sent, so the caller finishes its own work before the dialog handles the
  // message. PresetMaintenanceHook then passes it to ShowDuplicate.
  if (found >= 0 && dialog != nullptr) PostMessageW(dialog, kPresetDuplicateMessage, static_cast<WPARAM>(found), 0);
  return found;
}

int PresetReadEntryText(SettingsContext* ctx, HWND list, std::int32_t position, PresetTextKind kind,
                        WCHAR* buffer) {
  if (buffer == nullptr) return 0;
  // ShowTexts ignores the answer and shows the buffer, so it must be empty when the entry names no
  // preset.
  buffer[0] = 0;
  const std::int32_t index = PresetEntryOfListPosition(list, position);
  if (!Valid(ctx) || index < 0) return 0;
  const std::u16string text = PresetIni(ctx).Read(EntryKey(index, static_cast<int>(kind)), kPresetTextChars);
  kvdl_text::PutText(buffer, kPresetTextChars, text);
  return 1;
}

// Only the ini values change places; the list's texts stay as they are, since they name entry
// numbers and not contents. Move and Delete refresh the controls afterwards.
int PresetSwapEntries(SettingsContext* ctx, HWND list, std::int32_t a, std::int32_t b) {
  const std::int32_t ia = PresetEntryOfListPosition(list, a);
  const std::int32_t ib = PresetEntryOfListPosition(list, b);
  if (!Valid(ctx) || ia < 0 || ib < 0) return 0;
  const PresetIni ini(ctx);
  int done = 1;
  for (int kind = 0; kind <= 2 && done != 0; ++kind) {
    done = SwapKeyValues(ini, EntryKey(ia, kind), EntryKey(ib, kind)) ? 1 : 0;
  }
  // Done after a failed swap as well, because some of the keys may already have changed.
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return done;
}

// The entry must be the last one, because lowering the count drops the highest index. Delete sees
// to that by swaps: removing entry 2 of 5 swaps 2 with 3 and 3 with 4, then calls this for 4.
int PresetRemoveLastEntry(SettingsContext* ctx, HWND list, std::int32_t position) {
  const std::int32_t index = PresetEntryOfListPosition(list, position);
  if (!Valid(ctx) || index < 0) return 0;
  const PresetIni ini(ctx);
  const std::int32_t count = ini.Count();
  if (count <= 0) return 0;
  int done = 1;
  for (int kind = 0; kind <= 2 && done != 0; ++kind) done = ini.Write(EntryKey(index, kind), u"") ? 1 : 0;
  // The count is lowered only once all three keys are emptied, so a failed write leaves it
  // unchanged.
  if (done != 0) done = PrsWriteCount(ctx, ini.section.c_str(), u"Count", count - 1);
  PrsPresetSnapshot(ctx, nullptr, PresetSnapshotMode::Free);
  return done;
}

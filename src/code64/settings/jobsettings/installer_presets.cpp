/*
 * Imports preset files listed in an ini into the printer's stored preset list and keeps private
 * copies of them. A list section holds a count and numbered paths; ReadShippedPath expands each
 * path and checks where it lies before it is used. QstInstallShippedPresets takes a snapshot of
 * the stored presets, marks those that fail the gates or raise an alert, rebuilds the list without
 * them and hands the snapshot to QstImportDefaultPresets, which adds what is new. The stored list
 * and the context's settings block are shared state, so the order matters: snapshot and tests
 * first, then clear, rebuild and import.
 */
#include "code64/settings/jobsettings/installer_presets.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/settings/context/derived_items.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_file_gates.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/stored_lists.h"
#include "code64/settings/model/rule_evaluator.h"

using kvdl_text::Bounded;
using kvdl_text::EqualI;
using kvdl_text::FoldAscii;
using kvdl_text::PutText;
using kvdl_text::StartsWithI;

namespace {

constexpr const WCHAR* kDefaultQstKey = u"DefaultQst";
constexpr const WCHAR* kNumFilesKey = u"NumDeficonfiles";
constexpr const WCHAR* kDoneKey = u"DrvInstPresetDone";
constexpr const WCHAR* kBatchInstKey = u"BatchInstQst";
// The default handed to the count's read, so that a missing key (65535) can be told from a stored
// 0: QstInstallShippedPresets gives up on the first but goes on with the second.
constexpr std::uint32_t kAbsentCount = 0xFFFF;
// Load flags of the alert test: preset items, quietly.
constexpr std::uint32_t kAlertLoadFlags = QstFlagPreset | QstFlagQuiet;
// Copy flags of a shipped file into its private copy (quality items kept).
constexpr std::uint32_t kCopyFlags = 0x4;

bool Has(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) != 0; }

std::uint32_t ReadCount(const WCHAR* file, const WCHAR* section) {
  return IniGetInt(section, kNumFilesKey, static_cast<INT>(kAbsentCount), file);
}

// "Deficonfiles<i>" of the list, expanded; false when empty or not usable.
bool ReadShippedPath(const WCHAR* file, const WCHAR* section, std::uint32_t index, std::uint32_t flags, WCHAR* out,
                     SettingsContext* ctx) {
  WCHAR key[kStoredKeyChars] = {};
  PrsFormatKey(key, u"Deficonfiles", static_cast<std::int32_t>(index), u"");
  // From here on out is written even when the result is false: it may hold a path that was not
  // expanded or was refused, so callers use it only on true.
  if (QstReadIniString(file, section, key, out) == 0) return false;
  // The path is expanded before it is checked, so that the folder test judges the path that will
  // really be opened.
  return EnvExpandFileName(out, kMaxPathChars, ctx) != 0 && QstIsListedFileAllowed(out, flags, ctx) != 0;
}

// Finds a ".." that is a whole step of the path. In "C:\a\..\b" the dots at 5 and 6 have a
// backslash on both sides, so it is true; in "C:\a..b" an "a" stands before them, so it is false.
bool HasClimbStep(std::u16string_view path) {
  std::size_t at = 0;
  while ((at = path.find(u"..", at)) != std::u16string_view::npos) {
    const bool startsStep = at == 0 || path[at - 1] == u'\\' || path[at - 1] == u'/';
    const std::size_t end = at + 2;
    const bool endsStep = end == path.size() || path[end] == u'\\' || path[end] == u'/';
    if (startsStep && endsStep) return true;
    ++at;
  }
  return false;
}

// path lies below dir (a folder with or without its closing backslash).
bool IsInside(std::u16string_view path, std::u16string_view dir) {
  // A folder that could not be found comes in as an empty text; without this test it would become
  // "\" below, and back() needs at least one character.
  if (dir.size() < 3) return false;
  std::u16string folder(dir);
  // The closing backslash makes the prefix end at a whole step: "C:\Drv" must not take in
  // "C:\Drv2\x.qst".
  if (folder.back() != u'\\') folder += u'\\';
  return path.size() > folder.size() && StartsWithI(path, folder);
}

}  // namespace

// 1 for a drive path below the driver folder, the settings folder or the user's settings folder.
int QstIsInstallerPathAllowed(const WCHAR* path, SettingsContext* ctx) {
  if (path == nullptr || ctx == nullptr || ctx->work == nullptr) return 0;
  const std::u16string_view p = Bounded(path, kMaxPathChars);
  // The shape is tested first because IsInside compares text only: "C:\Drv\..\x.qst" begins with
  // "C:\Drv\" yet names a file outside it. Forward slashes are refused too, as the folder prefix
  // is compared with backslashes.
  if (p.size() < 3 || p[1] != u':' || p.find(u'/') != std::u16string_view::npos || HasClimbStep(p)) return 0;
  WCHAR dir[kMaxPathChars] = {};
  if (IsInside(p, Bounded(CtxGetDriverDir(ctx), kMaxPathChars))) return 1;
  const int machine = CtxFindSettingsDir(dir, kMaxPathChars, ctx);
  if (machine > 0 && IsInside(p, Bounded(dir, kMaxPathChars))) return 1;
  const int user = CtxGetUserSettingsDir(dir, kMaxPathChars, ctx);
  return user > 0 && IsInside(p, Bounded(dir, kMaxPathChars)) ? 1 : 0;
}

int QstIsListedFileAllowed(const WCHAR* path, std::uint32_t flags, SettingsContext* ctx) {
  if (path == nullptr) return 0;
  // With kQstImportAdminList the folder test is skipped, and ctx is not looked at.
  return Has(flags, kQstImportAdminList) || QstIsInstallerPathAllowed(path, ctx) != 0 ? 1 : 0;
}

// 1 only for a value with text: a missing key and an empty value both give 0. buf must have room
// for kMaxPathChars characters, whatever the caller expects to find.
int QstReadIniString(const WCHAR* file, const WCHAR* section, const WCHAR* key, WCHAR* buf) {
  if (file == nullptr || section == nullptr || key == nullptr || buf == nullptr) return 0;
  return IniGetString(section, key, u"", buf, kMaxPathChars, file) > 0 ? 1 : 0;
}

int QstWriteIniInt(const WCHAR* file, const WCHAR* section, std::uint32_t value, const WCHAR* key) {
  char narrow[16] = {};
  // The largest value, 4294967295, takes ten digits, so 16 characters hold any value with its
  // null; the zeroed wide buffer supplies the null the loop does not copy.
  std::snprintf(narrow, sizeof narrow, "%u", value);
  WCHAR text[16] = {};
  for (int i = 0; narrow[i] != 0; ++i) text[i] = static_cast<WCHAR>(narrow[i]);
  IniWriteString(section, key, text, file);
  return 1;
}

void QstReadSetNames(const WCHAR* path, const WCHAR* section, WCHAR* name, WCHAR* comment) {
  // Both buffers must be non-null and have room for kMaxPathChars characters.
  name[0] = comment[0] = 0;
  // The values hold at most 260 characters although the buffers are larger.
  IniGetString(section, u"setname", u"", name, kMaxPathChars, path);
  IniGetString(section, u"setcomment", u"", comment, kMaxPathChars, path);
}

// Compares just the first eight characters of the leaf names, up to case, so that a file and its
// private copy match despite their extensions: "PRESET01.qst" finds "preset01.qsr". Longer names
// alike in those eight count as the same file, while in a shorter name the extension takes part.
// The first match wins, and outIndex is left alone when there is none.
int QstFindListedLeaf(const WCHAR* path, std::int32_t entryCount, const QstPresetEntry* entries,
                      std::int32_t* outIndex) {
  if (path == nullptr || entries == nullptr) return 0;
  const std::u16string_view leaf = Bounded(StrGetLeafName(path), kMaxPathChars).substr(0, 8);
  for (std::int32_t i = 0; i < entryCount; ++i) {
    const std::u16string_view other = Bounded(StrGetLeafName(entries[i].file), kQstEntryPathChars).substr(0, 8);
    if (EqualI(leaf, other)) {
      if (outIndex != nullptr) *outIndex = i;
      return 1;
    }
  }
  return 0;
}

int QstGetDefaultQstPath(WCHAR* buf, SettingsContext* ctx) {
  if (buf == nullptr || ctx == nullptr) return 0;
  buf[0] = 0;
  const WCHAR* ini = CtxGetSettingsIniPath(ctx);
  if (StrIsAbsolutePath(ini) == 0) return 0;
  if (QstReadIniString(ini, IniGetPrinterSection(ctx), kDefaultQstKey, buf) == 0) return 0;
  if (QstIsInstallerPathAllowed(buf, ctx) == 0) {
    // A refused path is wiped, so that buf does not keep it for a caller that looks there.
    buf[0] = 0;
    return 0;
  }
  return 1;
}

// Loads the preset into the live settings block, asks the rules for the preset item's alert and
// puts the block back. A preset whose load sets bit 0 of the last ini error, or whose item has no
// control to ask about, passes.
int QstPresetPassesAlerts(const WCHAR* path, SettingsContext* ctx) {
  if (ctx == nullptr || ctx->block == nullptr) return 1;
  // The load overwrites the block, so its bytes are kept here and restored at the single exit
  // below; a return added in between would leave the caller with the preset's settings.
  std::vector<BYTE> kept(ctx->block, ctx->block + kSettingsBlockSize);
  int pass = 1;
  QstLoadSettings(ctx->printer, path, kAlertLoadFlags, ctx);
  if ((CtxGetLastIniError(ctx) & 1) == 0) {
    const ItemControlRow* row = CtxFindItemControl(item::kdmPresetNo);
    PageDescriptor* page = row != nullptr ? CtxFindPage(ctx, row->pageId) : nullptr;
    ControlEntry* control = page != nullptr ? CtxFindControlById(ctx, page, row->controlId) : nullptr;
    const auto* node = control != nullptr ? static_cast<const ItemNode*>(control->node) : nullptr;
    // Only the low 16 bits count, read as signed: 1 fails the preset, while 0xFFFF becomes -1 and
    // passes.
    if (node != nullptr && static_cast<std::int16_t>(RuleGetActiveAlert(node, ctx)) > 0) pass = 0;
  }
  std::memcpy(ctx->block, kept.data(), kSettingsBlockSize);
  return pass;
}

int QstImportDefaultPresets(const WCHAR* listFile, const WCHAR* section, std::uint32_t flags, SettingsContext* ctx,
                            std::int32_t entryCount, const QstPresetEntry* entries) {
  if (listFile == nullptr || section == nullptr || ctx == nullptr) return 0;
  // Add alone starts from an empty list. New-only keeps the presets there, and so do installing
  // and gates given together. The clearing comes before the count is read, so it happens even when
  // the section lists no files.
  if (Has(flags, kQstImportAdd) && !Has(flags, kQstImportNewOnly) &&
      !(Has(flags, kQstImportInstalling) && Has(flags, kQstImportGates)))
    PrsClearPresets(ctx);
  // Counted after the clearing, so the limit below covers the presets kept as well as those added.
  std::int32_t listed = PrsGetPresetCount(ctx);
  std::uint32_t count = ReadCount(listFile, section);
  // Nothing to import is a success, but it returns before the done mark is written.
  if (count == 0 || count == kAbsentCount) return 1;
  if (StrIsAbsolutePath(CtxGetSettingsIniPath(ctx)) == 0) return 0;
  // The limit follows the test for 65535, as a clamped value could no longer be told from a real
  // count.
  if (count > kQstMaxShippedFiles) count = kQstMaxShippedFiles;
  int result = 1;
  for (std::uint32_t i = 1; i <= count; ++i) {
    WCHAR shipped[kMaxPathChars] = {};
    WCHAR copy[kMaxPathChars] = {};
    // An unusable entry is passed over and the rest go on.
    if (!ReadShippedPath(listFile, section, i, flags, shipped, ctx)) continue;
    if (QstMakeQsrPath(copy, StrGetLeafName(shipped), kMaxPathChars, ctx) == 0) continue;
    QstIsFileAccepted(shipped, ctx);
    if (Has(flags, kQstImportAdd)) {
      WCHAR name[kQstEntryTextChars] = {};
      WCHAR comment[kQstEntryTextChars] = {};
      QstReadSetNames(shipped, section, name, comment);
      if (Has(flags, kQstImportGates)) {
        const bool passes = QstIsNotDisabled(shipped, ctx) != 0 && QstCheckConditions(shipped, ctx) != 0 &&
                            QstCheckTypeGate(shipped, ctx) != 0;
        if (passes && Has(flags, kQstImportInstalling)) {
          // A full list ends the whole loop: the copy steps below are not reached for this file or
          // those after it.
          if (listed >= kQstMaxImportedPresets) break;
          QstAddPresetEntry(copy, name, comment, flags, ctx);
          ++listed;
        } else if (passes && QstFindListedLeaf(copy, entryCount, entries, nullptr) == 0 && i > 1 &&
                   Has(flags, kQstImportNewOnly)) {
          // Reached for the second listed file onwards, when no entry handed in has its leaf. The
          // entries are the caller's snapshot, so files added by this loop are not among them.
          if (listed >= kQstMaxImportedPresets) break;
          QstAddPresetEntry(copy, name, comment, flags, ctx);
          ++listed;
          // An existing copy whose header passes the check is kept; only a missing or refused one
          // is made from the shipped file.
          if (EnvFileExists(copy) == 0 ||
              QstCheckHeader(copy, IniGetPrinterSection(ctx), QstFlagRead, ctx, nullptr, nullptr, 0) == 0)
            QstCopySettingsFile(copy, shipped, kCopyFlags, ctx);
        }
      } else if (QstIsNotDisabled(shipped, ctx) != 0) {
        if (listed >= kQstMaxImportedPresets) break;
        QstAddPresetEntry(copy, name, comment, flags, ctx);
        ++listed;
      }
      // Stands outside the gate tests, so the copy is renewed even for a file they kept out of the
      // list.
      if (Has(flags, kQstImportRefresh)) QstCopySettingsFile(copy, shipped, kCopyFlags, ctx);
    }
    if (Has(flags, kQstImportPlace)) {
      const WCHAR* leaf = StrGetLeafName(shipped);
      result = EnvSyncDriverFile(shipped, leaf, 2, ctx);
      if (result == 0 && Has(flags, kQstImportInstalling)) result = EnvSyncDriverFile(shipped, leaf, 2, ctx);
      if (EnvFileExists(copy) == 0) {
        result = 1;
        if (Has(flags, kQstImportInstalling)) result = EnvSyncDriverFile(copy, leaf, 1, ctx);
        // The sync just above may have put the copy in place, so it is filled from the shipped
        // file only when it shows no version.
        if (QstHasVersion(copy, ctx) == 0) QstCopySettingsFile(copy, shipped, kCopyFlags, ctx);
        if (result == 0) result = 1;
      } else if (!Has(flags, kQstImportKeepCopy)) {
        QstCopySettingsFile(copy, shipped, kCopyFlags, ctx);
      }
    }
    // Comes last, so it also removes a copy that the steps above have just made.
    if (Has(flags, kQstImportDeleteCopy)) EnvDeleteFile(copy);
  }
  if (Has(flags, kQstImportInstalling) && result != 0) QstWriteIniInt(listFile, section, 1, kDoneKey);
  return result;
}

int QstInstallShippedPresets(SettingsContext* ctx, int /*confirm*/) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  // The listed presets (the count is clamped before it sizes anything).
  const std::int32_t count = PrsGetPresetCount(ctx);
  // The snapshot must hold every text itself, as the stored list is cleared before these presets
  // are appended again.
  std::vector<QstPresetEntry> entries(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    QstPresetEntry& e = entries[static_cast<std::size_t>(i)];
    WCHAR key[kStoredKeyChars] = {};
    WCHAR* fields[] = {e.file, e.name, e.comment};
    const int caps[] = {kQstEntryPathChars, kQstEntryTextChars, kQstEntryTextChars};
    // The kinds 0, 1 and 2 stand for file, name and comment; fields and caps must keep that order.
    for (int kind = 0; kind < 3; ++kind) {
      PrsFormatPresetKey(key, i, kind);
      PutText(fields[kind], static_cast<std::size_t>(caps[kind]), PrsReadPrinterValue(ctx, key));
    }
    QstSetQsdExtension(e.qsdPath, e.file, kQstEntryPathChars);
  }
  // The shipped files of the list's language section, all of them readable.
  WCHAR list[kMaxPathChars] = {};
  if (QstGetDefaultQstPath(list, ctx) == 0) return 0;
  const WCHAR* lang = IniGetLangSection(ctx);
  std::uint32_t shippedCount = ReadCount(list, lang);
  if (shippedCount == kAbsentCount) return 0;
  if (shippedCount > kQstMaxShippedFiles) shippedCount = kQstMaxShippedFiles;
  std::vector<std::u16string> shipped;
  for (std::uint32_t i = 1; i <= shippedCount; ++i) {
    WCHAR path[kMaxPathChars] = {};
    // Unlike the import, one unusable entry stops everything here, while the stored list is still
    // untouched.
    if (!ReadShippedPath(list, lang, i, 0, path, ctx)) return 0;
    shipped.emplace_back(path);
  }
  // Private copies still shipped must pass the gates; other files must not
  // raise an alert.
  for (QstPresetEntry& e : entries) {
    int extLength = 0;
    const WCHAR* ext = StrGetExtension(e.file, &extLength);
    // The length is tested first, so the view of three characters stays within the extension.
    if (extLength == 3 && EqualI(std::u16string_view(ext, 3), u"qsr")) {
      const std::u16string_view leaf = Bounded(StrGetLeafName(e.qsdPath), kQstEntryPathChars);
      bool listedNow = false;
      for (const std::u16string& s : shipped) listedNow = listedNow || EqualI(leaf, StrGetLeafName(s.c_str()));
      // A private copy whose shipped file has left the list is not tested and stays.
      if (listedNow && (QstCheckConditions(e.file, ctx) == 0 || QstCheckTypeGate(e.file, ctx) == 0)) e.drop = 1;
    } else if (QstPresetPassesAlerts(e.file, ctx) == 0) {
      e.drop = 1;
    }
  }
  // The list rebuilt without the dropped presets, then the import.
  PrsClearPresets(ctx);
  for (const QstPresetEntry& e : entries)
    if (e.drop == 0) PrsAppendPreset(ctx, e.file, e.name, e.comment);
  // The files come from the shared section, not the language section read above. The snapshot
  // still includes the dropped presets, so a new-only import finds their leaves and does not add
  // them again.
  return QstImportDefaultPresets(list, IniGetSharedSection(ctx), kQstImportAdd | kQstImportGates | kQstImportNewOnly,
                                 ctx, count, entries.data());
}

// Tells whether the ini in the settings folder holds a non-empty value for this printer, under a
// section named after the printer itself; the value is read but not handed back.
int QstGetBatchInstQst(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return 0;
  const WCHAR* printer = CtxGetPrinterName(ctx);
  if (printer == nullptr || printer[0] == 0) return 0;
  WCHAR dir[kMaxPathChars] = {};
  const int len = CtxFindSettingsDir(dir, kMaxPathChars, ctx);
  const WCHAR* name = CtxGetConstText(ctx, DrvConstSettingsIniName);
  if (len == 0 || name == nullptr) return 0;
  const std::u16string ini = std::u16string(dir, static_cast<std::size_t>(len)) + u"\\" + name;
  WCHAR value[kMaxPathChars] = {};
  return QstReadIniString(ini.c_str(), printer, kBatchInstKey, value);
}

int QstLoadUserCodeDefaults(SettingsContext* /*ctx*/) { return 1; }

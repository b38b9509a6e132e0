// Writing and comparing the install stamps.
#include "code64/ui64/install/install_stamps.h"

#include <cstdio>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/ui64/install/install_tests.h"
#include "platform/win32.h"

namespace {

// Four digits of year, then two each for month, day, hour, minute and second. The fixed width with
// leading zeros lets a plain string comparison order two stamps by time.
constexpr int kStampDigits = 14;
// Text buffers of a stamp read back: 14 digits, room for a longer value.
constexpr int kStampChars = 32;

const WCHAR* const kInstTimeKey = u"DrvInstTime";
const WCHAR* const kFirstTimeKey = u"DrvFirstInstTime";
const WCHAR* const kTypeKey = u"DrvInstType";
const WCHAR* const kVersionKey = u"DrvInstVersion";

// The printer's name: the record's (given, or lent by the entry call), or
// fetched.
std::u16string PrinterName(HANDLE printer, const PRINTER_INFO_2W* info) {
  if (info == nullptr) info = PrnCallRecord(printer);
  if (info != nullptr) return std::u16string(kvdl_text::Bounded(info->pPrinterName, kMaxPathChars));
  // Unlike a record's name, this one is owned here, so it is copied into the string before
  // MemFree.
  WCHAR* name = PrnGetPrinterName(printer);
  std::u16string text(kvdl_text::Bounded(name, kMaxPathChars));
  MemFree(name);
  return text;
}

// A stamp's first 14 characters when they are 14 digits; any other text
// counts as empty, so a damaged stamp never makes a user's copy look
// current or newer.
std::u16string ReadStamp(const WCHAR* ini, const std::u16string& section, const WCHAR* key) {
  WCHAR buf[kStampChars] = {};
  IniGetString(section.c_str(), key, u"", buf, kStampChars, ini);
  // A longer value is cut, so "20240305090702x" counts as 20240305090702; a shorter one fails the
  // size test below.
  const std::u16string stamp = std::u16string(buf).substr(0, kStampDigits);
  if (stamp.size() != kStampDigits) return {};
  for (const char16_t c : stamp)
    if (c < u'0' || c > u'9') return {};
  return stamp;
}

}  // namespace

void InstFormatStampTime(WCHAR* buffer) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  char text[kStampChars] = {};
  // The remainders hold each field to its width, so the text has exactly 14 characters: 5 March
  // 2024, 09:07:02 gives 20240305090702.
  std::snprintf(text, sizeof text, "%04u%02u%02u%02u%02u%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
                t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
  // The bound is inclusive: index 14 carries the terminating zero, hence the 15 characters the
  // caller must provide.
  for (int i = 0; i <= kStampDigits; ++i) buffer[i] = static_cast<WCHAR>(text[i]);
}

int InstWriteStamps(HANDLE printer, int type, int mode) {
  if (EnvIsTerminalServerCached(printer) == 0) return 1;
  WCHAR now[kStampDigits + 1] = {};
  // Taken once, so with InstStampMachineFirst both time keys get the same value.
  InstFormatStampTime(now);
  const std::u16string section = PrinterName(printer, nullptr);
  if (section.empty()) return 0;
  WCHAR typeText[kStampChars] = {};
  const std::string digits = std::to_string(type);
  for (std::size_t i = 0; i < digits.size() && i + 1 < kStampChars; ++i) typeText[i] = static_cast<WCHAR>(digits[i]);
  // InstCompareStamps reads its stamps under the same mutex, so it does not see a half-written set
  // of keys.
  EnvDriverMutexScope lock(nullptr);
  WCHAR ini[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(ini, mode == InstStampUser ? 1 : 0, printer) == 0 || ini[0] == 0) return 0;
  bool ok = IniWriteString(section.c_str(), kInstTimeKey, now, ini) != FALSE;
  // ok stands last in the && so that this key is still written after an earlier write failed; the
  // failure stays in the result.
  if (mode == InstStampMachineFirst) ok = IniWriteString(section.c_str(), kFirstTimeKey, now, ini) != FALSE && ok;
  ok = IniWriteString(section.c_str(), kTypeKey, typeText, ini) != FALSE && ok;
  const WCHAR* version = CtxGetConstText(nullptr, DrvConstModelVersion);
  ok = IniWriteString(section.c_str(), kVersionKey, version != nullptr ? version : u"", ini) != FALSE && ok;
  return ok ? 1 : 0;
}

int InstCompareStamps(HANDLE printer, int* result, const PRINTER_INFO_2W* info) {
  if (result == nullptr) return 0;
  const std::u16string section = PrinterName(printer, info);
  WCHAR userIni[kMaxPathChars] = {};
  WCHAR machineIni[kMaxPathChars] = {};
  // A return of 0 leaves *result untouched, so a caller must test the return value first.
  if (section.empty() || EnvGetSettingsIniPath(userIni, 1, printer) == 0 || userIni[0] == 0) return 0;
  if (EnvFileExists(userIni) == 0) {
    *result = InstStampsUserMissing;
    return 1;
  }
  if (EnvGetSettingsIniPath(machineIni, 0, printer) == 0 || machineIni[0] == 0) return 0;
  EnvDriverMutexScope lock(nullptr);
  const std::u16string user = ReadStamp(userIni, section, kInstTimeKey);
  const std::u16string first = ReadStamp(machineIni, section, kFirstTimeKey);
  *result = InstStampsUserMissing;
  // An empty first stamp cannot make the copy count as missing, since no string sorts before an
  // empty one. With first 20240110120000, a user stamp of 20240105080000 is older and keeps
  // InstStampsUserMissing.
  if (user.empty() || user < first) return 1;
  const std::u16string machine = ReadStamp(machineIni, section, kInstTimeKey);
  // Equal stamps count as current, and so does an empty machine stamp.
  if (!machine.empty() && machine > user) {
    *result = InstReadAdminChange(printer, nullptr) != 0 ? InstStampsAdminChanged : InstStampsReinstalled;
  } else {
    *result = InstStampsCurrent;
  }
  return 1;
}

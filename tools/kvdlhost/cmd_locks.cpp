// kvdlhost locks: the administrator's locks of a printer, which settings are
// locked and the value each is forced to.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code64/settings/context/item_validation.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/model/model_caps.h"
#include "code64/ui64/entry/lock_values.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// The locked resolution is a device item, a code of the resolution table,
// stored with the device items.
constexpr std::uint16_t kItemLockedResolution = 10434;

struct LockRow {
  const char* name;
  std::uint16_t bitItem;
  const WCHAR* values[2];  // printer-data values; none for the resolution
  std::int16_t items[2];   // the items each value is forced into
};
constexpr LockRow kLocks[] = {
    {"tray", 10419, {u"LockTrayData", nullptr}, {13, 0}},
    {"media", 10420, {u"LockMediaData", nullptr}, {54, 0}},
    {"nupkind", 10421, {u"LockNUPPOSTKindData", u"LockNUPTypeData"}, {91, 92}},
    {"duplex", 10423, {u"LockDuplexTypeData", nullptr}, {94, 0}},
    {"printtype", 10424, {u"LockPrnMethodData", nullptr}, {689, 0}},
    {"resolution", 10425, {nullptr, nullptr}, {0, 0}},
    {"color", 10426, {u"LockColorData", nullptr}, {15, 0}},
};

const LockRow* FindLock(const std::string& name) {
  for (const LockRow& row : kLocks) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

std::string LockNames() {
  std::string names;
  for (const LockRow& row : kLocks) names += std::string(names.empty() ? "" : ", ") + row.name;
  return names;
}

bool ParseNumber(const std::string& text, std::uint32_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end != 0 || v > 0xFFFFFFFFul || text[0] == '-') return false;
  *value = static_cast<std::uint32_t>(v);
  return true;
}

int Show(const std::string& printer) {
  return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindUi, [](SettingsContext* ctx, HANDLE h) {
    for (const LockRow& row : kLocks) {
      std::printf("%s: %s", row.name, CtxGetItemValue(ctx, row.bitItem) != 0 ? "on" : "off");
      if (row.values[0] == nullptr) {
        std::printf(", code %u", static_cast<unsigned>(CtxGetItemValue(ctx, kItemLockedResolution)));
      }
      for (const WCHAR* name : row.values) {
        if (name == nullptr) continue;
        std::uint32_t value = 0;
        if (PrnGetData(h, &value, sizeof value, name) != 0) {
          std::printf(", %s %u", plat::ToUtf8(name).c_str(), value);
        } else {
          std::printf(", %s missing", plat::ToUtf8(name).c_str());
        }
      }
      std::printf("\n");
    }
    return kOk;
  });
}

// locks PRINTER set LOCK off | VALUE[,VALUE]; the resolution lock takes
// off, on (the stored code) or a resolution code.
int Set(const std::string& printer, const LockRow& row, const std::string& setting) {
  const bool off = setting == "off";
  std::uint32_t values[2] = {};
  const int wanted = row.values[0] == nullptr ? 0 : row.values[1] != nullptr ? 2 : 1;
  std::uint32_t code = 0;
  const bool withCode = wanted == 0 && !off && setting != "on";
  if (withCode && (!ParseNumber(setting, &code) || code > 0xFFFF || MdlFindResolutionByCode(code) == nullptr)) {
    return Usage(std::string("locks set ") + row.name + " takes off, on or a resolution code, not '" + setting + "'");
  }
  if (!off && wanted > 0) {
    const std::size_t comma = setting.find(',');
    const std::string first = setting.substr(0, comma);
    const std::string second = comma == std::string::npos ? "" : setting.substr(comma + 1);
    if ((wanted == 2) != (comma != std::string::npos) || !ParseNumber(first, &values[0]) ||
        (wanted == 2 && !ParseNumber(second, &values[1]))) {
      return Usage(std::string("locks set ") + row.name + " takes off or " +
                   (wanted == 2 ? "KIND,TYPE" : "a number") + ", not '" + setting + "'");
    }
  }
  return WithSettings(printer, PRINTER_ALL_ACCESS, CallerKindUi, [&](SettingsContext* ctx, HANDLE h) {
    // A locked value is forced into its item: one the printer's model does
    // not allow there would lock the setting to nothing it can print.
    for (int i = 0; i < wanted && !off; ++i) {
      if (CtxTestItemChoice(row.items[i], values[i], ctx) == 0) {
        return Fail(std::string("printer ") + printer + ": the " + row.name + " lock cannot hold " +
                    std::to_string(values[i]) + ": the printer's model has no such value for it",
                    ERROR_INVALID_PARAMETER);
      }
    }
    // The locked value is the item's; the interface DLL's writer stores it
    // with the values of the other set locks.
    for (int i = 0; i < wanted && !off; ++i) CtxSetItemValue(ctx, static_cast<std::uint16_t>(row.items[i]), values[i]);
    // Switched on without a code, the resolution lock holds the stored one:
    // without a resolution code stored it would lock no resolution.
    if (wanted == 0 && !off && !withCode &&
        MdlFindResolutionByCode(static_cast<std::uint32_t>(CtxGetItemValue(ctx, kItemLockedResolution)) & 0xFFFF) ==
            nullptr) {
      return Fail(std::string("printer ") + printer + " has no resolution code stored for the " + row.name +
                  " lock: give one");
    }
    CtxSetItemValue(ctx, row.bitItem, off ? 0 : 1);
    if (withCode) CtxSetItemValue(ctx, kItemLockedResolution, code);
    if (SyncSaveArea(h, ctx, SyncAreaDevice, kSyncSaveAll) == 0) {
      return Fail("cannot store the locks of printer " + printer, GetLastError());
    }
    if (UiWriteLockValues(h, ctx) == 0) {
      return Fail("cannot store the locked values of printer " + printer, GetLastError());
    }
    std::printf("%s lock %s", row.name, off ? "off" : "on");
    if (withCode) std::printf(", code %u", static_cast<unsigned>(code));
    std::printf("\n");
    return kOk;
  });
}

}  // namespace

const char* LockName(std::uint16_t bitItem) {
  for (const LockRow& row : kLocks) {
    if (row.bitItem == bitItem) return row.name;
  }
  return nullptr;
}

int Locks(const Args& a) {
  if (a.size() == 2 && a[1] == "show") return Show(a[0]);
  if (a.size() == 4 && a[1] == "set") {
    const LockRow* row = FindLock(a[2]);
    if (row == nullptr) return Usage("locks set: no lock named '" + a[2] + "' (" + LockNames() + ")");
    return Set(a[0], *row, a[3]);
  }
  return Usage("locks takes a printer name, then show or set LOCK off|on|VALUE");
}

}  // namespace kvdlhost

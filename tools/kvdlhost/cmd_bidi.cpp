// The simulated device behind the bidirectional library stand-in (device),
// and the driver's device query run on a printer (bidi).
#include <cstdio>
#include <map>

#include "code64/settings/context/bidi_flags.h"
#include "code64/settings/context/device_query.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {

namespace {

// Writes a printer's device description into the registry, and shows what the driver's device
// query and its stored flags say for a printer. DeviceSet checks its pairs against kDeviceKeys
// before it opens the printer or touches the registry, so a mistyped word leaves the description
// as it was. Bidi works inside a settings context from WithSettings: flags refreshes and prints
// the stored state, while query runs the device query first and prints the items and flags only if
// it succeeded.
constexpr const char16_t* kDeviceRoot = u"Software\\TARVO\\BidiDevice\\";

// The description's keys: the command's name, the registry value, a number.
struct DeviceKey {
  const char* name;
  const char16_t* value;
  // Chooses the registry type: REG_DWORD when true, otherwise REG_SZ.
  bool number;
};
constexpr DeviceKey kDeviceKeys[] = {
    {"model", u"Model", false},
    {"ready", u"Ready", true},
    {"trays", u"Trays", false},
    {"options", u"Options", false},
    {"memory", u"Memory", true},
    {"memory-type", u"MemoryType", true},
    {"system", u"SystemVersion", false},
    {"emulation", u"EmulationVersion", false},
    {"other", u"Other", false},
    {"fault-slot", u"FaultSlot", true},
    {"fault-error", u"FaultError", true},
    {"short-list", u"ShortList", true},
    {"oversize-count", u"OversizeCount", true},
    {"oversize-needed", u"OversizeNeeded", true},
};

// The result points into the static table, so DeviceSet can use the address as the identity of a
// key. The match is case-sensitive.
const DeviceKey* FindKey(const std::string& name) {
  for (const DeviceKey& k : kDeviceKeys) {
    if (name == k.name) return &k;
  }
  return nullptr;
}

bool ParseNumber(const std::string& text, DWORD& out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // Base 0 also takes hexadecimal and octal: "0x10" is 16 and "010" is 8.
  unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  // strtoull accepts a minus sign and wraps the value, so "-18446744073709551615" would become 1
  // and pass the range test; the sign is therefore refused itself. Input too large for 64 bits
  // comes back as the maximum and fails the range test.
  if (*end != 0 || v > 0xFFFFFFFFull || text[0] == '-') return false;
  out = static_cast<DWORD>(v);
  return true;
}

std::string ItemText(SettingsContext* ctx, std::uint16_t id) {
  WCHAR text[80] = {};
  CtxGetItemText(ctx, CtxFindItem(ctx, id), text, 80);
  return plat::ToUtf8(text);
}

// The device items a query wrote, by field name.
void PrintDeviceItems(SettingsContext* ctx) {
  for (int row = 0; row < ctx->items->count; ++row) {
    SettingsItem* item = &ctx->items->rows[row];
    auto id = static_cast<std::uint16_t>(item->id);
    // The side record supplies the printed name, so rows without one are passed over.
    if (!BidiIsQueryItem(id) || item->side == nullptr || item->side->name == nullptr) continue;
    ValueKind kind = ItemTypeKind(item->type);
    if (IsTextKind(kind)) {
      std::string text = ItemText(ctx, id);
      if (!text.empty()) std::printf("  %s = \"%s\"\n", plat::ToUtf8(item->side->name).c_str(), text.c_str());
    } else if (!IsBufferKind(kind)) {
      // Zero values are left out, as empty texts are above, so an item absent from the output may
      // still exist in the context.
      std::uint64_t v = CtxReadItemValue(ctx, item);
      if (v != 0) {
        std::printf("  %s = %llu\n", plat::ToUtf8(item->side->name).c_str(), static_cast<unsigned long long>(v));
      }
    }
  }
}

int PrintFlags(SettingsContext* ctx) {
  std::uint32_t flag = 0;
  if (BidiReadStoredFlag(ctx->printer, &flag, ctx)) {
    std::printf("printer data BidiFlag: %u\n", flag);
  } else {
    std::printf("printer data BidiFlag: (none)\n");
  }
  BYTE func = 0;
  DWORD type = 0, need = 0;
  // GetPrinterDataW takes a non-const name, hence the copy of the constant.
  std::u16string name = kBidiFuncValue;
  // The buffer is a single byte; any result other than success, including a stored value that is
  // larger, prints as (none).
  if (GetPrinterDataW(ctx->printer, name.data(), &type, &func, 1, &need) == ERROR_SUCCESS) {
    std::printf("printer data BidiFunc: 0x%02X\n", func);
  } else {
    std::printf("printer data BidiFunc: (none)\n");
  }
  WCHAR path[kMaxPathChars] = {};
  BidiGetFlagFilePath(path, kMaxPathChars, ctx);
  std::printf("flag file %s:", plat::ToUtf8(path).c_str());
  if (!BidiIsIniFlagPresent(ctx)) {
    std::printf(" no section for this printer\n");
  } else {
    for (const char16_t* key : {kBidiFlagValue, kBidiFuncValue, kBidiExFlagValue}) {
      WCHAR value[16] = {};
      IniGetString(CtxGetPrinterName(ctx), key, u"", value, 16, path);
      std::printf(" %s=%s", plat::ToUtf8(key).c_str(), plat::ToUtf8(value).c_str());
    }
    std::printf("\n");
  }
  return kOk;
}

}  // namespace

int DeviceSet(const Args& a) {
  if (a.size() < 3 || a[1] != "set") return Usage("device needs a printer name, set and KEY=VALUE pairs");
  // Keyed by table row, so a key given twice keeps its last value and the values are written in
  // table order.
  std::map<const DeviceKey*, std::string> values;
  for (std::size_t i = 2; i < a.size(); ++i) {
    std::size_t eq = a[i].find('=');
    const DeviceKey* key = eq == std::string::npos ? nullptr : FindKey(a[i].substr(0, eq));
    if (key == nullptr) return Usage("unknown device description '" + a[i] + "'");
    DWORD n = 0;
    // The number is discarded here; this pass exists to refuse bad input before anything is
    // written.
    if (key->number && !ParseNumber(a[i].substr(eq + 1), n)) return Usage("bad number in '" + a[i] + "'");
    values[key] = a[i].substr(eq + 1);
  }
  {
    // Opened only to confirm that the printer exists; the handle is not used for the registry
    // work.
    OpenPrinter p(a[0], PRINTER_ACCESS_USE);
    if (!p.h) return Fail("cannot open printer " + a[0], GetLastError());
  }
  std::u16string path = kDeviceRoot + plat::FromUtf8(a[0]);
  HKEY key = nullptr;
  // An existing key is opened, not replaced, so values not named in this command keep their
  // earlier contents.
  LSTATUS rc = RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr);
  if (rc != ERROR_SUCCESS) return Fail("cannot write the device description of " + a[0], static_cast<DWORD>(rc));
  for (const auto& [k, text] : values) {
    if (k->number) {
      DWORD n = 0;
      // Cannot fail, since the same text passed this parser in the first loop.
      ParseNumber(text, n);
      rc = RegSetValueExW(key, k->value, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&n), sizeof n);
    } else {
      std::u16string w = plat::FromUtf8(text);
      // REG_SZ sizes are in bytes and include the terminator: "ab" is stored as (2 + 1) * 2 = 6
      // bytes.
      rc = RegSetValueExW(key, k->value, 0, REG_SZ, reinterpret_cast<const BYTE*>(w.c_str()),
                          static_cast<DWORD>((w.size() + 1) * sizeof(char16_t)));
    }
    // Leaves the loop instead of returning so that the key is still closed. Values written before
    // the failure remain.
    if (rc != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) return Fail("cannot write the device description of " + a[0], static_cast<DWORD>(rc));
  return kOk;
}

int Bidi(const Args& a) {
  if (a.size() != 2 || (a[1] != "query" && a[1] != "flags")) return Usage("bidi needs a printer name and query or flags");
  // With the right to change the printer's data when the user has it.
  ACCESS_MASK access = PRINTER_ACCESS_USE;
  // A trial open decides the access; when it is refused, the command goes on with plain use
  // access.
  if (OpenPrinter(a[0], PRINTER_ALL_ACCESS).h != nullptr) access = PRINTER_ALL_ACCESS;
  // The settings API reads the stored state and runs the query on its
  // handles' contexts.
  return WithSettings(a[0], access, CallerKindDrvApi, [&](SettingsContext* ctx, HANDLE) {
    if (a[1] == "flags") {
      BidiUpdateBiDirect(ctx, 0);
      std::printf("kdmBiDirect: %u\n", CtxGetFlagByte(ctx, DmFlagByte::BiDirect));
      return PrintFlags(ctx);
    }
    // Tested before the query so that an ini without a matching model gets its own message instead
    // of appearing as a silent device.
    if (CtxGetModelsKey(ctx) == nullptr) {
      return Fail("the driver ini " + plat::ToUtf8(CtxGetDriverIniPath(ctx)) + " names no model for driver " +
                  plat::ToUtf8(CtxGetDriverName(ctx)) + " in its section Models");
    }
    SetLastError(ERROR_SUCCESS);
    int answer = BidiQueryDevice(ctx);
    bool on = CtxGetFlagByte(ctx, DmFlagByte::BiDirect) != 0;
    // Success needs both the query's answer and the flag it leaves in the context: an answer of 1
    // with kdmBiDirect 0 prints as failed. The line comes before the error return, so the flag and
    // function byte are visible in either case.
    std::printf("query %s, kdmBiDirect %d, kdmBidiFunc 0x%02X\n", answer && on ? "succeeded" : "failed", on ? 1 : 0,
                CtxGetBidiFunc(ctx));
    if (!answer || !on) {
      return Fail("the device of printer " + a[0] + " did not answer (see kvdlhost device " + a[0] + " set)");
    }
    PrintDeviceItems(ctx);
    PrintFlags(ctx);
    return kOk;
  });
}

}  // namespace kvdlhost

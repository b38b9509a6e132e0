// kvdlhost job-owner: a printer's job-owner data as the UI DLL keeps it: the
// items of a settings context, their copy in printer data and the attributes
// the job-control library holds, and the UI DLL's operations on them. Secret
// values are never printed, only whether they are set and their size.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "code64/settings/context/item_types.h"
#include "code64/settings/context/job_control.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/pages/job_owner/job_owner_data.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// Attribute texts the show reads: far above any attribute the driver keeps.
constexpr std::uint32_t kAttributeBytes = 1024;

bool ParseMask(const std::string& text, std::uint32_t* mask) {
  // strtoul would accept a minus sign and wrap the number to a huge mask, so it is refused first.
  if (text.empty() || text[0] == '-') return false;
  char* end = nullptr;
  // Base 0 lets the prefix choose: 0x389F is hex, 14495 the same mask in decimal, and a leading 0
  // means octal, so 010 is 8.
  const unsigned long v = std::strtoul(text.c_str(), &end, 0);
  if (*end != 0 || v > 0xFFFFFFFFul) return false;
  *mask = static_cast<std::uint32_t>(v);
  return true;
}

std::string FieldName(SettingsContext* ctx, const JobOwnerField& f) {
  // A field with item 0 and an item whose name is not found both end as "(no item)", so callers
  // can print the result without a null check.
  const WCHAR* name = f.item != 0 ? CtxGetItemName(ctx, f.item) : nullptr;
  return name != nullptr ? plat::ToUtf8(name) : "(no item)";
}

// A text for a person: a secret only as set or empty with its length.
std::string Shown(std::uint16_t item, const std::u16string& text) {
  // The item number alone decides. A secret of four UTF-16 units shows as "secret, 4 characters".
  if (!CtxIsSecretItem(item)) return "\"" + plat::ToUtf8(text) + "\"";
  return text.empty() ? "empty" : "secret, " + std::to_string(text.size()) + " characters";
}

void ShowItems(SettingsContext* ctx) {
  std::printf("items:\n");
  for (int i = 0; i < kJobOwnerFieldCount; ++i) {
    const JobOwnerField& f = JobOwnerFields()[i];
    // Fields without an item have nothing to show in the context; they appear only in ShowLibrary,
    // which goes by attribute.
    if (f.item == 0) continue;
    SettingsItem* item = CtxFindItem(ctx, f.item);
    // The telephone line is kept as a number, so it is read as a value; the other items are read
    // as text.
    if (f.kind == JobOwnerFieldKind::TelLine) {
      std::printf("  %2u %s %u\n", f.attribute, FieldName(ctx, f).c_str(),
                  static_cast<unsigned>(CtxReadItemValue(ctx, item)));
      continue;
    }
    WCHAR text[kAttributeBytes / sizeof(WCHAR)] = {};
    // The limit is a count of characters, not bytes: 1024 bytes make 512 two-byte characters.
    CtxGetItemText(ctx, item, text, kAttributeBytes / sizeof(WCHAR));
    std::printf("  %2u %s %s\n", f.attribute, FieldName(ctx, f).c_str(), Shown(f.item, text).c_str());
    // The array may hold a secret, so it is wiped in each round.
    SecureZeroMemory(text, sizeof text);
  }
}

void ShowPrinterData(SettingsContext* ctx, HANDLE printer) {
  std::printf("printer data:\n");
  for (int i = 0; i < kJobOwnerFieldCount; ++i) {
    const JobOwnerField& f = JobOwnerFields()[i];
    if (f.item == 0) continue;
    const std::string name = FieldName(ctx, f);
    std::vector<BYTE> bytes;
    // The lookup needs the real name or null; FieldName's "(no item)" is only for display and
    // would be searched for as a value name.
    const WCHAR* valueName = CtxGetItemName(ctx, f.item);
    if (valueName == nullptr || !JobOwnerReadValue(printer, valueName, bytes)) {
      std::printf("  %s missing\n", name.c_str());
      continue;
    }
    const std::uint32_t size = ItemTypeSize(CtxFindItem(ctx, f.item)->type);
    // Only the length tells the two forms apart: a plain value has exactly the size of the item's
    // type, any other size is taken as sealed. Both branches print the byte count and not the
    // content, and they come before the branches that print values.
    if (JobOwnerIsSealedItem(f.item) && bytes.size() != size) {
      std::printf("  %s sealed, %zu bytes\n", name.c_str(), bytes.size());
    } else if (JobOwnerIsSealedItem(f.item)) {
      std::printf("  %s plain, %zu bytes (sealed at the next save)\n", name.c_str(), bytes.size());
    } else if (f.kind == JobOwnerFieldKind::TelLine) {
      std::printf("  %s %u\n", name.c_str(), static_cast<unsigned>(bytes[0]));
    } else {
      std::string text;
      // The stored text is single-byte and may lack a terminator, so the copy stops at the first
      // zero byte, the end of the data or the type's size, whichever comes first.
      for (std::size_t k = 0; k < bytes.size() && k < size && bytes[k] != 0; ++k) text.push_back(static_cast<char>(bytes[k]));
      std::printf("  %s \"%s\"\n", name.c_str(), text.c_str());
    }
    SecureZeroMemory(bytes.data(), bytes.size());
  }
}

// The library's attributes through a connection of the context's own.
void ShowLibrary(SettingsContext* ctx) {
  JobControlState* state = &ctx->work->jobControl;
  // The order is connect, open the printer, read, close, disconnect. The table and session used
  // below are valid only between the open and the close.
  std::uint32_t rc = JcConnect(state, ctx);
  if (rc != 0) {
    std::printf("job-control library: not usable (%s)\n", ErrorText(rc).c_str());
    return;
  }
  rc = JcOpenPrinter(ctx);
  if (rc != 0) {
    std::printf("job-control library: interface %u, the printer's connection does not open (%s)\n",
                static_cast<unsigned>(state->version), ErrorText(rc).c_str());
    // The connection was already made when the open failed, so it is undone here, without
    // JcClosePrinter as no printer was opened.
    JcDisconnect(state, ctx);
    return;
  }
  std::printf("job-control library: interface %u\n", static_cast<unsigned>(state->version));
  auto* t = static_cast<JobControlInterface*>(state->table);
  for (int i = 0; i < kJobOwnerFieldCount; ++i) {
    const JobOwnerField& f = JobOwnerFields()[i];
    WCHAR text[kAttributeBytes / sizeof(WCHAR)] = {};
    std::uint32_t needed = 0;
    // Asks for the size first and reads only a value that fits the array. Success with a size of 0
    // skips the second call and shows as an empty text, not as "no value".
    std::uint32_t got = t->getAttribute(state->session, f.attribute, JcKindText, nullptr, 0, &needed);
    if (got == 0 && needed != 0 && needed <= kAttributeBytes)
      got = t->getAttribute(state->session, f.attribute, JcKindText, text, kAttributeBytes, &needed);
    // A value of the full 1024 bytes may leave no terminator, so the last character, index 511, is
    // forced to zero before text is used as a string.
    text[kAttributeBytes / sizeof(WCHAR) - 1] = 0;
    if (got != 0) {
      std::printf("  %3u no value\n", f.attribute);
    } else if (f.item != 0 && CtxIsSecretItem(f.item)) {
      std::printf("  %3u %s\n", f.attribute, Shown(f.item, text).c_str());
    } else {
      std::printf("  %3u \"%s\"\n", f.attribute, plat::ToUtf8(text).c_str());
    }
    SecureZeroMemory(text, sizeof text);
  }
  JcClosePrinter(ctx);
  JcDisconnect(state, ctx);
}

int Show(const std::string& printer) {
  // Showing changes nothing, so use access is enough and a user who may not administer the printer
  // can run it.
  return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindUi, [](SettingsContext* ctx, HANDLE h) {
    ShowItems(ctx);
    ShowPrinterData(ctx, h);
    ShowLibrary(ctx);
    return kOk;
  });
}

int Masked(const std::string& printer, const std::string& op, std::uint32_t mask) {
  // Load changes only the items of the context, while save and clear also write printer data and
  // so need full access.
  const ACCESS_MASK access = op == "load" ? PRINTER_ACCESS_USE : PRINTER_ALL_ACCESS;
  // Any op other than load and save takes the clear branch, so the caller must have checked the
  // name, as JobOwner does.
  return WithSettings(printer, access, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
    if (op == "load") {
      JobOwnerLoadItems(ctx, mask);
    } else if (op == "save") {
      JobOwnerSaveItems(ctx, mask);
    } else {
      // Emptied items reach the printer-data copy as well.
      JobOwnerClearItems(ctx, mask);
      JobOwnerSaveItems(ctx, mask);
    }
    // Prints the mask asked for beside the one JobOwnerEffectiveMask returns, so a difference
    // between them is visible.
    std::printf("%s 0x%04X (as built: 0x%04X)\n", op.c_str(), mask, JobOwnerEffectiveMask(ctx, mask));
    ShowItems(ctx);
    return kOk;
  });
}

}  // namespace

int JobOwner(const Args& a) {
  if (a.size() == 2 && a[1] == "show") return Show(a[0]);
  if (a.size() == 2 && a[1] == "probe") {
    return WithSettings(a[0], PRINTER_ACCESS_USE, CallerKindUi, [](SettingsContext* ctx, HANDLE) {
      // Both answers end with kOk, so a script has to read the text, not the exit code.
      std::printf("probe: %s\n", JobOwnerProbe(ctx) != 0 ? "the job-control library is usable" : "no usable library");
      return kOk;
    });
  }
  if (a.size() == 2 && a[1] == "init") {
    return WithSettings(a[0], PRINTER_ALL_ACCESS, CallerKindUi, [](SettingsContext* ctx, HANDLE) {
      JobOwnerInitSession(ctx);
      std::printf("init: done\n");
      ShowItems(ctx);
      return kOk;
    });
  }
  if (a.size() == 3 && (a[1] == "load" || a[1] == "save" || a[1] == "clear")) {
    std::uint32_t mask = 0;
    // The mask is parsed before Masked opens the printer, so a mistyped one touches nothing.
    if (!ParseMask(a[2], &mask)) return Usage("job-owner " + a[1] + " takes a mask (0x389F), not '" + a[2] + "'");
    return Masked(a[0], a[1], mask);
  }
  // Also reached by a known operation with the wrong number of arguments, such as show with a
  // mask.
  return Usage("job-owner takes a printer name, then show, load MASK, save MASK, clear MASK, probe or init");
}

}  // namespace kvdlhost

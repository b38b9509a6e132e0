// kvdlhost cmm: the user colour-matching profiles of a printer, listed, added
// and deleted through the settings library's profile module on a full
// settings context of the printer, as the UI DLL's colour page would; the
// list is kept per display language.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/context/static_tables.h"
#include "code64/settings/context/ucf_events.h"
#include "code64/settings/jobsettings/ucf_cmm_list.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "host.h"
#include "platform/win32.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

// What the profile items and the ini's 260-character values hold.
constexpr std::size_t kNameMaxChars = 32;
constexpr std::size_t kFileMaxChars = 260;

// The text of the add-profile page's name or file control.
std::string ControlText(SettingsContext* ctx, std::int16_t controlId) {
  WCHAR buf[kFileMaxChars + 1] = {};
  CtxGetItemText(ctx, UcfCmmControlItem(ctx, controlId, true), buf, kFileMaxChars + 1);
  return plat::ToUtf8(buf);
}

// A name or path for the ini: no control characters (a line break would
// start another key), within the length the list keeps.
bool Storable(const std::string& s, std::size_t maxChars) {
  const std::u16string w = plat::FromUtf8(s);
  if (w.empty() || w.size() > maxChars) return false;
  for (char16_t c : w) {
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

int List(SettingsContext* ctx) {
  const std::int32_t count = UcfGetCmmCount(ctx);
  std::printf("%d of %d profiles (%d built in), language %s, in %s\n", count, UcfGetCmmMax(ctx),
              UcfGetCmmDefault(ctx), plat::ToUtf8(IniGetCmmSection(ctx)).c_str(),
              plat::ToUtf8(CtxGetSettingsIniPath(ctx)).c_str());
  for (std::int32_t i = 0; i < count; ++i) {
    UcfSelectCmmProfile(ctx, i);
    std::printf("%d\t%s\t%s\n", i, ControlText(ctx, kCmmNameControl).c_str(),
                ControlText(ctx, kCmmFileControl).c_str());
  }
  return kOk;
}

int Add(SettingsContext* ctx, const std::string& printer, const std::string& name, const std::string& file) {
  if (!Storable(name, kNameMaxChars)) {
    return Usage("the profile name must be 1 to 32 characters without control characters");
  }
  if (!Storable(file, kFileMaxChars)) {
    return Usage("the profile file must be 1 to 260 characters without control characters");
  }
  if (int rc = MakeSettingsFolder(ctx); rc != kOk) return rc;
  const std::int32_t before = UcfGetCmmCount(ctx);
  if (before >= UcfGetCmmCapacity(ctx)) {
    return Fail("the profile list of " + printer + " is full (" + std::to_string(before) + " profiles)");
  }
  CtxSetItemText(ctx, UcfCmmControlItem(ctx, kCmmNameControl, true), plat::FromUtf8(name).c_str());
  CtxSetItemText(ctx, UcfCmmControlItem(ctx, kCmmFileControl, true), plat::FromUtf8(file).c_str());
  UcfSendCommand(ctx, UcfCmdResendAdd);
  if (UcfGetCmmCount(ctx) != before + 1) {
    return Fail("cannot write the settings ini " + plat::ToUtf8(CtxGetSettingsIniPath(ctx)), GetLastError());
  }
  std::printf("added profile %d\n", before);
  return kOk;
}

int Delete(SettingsContext* ctx, const std::string& printer, const std::string& indexText) {
  char* end = nullptr;
  const long index = std::strtol(indexText.c_str(), &end, 10);
  if (indexText.empty() || *end != 0) return Usage("bad profile index '" + indexText + "'");
  const std::int32_t before = UcfGetCmmCount(ctx);
  if (index < 0 || index >= before) {
    return Fail(printer + " has no profile " + indexText + " (" + std::to_string(before) + " profiles)");
  }
  // The module deletes the profile the selector names.
  CtxSetItemValue(ctx, item::kdmColorMatchingMode, static_cast<std::uint64_t>(kCmmFirstValue + index));
  UcfSendCommand(ctx, UcfCmdDeleteProfile);
  if (UcfGetCmmCount(ctx) != before - 1) {
    return Fail("cannot write the settings ini " + plat::ToUtf8(CtxGetSettingsIniPath(ctx)), GetLastError());
  }
  std::printf("deleted profile %ld\n", index);
  return kOk;
}

}  // namespace

int MakeSettingsFolder(SettingsContext* ctx) {
  std::u16string folder = CtxGetSettingsIniPath(ctx);
  folder.resize(folder.rfind(u'\\') != std::u16string::npos ? folder.rfind(u'\\') : 0);
  if (!folder.empty() && GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES &&
      !CreateDirectoryW(folder.c_str(), nullptr)) {
    return Fail("cannot make the settings folder " + plat::ToUtf8(folder.c_str()), GetLastError());
  }
  return kOk;
}

int Cmm(const Args& a) {
  if (a.size() < 2) return Usage("cmm needs a printer name and list, add or delete");
  const std::string& op = a[1];
  const bool known = (op == "list" && a.size() == 2) || (op == "add" && a.size() == 4) ||
                     (op == "delete" && a.size() == 3);
  if (!known) return Usage("cmm: bad arguments after " + a[0]);
  return WithSettings(a[0], PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
    if (op == "list") return List(ctx);
    if (op == "add") return Add(ctx, a[0], a[2], a[3]);
    return Delete(ctx, a[0], a[2]);
  });
}

}  // namespace kvdlhost

// kvdlhost summary PRINTER [--pane maintenance|status]: the text a summary
// pane shows for the printer's current settings (the preset maintenance
// dialog's job settings, or the quality page's status dialog), built by the
// UI DLL's summary on a UI context of the printer with its language DLL, one
// line per line of the pane.
#include <cstdio>
#include <memory>
#include <string>

#include "code64/settings/context/res_strings.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/ui64/pages/summary/settings_summary.h"
#include "code64/ui64/sheet/control_types.h"
#include "host.h"
#include "platform/text/text.h"
#include "printer_context.h"

namespace kvdlhost {
namespace {

struct SummaryPane {
  const char* name;
  std::int16_t pageId;
  std::int16_t controlId;
};
constexpr SummaryPane kPanes[] = {{"maintenance", 1007, 2148}, {"status", 1020, 2248}};

}  // namespace

int Summary(const Args& a) {
  constexpr const char* kUsage = "summary takes PRINTER [--pane maintenance|status]";
  std::string printer, paneName = "maintenance";
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == "--pane" && i + 1 < a.size()) {
      paneName = a[++i];
    } else if (a[i].rfind("--", 0) != 0 && printer.empty()) {
      printer = a[i];
    } else {
      return Usage(kUsage);
    }
  }
  if (printer.empty()) return Usage(kUsage);
  const SummaryPane* pane = nullptr;
  for (const SummaryPane& p : kPanes) {
    if (paneName == p.name) pane = &p;
  }
  if (pane == nullptr) return Usage("summary --pane takes maintenance or status, not " + paneName);
  return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindUi, [&](SettingsContext* ctx, HANDLE) {
    const std::string what = "cannot show the " + paneName + " summary of " + printer;
    if (ResLoadResourceDll(ctx) == nullptr) {
      return Fail(what + ": its language resource DLL " + plat::ToUtf8(CtxGetResourceDllPath(ctx)) +
                  " cannot be loaded");
    }
    const ControlEntry* control = CtxFindControlById(ctx, CtxFindPage(ctx, pane->pageId), pane->controlId);
    const auto* list =
        control != nullptr ? static_cast<const SummaryList*>(CtlGetExtraData(control, ExtraKind::Refusal)) : nullptr;
    if (list == nullptr) return Fail(what + ": the pane carries no line list");
    std::unique_ptr<WCHAR[]> text(new WCHAR[kSummaryChars]);
    const std::size_t n = SummaryBuildText(ctx, list, text.get(), kSummaryChars);
    // The pane parts its lines with CR LF; a terminal takes one per line.
    std::string lines = plat::ToUtf8(std::u16string(text.get(), n).c_str());
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at)) {
      lines.erase(at, 1);
    }
    std::printf("%s\n", lines.c_str());
    return kOk;
  });
}

}  // namespace kvdlhost

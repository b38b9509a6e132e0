// DevQueryPrintEx: whether the spooler may send a job's DEVMODE to the
// printer. A DEVMODE the settings library takes may print; no message is
// written on any road.
#include "code64/export_guard.h"
#include "code64/settings/context/context_hold.h"
#include "code64/settings/context/settings_context.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/ui64/entry/device_caps.h"
#include "code64/ui64/install/install_tests.h"

namespace {
constexpr std::int32_t kQueryContextKind = static_cast<std::int32_t>(0x80000000u);
constexpr std::uint32_t kQueryMergeFlags = 0x8000008;
}  // namespace

KVDL_EXPORT BOOL DevQueryPrintEx(DEVQUERYPRINT_INFO* info) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (info == nullptr) return FALSE;
    if (info->pDevMode == nullptr) return TRUE;
    // A printer whose settings are not installed yet is not judged.
    if (InstEnsureInstalled(info->hPrinter, 1, nullptr) != 1) return TRUE;
    CtxHold ctx(CtxOpen(info->hPrinter, info->hPrinter, nullptr, kQueryContextKind));
    if (ctx.get() == nullptr) return FALSE;
    const int merged = DmMergePrivate(ctx.get(), info->pDevMode, kQueryMergeFlags);
    ctx.Close();
    return merged ? TRUE : FALSE;
  });
}

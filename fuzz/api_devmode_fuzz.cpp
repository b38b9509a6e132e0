// An application's DEVMODE handed to the settings API's merge request: it is
// read only within its own sizes (the input sits in a buffer of exactly its
// size), one shorter than the public part is refused and changes nothing,
// and any other leaves this driver's DEVMODE, copied out whole, with the
// environment bytes of the live tests.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "code64/exclude/api_devmode.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "fuzz_machine.h"
#include "platform/win32.h"

namespace {

HANDLE g_printer = nullptr;

// A driver and a printer "F" opened with every right, made once and closed
// at exit.
HANDLE MakePrinter() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-api-devmode-fuzz");
  g_printer = kvdlfuzz::AddFuzzPrinter(u"m.kpd");
  return g_printer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HANDLE printer = MakePrinter();
  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  // An application's DEVMODE holds its size fields and what they claim.
  if (size < offsetof(DEVMODEW, dmFields)) return 0;
  auto* in = static_cast<BYTE*>(MemAllocZero(size));
  if (in == nullptr) std::abort();
  std::memcpy(in, data, size);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(in);
  if (std::size_t{dm->dmSize} + dm->dmDriverExtra > size) {
    MemFree(in);
    return 0;
  }

  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.printer = printer;
  ctx.block = DmBuildDefault(&ctx, 0);
  if (ctx.block == nullptr) std::abort();
  const std::vector<BYTE> before(ctx.block, ctx.block + kSettingsBlockSize);
  std::vector<BYTE> out(kDmTotalSize);
  const std::int32_t result = ApiMergeDevmodeRequest(&ctx, dm, reinterpret_cast<DEVMODEW*>(out.data()));
  if (dm->dmSize < kDmPublicSize) {
    if (result != -1 || std::memcmp(before.data(), ctx.block, kSettingsBlockSize) != 0) std::abort();
  } else {
    const auto* merged = reinterpret_cast<const DEVMODEW*>(ctx.block);
    if (result != static_cast<std::int32_t>(kDmTotalSize) || std::memcmp(out.data(), ctx.block, kDmTotalSize) != 0 ||
        merged->dmSize != kDmPublicSize || merged->dmDriverExtra != kDmPrivateSize ||
        CtxGetTSE(&ctx) != EnvIsTerminalServerCached(printer) || CtxGetAdmin(&ctx) != CtxIsCallerAdmin(&ctx))
      std::abort();
  }
  MemFree(ctx.block);
  MemFree(in);
  return 0;
}

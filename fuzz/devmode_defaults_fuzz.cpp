// A printer's stored DEVMODE from outside: the record bounds test never
// hands out a DEVMODE whose sizes run past the record, the default block of
// every build type is built over any stored DEVMODE without fault, and the
// same bytes merged into a context as an application's DEVMODE keep the
// merge's promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "fuzz_machine.h"
#include "platform/win32.h"

namespace {

HANDLE g_printer = nullptr;

// A driver and a printer "F" opened with every right, made once and closed
// at exit.
HANDLE MakePrinter() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-devmode-fuzz");
  g_printer = kvdlfuzz::AddFuzzPrinter(u"m.kpd");
  return g_printer;
}

// The input as a record the spooler might have filled: a PRINTER_INFO_2W
// whose DEVMODE starts where the first byte says (aligned, as the spooler
// lays it).
void CheckRecordBounds(const std::uint8_t* data, std::size_t size) {
  std::vector<BYTE> record(sizeof(PRINTER_INFO_2W) + size, 0);
  if (size > 0) std::memcpy(record.data() + sizeof(PRINTER_INFO_2W), data, size);
  PRINTER_INFO_2W info{};
  info.pDevMode = reinterpret_cast<DEVMODEW*>(record.data() + sizeof(PRINTER_INFO_2W) + (size > 0 ? data[0] % 8 * 8 : 0));
  std::memcpy(record.data(), &info, sizeof info);
  const DEVMODEW* dm = PrnDevmodeInRecord(record.data(), static_cast<DWORD>(record.size()));
  if (dm == nullptr) return;
  // Every byte the DEVMODE claims is readable.
  std::vector<BYTE> copy(std::size_t{dm->dmSize} + dm->dmDriverExtra);
  if (!copy.empty()) std::memcpy(copy.data(), dm, copy.size());
}

// The callers' flag words: the graphics DLL's, the settings API's, every
// step at once.
constexpr std::uint32_t kMergeFlags[] = {0x10008, 0x20008, 0x1000008, 0x2220000A, 0x5ffffffc};

// The input merged into a block of defaults: the merge succeeds, scale is
// never marked, the y resolution follows the print quality, and ASan sees
// any write past the block.
void CheckMerge(SettingsContext* ctx, const std::vector<std::uint8_t>& input) {
  BYTE* block = DmBuildDefault(ctx, 0);
  if (block == nullptr) std::abort();
  ctx->block = block;
  const std::uint32_t flags = kMergeFlags[input.back() % std::size(kMergeFlags)];
  // Only a DEVMODE whose public part does not reach dmFields is refused.
  const auto* in = reinterpret_cast<const DEVMODEW*>(input.data());
  const int expected = in->dmSize >= offsetof(DEVMODEW, dmFields) + sizeof(DWORD) ? 1 : 0;
  if (DmMergePrivateSized(ctx, input.data(), input.size(), flags) != expected) std::abort();
  const auto* dm = reinterpret_cast<const DEVMODEW*>(block);
  if ((dm->dmFields & 0x10) != 0 || dm->dmYResolution != dm->dmPrintQuality) std::abort();
  ctx->block = nullptr;
  MemFree(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static HANDLE printer = MakePrinter();
  static ItemTable* items = CtxCopyItemTable(CtxGetItemDefs());
  CheckRecordBounds(data, size);

  // The spooler keeps a DEVMODE whose own sizes describe the bytes given.
  if (size < offsetof(DEVMODEW, dmFields) + sizeof(DWORD)) return 0;
  std::vector<std::uint8_t> input(data, data + size);
  const auto* dm = reinterpret_cast<const DEVMODEW*>(input.data());
  if (std::size_t{dm->dmSize} + dm->dmDriverExtra > size) return 0;
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed);
  if (needed == 0 || !GetPrinterW(printer, 2, info.data(), needed, &needed)) std::abort();
  reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode = reinterpret_cast<DEVMODEW*>(input.data());
  if (!SetPrinterW(printer, 2, info.data(), 0)) return 0;

  SettingsContext ctx{};
  SettingsWorkArea work{};
  ctx.items = items;
  ctx.work = &work;
  ctx.printer = printer;
  for (int buildType = 0; buildType <= 3; ++buildType) {
    BYTE* block = DmBuildDefault(&ctx, buildType);
    if (block == nullptr) std::abort();
    // Whatever was stored, the block's DEVMODE has this driver's sizes.
    const auto* built = reinterpret_cast<const DEVMODEW*>(block);
    if (built->dmSize != kDmPublicSize || built->dmDriverExtra != kDmPrivateSize) std::abort();
    MemFree(block);
  }
  CheckMerge(&ctx, input);
  return 0;
}

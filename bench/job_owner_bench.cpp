// Loading the job-owner items from printer data: every field of mask 0x389F
// with the five secret values sealed, against the same load where an older
// store kept them as plain bytes, in the same iterations. Unsealing may cost
// at most three times the plain load.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_check.h"
#include "bench_context.h"
#include "bench_machine.h"
#include "code64/settings/context/settings_items.h"
#include "code64/ui64/pages/job_owner_data.h"

namespace {

// Two printers hold the same nine field values: P as JobOwnerSaveItems writes them, Q saved the
// same way and then given the sealed items' plain bytes. Each iteration blanks and reloads one
// context twenty times, then the other, adding up thread CPU time for each side. Both contexts are
// then compared with the field table outside the timed spans, and the ratio of the two sums is
// held to the bound.
constexpr int kBatch = 20;

struct Field {
  std::uint16_t item;
  const char16_t* text;
};
constexpr Field kFields[] = {
    {203, u"4711"},        {204, u"Carol"},       {207, u"job1pw"},      {202, u"carol"},
    {206, u"Report"},      {208, u"st0red"},      {1112, u"carol.smith"}, {1113, u"Secret-Pass"},
    {1114, u"NetKey42"},
};

// With empty set, every field is blanked, so a load that skips one cannot pass Loaded on text left
// from an earlier round.
void Fill(SettingsContext* ctx, bool empty) {
  for (const Field& f : kFields) CtxSetItemText(ctx, CtxFindItem(ctx, f.item), empty ? u"" : f.text);
}

bool Loaded(SettingsContext* ctx) {
  for (const Field& f : kFields) {
    WCHAR buf[256] = {};
    CtxGetItemText(ctx, CtxFindItem(ctx, f.item), buf, 256);
    if (std::u16string(buf) != f.text) return false;
  }
  return true;
}

// Stores the secret fields' plain bytes under their field names, as an older
// store did.
bool StorePlain(HANDLE printer, SettingsContext* ctx) {
  for (const Field& f : kFields) {
    if (!JobOwnerIsSealedItem(f.item)) continue;
    SettingsItem* item = CtxFindItem(ctx, f.item);
    std::u16string name = CtxGetItemName(ctx, f.item);
    // The byte count comes from the item's type, not from the length of its text.
    if (SetPrinterDataW(printer, name.data(), REG_BINARY, CtxGetItemAddress(ctx, item),
                        ItemTypeSize(item->type)) != ERROR_SUCCESS)
      return false;
  }
  return true;
}

void BM_JobOwnerLoadSealedAgainstPlain(benchmark::State& state) {
  kvdlbench::BenchMachine machine;
  if (!kvdlbench::Check(state, machine.printer != nullptr, "printer P not added")) return;
  std::u16string name = u"Q", port = u"FILE:", driver = u"Bench";
  PRINTER_INFO_2W pi{};
  pi.pPrinterName = name.data();
  pi.pPortName = port.data();
  pi.pDriverName = driver.data();
  HANDLE plainPrinter = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&pi));
  if (!kvdlbench::Check(state, plainPrinter != nullptr, "printer Q not added")) return;

  kvdlbench::BenchContext sealed, plain;
  sealed.ctx.printer = machine.printer;
  plain.ctx.printer = plainPrinter;
  Fill(&sealed.ctx, false);
  Fill(&plain.ctx, false);
  JobOwnerSaveItems(&sealed.ctx, kJobOwnerMaskAll);
  JobOwnerSaveItems(&plain.ctx, kJobOwnerMaskAll);
  // Must follow the save on Q, so that the plain bytes are the last thing written for the sealed
  // items.
  bool ok = StorePlain(plainPrinter, &plain.ctx);

  double sealedSeconds = 0, plainSeconds = 0;
  for (auto _ : state) {
    double t0 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) {
      // Blanking is timed on both sides alike, so the ratio is of blank plus load, not of the load
      // alone.
      Fill(&sealed.ctx, true);
      JobOwnerLoadItems(&sealed.ctx, kJobOwnerMaskAll);
    }
    double t1 = kvdlbench::ThreadCpuSeconds();
    for (int i = 0; i < kBatch; ++i) {
      Fill(&plain.ctx, true);
      JobOwnerLoadItems(&plain.ctx, kJobOwnerMaskAll);
    }
    double t2 = kvdlbench::ThreadCpuSeconds();
    sealedSeconds += t1 - t0;
    plainSeconds += t2 - t1;
    // ok never returns to true, so a failed StorePlain is also caught here, in the first
    // iteration.
    ok &= Loaded(&sealed.ctx) && Loaded(&plain.ctx);
    if (!kvdlbench::Check(state, ok, "a load did not give back every field")) break;
  }
  ClosePrinter(plainPrinter);
  if (!ok) return;
  const double ratio = sealedSeconds / plainSeconds;
  // Counts the sealed loads only: 5 iterations give 100 items although 200 loads ran.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kBatch);
  kvdlbench::AtMost(state, "sealed_per_plain", ratio, 3.0, "sealed job-owner load vs plain load, time");
}
BENCHMARK(BM_JobOwnerLoadSealedAgainstPlain);

}  // namespace

// An application's DEVMODE through the UI DLL's document properties without
// a window, on a printer of the sample model: whatever the DEVMODE's header
// claims, nothing is read past what it holds (nor past the driver's whole
// DEVMODE) or written past the output size the caller gave, the answer is
// -1, IDOK or IDCANCEL, and no secret item reaches the output.
// The first input byte picks the mode and the road (the older entry point,
// or the sheet entry with an output size); the rest is the DEVMODE.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/ui64/entry/context_wrappers.h"
#include "code64/ui64/entry/document_properties.h"
#include "code64/ui64/entry/ui_seams.h"
#include "code64/ui64/pages/job_owner/job_owner_session.h"
#include "fuzz_machine.h"
#include "platform/win32.h"

namespace {

HANDLE g_printer = nullptr;
// Where each secret item lies in the driver's whole DEVMODE.
std::vector<std::pair<std::size_t, std::size_t>> g_secretFields;

// Printer "F" of the sample model with the UI DLL's steps installed, made
// once and closed at exit.
void MakePrinter() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-docprops-fuzz");
  // The profile-directory lookup loads and frees UserEnv.dll on each call;
  // held here, it stays mapped, since the fuzzer keeps reading the coverage
  // counters of every module it saw loaded.
  if (LoadLibraryW(u"UserEnv.dll") == nullptr) std::abort();
  g_printer = kvdlfuzz::AddFuzzPrinter(u"KX5500AA.KPD");
  std::ifstream in(KVDL_SOURCE_DIR "/models/KX5500AA.KPD", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  WCHAR* path = MdlGetDataFilePath(g_printer);
  HANDLE file = path != nullptr
                    ? CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)
                    : INVALID_HANDLE_VALUE;
  MemFree(path);
  DWORD written = 0;
  const std::string bytes = text.str();
  if (file == INVALID_HANDLE_VALUE || bytes.empty() ||
      !WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
    std::abort();
  }
  CloseHandle(file);
  CtxProcessAttach(CtxLibraryHost::Ui);
  JobOwnerInstallSeams();
  UiInstallSeams();
  SettingsContext* ctx = CtxOpen(g_printer, g_printer, nullptr, static_cast<std::int32_t>(CallerKindUi));
  if (ctx == nullptr || ctx->model == nullptr) std::abort();
  for (int row = 0; row < ctx->items->count; ++row) {
    const SettingsItem* item = &ctx->items->rows[row];
    const BYTE* at = CtxIsSecretItem(item->id) ? CtxGetItemAddress(ctx, item) : nullptr;
    if (at == nullptr || at - ctx->block >= static_cast<std::ptrdiff_t>(kDmTotalSize)) continue;
    g_secretFields.emplace_back(static_cast<std::size_t>(at - ctx->block), ItemTypeSize(item->type));
  }
  CtxClose(ctx);
  // Runs before the printer is closed (exit handlers run in reverse).
  std::atexit([] { CtxProcessDetach(); });
}

// Modes the first byte picks from.
constexpr DWORD kModes[] = {DM_IN_BUFFER | DM_OUT_BUFFER, DM_OUT_BUFFER, DM_IN_BUFFER | DM_OUT_BUFFER | DM_OUT_DEFAULT,
                            DM_IN_BUFFER | DM_OUT_BUFFER | DM_USER_DEFAULT, DM_IN_BUFFER | DM_OUT_BUFFER | 0x20};
// Output sizes the sheet road is given (0: none, the whole DEVMODE then).
constexpr DWORD kOutSizes[] = {0, 80, 188, 220, 1204, 1236};

bool SecretsCleared(const std::vector<BYTE>& out) {
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  if (dm->dmSize != kDmPublicSize || dm->dmDriverExtra != kDmPrivateSize) return true;
  for (const auto& [at, length] : g_secretFields) {
    for (std::size_t i = at; i < at + length && i < out.size(); ++i) {
      if (out[i] != 0) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool made = (MakePrinter(), true);
  (void)made;
  if (size < 2) return 0;
  const std::uint8_t pick = data[0];
  // The caller's DEVMODE holds exactly the bytes given; a header claiming
  // more than that (within the driver's whole DEVMODE) is the caller's own
  // fault, not an input for this check.
  std::vector<std::uint8_t> input(data + 1, data + size);
  if (input.size() >= offsetof(DEVMODEW, dmFields)) {
    const auto* dm = reinterpret_cast<const DEVMODEW*>(input.data());
    const std::size_t claimed = std::size_t{dm->dmSize} + dm->dmDriverExtra;
    if ((claimed < kDmTotalSize ? claimed : kDmTotalSize) > input.size()) return 0;
  } else {
    return 0;
  }
  const DWORD mode = kModes[pick % std::size(kModes)];
  auto* in = reinterpret_cast<DEVMODEW*>(input.data());
  if ((pick & 0x80) == 0) {
    std::vector<BYTE> out(kDmTotalSize);
    const LONG answer = DrvDocumentProperties(nullptr, g_printer, nullptr, reinterpret_cast<DEVMODEW*>(out.data()),
                                              in, mode);
    if (answer != -1 && answer != IDOK && answer != IDCANCEL) std::abort();
    if (answer == IDOK && !SecretsCleared(out)) std::abort();
    return 0;
  }
  // The sheet entry with a caller's output size: an output buffer of
  // exactly that size shows any write past it.
  const DWORD outSize = kOutSizes[((pick >> 3) & 7) % std::size(kOutSizes)];
  std::vector<BYTE> out(outSize != 0 ? outSize : kDmTotalSize);
  DOCUMENTPROPERTYHEADER header{sizeof(DOCUMENTPROPERTYHEADER), 0, g_printer, nullptr, in,
                                reinterpret_cast<DEVMODEW*>(out.data()), outSize, mode};
  const LONG answer = DrvDocumentPropertySheets(nullptr, reinterpret_cast<LPARAM>(&header));
  if (answer != -1 && answer != 1) std::abort();
  if (header.cbOut != kDmTotalSize) std::abort();
  if (answer == 1 && out.size() >= kDmTotalSize && !SecretsCleared(out)) std::abort();
  return 0;
}

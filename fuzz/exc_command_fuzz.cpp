// A command base and update lines from an application through the Exc
// exports, on a handle of the sample printer: the input's first NUL-ended
// piece is the base (ExcSetCommandBase), each further piece one update line
// (ExcUpdateCommand). Each text lies in a buffer of exactly its length with
// its NUL, so nothing is read past it; the answers are the ones the calls
// may give; a refused update leaves the handle's settings block
// byte-identical; the base and the change text handed back, fetched into
// buffers of exactly the announced size, end with their NUL and parse to
// their end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "code64/exclude/exc_handles.h"
#include "code64/exclude/kvdlexc.h"
#include "code64/settings/context/settings_block.h"
#include "fuzz_machine.h"
#include "pjl_text_check.h"
#include "platform/win32.h"

extern "C" BOOL DllMain(HINSTANCE, DWORD reason, LPVOID);

namespace {

// At most this many update lines are applied per input, so one input's
// time stays bounded.
constexpr int kMaxUpdates = 64;

ExcHandle* g_handle = nullptr;

// One handle on printer "F" of the sample model for the process (setting a
// base starts it over), freed at exit.
ExcHandle* MakeHandle() {
  kvdlfuzz::MakeTempMachine("/tmp/kvdl-exc-command-fuzz");
  kvdlfuzz::AddFuzzPrinterOfModel(KVDL_SOURCE_DIR "/models/KX5500AA.KPD");
  DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr);
  g_handle = ExcGetExclusive("F");
  if (g_handle == nullptr) std::abort();
  std::atexit([] {
    ExcFreeExclusive(g_handle);
    DllMain(nullptr, DLL_PROCESS_DETACH, nullptr);
  });
  return g_handle;
}

// The text as an application hands it over: its bytes and a NUL, nothing
// more.
std::vector<char> CText(std::string_view piece) {
  std::vector<char> text(piece.begin(), piece.end());
  text.push_back('\0');
  return text;
}

// A text the handle hands back through get (ExcGetCommandBase or
// ExcGetCommandChange): asked for its size, then fetched into a buffer of
// exactly that size, which it fills up to its closing NUL.
template <typename Get>
void RequireWholeAnswer(ExcHandle* handle, Get get) {
  std::int32_t needed = -1;
  const std::int32_t asked = get(handle, 0, nullptr, &needed);
  if (asked == -1) std::abort();
  if (needed < 0) std::abort();
  if (needed == 0) return;
  std::vector<char> buffer(static_cast<std::size_t>(needed));
  std::int32_t again = -1;
  if (get(handle, needed, buffer.data(), &again) != 0 || again != needed) std::abort();
  if (buffer.back() != '\0') std::abort();
  kvdlfuzz::RequireWholePjlText(buffer.data());
}

const BYTE* Block(ExcHandle* handle) {
  const ExcHandle* h = ExcFindHandle(handle);
  if (h == nullptr || h->context == nullptr || h->context->block == nullptr) std::abort();
  return h->context->block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static ExcHandle* handle = MakeHandle();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t end = input.find('\0');

  std::vector<char> base = CText(input.substr(0, end));
  std::int32_t needed = -1;
  const std::int32_t set = ExcSetCommandBase(handle, base.data(), &needed);
  if (set < -2 || set > 1 || needed < 0) std::abort();
  RequireWholeAnswer(handle, ExcGetCommandBase);
  RequireWholeAnswer(handle, ExcGetCommandChange);

  for (int updates = 0; end != std::string_view::npos && updates < kMaxUpdates; ++updates) {
    const std::size_t start = end + 1;
    end = input.find('\0', start);
    std::vector<char> line = CText(input.substr(start, end == std::string_view::npos ? end : end - start));
    const std::vector<BYTE> before(Block(handle), Block(handle) + kSettingsBlockSize);
    needed = -1;
    const std::int32_t result = ExcUpdateCommand(handle, line.data(), &needed);
    if (result < -1 || result > 1 || needed < 0) std::abort();
    if (result == -1 && std::memcmp(before.data(), Block(handle), kSettingsBlockSize) != 0) std::abort();
    RequireWholeAnswer(handle, ExcGetCommandChange);
  }
  RequireWholeAnswer(handle, ExcGetCommandBase);
  return 0;
}

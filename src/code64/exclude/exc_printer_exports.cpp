// The Exc exports without a handle: the path of a printer's settings ini,
// and its current settings as an ANSI DEVMODE.
#include <cstring>
#include <vector>

#include "api_devmode.h"
#include "api_handles.h"
#include "code64/export_guard.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_paths.h"
#include "exc_handles.h"
#include "kvdlexc.h"
#include "platform/text/text.h"
#include "platform/win32.h"

namespace {

// The ANSI DEVMODE: its 32-byte device name, the fields dmSpecVersion to
// dmCollate, the 32-byte form name, then the rest of the public part and
// the private part as in the DEVMODEW, each part 64 bytes earlier than
// there (the two names are half as long).
constexpr std::size_t kAnsiShift = 64;
constexpr std::size_t kAnsiNameBytes = 32;
constexpr std::size_t kAnsiFieldsAt = 32;   // dmSpecVersion
constexpr std::size_t kWideFieldsAt = 64;
constexpr std::size_t kFieldsBytes = 38;    // dmSpecVersion through dmCollate
constexpr std::size_t kAnsiFormAt = 70;     // dmFormName
constexpr std::size_t kWideFormAt = 102;
constexpr std::size_t kAnsiRestAt = 102;    // dmLogPixels on
constexpr std::size_t kWideRestAt = 166;
constexpr std::size_t kAnsiSizeAt = 36;     // dmSize
constexpr std::uint32_t kAnsiDevmodeSize = kDmTotalSize - kAnsiShift;  // 1172
static_assert(kAnsiFieldsAt + kFieldsBytes == kAnsiFormAt && kAnsiFormAt + kAnsiNameBytes == kAnsiRestAt);
static_assert(kWideRestAt - kAnsiRestAt == kAnsiShift);

// A settings-ini path converted to ANSI fits this many bytes with its NUL.
constexpr int kIniPathBytes = 260;

// Copies an ANSI text into a field of size bytes: at most size - 1 bytes, cut
// before a double-byte character that would not fit whole; the rest zeros.
void CopyAnsiField(char* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, plat::AnsiCutPoint(text, size - 1));
}

// The DEVMODEW as the ANSI DEVMODE of out (kAnsiDevmodeSize bytes).
void ConvertDevmode(const BYTE* wide, const char* printerName, BYTE* out) {
  std::memset(out, 0, kAnsiDevmodeSize);
  std::memcpy(out + kAnsiFieldsAt, wide + kWideFieldsAt, kFieldsBytes);
  WORD size = 0;
  std::memcpy(&size, out + kAnsiSizeAt, sizeof size);
  size = static_cast<WORD>(size - kAnsiShift);
  std::memcpy(out + kAnsiSizeAt, &size, sizeof size);
  // The form name: its characters up to the NUL, at most 32.
  WCHAR form[kAnsiNameBytes + 1] = {};
  std::memcpy(form, wide + kWideFormAt, kAnsiNameBytes * sizeof(WCHAR));
  const std::string ansiForm = plat::Narrow(std::u16string_view(form, plat::WLenMax(form, kAnsiNameBytes)), GetACP());
  CopyAnsiField(reinterpret_cast<char*>(out + kAnsiFormAt), kAnsiNameBytes, ansiForm.c_str());
  WORD extra = 0;
  std::memcpy(&extra, out + kAnsiFieldsAt + 6, sizeof extra);  // dmDriverExtra
  std::size_t rest = static_cast<std::size_t>(size) + extra;
  rest = rest > kAnsiRestAt ? rest - kAnsiRestAt : 0;
  if (kAnsiRestAt + rest > kAnsiDevmodeSize) rest = kAnsiDevmodeSize - kAnsiRestAt;
  std::memcpy(out + kAnsiRestAt, wide + kWideRestAt, rest);
  CopyAnsiField(reinterpret_cast<char*>(out), kAnsiNameBytes, printerName);
}

std::int32_t GetIniFileName(const char* printerName, std::int32_t size, char* buffer, std::int32_t* needed) {
  ExcClearNeeded(needed);
  WCHAR name[kExcPrinterNameChars] = {};
  if (!ApiConvertPrinterName(printerName, name, kExcPrinterNameChars)) return -1;
  ApiCallPrinter printer;
  if (!printer.OpenByName(name)) return -1;
  const int perUser = EnvIsTerminalServerCached(printer.handle()) != 0 ? 1 : 0;
  WCHAR path[kMaxPathChars] = {};
  if (EnvGetSettingsIniPath(path, perUser, printer.handle()) == 0) return -1;
  char ansi[kIniPathBytes] = {};
  if (path[0] != 0 && WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kIniPathBytes, nullptr, nullptr) <= 0) return -1;
  const std::size_t length = std::strlen(ansi);
  return ExcAnswer(ansi, length == 0 ? 0 : length + 1, size, buffer, needed);
}

std::int32_t GetDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size, void* buffer,
                              std::int32_t* needed) {
  // The size is answered first, then the size checked, then the flags.
  if (needed != nullptr) *needed = static_cast<std::int32_t>(kAnsiDevmodeSize);
  if (buffer == nullptr || size < static_cast<std::int32_t>(kAnsiDevmodeSize)) return 1;
  if (flags != static_cast<std::int32_t>(ApiDevmodeCurrent)) return -1;
  WCHAR name[kExcPrinterNameChars] = {};
  if (!ApiConvertPrinterName(printerName, name, kExcPrinterNameChars)) return -1;
  ApiCallPrinter printer;
  if (!printer.OpenByName(name)) return -1;
  std::vector<BYTE> wide(kDmTotalSize);
  // The context is closed and every parked one destroyed however the build
  // ends.
  struct Context {
    SettingsContext* ctx;
    ~Context() {
      if (ctx == nullptr) return;
      CtxClose(ctx);
      CtxPurgeCache(1);
    }
  } opened{CtxOpen(printer.handle(), printer.handle(), nullptr, static_cast<std::int32_t>(CallerKindExc))};
  if (opened.ctx == nullptr) return -1;
  if (ApiBuildDevmode(opened.ctx, ApiDevmodeCurrent, reinterpret_cast<DEVMODEW*>(wide.data())) !=
      static_cast<std::int32_t>(kDmTotalSize))
    return -1;
  ConvertDevmode(wide.data(), printerName, static_cast<BYTE*>(buffer));
  return 0;
}

}  // namespace

KVDL_EXPORT std::int32_t ExcGetIniFileName(const char* printerName, std::int32_t size, char* buffer,
                                           std::int32_t* needed) {
  return KvdlGuardExport(std::int32_t{-1}, [&] { return GetIniFileName(printerName, size, buffer, needed); });
}

KVDL_EXPORT std::int32_t ExcGetDriverDevmode(const char* printerName, std::int32_t flags, std::int32_t size,
                                             void* buffer, std::int32_t* needed) {
  return KvdlGuardExport(std::int32_t{-1},
                         [&] { return GetDriverDevmode(printerName, flags, size, buffer, needed); });
}

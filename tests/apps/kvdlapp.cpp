// kvdlapp: a small outside application of the settings API. It knows the
// public header and its Windows only: it finds the printer's driver
// directory through GetPrinterDriverW level 3, loads that folder's
// kvdlexc.dll and binds the exports by name, then runs a named scenario and
// prints one line per call: the call, its arguments, the result, the last
// error and the decoded answer. Every buffer it hands over is exactly the
// announced size followed by guard bytes, which are checked after each call.
//
//   kvdlapp PRINTER road [--level N] [--nup KIND] [--duplex TYPE] [--out FILE]
//
// road: N-up (status 14) and duplex (status 15) read, then each set to the
// kind or type given, 0 switching the function off.
//
// The machine is the one of $KVDL_MACHINE. Exit codes: 0 done, 1 a call
// failed the application (a guard byte changed, the DLL or an export
// missing), 2 usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"

namespace {

constexpr std::size_t kGuardBytes = 16;
constexpr BYTE kGuard = 0xA5;

// The 24 exports of kvdlexc.dll, bound by name.
struct Api {
  decltype(&KVDLDrvCheckAPIVer) checkVer = nullptr;
  decltype(&KVDLDrvEnable) enable = nullptr;
  decltype(&KVDLDrvInit) init = nullptr;
  decltype(&KVDLDrvDisable) disable = nullptr;
  decltype(&KVDLDrvGetLastError) lastError = nullptr;
  decltype(&KVDLDrvGetDevmode) devmode = nullptr;
  decltype(&KVDLDrvGetDevmodeEx) devmodeEx = nullptr;
  decltype(&KVDLDrvSaveQualityData) saveQuality = nullptr;
  decltype(&KVDLDrvRestoreQualityData) restoreQuality = nullptr;
  decltype(&KVDLDrvGetStatus) get = nullptr;
  decltype(&KVDLDrvGetCaps) caps = nullptr;
  decltype(&KVDLDrvSetStatus) set = nullptr;
  decltype(&ExcGetExclusive) excOpen = nullptr;
  decltype(&ExcFreeExclusive) excFree = nullptr;
  decltype(&ExcSetCommandBase) excSetBase = nullptr;
  decltype(&ExcUpdateCommand) excUpdate = nullptr;
  decltype(&ExcGetCommandChange) excChange = nullptr;
  decltype(&ExcGetCommandBase) excBase = nullptr;
  decltype(&ExcGetCommandValue) excValue = nullptr;
  decltype(&ExcGetPrinterOption) excPrinterOption = nullptr;
  decltype(&ExcGetPrinterValue) excPrinterValue = nullptr;
  decltype(&ExcGetWaterMarkList) excWatermarks = nullptr;
  decltype(&ExcGetIniFileName) excIniName = nullptr;
  decltype(&ExcGetDriverDevmode) excDevmode = nullptr;
};

template <typename F>
bool Bind(HMODULE dll, F& f, const char* name) {
  f = reinterpret_cast<F>(GetProcAddress(dll, name));
  if (f == nullptr) std::printf("GetProcAddress(%s) = null\n", name);
  return f != nullptr;
}

// A buffer of exactly size bytes followed by the guard bytes.
struct Guarded {
  std::vector<BYTE> bytes;
  std::size_t size;
  explicit Guarded(std::size_t n) : bytes(n + kGuardBytes, 0), size(n) {
    std::memset(bytes.data() + n, kGuard, kGuardBytes);
  }
  BYTE* data() { return bytes.data(); }
  bool GuardsWhole() const {
    for (std::size_t i = size; i < bytes.size(); ++i)
      if (bytes[i] != kGuard) return false;
    return true;
  }
  std::uint32_t U32(std::size_t offset) const {
    std::uint32_t v = 0;
    if (offset + 4 <= size) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
  }
  void Put(std::size_t offset, std::uint32_t v) {
    if (offset + 4 <= size) std::memcpy(bytes.data() + offset, &v, sizeof v);
  }
};

// The driver directory of the printer, with its closing backslash.
std::u16string DriverDirectory(const std::string& printer) {
  std::u16string name(printer.begin(), printer.end());
  HANDLE h = nullptr;
  if (!OpenPrinterW(name.data(), &h, nullptr)) return u"";
  DWORD need = 0;
  GetPrinterDriverW(h, nullptr, 3, nullptr, 0, &need);
  std::vector<BYTE> info(need + 1);
  std::u16string dir;
  if (need != 0 && GetPrinterDriverW(h, nullptr, 3, info.data(), need, &need)) {
    const WCHAR* path = reinterpret_cast<DRIVER_INFO_3W*>(info.data())->pDriverPath;
    if (path != nullptr) {
      dir = path;
      const std::size_t cut = dir.rfind(u'\\');
      dir = cut == std::u16string::npos ? u"" : dir.substr(0, cut + 1);
    }
  }
  ClosePrinter(h);
  return dir;
}

class Road {
 public:
  Road(const Api& api, std::string printer) : api_(api), printer_(std::move(printer)) {}

  bool failed() const { return failed_; }

  // The item's record read with the two-call pattern; empty when the size
  // query fails.
  Guarded Read(KvdlApiHandle h, std::uint32_t id, std::uint32_t version) {
    const std::int32_t size = api_.get(h, id, nullptr, version);
    std::printf("KVDLDrvGetStatus(%u, null, %u) = %d; last error %d\n", id, version, size, api_.lastError(h));
    if (size <= 0) return Guarded(0);
    Guarded r(static_cast<std::size_t>(size));
    r.Put(0, version);
    const std::int32_t result = api_.get(h, id, r.data(), version);
    std::printf("KVDLDrvGetStatus(%u, %d bytes, %u) = %d; last error %d; 4=%u 8=%u 28=%u\n", id, size, version,
                result, api_.lastError(h), r.U32(4), r.U32(8), r.U32(28));
    Guards(r, "KVDLDrvGetStatus");
    return r;
  }

  // Changes the item's value (offset 4) and switch (offset 28) and sets the
  // record; value 0 switches the function off and keeps the value read.
  void Change(KvdlApiHandle h, std::uint32_t id, std::uint32_t value) {
    Guarded r = Read(h, id, 1);
    if (r.size == 0) return;
    if (value != 0) r.Put(4, value);
    r.Put(28, value != 0 ? 1 : 0);
    Guarded bits(sizeof(ChangedItemsBitmap));
    const std::int32_t result = api_.set(h, id, r.data(), bits.data(), 0);
    std::printf("KVDLDrvSetStatus(%u, 4=%u 28=%u) = %d; last error %d; changed:", id, r.U32(4), r.U32(28), result,
                api_.lastError(h));
    std::vector<std::uint32_t> changed;
    for (std::uint32_t item = 1; KvdlBitmapHasBit(item); ++item)
      if ((bits.bytes[KvdlBitmapByte(item)] & KvdlBitmapMask(item)) != 0) changed.push_back(item);
    for (std::uint32_t item : changed) std::printf(" %u", item);
    std::printf(changed.empty() ? " none\n" : "\n");
    Guards(r, "KVDLDrvSetStatus record");
    Guards(bits, "KVDLDrvSetStatus bitmap");
    // The item itself and the changed ones read again: they show what the
    // rules and locks forced.
    Read(h, id, 1);
    for (std::uint32_t item : changed)
      if (item != id) Read(h, item, 1);
  }

  void Run(std::int32_t level, std::uint32_t nup, std::uint32_t duplex, const std::string& out) {
    const std::int32_t offered = api_.checkVer(printer_.c_str());
    std::printf("KVDLDrvCheckAPIVer(%s) = %d\n", printer_.c_str(), offered);
    const KvdlApiHandle h = api_.enable(printer_.c_str());
    std::printf("KVDLDrvEnable(%s) = %s\n", printer_.c_str(), h != 0 ? "a handle" : "0");
    if (h == 0) return;
    const KvdlInitRecord init{0, level != 0 ? level : offered};
    const std::int32_t inited = api_.init(h, &init);
    std::printf("KVDLDrvInit(level %d) = %d; last error %d\n", init.level, inited, api_.lastError(h));
    Read(h, kNupStatus, 1);
    Read(h, kDuplexStatus, 1);
    Change(h, kNupStatus, nup);
    Change(h, kDuplexStatus, duplex);
    // The DEVMODE of the settings as they stand in the handle.
    const std::int32_t size = api_.devmode(h, kDevmodeInHandle, nullptr);
    std::printf("KVDLDrvGetDevmode(4, null) = %d; last error %d\n", size, api_.lastError(h));
    if (size > 0) {
      Guarded dm(static_cast<std::size_t>(size));
      const std::int32_t result = api_.devmode(h, kDevmodeInHandle, reinterpret_cast<DEVMODEW*>(dm.data()));
      const auto* pub = reinterpret_cast<const DEVMODEW*>(dm.data());
      std::printf("KVDLDrvGetDevmode(4, %d bytes) = %d; last error %d; dmDuplex %d\n", size, result,
                  api_.lastError(h), result > 0 ? pub->dmDuplex : 0);
      Guards(dm, "KVDLDrvGetDevmode");
      if (result > 0 && !out.empty()) {
        std::FILE* f = std::fopen(out.c_str(), "wb");
        const bool written = f != nullptr && std::fwrite(dm.data(), 1, dm.size, f) == dm.size;
        if (f != nullptr) std::fclose(f);
        std::printf("DEVMODE written to %s: %s\n", out.c_str(), written ? "yes" : "no");
        failed_ |= !written;
      }
    }
    std::printf("KVDLDrvDisable = %d\n", api_.disable(h));
  }

 private:
  static constexpr std::uint32_t kNupStatus = 14, kDuplexStatus = 15, kDevmodeInHandle = 4;

  void Guards(const Guarded& g, const char* call) {
    if (g.GuardsWhole()) return;
    std::printf("%s wrote past the %zu bytes it was given\n", call, g.size);
    failed_ = true;
  }

  const Api& api_;
  std::string printer_;
  bool failed_ = false;
};

int Usage(const char* why) {
  std::fprintf(stderr, "kvdlapp: %s\nusage: kvdlapp PRINTER road [--level N] [--nup KIND] [--duplex TYPE] [--out FILE]\n",
               why);
  return 2;
}

bool Number(const char* s, long& v) {
  char* end = nullptr;
  v = std::strtol(s, &end, 10);
  return *s != '\0' && *end == '\0' && v >= 0 && v <= 100000;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage("a printer and a scenario are needed");
  const std::string printer = argv[1];
  if (std::string(argv[2]) != "road") return Usage("the scenario must be road");
  long level = 0, nup = 2, duplex = 2;
  std::string out;
  for (int i = 3; i < argc; ++i) {
    const std::string w = argv[i];
    if (i + 1 >= argc) return Usage("an option needs its value");
    const char* v = argv[++i];
    if (w == "--out") {
      out = v;
    } else if ((w == "--level" && Number(v, level)) || (w == "--nup" && Number(v, nup)) ||
               (w == "--duplex" && Number(v, duplex))) {
      continue;
    } else {
      return Usage(("'" + w + " " + v + "' is not an option with a whole number").c_str());
    }
  }

  const std::u16string dir = DriverDirectory(printer);
  if (dir.empty()) {
    std::printf("GetPrinterDriverW(%s, 3) found no driver directory\n", printer.c_str());
    return 1;
  }
  HMODULE dll = LoadLibraryW((dir + u"kvdlexc.dll").c_str());
  std::printf("LoadLibraryW(kvdlexc.dll of the driver directory) = %s\n", dll != nullptr ? "loaded" : "null");
  if (dll == nullptr) return 1;
  Api api;
  // Every export is looked for, so that each missing one is named.
  bool bound = true;
  bound = Bind(dll, api.checkVer, "KVDLDrvCheckAPIVer") && bound;
  bound = Bind(dll, api.enable, "KVDLDrvEnable") && bound;
  bound = Bind(dll, api.init, "KVDLDrvInit") && bound;
  bound = Bind(dll, api.disable, "KVDLDrvDisable") && bound;
  bound = Bind(dll, api.lastError, "KVDLDrvGetLastError") && bound;
  bound = Bind(dll, api.devmode, "KVDLDrvGetDevmode") && bound;
  bound = Bind(dll, api.devmodeEx, "KVDLDrvGetDevmodeEx") && bound;
  bound = Bind(dll, api.saveQuality, "KVDLDrvSaveQualityData") && bound;
  bound = Bind(dll, api.restoreQuality, "KVDLDrvRestoreQualityData") && bound;
  bound = Bind(dll, api.get, "KVDLDrvGetStatus") && bound;
  bound = Bind(dll, api.caps, "KVDLDrvGetCaps") && bound;
  bound = Bind(dll, api.set, "KVDLDrvSetStatus") && bound;
  bound = Bind(dll, api.excOpen, "ExcGetExclusive") && bound;
  bound = Bind(dll, api.excFree, "ExcFreeExclusive") && bound;
  bound = Bind(dll, api.excSetBase, "ExcSetCommandBase") && bound;
  bound = Bind(dll, api.excUpdate, "ExcUpdateCommand") && bound;
  bound = Bind(dll, api.excChange, "ExcGetCommandChange") && bound;
  bound = Bind(dll, api.excBase, "ExcGetCommandBase") && bound;
  bound = Bind(dll, api.excValue, "ExcGetCommandValue") && bound;
  bound = Bind(dll, api.excPrinterOption, "ExcGetPrinterOption") && bound;
  bound = Bind(dll, api.excPrinterValue, "ExcGetPrinterValue") && bound;
  bound = Bind(dll, api.excWatermarks, "ExcGetWaterMarkList") && bound;
  bound = Bind(dll, api.excIniName, "ExcGetIniFileName") && bound;
  bound = Bind(dll, api.excDevmode, "ExcGetDriverDevmode") && bound;
  if (bound) std::printf("GetProcAddress: all 24 exports bound\n");
  int rc = bound ? 0 : 1;
  if (bound) {
    Road road(api, printer);
    road.Run(static_cast<std::int32_t>(level), static_cast<std::uint32_t>(nup), static_cast<std::uint32_t>(duplex),
             out);
    rc = road.failed() ? 1 : 0;
  }
  FreeLibrary(dll);
  return rc;
}

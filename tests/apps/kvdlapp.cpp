// kvdlapp: a small outside application of the settings API. It knows the
// public header and its Windows only: it finds the printer's driver
// directory through GetPrinterDriverW level 3, loads that folder's
// kvdlexc.dll and binds the exports by name, then runs a named scenario and
// prints one line per call: the call, its arguments, the result, the last
// error and the decoded answer. Every buffer it hands over is exactly the
// announced size followed by guard bytes, which are checked after each call.
//
//   kvdlapp PRINTER road [--level N] [--nup KIND] [--duplex TYPE] [--out FILE]
//   kvdlapp PRINTER caps|status [--level N]
//   kvdlapp PRINTER exc --base FILE
//   kvdlapp PRINTER loop [--level N] [--rounds N] [--nup KIND]
//   kvdlapp PRINTER set ID[.VERSION] [OFFSET=VALUE|OFFSET:TEXT ...] [--level N]
//
// road: N-up (status 14) and duplex (status 15) read, then each set to the
// kind or type given, 0 switching the function off. caps: every capability
// id, then the all-capabilities record. status: every supported status item
// in versions 1 to 3. exc: the Exc family on one handle, with the command
// base read from FILE. Each scenario ends by asking its freed handle again.
// loop: rounds (200 unless told) of a handle opened, N-up switched and read,
// and the handle closed, for running beside another process. set: one
// item's record read in the version given (1 unless told), changed at the
// offsets given (a 32-bit value, or an ANSI text with its NUL), set and read
// again. Texts may be passwords: only their lengths are printed.
//
// The user is the machine's interactive one, or $KVDL_USER.
//
// The machine is the one of $KVDL_MACHINE. Exit codes: 0 done, 1 a call
// failed the application (a guard byte changed, the DLL or an export
// missing), 2 usage.
#include <algorithm>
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
  // The text and its NUL; false when they do not fit within the record.
  bool PutText(std::size_t offset, const std::string& text) {
    if (offset + text.size() + 1 > size) return false;
    std::memcpy(bytes.data() + offset, text.c_str(), text.size() + 1);
    return true;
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

// The calls every scenario shares: the handle opened at a level, the
// guard check after each call, and an item read with the two-call pattern.
class Calls {
 public:
  Calls(const Api& api, std::string printer) : api_(api), printer_(std::move(printer)) {}

  bool failed() const { return failed_; }

 protected:
  // The level offered, the handle and its level; 0 when no handle came.
  KvdlApiHandle Open(std::int32_t level) {
    const std::int32_t offered = api_.checkVer(printer_.c_str());
    std::printf("KVDLDrvCheckAPIVer(%s) = %d\n", printer_.c_str(), offered);
    const KvdlApiHandle h = api_.enable(printer_.c_str());
    std::printf("KVDLDrvEnable(%s) = %s\n", printer_.c_str(), h != 0 ? "a handle" : "0");
    if (h == 0) return 0;
    const KvdlInitRecord init{0, level != 0 ? level : offered};
    const std::int32_t inited = api_.init(h, &init);
    std::printf("KVDLDrvInit(level %d) = %d; last error %d\n", init.level, inited, api_.lastError(h));
    return h;
  }

  // The handle disabled, then asked again: a stale handle answers failure.
  void Close(KvdlApiHandle h) {
    std::printf("KVDLDrvDisable = %d\n", api_.disable(h));
    const std::int32_t get = api_.get(h, 14, nullptr, 1);
    const std::int32_t caps = api_.caps(h, 1, nullptr);
    std::printf("stale handle: KVDLDrvGetStatus(14, null, 1) = %d; KVDLDrvGetCaps(1, null) = %d\n", get, caps);
  }

  // The item's record read with the two-call pattern; empty when the size
  // query fails.
  Guarded Read(KvdlApiHandle h, std::uint32_t id, std::uint32_t version) {
    const std::int32_t size = api_.get(h, id, nullptr, version);
    std::printf("KVDLDrvGetStatus(%u, null, %u) = %d; last error %d\n", id, version, size, api_.lastError(h));
    if (size <= 0) return Guarded(0);
    Guarded r(static_cast<std::size_t>(size));
    r.Put(0, version);
    const std::int32_t result = api_.get(h, id, r.data(), version);
    std::printf("KVDLDrvGetStatus(%u, %d bytes, %u) = %d; last error %d; 0=%u 4=%u 8=%u 28=%u\n", id, size, version,
                result, api_.lastError(h), r.U32(0), r.U32(4), r.U32(8), r.U32(28));
    Guards(r, "KVDLDrvGetStatus");
    return r;
  }

  void Guards(const Guarded& g, const char* call) {
    if (g.GuardsWhole()) return;
    std::printf("%s wrote past the %zu bytes it was given\n", call, g.size);
    failed_ = true;
  }

  const Api& api_;
  std::string printer_;
  bool failed_ = false;
};

class Road : public Calls {
 public:
  using Calls::Calls;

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
    const KvdlApiHandle h = Open(level);
    if (h == 0) return;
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
    Close(h);
  }

 private:
  static constexpr std::uint32_t kNupStatus = 14, kDuplexStatus = 15, kDevmodeInHandle = 4;
};

// The supported-status bitmap of capability 0 (32 or 64 bytes) and the ids
// whose bit is set.
std::vector<std::uint32_t> BitmapIds(const BYTE* bits, std::size_t bytes) {
  std::vector<std::uint32_t> ids;
  for (std::uint32_t id = 1; KvdlBitmapHasBit(id) && static_cast<std::size_t>(KvdlBitmapByte(id)) < bytes; ++id)
    if ((bits[KvdlBitmapByte(id)] & KvdlBitmapMask(id)) != 0) ids.push_back(id);
  return ids;
}

std::string IdsText(const std::vector<std::uint32_t>& ids) {
  std::string text;
  for (std::uint32_t id : ids) text += " " + std::to_string(id);
  return text.empty() ? " none" : text;
}

// One change of a record for set: a 32-bit value, or a text.
struct RecordPut {
  std::size_t offset;
  std::uint32_t value;
  bool isText;
  std::string text;
};

// set: one item's record read in the version given, the values and texts
// put at their offsets, the record set and the item read again.
class SetItem : public Calls {
 public:
  using Calls::Calls;

  void Run(std::int32_t level, std::uint32_t id, std::uint32_t version, const std::vector<RecordPut>& puts) {
    const KvdlApiHandle h = Open(level);
    if (h == 0) return;
    Guarded r = Read(h, id, version);
    if (r.size != 0) {
      std::string put;
      for (const RecordPut& p : puts) {
        if (p.isText) {
          if (!r.PutText(p.offset, p.text)) {
            std::printf("a text at %zu does not fit the %zu-byte record\n", p.offset, r.size);
            failed_ = true;
            Close(h);
            return;
          }
          put += " " + std::to_string(p.offset) + ":<" + std::to_string(p.text.size()) + " characters>";
        } else {
          r.Put(p.offset, p.value);
          put += " " + std::to_string(p.offset) + "=" + std::to_string(p.value);
        }
      }
      Guarded bits(sizeof(ChangedItemsBitmap));
      const std::int32_t result = api_.set(h, id, r.data(), bits.data(), 0);
      std::printf("KVDLDrvSetStatus(%u,%s) = %d; last error %d; changed%s\n", id, put.c_str(), result,
                  api_.lastError(h), IdsText(BitmapIds(bits.data(), bits.size)).c_str());
      Guards(r, "KVDLDrvSetStatus record");
      Guards(bits, "KVDLDrvSetStatus bitmap");
      Read(h, id, version);
    }
    Close(h);
  }
};

// The shape of a capability's buffer as the public record lays it out: the
// element size of a list, or the size of a small record. Ids in no row fill
// no buffer (a flag or a number is the answer itself).
enum class CapsShape : int { Bitmap, Values, Names, Pairs, Record };
struct CapsShapeRow {
  std::uint32_t id;
  CapsShape shape;
  std::uint16_t bytes;  // of one element, or of the record
};
constexpr CapsShapeRow kCapsShapes[] = {
    {0, CapsShape::Bitmap, 1},     {2, CapsShape::Values, 4},     {3, CapsShape::Names, 24},
    {4, CapsShape::Values, 4},     {5, CapsShape::Names, 64},     {6, CapsShape::Values, 4},
    {7, CapsShape::Names, 64},     {10, CapsShape::Values, 4},    {11, CapsShape::Names, 64},
    {12, CapsShape::Pairs, 8},     {13, CapsShape::Record, 4},    {14, CapsShape::Record, 4},
    {15, CapsShape::Values, 4},    {16, CapsShape::Names, 64},    {18, CapsShape::Values, 4},
    {20, CapsShape::Record, 4},    {21, CapsShape::Record, 4},    {30, CapsShape::Values, 4},
    {32, CapsShape::Values, 4},    {33, CapsShape::Names, 64},    {39, CapsShape::Values, 4},
    {40, CapsShape::Values, 4},    {41, CapsShape::Values, 4},    {45, CapsShape::Values, 4},
    {47, CapsShape::Values, 4},    {54, CapsShape::Values, 4},    {56, CapsShape::Values, 4},
    {61, CapsShape::Values, 4},    {66, CapsShape::Values, 4},    {67, CapsShape::Values, 4},
    {75, CapsShape::Values, 4},    {77, CapsShape::Values, 4},    {85, CapsShape::Values, 4},
    {86, CapsShape::Names, 64},    {92, CapsShape::Values, 4},    {93, CapsShape::Values, 4},
    {103, CapsShape::Values, 4},   {104, CapsShape::Values, 4},   {105, CapsShape::Values, 4},
    {106, CapsShape::Values, 4},   {107, CapsShape::Values, 4},   {109, CapsShape::Values, 4},
    {124, CapsShape::Record, 8},   {125, CapsShape::Record, 8},   {127, CapsShape::Names, 260},
    {266, CapsShape::Values, 4},   {267, CapsShape::Names, 64},   {268, CapsShape::Values, 4},
    {269, CapsShape::Names, 64},   {271, CapsShape::Values, 4},   {272, CapsShape::Names, 64},
    {275, CapsShape::Values, 4},   {277, CapsShape::Values, 4},   {278, CapsShape::Values, 4},
    {279, CapsShape::Names, 64},   {281, CapsShape::Values, 4},   {282, CapsShape::Names, 64},
};

const CapsShapeRow* ShapeOf(std::uint32_t id) {
  for (const CapsShapeRow& r : kCapsShapes)
    if (r.id == id) return &r;
  return nullptr;
}

// caps: every capability id asked for its count or answer; where a buffer
// is filled, asked again with exactly that many elements. Then the
// all-capabilities record collected, walked and given back twice (the
// second must fail).
class Caps : public Calls {
 public:
  using Calls::Calls;

  void Run(std::int32_t level) {
    const KvdlApiHandle h = Open(level);
    if (h == 0) return;
    for (std::uint32_t id = 0; id <= 127; ++id) Ask(h, id);
    for (std::uint32_t id = 257; id <= 282; ++id) Ask(h, id);
    All(h);
    Close(h);
  }

 private:
  void Ask(KvdlApiHandle h, std::uint32_t id) {
    const std::int32_t count = api_.caps(h, id, nullptr);
    std::printf("KVDLDrvGetCaps(%u, null) = %d; last error %d\n", id, count, api_.lastError(h));
    const CapsShapeRow* shape = ShapeOf(id);
    if (shape == nullptr || count == -1) return;
    const bool record = shape->shape == CapsShape::Record;
    if (!record && count <= 0) return;
    const std::size_t elements = record ? 1 : static_cast<std::size_t>(count);
    Guarded buf(elements * shape->bytes);
    const std::int32_t result = api_.caps(h, id, buf.data());
    std::printf("KVDLDrvGetCaps(%u, %zu bytes) = %d; last error %d;%s\n", id, buf.size, result, api_.lastError(h),
                Decode(*shape, buf, result).c_str());
    Guards(buf, "KVDLDrvGetCaps");
  }

  static std::string Decode(const CapsShapeRow& shape, const Guarded& buf, std::int32_t result) {
    std::string text;
    const std::size_t n = shape.shape == CapsShape::Record || result < 0
                              ? 0
                              : std::min(static_cast<std::size_t>(result), buf.size / shape.bytes);
    switch (shape.shape) {
      case CapsShape::Bitmap:
        return " status ids" + IdsText(BitmapIds(buf.bytes.data(), n));
      case CapsShape::Values:
        for (std::size_t i = 0; i < n; ++i) text += " " + std::to_string(buf.U32(i * 4));
        return text.empty() ? " none" : text;
      case CapsShape::Names:
        for (std::size_t i = 0; i < n; ++i) {
          const char* name = reinterpret_cast<const char*>(buf.bytes.data() + i * shape.bytes);
          text += " \"" + std::string(name, strnlen(name, shape.bytes)) + "\"";
        }
        return text.empty() ? " none" : text;
      case CapsShape::Pairs:
        for (std::size_t i = 0; i < n; ++i)
          text += " " + std::to_string(static_cast<std::int32_t>(buf.U32(i * 8))) + "x" +
                  std::to_string(static_cast<std::int32_t>(buf.U32(i * 8 + 4)));
        return text.empty() ? " none" : text;
      case CapsShape::Record:
        if (shape.bytes == 4) {
          std::uint16_t two[2];
          std::memcpy(two, buf.bytes.data(), sizeof two);
          return " " + std::to_string(two[0]) + ", " + std::to_string(two[1]);
        }
        return " " + std::to_string(static_cast<std::int32_t>(buf.U32(0))) + ", " +
               std::to_string(static_cast<std::int32_t>(buf.U32(4)));
    }
    return text;
  }

  // The record's address comes back as the positive answer; its lists are
  // walked through the public layout.
  void All(KvdlApiHandle h) {
    const std::int32_t address = api_.caps(h, kKvdlCapsCollectAll, nullptr);
    std::printf("KVDLDrvGetCaps(collect all) = %s; last error %d\n",
                address > 0 ? "an address" : std::to_string(address).c_str(), api_.lastError(h));
    if (address <= 0) return;
    auto* rec = reinterpret_cast<AllCapsRecord*>(static_cast<std::uintptr_t>(static_cast<std::uint32_t>(address)));
    const std::int32_t bitmapBytes = api_.caps(h, 0, nullptr);
    const std::vector<std::uint32_t> ids =
        rec->supportedStatus != nullptr && bitmapBytes > 0
            ? BitmapIds(rec->supportedStatus, static_cast<std::size_t>(bitmapBytes))
            : std::vector<std::uint32_t>{};
    std::printf("record: %zu supported status ids; capability 1 = %d, 8 = %d, 9 = %d; lists 2: %d, 3: %d, 4: %d, "
                "5: %d, 12: %d, 127: %d; 13 = %u x %u, 124 = %d x %d\n",
                ids.size(), rec->cap1, rec->cap8, rec->cap9, rec->cap2Count, rec->cap3Count, rec->cap4Count,
                rec->cap5Count, rec->cap12Count, rec->cap127Count, rec->cap13[0], rec->cap13[1], rec->cap124[0],
                rec->cap124[1]);
    std::string names;
    for (std::int32_t i = 0; rec->cap3 != nullptr && i < rec->cap3Count; ++i)
      names += " \"" + std::string(rec->cap3 + i * 24, strnlen(rec->cap3 + i * 24, 24)) + "\"";
    std::printf("record: capability 3 names%s\n", names.empty() ? " none" : names.c_str());
    std::printf("KVDLDrvGetCaps(free all) = %d\n", api_.caps(h, kKvdlCapsFreeAll, rec));
    std::printf("KVDLDrvGetCaps(free all again) = %d\n", api_.caps(h, kKvdlCapsFreeAll, rec));
  }
};

// status: every status id whose bit capability 0 sets, read in versions 1
// to 3; the versions the level does not admit answer failure.
class Status : public Calls {
 public:
  using Calls::Calls;

  void Run(std::int32_t level) {
    const KvdlApiHandle h = Open(level);
    if (h == 0) return;
    const std::int32_t bytes = api_.caps(h, 0, nullptr);
    if (bytes > 0) {
      Guarded bits(static_cast<std::size_t>(bytes));
      const std::int32_t result = api_.caps(h, 0, bits.data());
      const std::vector<std::uint32_t> ids = BitmapIds(bits.data(), bits.size);
      std::printf("KVDLDrvGetCaps(0, %d bytes) = %d; status ids%s\n", bytes, result, IdsText(ids).c_str());
      Guards(bits, "KVDLDrvGetCaps");
      for (std::uint32_t id : ids)
        for (std::uint32_t version = 1; version <= 3; ++version) Read(h, id, version);
    }
    Close(h);
  }
};

// loop: rounds of a handle opened, N-up switched on with the kind given and
// off in turn (kind 0: off every round) and read again with duplex, and the
// handle closed; one line at the end, and a line for each round that went
// wrong.
class Loop : public Calls {
 public:
  using Calls::Calls;

  void Run(std::int32_t level, long rounds, std::uint32_t nup) {
    long wrong = 0;
    for (long round = 0; round < rounds; ++round)
      if (!Round(level, round % 2 == 0 ? nup : 0)) {
        std::printf("round %ld went wrong\n", round);
        ++wrong;
      }
    std::printf("loop: %ld rounds, %ld went wrong\n", rounds, wrong);
    failed_ |= wrong != 0;
  }

 private:
  bool Round(std::int32_t level, std::uint32_t nup) {
    const KvdlApiHandle h = api_.enable(printer_.c_str());
    if (h == 0) return false;
    const KvdlInitRecord init{0, level != 0 ? level : api_.checkVer(printer_.c_str())};
    bool ok = api_.init(h, &init) == 1;
    Guarded r(sizeof(KvdlStatusRecord));
    r.Put(0, 1);
    ok = ok && api_.get(h, kNupStatus, r.data(), 1) == static_cast<std::int32_t>(r.size);
    if (nup != 0) r.Put(4, nup);
    r.Put(28, nup != 0 ? 1 : 0);
    Guarded bits(sizeof(ChangedItemsBitmap));
    ok = ok && api_.set(h, kNupStatus, r.data(), bits.data(), 0) == 0;
    Guarded again(sizeof(KvdlStatusRecord));
    again.Put(0, 1);
    ok = ok && api_.get(h, kNupStatus, again.data(), 1) == static_cast<std::int32_t>(again.size) &&
         again.U32(28) == r.U32(28) && again.U32(4) == r.U32(4);
    Guarded duplex(sizeof(KvdlStatusRecord));
    duplex.Put(0, 1);
    ok = ok && api_.get(h, kDuplexStatus, duplex.data(), 1) == static_cast<std::int32_t>(duplex.size);
    ok = api_.disable(h) == 1 && ok;
    Guards(r, "KVDLDrvSetStatus record");
    Guards(bits, "KVDLDrvSetStatus bitmap");
    Guards(again, "KVDLDrvGetStatus");
    Guards(duplex, "KVDLDrvGetStatus");
    return ok;
  }

  static constexpr std::uint32_t kNupStatus = 14, kDuplexStatus = 15;
};

// A text answer with its control bytes and NULs shown as escapes.
std::string Escaped(const BYTE* p, std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = static_cast<char>(p[i]);
    if (c == '\r') text += "\\r";
    else if (c == '\n') text += "\\n";
    else if (c == '\0') text += "\\0";
    else text += c;
  }
  return text;
}

// exc: a handle, a command base from a host file, updates, change texts,
// values, printer options and values, the watermark lists, the ini name and
// the driver DEVMODE; the handle freed and asked again.
class Exc : public Calls {
 public:
  using Calls::Calls;

  void Run(const std::string& baseFile) {
    std::string base;
    if (!ReadBase(baseFile, base)) {
      std::printf("base file %s cannot be read\n", baseFile.c_str());
      failed_ = true;
      return;
    }
    ExcHandle* h = api_.excOpen(printer_.c_str());
    std::printf("ExcGetExclusive(%s) = %s\n", printer_.c_str(), h != nullptr ? "a handle" : "null");
    if (h == nullptr) return;
    std::int32_t needed = -7;
    const std::int32_t set = api_.excSetBase(h, base.c_str(), &needed);
    std::printf("ExcSetCommandBase = %d; needed %d\n", set, needed);
    Fill("ExcGetCommandChange", [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excChange(h, n, b, need); });
    needed = -7;
    const std::int32_t updated = api_.excUpdate(h, "@PJL SET APLPAGELAYOUT = LANDSCAPE\r\n", &needed);
    std::printf("ExcUpdateCommand(APLPAGELAYOUT = LANDSCAPE) = %d; needed %d\n", updated, needed);
    Fill("ExcGetCommandChange", [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excChange(h, n, b, need); });
    Fill("ExcGetCommandBase", [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excBase(h, n, b, need); });
    Fill("ExcGetCommandValue(APLPAGELAYOUT, 0)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excValue(h, "APLPAGELAYOUT", 0, n, b, need); });
    Fill("ExcGetCommandValue(FORCEFEED, 1)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excValue(h, "FORCEFEED", 1, n, b, need); });
    Fill("ExcGetPrinterOption(TRAY)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excPrinterOption(h, "TRAY", n, b, need); });
    Fill("ExcGetPrinterValue(TRAYPAPER1)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excPrinterValue(h, "TRAYPAPER1", n, b, need); });
    Fill("ExcGetWaterMarkList(0)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excWatermarks(h, 0, n, b, need); });
    Fill("ExcGetWaterMarkList(1)",
         [&](std::int32_t n, char* b, std::int32_t* need) { return api_.excWatermarks(h, 1, n, b, need); });
    Fill("ExcGetIniFileName", [&](std::int32_t n, char* b, std::int32_t* need) {
      return api_.excIniName(printer_.c_str(), n, b, need);
    });
    Devmode();
    api_.excFree(h);
    std::printf("ExcFreeExclusive\n");
    // The freed handle is only compared, never followed, by the DLL.
    const std::int32_t staleBase = api_.excBase(h, 0, nullptr, &needed);
    const std::int32_t staleUpdate = api_.excUpdate(h, "@PJL SET TRAY = ALL\r\n", &needed);
    std::printf("stale handle: ExcGetCommandBase(0, null) = %d; ExcUpdateCommand = %d\n", staleBase, staleUpdate);
  }

 private:
  // The file's lines, each handed over ending in CR LF.
  static bool ReadBase(const std::string& file, std::string& base) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    std::string text;
    char buf[4096];
    std::size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    std::fclose(f);
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      const std::size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
      base.append(text, start, stop - start).append("\r\n");
      start = end + 1;
    }
    return true;
  }

  // A filling export asked for its size, then with a buffer of exactly it.
  template <typename Call>
  void Fill(const char* call, Call c) {
    std::int32_t needed = -7;
    const std::int32_t first = c(0, nullptr, &needed);
    std::printf("%s(0, null) = %d; needed %d\n", call, first, needed);
    if (first != 1 || needed <= 0) return;
    Guarded buf(static_cast<std::size_t>(needed));
    const std::int32_t size = needed;
    const std::int32_t result = c(size, reinterpret_cast<char*>(buf.data()), &needed);
    std::printf("%s(%d bytes) = %d; needed %d; \"%s\"\n", call, size, result, needed,
                Escaped(buf.data(), buf.size).c_str());
    Guards(buf, call);
  }

  void Devmode() {
    std::int32_t needed = -7;
    const std::int32_t first = api_.excDevmode(printer_.c_str(), 1, 0, nullptr, &needed);
    std::printf("ExcGetDriverDevmode(1, 0, null) = %d; needed %d\n", first, needed);
    if (needed <= 0) return;
    Guarded dm(static_cast<std::size_t>(needed));
    const std::int32_t size = needed;
    const std::int32_t result = api_.excDevmode(printer_.c_str(), 1, size, dm.data(), &needed);
    std::uint16_t words[2] = {};
    std::memcpy(words, dm.data() + kAnsiSizeOffset, sizeof words);
    std::printf("ExcGetDriverDevmode(1, %d bytes) = %d; needed %d; dmDeviceName %s, dmSize %u, dmDriverExtra %u\n",
                size, result, needed,
                std::string(reinterpret_cast<const char*>(dm.data()), strnlen(reinterpret_cast<const char*>(dm.data()), 32))
                    .c_str(),
                words[0], words[1]);
    Guards(dm, "ExcGetDriverDevmode");
  }

  // dmSize and dmDriverExtra of an ANSI DEVMODE (after a 32-byte name and
  // two version words).
  static constexpr std::size_t kAnsiSizeOffset = 36;
};

int Usage(const char* why) {
  std::fprintf(stderr,
               "kvdlapp: %s\nusage: kvdlapp PRINTER road [--level N] [--nup KIND] [--duplex TYPE] [--out FILE]\n"
               "       kvdlapp PRINTER caps|status [--level N]\n"
               "       kvdlapp PRINTER exc --base FILE\n"
               "       kvdlapp PRINTER loop [--level N] [--rounds N] [--nup KIND]\n"
               "       kvdlapp PRINTER set ID[.VERSION] [OFFSET=VALUE|OFFSET:TEXT ...] [--level N]\n",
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
  const std::string scenario = argv[2];
  if (scenario != "road" && scenario != "caps" && scenario != "status" && scenario != "exc" && scenario != "loop" &&
      scenario != "set")
    return Usage("the scenario must be road, caps, status, exc, loop or set");
  // set: the item id, then OFFSET=VALUE and OFFSET:TEXT words before the
  // options. A text may hold any character but its field's NUL.
  long item = 0, version = 1;
  std::vector<RecordPut> puts;
  int first = 3;
  if (scenario == "set") {
    if (argc < 4) return Usage("set needs an item id");
    std::string id = argv[3];
    const std::size_t dot = id.find('.');
    if (dot != std::string::npos) {
      if (!Number(id.c_str() + dot + 1, version) || version < 1)
        return Usage("set needs a version from 1 after the dot");
      id.resize(dot);
    }
    if (!Number(id.c_str(), item)) return Usage("set needs an item id");
    for (first = 4; first < argc && argv[first][0] != '-'; ++first) {
      std::string word = argv[first];
      const std::size_t cut = word.find_first_of("=:");
      if (cut == std::string::npos) return Usage("a change is OFFSET=VALUE or OFFSET:TEXT");
      const bool isText = word[cut] == ':';
      long offset = 0, value = 0;
      word[cut] = '\0';
      if (!Number(word.c_str(), offset) || (!isText && (!Number(word.c_str() + cut + 1, value) || offset % 4 != 0)))
        return Usage(("'" + word.substr(0, cut) + "': a change is OFFSET=VALUE (offset a multiple of 4) or OFFSET:TEXT")
                         .c_str());
      puts.push_back({static_cast<std::size_t>(offset), static_cast<std::uint32_t>(value), isText,
                      isText ? word.substr(cut + 1) : std::string()});
    }
  }
  long level = 0, nup = 2, duplex = 2, rounds = 200;
  std::string out, base;
  for (int i = first; i < argc; ++i) {
    const std::string w = argv[i];
    if (i + 1 >= argc) return Usage("an option needs its value");
    const char* v = argv[++i];
    if (w == "--out") {
      out = v;
    } else if (w == "--base") {
      base = v;
    } else if ((w == "--level" && Number(v, level)) || (w == "--nup" && Number(v, nup)) ||
               (w == "--duplex" && Number(v, duplex)) || (w == "--rounds" && Number(v, rounds))) {
      continue;
    } else {
      return Usage(("'" + w + " " + v + "' is not an option with a whole number").c_str());
    }
  }
  if (scenario == "exc" && base.empty()) return Usage("exc needs --base FILE");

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
    const auto lvl = static_cast<std::int32_t>(level);
    if (scenario == "road") {
      Road road(api, printer);
      road.Run(lvl, static_cast<std::uint32_t>(nup), static_cast<std::uint32_t>(duplex), out);
      rc = road.failed() ? 1 : 0;
    } else if (scenario == "caps") {
      Caps caps(api, printer);
      caps.Run(lvl);
      rc = caps.failed() ? 1 : 0;
    } else if (scenario == "status") {
      Status status(api, printer);
      status.Run(lvl);
      rc = status.failed() ? 1 : 0;
    } else if (scenario == "set") {
      SetItem set(api, printer);
      set.Run(lvl, static_cast<std::uint32_t>(item), static_cast<std::uint32_t>(version), puts);
      rc = set.failed() ? 1 : 0;
    } else if (scenario == "loop") {
      Loop loop(api, printer);
      loop.Run(lvl, rounds, static_cast<std::uint32_t>(nup));
      rc = loop.failed() ? 1 : 0;
    } else {
      Exc exc(api, printer);
      exc.Run(base);
      rc = exc.failed() ? 1 : 0;
    }
  }
  FreeLibrary(dll);
  return rc;
}

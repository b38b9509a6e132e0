// The page player: the engine's side of a print job, from loading the
// graphics DLL to disabling its device record (see player.h for the order),
// as the record behind a printer DC; and the script played through such a
// DC.
#include "platform/player/player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fonts.h"
#include "platform/files/file_replace.h"
#include "platform/files/files.h"
#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/player/record.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"

namespace plat::player {
namespace {

constexpr ULONG kPatternCount = 6;  // HS_DDI_MAX
constexpr FLONG ED_ABORTDOC = 1;

// A new clip region's iUniq: unique in the process, as GDI's are, and never
// 0 (which tells a driver not to keep the region).
ULONG NextClipUniq() {
  static std::atomic<ULONG> next{1};
  ULONG uniq = next.fetch_add(1, std::memory_order_relaxed);
  return uniq != 0 ? uniq : next.fetch_add(1, std::memory_order_relaxed);
}

// A bitmap the engine owns for the length of one command.
class Bitmap {
 public:
  Bitmap(SIZEL size, ULONG format, bool topDown) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, topDown ? BMF_TOPDOWN : 0, nullptr));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
  }
  ~Bitmap() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  Bitmap(const Bitmap&) = delete;
  Bitmap& operator=(const Bitmap&) = delete;
  SURFOBJ* so() const { return so_; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
};

ULONG FormatOfDepth(ULONG bpp) {
  switch (bpp) {
    case 1: return BMF_1BPP;
    case 4: return BMF_4BPP;
    case 8: return BMF_8BPP;
    case 16: return BMF_16BPP;
    case 24: return BMF_24BPP;
    default: return BMF_32BPP;
  }
}

// The generated pixel at x,y of a picture or pattern of bpp bits (see
// script.h): indexed depths count along the rows, the others carry red,
// green and blue ramps (blue in the low byte, as the bitmap stores them).
ULONG GeneratedPixel(ULONG bpp, LONG x, LONG y) {
  if (bpp <= 8) return static_cast<ULONG>(x + 2 * y) & ((1u << bpp) - 1);
  ULONG r = static_cast<ULONG>(x * 8) & 255, g = static_cast<ULONG>(y * 8) & 255, b = static_cast<ULONG>((x + y) * 4) & 255;
  if (bpp == 16) return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
  return (r << 16) | (g << 8) | b;
}

void FillGenerated(SURFOBJ* so, ULONG bpp) {
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x) engine::WritePixel(engine::Row(so, y), so->iBitmapFormat, x, GeneratedPixel(bpp, x, y));
}

void FillChecker(SURFOBJ* so) {
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
    std::memset(engine::Row(so, y), (y & 1) ? 0x55 : 0xAA, static_cast<std::size_t>(std::abs(so->lDelta)));
}

// The 8x8 bitmap of hatch style 0 to 5 (HS_HORIZONTAL, HS_VERTICAL,
// HS_FDIAGONAL, HS_BDIAGONAL, HS_CROSS, HS_DIAGCROSS): set bits are the lines.
bool HatchBit(ULONG style, LONG x, LONG y) {
  switch (style) {
    case 0: return y == 4;
    case 1: return x == 4;
    case 2: return x == y;
    case 3: return x + y == 7;
    case 4: return x == 4 || y == 4;
    default: return x == y || x + y == 7;
  }
}

// What a generated bitmap holds.
enum class Generated { Picture, Mask, Checker, Hatch, Two };

// Draws a generated bitmap: pictures and patterns by the position rule,
// masks set where x + y is even, the stretch's checker, hatches and the
// two-colour pattern (set bits where x + y is even).
void Generate(SURFOBJ* so, Generated kind, ULONG bppOrStyle) {
  if (kind == Generated::Picture) return FillGenerated(so, bppOrStyle);
  if (kind == Generated::Checker) return FillChecker(so);
  for (LONG y = 0; y < so->sizlBitmap.cy; ++y)
    for (LONG x = 0; x < so->sizlBitmap.cx; ++x) {
      bool on = kind == Generated::Hatch ? HatchBit(bppOrStyle, x, y) : ((x + y) & 1) == 0;
      engine::WritePixel(engine::Row(so, y), BMF_1BPP, x, on ? 1 : 0);
    }
}

// Generated bitmaps of at most this size are kept for the job, up to the
// total below: a script's pictures repeat from page to page.
constexpr std::uint64_t kKeptBitmapBytes = std::uint64_t{1} << 20;
constexpr std::uint64_t kKeptTotalBytes = std::uint64_t{16} << 20;

// The colour table of an indexed picture or pattern: a grey ramp, a colour
// table, or a grey ramp of half the depth's entries (at least one).
std::vector<ULONG> IndexedColors(ULONG bpp, PictureColors kind) {
  ULONG n = 1u << bpp;
  if (kind == PictureColors::Short) n = std::max<ULONG>(1, n / 2);
  std::vector<ULONG> colors(n);
  for (ULONG i = 0; i < n; ++i) {
    ULONG level = n > 1 ? i * 255 / (n - 1) : 0;
    colors[i] = kind == PictureColors::Colour ? (level << 16) | ((255 - level) << 8) | ((i * 64) & 255)
                                              : level * 0x010101;
  }
  return colors;
}

// A palette describing a generated bitmap of bpp bits.
HPALETTE GeneratedPalette(ULONG bpp, PictureColors kind) {
  if (bpp <= 8) {
    std::vector<ULONG> colors = IndexedColors(bpp, kind);
    return EngCreatePalette(PAL_INDEXED, static_cast<ULONG>(colors.size()), colors.data(), 0, 0, 0);
  }
  if (bpp == 16) return EngCreatePalette(PAL_BITFIELDS, 0, nullptr, 0xF800, 0x07E0, 0x001F);
  return EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
}

// A brush with what it is made of, released in the right order.
struct BrushHold {
  std::unique_ptr<Bitmap> pattern;  // a pattern too large to keep for the job
  HPALETTE palette = nullptr;
  std::unique_ptr<XlateObject> xlate;
  std::unique_ptr<BrushObject> brush;
  BrushHold() = default;
  BrushHold(const BrushHold&) = delete;
  BrushHold& operator=(const BrushHold&) = delete;
  ~BrushHold() {
    brush.reset();
    xlate.reset();
    if (palette) EngDeletePalette(palette);
  }
};

// A generated picture with its mask and translation to the device.
struct PictureHold {
  SURFOBJ* source = nullptr;
  SURFOBJ* maskSource = nullptr;
  std::unique_ptr<Bitmap> bits, mask;  // bitmaps too large to keep for the job
  HPALETTE palette = nullptr;
  std::unique_ptr<XlateObject> xlate;
  PictureHold() = default;
  PictureHold(const PictureHold&) = delete;
  PictureHold& operator=(const PictureHold&) = delete;
  ~PictureHold() {
    xlate.reset();
    if (palette) EngDeletePalette(palette);
  }
};

// One device record of the driver with the engine objects made for it.
struct Device {
  DHPDEV pdev = nullptr;
  std::unique_ptr<EngineDevice> engine;
  HSURF surface = nullptr;
  SURFOBJ* so = nullptr;
  GDIINFO gdi{};
  DEVINFO devinfo{};
  engine::Palette palette;
  bool hasPalette = false;
  FLONG hooks = 0;
  bool banding = false;
};

class Player : public Record {
 public:
  Player(PlayReport& report, PlayError& error) : report_(report), error_(error) {}
  ~Player() override { Close(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Create(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options) override;
  DWORD StartDoc(const std::u16string& name) override;
  bool StartPage() override;
  bool EndPage() override;
  bool EndDoc(bool abort) override;
  bool Reset(const DEVMODEW* devmode) override;
  ULONG Escape(ULONG escape, ULONG cjIn, const void* in, ULONG cjOut, void* out) override;
  bool Draw(const Command& command) override;
  void Close() override;
  bool DocumentOpen() const override { return docStarted_ || spoolStarted_; }
  bool PageOpen() const override { return pageOpen_; }
  void Serve(const Command* at) override { at_ = at; }

 private:
  template <typename Fn>
  Fn Hook(ULONG index) const {
    for (const DRVFN& f : table_)
      if (f.iFunc == index) return reinterpret_cast<Fn>(f.pfn);
    return nullptr;
  }
  bool Fail(const std::string& what, const Command* at = nullptr) {
    DWORD code = GetLastError();
    if (!at) at = at_;
    if (error_.what.empty()) {
      error_.what = at ? what + " (line " + std::to_string(at->line) + ")" : what;
      error_.code = code;
    }
    return false;
  }
  // True (with the failure noted) once the record is closed.
  bool Closed() {
    if (module_) return false;
    SetLastError(ERROR_INVALID_HANDLE);
    Fail("the device record is closed");
    return true;
  }
  bool Open(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options);
  // Ends the spooler's job of a document that ran whole (EndDocPrinter),
  // the job's size and copy taken first.
  bool FinishJob();
  bool EnableDevice(Device& d, const Command* at);
  void DisableDevice(Device& d);
  bool Draw(const Command& c, POINTL offset);
  bool DrawOne(const Command& c, POINTL offset, std::span<const RECTL> region, const RECTL& limit);
  bool DrawPath(const Command& c, POINTL offset, std::span<const RECTL> region, BRUSHOBJ* brush, POINTL* brushOrg,
                std::string& what);
  bool DrawPicture(const Command& c, const RECTL& r, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrg,
                   std::string& what);
  bool DrawText(const Command& c, POINTL offset, std::span<const RECTL> region, BRUSHOBJ* brush, POINTL* brushOrg,
                std::string& what);
  SURFOBJ* GeneratedBitmap(Generated kind, ULONG bppOrStyle, SIZEL size, bool bottomUp,
                           std::unique_ptr<Bitmap>& own);
  bool MakeBrush(const Command& c, BrushHold& hold);
  bool MakePicture(const Command& c, PictureHold& hold);
  FontObject& Font(const TextSpec& t, LONG size);
  bool Icm(const Command& c);
  ULONG DeviceColor(ULONG rgb) const {
    return device_.hasPalette ? engine::PaletteFromColor(device_.palette, rgb) : rgb;
  }

  PlayReport& report_;
  PlayError& error_;
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  std::vector<DRVFN> table_;
  DRVENABLEDATA enableData_{};
  std::vector<BYTE> devmode_;
  std::u16string printerName_, docName_;
  std::string jobCopy_;  // the host file the job's bytes are copied to at its end
  Device device_;
  bool docStarted_ = false, spoolStarted_ = false, pageOpen_ = false;
  std::vector<RECTL> clip_;
  // The iUniq of the clip region in force within the surface (or band), as
  // GDI gives a region one while it is unchanged; 0 until a drawing call
  // needs one after the region or the band changed.
  ULONG clipUniq_ = 0;
  POINTL clipOffset_{};
  std::unique_ptr<ClipObject> clipRegion_;  // that region, swept once
  std::vector<const Command*> pageCommands_;  // a banded page's drawing
  ULONG fontUniq_ = 1;
  const Command* at_ = nullptr;  // the script line the calls serve
  // Realised fonts of the job by face, size, angle and mirror.
  std::map<std::tuple<ULONG, LONG, LONG, bool>, std::unique_ptr<FontObject>> fonts_;
  // Generated bitmaps kept for the job, by kind, depth or style, size and
  // row order; they are only read.
  std::map<std::tuple<Generated, ULONG, LONG, LONG, bool>, std::unique_ptr<Bitmap>> generated_;
  std::uint64_t generatedBytes_ = 0;
  bool hostIcm_ = false;  // a colour profile is in force (icm FILE)
  bool pageIcm_ = false;  // ... as the page began, for each band's replay
};

bool Player::Open(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options) {
  printerName_ = printer;
  jobCopy_ = options.jobCopy;
  std::u16string name = printer;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer_, &defaults)) {
    printer_ = nullptr;
    return Fail("cannot open the printer");
  }
  // The printer's driver and stored DEVMODE.
  auto fetch = [&](auto query) {
    DWORD need = 0;
    std::vector<BYTE> buf;
    if (!query(nullptr, 0, &need) && GetLastError() == ERROR_INSUFFICIENT_BUFFER && need) {
      buf.resize(need);
      if (!query(buf.data(), need, &need)) buf.clear();
    }
    return buf;
  };
  std::u16string path = options.driverPath;
  if (path.empty()) {
    auto drv = fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterDriverW(printer_, nullptr, 2, b, cb, n); });
    if (drv.empty()) return Fail("cannot read the printer's driver");
    const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(drv.data());
    if (di->pDriverPath) path = di->pDriverPath;
  }
  // The DEVMODE given, else the printer's stored one.
  const DEVMODEW* base = devmode;
  std::vector<BYTE> info;
  if (!base) {
    info = fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(printer_, 2, b, cb, n); });
    if (info.empty()) return Fail("cannot read the printer");
    base = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  }
  if (base && base->dmSize >= sizeof(DEVMODEW)) {
    const BYTE* b = reinterpret_cast<const BYTE*>(base);
    devmode_.assign(b, b + base->dmSize + base->dmDriverExtra);
  } else {
    DEVMODEW dm{};
    WCopy(dm.dmDeviceName, CCHDEVICENAME, printer);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    devmode_.assign(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof dm);
  }
  if (options.adjustDevmode) {
    std::string why;
    // A refusal carries the error its adjuster set, not one an earlier call
    // of this road left behind (a file looked for and not found).
    SetLastError(ERROR_SUCCESS);
    if (!options.adjustDevmode(devmode_, why)) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_PARAMETER);
      return Fail(why.empty() ? "the DEVMODE cannot be set up" : why);
    }
  }

  // The graphics DLL, by its full path, and its table of hooks.
  module_ = LoadLibraryW(path.c_str());
  if (!module_) return Fail("cannot load graphics DLL " + ToUtf8(path));
  auto enable = reinterpret_cast<PFN_DrvEnableDriver>(GetProcAddress(module_, "DrvEnableDriver"));
  if (!enable) return Fail("graphics DLL " + ToUtf8(path) + " has no DrvEnableDriver");
  DRVENABLEDATA ded{};
  ++report_.calls;
  if (!enable(DDI_DRIVER_VERSION_NT5_01, sizeof ded, &ded) || !ded.pdrvfn)
    return Fail("DrvEnableDriver of " + ToUtf8(path) + " failed");
  table_.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
  enableData_ = DRVENABLEDATA{ded.iDriverVersion, static_cast<ULONG>(table_.size()), table_.data()};
  for (ULONG need : {INDEX_DrvEnablePDEV, INDEX_DrvCompletePDEV, INDEX_DrvDisablePDEV, INDEX_DrvEnableSurface,
                     INDEX_DrvDisableSurface}) {
    bool found = std::any_of(table_.begin(), table_.end(), [&](const DRVFN& f) { return f.iFunc == need && f.pfn; });
    if (!found) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return Fail("graphics DLL " + ToUtf8(path) + " hands out no hook " + std::to_string(need));
    }
  }
  return true;
}

bool Player::EnableDevice(Device& d, const Command* at) {
  HSURF patterns[kPatternCount] = {};
  ++report_.calls;
  d.pdev = Hook<PFN_DrvEnablePDEV>(INDEX_DrvEnablePDEV)(
      reinterpret_cast<DEVMODEW*>(devmode_.data()), nullptr, kPatternCount, patterns, sizeof d.gdi,
      reinterpret_cast<ULONG*>(&d.gdi), sizeof d.devinfo, &d.devinfo, nullptr, printerName_.data(), printer_);
  if (!d.pdev) return Fail("DrvEnablePDEV failed", at);
  report_.gdi = d.gdi;
  report_.devinfo = d.devinfo;
  d.engine = std::make_unique<EngineDevice>(d.pdev, enableData_);
  d.hasPalette = d.devinfo.hpalDefault && engine::GetPalette(d.devinfo.hpalDefault, &d.palette);
  ++report_.calls;
  Hook<PFN_DrvCompletePDEV>(INDEX_DrvCompletePDEV)(d.pdev, d.engine->Handle());
  return true;
}

void Player::DisableDevice(Device& d) {
  if (d.so) EngUnlockSurface(d.so);
  d.so = nullptr;
  if (d.surface) {
    ++report_.calls;
    Hook<PFN_DrvDisableSurface>(INDEX_DrvDisableSurface)(d.pdev);
  }
  d.surface = nullptr;
  if (d.pdev) {
    ++report_.calls;
    Hook<PFN_DrvDisablePDEV>(INDEX_DrvDisablePDEV)(d.pdev);
  }
  d = Device{};
}

// The surface of a device whose record exists.
bool EnableSurface(Device& d, PFN_DrvEnableSurface enable, PlayReport& report) {
  ++report.calls;
  d.surface = enable(d.pdev);
  d.so = d.surface ? EngLockSurface(d.surface) : nullptr;
  if (!d.so) return false;
  engine::Surface* s = engine::FindSurface(d.so);
  d.hooks = s ? s->hooks : 0;
  d.banding = s && s->banding && engine::IsDrawable(d.so);
  return true;
}

bool Player::Create(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options) {
  if (!Open(printer, devmode, options) || !EnableDevice(device_, nullptr)) return false;
  if (!EnableSurface(device_, Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface), report_))
    return Fail("DrvEnableSurface failed");
  return true;
}

DWORD Player::StartDoc(const std::u16string& name) {
  if (Closed()) return 0;
  if (DocumentOpen()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    Fail("a document is already open");
    return 0;
  }
  docName_ = name;
  DOC_INFO_1W doc{docName_.data(), nullptr, nullptr};
  report_.jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!report_.jobId) return Fail("StartDocPrinterW failed");
  spoolStarted_ = true;
  report_.spoolFile = SpoolJobFile(printer_, report_.jobId);
  auto start = Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  ++report_.calls;
  if (start && !start(device_.so, docName_.data(), report_.jobId)) return Fail("DrvStartDoc failed");
  docStarted_ = true;
  return report_.jobId;
}

bool Player::StartPage() {
  if (Closed()) return false;
  if (!docStarted_ || pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail(pageOpen_ ? "a page is already open" : "no document is open");
  }
  auto start = Hook<PFN_DrvStartPage>(INDEX_DrvStartPage);
  ++report_.calls;
  if (start && !start(device_.so)) return Fail("DrvStartPage of page " + std::to_string(report_.pages + 1) + " failed");
  ++report_.pages;
  pageOpen_ = true;
  clip_.clear();
  clipUniq_ = 0;
  pageCommands_.clear();
  pageIcm_ = hostIcm_;
  return true;
}

bool Player::EndPage() {
  if (Closed()) return false;
  if (!pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail("no page is open");
  }
  const Command* at = at_;
  pageOpen_ = false;
  std::string page = "page " + std::to_string(report_.pages);
  if (!device_.banding) {
    auto send = Hook<PFN_DrvSendPage>(INDEX_DrvSendPage);
    ++report_.calls;
    if (send && !send(device_.so)) return Fail("DrvSendPage of " + page + " failed", at);
    return true;
  }
  auto startBanding = Hook<PFN_DrvStartBanding>(INDEX_DrvStartBanding);
  auto nextBand = Hook<PFN_DrvNextBand>(INDEX_DrvNextBand);
  if (!startBanding || !nextBand) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return Fail("a banding surface without DrvStartBanding and DrvNextBand", at);
  }
  POINTL origin{};
  ++report_.calls;
  if (!startBanding(device_.so, &origin)) return Fail("DrvStartBanding of " + page + " failed", at);
  if (std::abs(std::int64_t{origin.x}) > kMaxCoordinate || std::abs(std::int64_t{origin.y}) > kMaxCoordinate) {
    SetLastError(ERROR_INVALID_DATA);
    return Fail("DrvStartBanding of " + page + " gave a band origin outside any page", at);
  }
  // A driver that never ends the page is stopped after more bands than the
  // page has lines.
  std::uint64_t bandLimit = static_cast<std::uint64_t>(std::max<ULONG>(device_.gdi.ulVertRes, 1)) + 2;
  for (std::uint64_t band = 0;; ++band) {
    if (band >= bandLimit) {
      SetLastError(ERROR_INVALID_DATA);
      return Fail("DrvNextBand of " + page + " never ended the page", at);
    }
    clip_.clear();
    clipUniq_ = 0;
    hostIcm_ = pageIcm_;
    for (const Command* c : pageCommands_)
      if (!Draw(*c, origin)) return false;
    ++report_.bands;
    ++report_.calls;
    if (!nextBand(device_.so, &origin)) return Fail("DrvNextBand of " + page + " failed", at);
    if (origin.x == -1 && origin.y == -1) break;
    if (std::abs(std::int64_t{origin.x}) > kMaxCoordinate || std::abs(std::int64_t{origin.y}) > kMaxCoordinate) {
      SetLastError(ERROR_INVALID_DATA);
      return Fail("DrvNextBand of " + page + " gave a band origin outside any page", at);
    }
  }
  return true;
}

bool Player::Reset(const DEVMODEW* devmode) {
  if (Closed()) return false;
  if (pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail("ResetDC inside a page");
  }
  if (devmode && devmode->dmSize >= sizeof(DEVMODEW)) {
    const BYTE* b = reinterpret_cast<const BYTE*>(devmode);
    devmode_.assign(b, b + devmode->dmSize + devmode->dmDriverExtra);
  }
  auto reset = Hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  Device fresh;
  if (!EnableDevice(fresh, at_)) return false;
  ++report_.calls;
  if (reset && !reset(device_.pdev, fresh.pdev)) {
    Fail("DrvResetPDEV failed");
    DisableDevice(fresh);
    return false;
  }
  DisableDevice(device_);
  device_ = std::move(fresh);
  if (!EnableSurface(device_, Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface), report_))
    return Fail("DrvEnableSurface after ResetDC failed");
  // Within a document the new device continues it: GDI starts it with no
  // name and job 0, so the driver knows the job is handed over.
  if (docStarted_) {
    auto start = Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
    ++report_.calls;
    if (start && !start(device_.so, nullptr, 0)) return Fail("DrvStartDoc after ResetDC failed");
  }
  return true;
}

ULONG Player::Escape(ULONG escape, ULONG cjIn, const void* in, ULONG cjOut, void* out) {
  if (Closed()) return 0;
  auto hook = Hook<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!hook) return 0;  // the engine answers 0 for a driver without escapes
  ++report_.calls;
  return hook(device_.so, escape, cjIn, const_cast<void*>(in), cjOut, out);
}

// A drawing command on the open page: played now, or kept for the bands.
bool Player::Draw(const Command& c) {
  if (Closed()) return false;
  // A colour profile line takes effect at once, except on a banded page,
  // where each band's replay meets it in order.
  if (c.verb == Verb::Icm && !(pageOpen_ && device_.banding)) return Icm(c);
  if (!pageOpen_) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail("drawing outside a page", &c);
  }
  if (device_.banding) {
    pageCommands_.push_back(&c);
    return true;
  }
  return Draw(c, POINTL{0, 0});
}

// Plays a drawing command shifted by the band origin (0,0 off bands), within
// the surface, through the clip region in force.
bool Player::Draw(const Command& c, POINTL offset) {
  if (c.verb == Verb::Clip) {
    clip_ = c.rects;
    clipUniq_ = 0;
    return true;
  }
  if (c.verb == Verb::Icm) return Icm(c);
  RECTL limit{0, 0, device_.so->sizlBitmap.cx, device_.so->sizlBitmap.cy};
  std::vector<RECTL> rects;
  if (clip_.empty()) rects.push_back(limit);
  for (const RECTL& r : clip_) {
    RECTL shifted{r.left - offset.x, r.top - offset.y, r.right - offset.x, r.bottom - offset.y}, cut;
    if (engine::Intersect(shifted, limit, &cut)) rects.push_back(cut);
  }
  if (rects.empty()) return true;  // nothing of it lies in this band
  // A region met again in the same band keeps its iUniq, so a driver that
  // downloaded it once knows it again; a new region or band takes a new one.
  if (clipUniq_ == 0 || clipOffset_.x != offset.x || clipOffset_.y != offset.y) {
    clipUniq_ = NextClipUniq();
    clipOffset_ = offset;
    clipRegion_ = std::make_unique<ClipObject>(rects);
    clipRegion_->iUniq = clipUniq_;
  }
  return DrawOne(c, offset, rects, limit);
}

// The clip object GDI hands a drawing call: the region in force (its
// rectangles, swept once into built) with the region's iUniq, marked
// DC_TRIVIAL when the region is one rectangle holding the drawing's bounds
// (no clipping to do).
class DrawClip : public ClipObject {
 public:
  DrawClip(std::span<const RECTL> region, const ClipObject& built, const RECTL& bounds) : ClipObject(built, built.iUniq) {
    if (region.size() == 1 && bounds.left >= region[0].left && bounds.top >= region[0].top &&
        bounds.right <= region[0].right && bounds.bottom <= region[0].bottom) {
      iDComplexity = DC_TRIVIAL;
      iFComplexity = FC_RECT;
    }
  }
};

// The brush of a drawing command, realised by the target's driver on first
// use.
bool Player::MakeBrush(const Command& c, BrushHold& hold) {
  const BrushSpec& b = c.brush;
  if (b.kind == BrushKind::Solid) {
    hold.brush = std::make_unique<BrushObject>(DeviceColor(c.color));
  } else {
    ULONG bpp = b.kind == BrushKind::Pattern ? b.bpp : 1;
    SIZEL size = b.kind == BrushKind::Pattern ? b.size : SIZEL{8, 8};
    Generated kind = b.kind == BrushKind::Pattern ? Generated::Picture
                     : b.kind == BrushKind::Hatch ? Generated::Hatch
                                                  : Generated::Two;
    SURFOBJ* so = GeneratedBitmap(kind, b.kind == BrushKind::Hatch ? b.hatch : bpp, size, b.bottomUp, hold.pattern);
    if (!so) return Fail("no pattern bitmap for a brush", &c);
    if (b.kind == BrushKind::Pattern) {
      hold.palette = GeneratedPalette(bpp, PictureColors::Grey);
      if (!hold.palette) return Fail("no palette for a pattern brush", &c);
      hold.xlate = std::make_unique<XlateObject>(hold.palette, device_.devinfo.hpalDefault);
    } else {
      // Set bits take the first colour, clear bits the second.
      ULONG first = b.kind == BrushKind::Two ? b.first : c.color;
      ULONG second = b.kind == BrushKind::Two ? b.second : 0xFFFFFF;
      ULONG table[2] = {DeviceColor(second), DeviceColor(first)};
      hold.xlate = std::make_unique<XlateObject>(std::span<const ULONG>(table));
    }
    hold.brush = std::make_unique<BrushObject>(so, hold.xlate.get());
    if (b.kind == BrushKind::Hatch) hold.brush->hatch = b.hatch;
  }
  if (b.hostIcm && hostIcm_) {
    hold.brush->flColorType |= BR_HOST_ICM;
    if (hold.xlate) hold.xlate->flXlate |= XO_HOST_ICM;
  }
  hold.brush->target = device_.so;
  return true;
}

// The generated picture of an image, stretch or copy, with its mask.
bool Player::MakePicture(const Command& c, PictureHold& hold) {
  const PictureSpec& p = c.picture;
  if (p.bpp == 0) {
    // The stretch verb's 1-bit checker, black and white.
    hold.source = GeneratedBitmap(Generated::Checker, 1, p.size, false, hold.bits);
    if (!hold.source) return Fail("no source bitmap for a stretch", &c);
    ULONG table[2] = {DeviceColor(0), DeviceColor(0xFFFFFF)};
    hold.xlate = std::make_unique<XlateObject>(std::span<const ULONG>(table));
  } else {
    hold.source = GeneratedBitmap(Generated::Picture, p.bpp, p.size, p.bottomUp, hold.bits);
    if (!hold.source) return Fail("no bitmap for a picture", &c);
    hold.palette = GeneratedPalette(p.bpp, p.colors);
    if (!hold.palette) return Fail("no palette for a picture", &c);
    hold.xlate = std::make_unique<XlateObject>(hold.palette, device_.devinfo.hpalDefault);
  }
  if (p.hostIcm && hostIcm_) hold.xlate->flXlate |= XO_HOST_ICM;
  if (p.mask) {
    hold.maskSource = GeneratedBitmap(Generated::Mask, 1, p.size, false, hold.mask);
    if (!hold.maskSource) return Fail("no mask bitmap for a picture", &c);
  }
  return true;
}

// A generated bitmap: the job's copy when it is small enough to keep, else
// a fresh one owned by the caller. Null when it cannot be made.
SURFOBJ* Player::GeneratedBitmap(Generated kind, ULONG bppOrStyle, SIZEL size, bool bottomUp,
                                 std::unique_ptr<Bitmap>& own) {
  ULONG bpp = kind == Generated::Picture ? bppOrStyle : 1;
  auto key = std::make_tuple(kind, bppOrStyle, size.cx, size.cy, bottomUp);
  auto it = generated_.find(key);
  if (it != generated_.end()) return it->second->so();
  auto bitmap = std::make_unique<Bitmap>(size, FormatOfDepth(bpp), !bottomUp);
  SURFOBJ* so = bitmap->so();
  if (!so) return nullptr;
  Generate(so, kind, bppOrStyle);
  std::uint64_t bytes = so->cjBits;
  if (bytes <= kKeptBitmapBytes && generatedBytes_ + bytes <= kKeptTotalBytes) {
    generatedBytes_ += bytes;
    generated_.emplace(key, std::move(bitmap));
  } else {
    own = std::move(bitmap);
  }
  return so;
}

// The job's realised font of a face, size, angle and mirror: made once, with
// one iUniq, and kept to the end of the job.
FontObject& Player::Font(const TextSpec& t, LONG size) {
  auto key = std::make_tuple(t.face, size, t.angle, t.mirror);
  auto it = fonts_.find(key);
  if (it != fonts_.end()) return *it->second;
  auto font = std::make_unique<FontObject>(t.face, size, fontUniq_++);
  // The font's transform: the em scale, mirrored, then turned by the angle.
  double a = t.angle * 3.14159265358979323846 / 180, scale = static_cast<double>(font->EmHeight()) / 2048;
  double sx = t.mirror ? -scale : scale;
  font->xform.matrix = XFORML{static_cast<FLOATL>(sx * std::cos(a)), static_cast<FLOATL>(-scale * std::sin(a)),
                              static_cast<FLOATL>(sx * std::sin(a)), static_cast<FLOATL>(scale * std::cos(a)), 0, 0};
  return *fonts_.emplace(key, std::move(font)).first->second;
}

bool Player::DrawPath(const Command& c, POINTL offset, std::span<const RECTL> region, BRUSHOBJ* brush,
                      POINTL* brushOrg, std::string& what) {
  SURFOBJ* so = device_.so;
  // 28.4 fixed point of a shifted coordinate, within what 32 bits hold.
  auto fx = [](LONG x, LONG ox) {
    std::int64_t v = std::clamp<std::int64_t>(std::int64_t{x} - ox, -(kMaxCoordinate * 2 - 1), kMaxCoordinate * 2 - 1);
    return static_cast<FIX>(v * 16);
  };
  auto at = [&](POINTL p) { return POINTFIX{fx(p.x, offset.x), fx(p.y, offset.y)}; };
  PathObject path;
  if (c.verb == Verb::Fill) {
    path.MoveTo(POINTFIX{fx(c.rect.left, offset.x), fx(c.rect.top, offset.y)});
    path.LineTo(POINTFIX{fx(c.rect.right, offset.x), fx(c.rect.top, offset.y)});
    path.LineTo(POINTFIX{fx(c.rect.right, offset.x), fx(c.rect.bottom, offset.y)});
    path.LineTo(POINTFIX{fx(c.rect.left, offset.x), fx(c.rect.bottom, offset.y)});
    path.CloseFigure();
  } else {
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      const PathSegment& seg = c.segments[i];
      if (seg.kind == SegmentKind::Move) {
        if (i && c.close) path.CloseFigure();
        path.MoveTo(at(seg.points[0]));
      } else if (seg.kind == SegmentKind::Line) {
        path.LineTo(at(seg.points[0]));
      } else {
        path.BezierTo(at(seg.points[0]), at(seg.points[1]), at(seg.points[2]));
      }
    }
    if (c.close) path.CloseFigure();
  }
  // The line's attributes: geometric lines are measured in world units,
  // cosmetic styles in pixel steps.
  const LineSpec& ls = c.stroke;
  LINEATTRS la{};
  std::vector<FLOAT_LONG> style(ls.style.size());
  if (ls.width > 0) {
    la.fl = LA_GEOMETRIC;
    la.elWidth.e = ls.width;
    for (std::size_t i = 0; i < style.size(); ++i) style[i].e = ls.style[i];
  } else {
    la.elWidth.l = 1;
    for (std::size_t i = 0; i < style.size(); ++i) style[i].l = static_cast<LONG>(ls.style[i]);
  }
  if (!style.empty()) {
    la.fl |= LA_STYLED;
    la.cstyle = static_cast<ULONG>(style.size());
    la.pstyle = style.data();
  }
  if (ls.startGap) la.fl |= LA_STARTGAP;
  la.iJoin = ls.join;
  la.iEndCap = ls.cap;
  la.eMiterLimit = ls.miter;
  XformObject xform(XFORML{ls.xform[0], ls.xform[1], ls.xform[2], ls.xform[3], 0, 0});
  // The path's bounds, widened by half the pen on each side.
  RECTFX fxBounds{};
  PATHOBJ_vGetBounds(&path, &fxBounds);
  LONG pen = static_cast<LONG>(std::min<double>(std::max<double>(ls.width, 1.0), kMaxCoordinate)) / 2 + 1;
  RECTL bounds{fxBounds.xLeft / 16 - pen, fxBounds.yTop / 16 - pen, fxBounds.xRight / 16 + pen,
               fxBounds.yBottom / 16 + pen};
  DrawClip pathClip(region, *clipRegion_, bounds);
  CLIPOBJ* clip = &pathClip;
  MIX mix = c.mix | (c.mix << 8);
  PathOp op = c.verb == Verb::Fill ? PathOp::Fill : c.op;
  // A hook answers TRUE when it drew, FALSE when GDI is to draw the path
  // itself (the engine onto the device surface, which breaks it down into
  // the device's simpler calls), and DDI_ERROR when it failed.
  auto answer = [](BOOL hooked, auto engine) { return hooked == FALSE ? engine() : hooked != DDI_ERROR; };
  if (op == PathOp::Fill) {
    what = "DrvFillPath";
    auto engine = [&] { return EngFillPath(so, &path, clip, brush, brushOrg, mix, c.fillMode) != FALSE; };
    auto hook = Hook<PFN_DrvFillPath>(INDEX_DrvFillPath);
    if (!hook || !(device_.hooks & HOOK_FILLPATH)) return engine();
    return answer(hook(so, &path, clip, brush, brushOrg, mix, c.fillMode), engine);
  }
  if (op == PathOp::Stroke) {
    what = "DrvStrokePath";
    auto engine = [&] { return EngStrokePath(so, &path, clip, &xform, brush, brushOrg, &la, mix) != FALSE; };
    auto hook = Hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
    if (!hook || !(device_.hooks & HOOK_STROKEPATH)) return engine();
    return answer(hook(so, &path, clip, &xform, brush, brushOrg, &la, mix), engine);
  }
  what = "DrvStrokeAndFillPath";
  auto engine = [&] {
    return EngStrokeAndFillPath(so, &path, clip, &xform, brush, &la, brush, brushOrg, mix, c.fillMode) != FALSE;
  };
  auto hook = Hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
  if (!hook || !(device_.hooks & HOOK_STROKEANDFILLPATH)) return engine();
  return answer(hook(so, &path, clip, &xform, brush, &la, brush, brushOrg, mix, c.fillMode), engine);
}

// Pictures: blt's checker source, image, stretch, stretchrop, copybits.
bool Player::DrawPicture(const Command& c, const RECTL& r, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrg,
                         std::string& what) {
  SURFOBJ* so = device_.so;
  PictureHold pic;
  if (!MakePicture(c, pic)) return false;
  SURFOBJ* src = pic.source;
  SURFOBJ* mask = pic.maskSource;
  RECTL srcRect = c.picture.hasSrc ? c.picture.src : RECTL{0, 0, c.picture.size.cx, c.picture.size.cy};
  POINTL srcOrg{srcRect.left, srcRect.top}, htOrg{0, 0};
  switch (c.verb) {
    case Verb::Image: {
      what = "DrvBitBlt";
      // As the engine does, the target is cut so that the unscaled source
      // stays within the picture: no driver reads outside its bitmap.
      RECTL target = r;
      target.left -= std::min<LONG>(srcOrg.x, 0);
      target.top -= std::min<LONG>(srcOrg.y, 0);
      srcOrg = POINTL{std::max<LONG>(srcOrg.x, 0), std::max<LONG>(srcOrg.y, 0)};
      target.right = std::min<LONG>(target.right, target.left + (c.picture.size.cx - srcOrg.x));
      target.bottom = std::min<LONG>(target.bottom, target.top + (c.picture.size.cy - srcOrg.y));
      if (target.right <= target.left || target.bottom <= target.top) return true;
      auto hook = Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
      return hook && (device_.hooks & HOOK_BITBLT)
                 ? hook(so, src, mask, clip, pic.xlate.get(), &target, &srcOrg, mask ? &srcOrg : nullptr, brush,
                        brushOrg, c.rop4)
                 : EngBitBlt(so, src, mask, clip, pic.xlate.get(), &target, &srcOrg, mask ? &srcOrg : nullptr, brush,
                             brushOrg, c.rop4);
    }
    case Verb::Stretch: {
      what = "DrvStretchBlt";
      RECTL target = r;
      auto hook = Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
      return hook && (device_.hooks & HOOK_STRETCHBLT)
                 ? hook(so, src, mask, clip, pic.xlate.get(), nullptr, &htOrg, &target, &srcRect,
                        mask ? &srcOrg : nullptr, c.stretchMode)
                 : EngStretchBlt(so, src, mask, clip, pic.xlate.get(), nullptr, &htOrg, &target, &srcRect,
                                 mask ? &srcOrg : nullptr, c.stretchMode);
    }
    case Verb::StretchRop: {
      what = "DrvStretchBltROP";
      RECTL target = r;
      auto hook = Hook<PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP);
      return hook && (device_.hooks & HOOK_STRETCHBLTROP)
                 ? hook(so, src, mask, clip, pic.xlate.get(), nullptr, &htOrg, &target, &srcRect,
                        mask ? &srcOrg : nullptr, c.stretchMode, brush, c.rop4)
                 : EngStretchBltROP(so, src, mask, clip, pic.xlate.get(), nullptr, &htOrg, &target, &srcRect,
                                    mask ? &srcOrg : nullptr, c.stretchMode, brush, c.rop4);
    }
    default: {
      what = "DrvCopyBits";
      RECTL target = r;
      auto hook = Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
      return hook && (device_.hooks & HOOK_COPYBITS) ? hook(so, src, clip, pic.xlate.get(), &target, &srcOrg)
                                                     : EngCopyBits(so, src, clip, pic.xlate.get(), &target, &srcOrg);
    }
  }
}

bool Player::DrawText(const Command& c, POINTL offset, std::span<const RECTL> region, BRUSHOBJ* brush,
                      POINTL* brushOrg, std::string& what) {
  what = "DrvTextOut";
  const TextSpec& t = c.textOptions;
  FontObject& font = Font(t, c.size);
  POINTL origin{c.points[0].x - offset.x, c.points[0].y - offset.y};
  StringObject text(font, c.text, origin);
  // Placement: along the angle (counter-clockwise, y down), leftwards when
  // mirrored, downwards when vertical; fixed= gives every glyph one advance.
  double a = t.angle * 3.14159265358979323846 / 180;
  double dx = t.vertical ? 0 : std::cos(a), dy = t.vertical ? 1 : -std::sin(a);
  if (t.mirror) dx = -dx;
  double along = 0;
  LONG em = font.EmHeight();
  const double ascent = font.Ascent(), descent = font.Descent();
  std::int64_t minX = origin.x, minY = origin.y, maxX = origin.x, maxY = origin.y;
  auto cover = [&](double x, double y) {
    minX = std::min<std::int64_t>(minX, std::llround(std::floor(x)));
    minY = std::min<std::int64_t>(minY, std::llround(std::floor(y)));
    maxX = std::max<std::int64_t>(maxX, std::llround(std::ceil(x)));
    maxY = std::max<std::int64_t>(maxY, std::llround(std::ceil(y)));
  };
  auto clampL = [](std::int64_t v) { return static_cast<LONG>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
  for (GLYPHPOS& g : text.positions) {
    double x = origin.x + dx * along, y = origin.y + dy * along;
    g.ptl = POINTL{clampL(std::llround(x)), clampL(std::llround(y))};
    // Vertical writing steps a whole em, as full-width characters do.
    LONG advance = t.fixed ? t.fixed : t.vertical ? em : font.Advance(g.hg);
    // The glyph's cell: its advance along the run, the face's ascent up
    // and descent down.
    double ux = dy, uy = -dx;
    if (t.vertical) ux = -1, uy = 0;
    for (double s : {0.0, static_cast<double>(advance)})
      for (double h : {-descent, ascent})
        cover(x + dx * s + ux * h, y + dy * s + uy * h);
    along += advance;
  }
  text.rclBkGround = RECTL{clampL(minX), clampL(minY), clampL(maxX), clampL(maxY)};
  text.flAccel = SO_FLAG_DEFAULT_PLACEMENT;
  if (t.vertical) text.flAccel |= SO_VERTICAL;
  else if (t.angle == 0) text.flAccel |= SO_HORIZONTAL;
  if (t.mirror) text.flAccel |= SO_REVERSED;
  if (t.glyphIndex) text.flAccel |= SO_GLYPHINDEX_TEXTOUT;
  if (t.fixed) text.ulCharInc = static_cast<ULONG>(t.fixed);

  // Underline and strike-out as extra rectangles under the run where the
  // face puts them, at least a pixel thick, ended by an all-zero rectangle.
  RECTL extra[3] = {};
  std::size_t extras = 0;
  const IFIMETRICS& ifi = *font.Metrics();
  auto pixels = [&](FWORD units) {
    return static_cast<LONG>(std::lround(units * static_cast<double>(em) / ifi.fwdUnitsPerEm));
  };
  LONG left = text.rclBkGround.left, right = text.rclBkGround.right;
  const LONG underTop = origin.y - pixels(ifi.fwdUnderscorePosition);
  const LONG underThick = std::max<LONG>(1, pixels(ifi.fwdUnderscoreSize));
  const LONG strikeBottom = origin.y - pixels(ifi.fwdStrikeoutPosition);
  const LONG strikeThick = std::max<LONG>(1, pixels(ifi.fwdStrikeoutSize));
  if (t.underline) extra[extras++] = RECTL{left, underTop, right, underTop + underThick};
  if (t.strike) extra[extras++] = RECTL{left, strikeBottom - strikeThick, right, strikeBottom};
  RECTL opaque{t.opaqueRect.left - offset.x, t.opaqueRect.top - offset.y, t.opaqueRect.right - offset.x,
               t.opaqueRect.bottom - offset.y};
  BrushObject background(DeviceColor(t.background));
  background.target = device_.so;
  MIX mix = c.mix | (c.mix << 8);
  // The text box widened by an em each way: glyphs may reach past it.
  RECTL box = text.rclBkGround;
  DrawClip textClip(region, *clipRegion_, RECTL{box.left - em, box.top - em, box.right + em, box.bottom + em});
  CLIPOBJ* clip = &textClip;
  RECTL* pExtra = extras ? extra : nullptr;
  RECTL* pOpaque = t.opaque ? &opaque : nullptr;
  BrushObject* pBack = t.opaque ? &background : nullptr;
  auto hook = Hook<PFN_DrvTextOut>(INDEX_DrvTextOut);
  return hook && (device_.hooks & HOOK_TEXTOUT)
             ? hook(device_.so, &text, &font, clip, pExtra, pOpaque, brush, pBack, brushOrg, mix)
             : EngTextOut(device_.so, &text, &font, clip, pExtra, pOpaque, brush, pBack, brushOrg, mix);
}

bool Player::DrawOne(const Command& c, POINTL offset, std::span<const RECTL> region, const RECTL& limit) {
  SURFOBJ* so = device_.so;
  RECTL r{c.rect.left - offset.x, c.rect.top - offset.y, c.rect.right - offset.x, c.rect.bottom - offset.y};
  POINTL brushOrg{-offset.x, -offset.y};
  BrushHold brush;
  if (!MakeBrush(c, brush)) return false;
  std::string what;
  BOOL ok = TRUE;
  ++report_.calls;
  switch (c.verb) {
    case Verb::Fill:
    case Verb::Path:
      ok = DrawPath(c, offset, region, brush.brush.get(), &brushOrg, what);
      break;
    case Verb::Blt: {
      what = "DrvBitBlt";
      // GDI cuts the target to a one-rectangle region itself and then passes
      // no clip object; a region of more rectangles goes with the call.
      RECTL target;
      if (!engine::Intersect(r, region.size() == 1 ? region[0] : limit, &target)) return true;
      std::unique_ptr<DrawClip> complexClip;
      if (region.size() > 1) complexClip = std::make_unique<DrawClip>(region, *clipRegion_, target);
      CLIPOBJ* clip = complexClip.get();
      // A ROP3 reads the source when its result differs between S = 0 and 1.
      bool readsSource = ((c.rop3 >> 2) ^ c.rop3) & 0x33;
      std::unique_ptr<Bitmap> own;
      SURFOBJ* src = nullptr;
      if (readsSource) {
        src = GeneratedBitmap(Generated::Checker, 1, SIZEL{target.right - target.left, target.bottom - target.top},
                              false, own);
        if (!src) return Fail("no source bitmap for a transfer", &c);
      }
      ULONG table[2] = {DeviceColor(0), DeviceColor(0xFFFFFF)};
      XlateObject xlate{std::span<const ULONG>(table)};
      POINTL srcOrg{0, 0};
      ROP4 rop4 = MakeRop4(c.rop3, c.rop3);
      BRUSHOBJ* pbo = brush.brush.get();
      auto hook = Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
      ok = hook && (device_.hooks & HOOK_BITBLT)
               ? hook(so, src, nullptr, clip, src ? &xlate : nullptr, &target, src ? &srcOrg : nullptr, nullptr, pbo,
                      &brushOrg, rop4)
               : EngBitBlt(so, src, nullptr, clip, src ? &xlate : nullptr, &target, src ? &srcOrg : nullptr, nullptr,
                           pbo, &brushOrg, rop4);
      break;
    }
    case Verb::Stretch:
    case Verb::StretchRop:
    case Verb::Image:
    case Verb::CopyBits: {
      const RECTL bounds{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                         std::max(r.top, r.bottom)};
      DrawClip pictureClip(region, *clipRegion_, bounds);
      ok = DrawPicture(c, r, &pictureClip, brush.brush.get(), &brushOrg, what);
      break;
    }
    case Verb::Readback: {
      // The surface's pixels into a bitmap of its format: DrvCopyBits from
      // a device surface, the engine's copy from a bitmap.
      what = "DrvCopyBits";
      RECTL from;
      if (!engine::Intersect(r, limit, &from)) return true;
      Bitmap into(SIZEL{from.right - from.left, from.bottom - from.top}, so->iBitmapFormat, true);
      if (!into.so()) return Fail("no bitmap to read the surface back into", &c);
      RECTL whole{0, 0, from.right - from.left, from.bottom - from.top};
      POINTL corner{from.left, from.top};
      auto hook = Hook<PFN_DrvCopyBits>(INDEX_DrvCopyBits);
      ok = hook && (device_.hooks & HOOK_COPYBITS) ? hook(into.so(), so, nullptr, nullptr, &whole, &corner)
                                                   : EngCopyBits(into.so(), so, nullptr, nullptr, &whole, &corner);
      break;
    }
    case Verb::Text:
      ok = DrawText(c, offset, region, brush.brush.get(), &brushOrg, what);
      break;
    default:
      return true;
  }
  if (!ok) return Fail(what + " on page " + std::to_string(report_.pages) + " failed", &c);
  return true;
}

// icm FILE puts a colour profile in force (drawing marked hosticm is then
// matched by the host); icm none ends it.
bool Player::Icm(const Command& c) {
  if (c.file.empty()) {
    hostIcm_ = false;
    return true;
  }
  std::u16string file = FromUtf8(c.file);
  DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    if (attributes != INVALID_FILE_ATTRIBUTES) SetLastError(ERROR_FILE_NOT_FOUND);
    return Fail("colour profile " + c.file + " cannot be found", &c);
  }
  hostIcm_ = true;
  return true;
}

bool Player::EndDoc(bool abort) {
  if (Closed()) return false;
  if (!DocumentOpen()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return Fail("no document is open");
  }
  bool ok = true;
  if (docStarted_) {
    auto end = Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    ++report_.calls;
    if (end && !end(device_.so, abort ? ED_ABORTDOC : 0)) ok = Fail("DrvEndDoc failed");
    docStarted_ = false;
  }
  pageOpen_ = false;
  if (spoolStarted_) {
    // An aborted document's spool file is not kept as a finished job.
    if (abort) {
      AbortPrinter(printer_);
    } else {
      ok = FinishJob() && ok;
    }
    spoolStarted_ = false;
  }
  return ok;
}

bool Player::FinishJob() {
  // Every byte the job took is in its spool file once SpoolJobFile has
  // handed it over: the job's size and the caller's copy are taken then,
  // before the spooler prints the job and deletes the file (unless the
  // printer keeps printed jobs).
  const std::string spool = SpoolJobFile(printer_, report_.jobId);
  struct stat st;
  if (!spool.empty() && stat(spool.c_str(), &st) == 0) report_.bytes = static_cast<std::uint64_t>(st.st_size);
  bool copied = false;
  if (!jobCopy_.empty()) {
    DWORD err = ERROR_SUCCESS;
    copied = !spool.empty() && plat::CopyHostFile(spool, jobCopy_, err);
    if (!copied) {
      SetLastError(spool.empty() ? GetLastError() : err);
      EndDocPrinter(printer_);
      return Fail("cannot copy the job to " + jobCopy_);
    }
  }
  // The spooler's last bytes reach the spool file at its end of the job: a
  // failure there fails the document, as GDI's EndDoc does, and takes the
  // copy with it.
  if (!EndDocPrinter(printer_)) {
    const DWORD err = GetLastError();
    if (copied) unlink(jobCopy_.c_str());
    SetLastError(err);
    return Fail("EndDocPrinter failed");
  }
  return true;
}

// Ends what is open, in the engine's order: an open document is aborted.
void Player::Close() {
  if (DocumentOpen() && module_) EndDoc(true);
  DisableDevice(device_);
  fonts_.clear();
  generated_.clear();
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
}

// Plays the script's commands through a printer DC: the document starts at
// the first page and ends after the last command; a failure aborts it.
class ScriptPlay {
 public:
  ScriptPlay(const Script& script, PlayReport& report, PlayError& error)
      : script_(script), report_(report), error_(error) {}

  void Run(const PlayOptions& options) {
    std::u16string docName = u"page script";
    std::vector<const Command*> devmodeLines;
    // The caller's settings, then the script's setting lines.
    std::vector<SettingValue> settings = options.settings;
    const Command* firstSetting = nullptr;
    for (const Command& c : script_.commands) {
      if (c.verb == Verb::Job) docName = c.text;
      if (c.verb == Verb::Devmode) devmodeLines.push_back(&c);
      if (c.verb == Verb::Setting) {
        if (!firstSetting) firstSetting = &c;
        settings.insert(settings.end(), c.settings.begin(), c.settings.end());
      }
    }
    if (!settings.empty() && !options.applySettings) {
      SetLastError(ERROR_NOT_SUPPORTED);
      std::string line = firstSetting ? " (line " + std::to_string(firstSetting->line) + ")" : "";
      error_ = PlayError{"settings need a settings applier" + line, ERROR_NOT_SUPPORTED};
      return;
    }
    gdi::PrinterDcOptions dcOptions;
    dcOptions.driverPath = options.driverPath;
    dcOptions.jobCopy = options.jobCopy;
    // The DEVMODE fields go on top of the base before DrvEnablePDEV; the
    // result is kept for ResetDC lines.
    dcOptions.adjustDevmode = [&](std::vector<BYTE>& dm, std::string& why) {
      for (const Command* c : devmodeLines)
        for (const auto& f : c->fields) {
          std::memcpy(dm.data() + f.offset, &f.value, f.size);
          DWORD fields;
          std::memcpy(&fields, dm.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
          fields |= f.field;
          std::memcpy(dm.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
        }
      // The settings go through the caller's applier on the whole DEVMODE;
      // a refused one stops the play before DrvEnablePDEV.
      if (!settings.empty() && !options.applySettings(dm, settings, why)) {
        if (firstSetting) why += " (line " + std::to_string(firstSetting->line) + ")";
        return false;
      }
      devmode_ = dm;
      return true;
    };
    dc_ = gdi::CreatePrinterDc(options.printer, nullptr, dcOptions, &error_);
    if (!dc_) return Fail("CreateDCW of the printer failed");
    bool ok = true, docOpen = false, pageOpen = false;
    for (const Command& c : script_.commands) {
      // The record names this line in a failure of its own.
      Serve(&c);
      switch (c.verb) {
        case Verb::Job:
        case Verb::Devmode:
        case Verb::Setting:
          break;
        case Verb::Escape: {
          EscapeAnswer answer{c.escape, 0, std::vector<BYTE>(c.outSize)};
          answer.result = ExtEscape(dc_, static_cast<int>(c.escape), static_cast<int>(c.data.size()),
                                    reinterpret_cast<LPCSTR>(c.data.data()), static_cast<int>(c.outSize),
                                    reinterpret_cast<LPSTR>(answer.output.data()));
          escapes_.push_back(std::move(answer));
          break;
        }
        case Verb::Page:
          if (pageOpen) ok = Check(::EndPage(dc_) > 0, "EndPage failed", c);
          if (ok && !docOpen) {
            DOCINFOW doc{sizeof(DOCINFOW), docName.c_str(), nullptr, nullptr, 0};
            ok = Check(StartDocW(dc_, &doc) > 0, "StartDocW failed", c);
            docOpen = ok;
          }
          if (ok) ok = Check(::StartPage(dc_) > 0, "StartPage failed", c);
          pageOpen = ok;
          break;
        case Verb::ResetDc:
          if (pageOpen) ok = Check(::EndPage(dc_) > 0, "EndPage failed", c);
          pageOpen = false;
          for (const auto& f : c.fields) std::memcpy(devmode_.data() + f.offset, &f.value, f.size);
          if (ok) ok = Check(ResetDCW(dc_, reinterpret_cast<const DEVMODEW*>(devmode_.data())) != nullptr,
                             "ResetDCW failed", c);
          break;
        default:
          ok = Check(gdi::PrinterDcDraw(dc_, c), "drawing failed", c);
          break;
      }
      if (!ok) break;
    }
    Serve(nullptr);
    if (ok && pageOpen) ok = Check(::EndPage(dc_) > 0, "EndPage failed");
    if (docOpen) {
      if (ok) {
        Check(::EndDoc(dc_) > 0, "EndDoc failed");
      } else {
        AbortDoc(dc_);
      }
    }
  }

  // Deletes the DC and hands its report over, with the escape answers.
  void Finish() {
    PlayError recordError;
    if (dc_) gdi::DeletePrinterDc(dc_, &report_, &recordError);
    dc_ = nullptr;
    report_.escapes = std::move(escapes_);
    if (!recordError.what.empty()) error_ = recordError;
    else if (error_.what.empty()) error_ = callError_;
  }

 private:
  void Serve(const Command* at) { gdi::PrinterDcServe(dc_, at); }
  void Fail(const std::string& what) {
    if (callError_.what.empty()) callError_ = PlayError{what, GetLastError()};
  }
  // A failed GDI call: the record's own failure when it noted one, else
  // what the call was.
  bool Check(bool ok, const std::string& what, const Command& at) {
    if (!ok) Fail(what + " (line " + std::to_string(at.line) + ")");
    return ok;
  }
  bool Check(bool ok, const std::string& what) {
    if (!ok) Fail(what);
    return ok;
  }

  const Script& script_;
  PlayReport& report_;
  PlayError& error_;
  HDC dc_ = nullptr;
  std::vector<BYTE> devmode_;
  std::vector<EscapeAnswer> escapes_;
  PlayError callError_;  // a GDI call's failure the record did not name
};

}  // namespace

std::unique_ptr<Record> NewRecord(PlayReport& report, PlayError& error) {
  return std::make_unique<Player>(report, error);
}

bool PlayScript(const Script& script, const PlayOptions& options, PlayReport& report, PlayError& error) {
  report = PlayReport{};
  error = PlayError{};
  ScriptPlay play(script, report, error);
  play.Run(options);
  play.Finish();
  return error.what.empty();
}

}  // namespace plat::player

// The page player: the engine's side of a print job, from loading the
// graphics DLL to disabling its device record (see player.h for the order),
// as the record behind a printer DC; and the script played through such a
// DC.
#include "platform/player/player.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/gdi/driver_hooks.h"
#include "platform/gdi/engine_internal.h"
#include "platform/gdi/fonts.h"
#include "platform/lasterror.h"
#include "platform/modules/modules.h"
#include "platform/player/record.h"
#include "platform/spooler/spooler.h"
#include "platform/text/text.h"

namespace plat::player {
namespace {

constexpr ULONG kPatternCount = 6;  // HS_DDI_MAX
constexpr FLONG ED_ABORTDOC = 1;

// A 1-bit checker bitmap the engine owns: the source of transfers.
class Checker {
 public:
  explicit Checker(SIZEL size) {
    handle_ = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    so_ = handle_ ? EngLockSurface(handle_) : nullptr;
    if (!so_) return;
    for (LONG y = 0; y < size.cy; ++y)
      std::memset(engine::Row(so_, y), (y & 1) ? 0x55 : 0xAA, static_cast<std::size_t>(std::abs(so_->lDelta)));
  }
  ~Checker() {
    if (so_) EngUnlockSurface(so_);
    if (handle_) EngDeleteSurface(handle_);
  }
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;
  SURFOBJ* so() const { return so_; }

 private:
  HSURF handle_ = nullptr;
  SURFOBJ* so_ = nullptr;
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
  bool EnableDevice(Device& d, const Command* at);
  void DisableDevice(Device& d);
  bool Draw(const Command& c, POINTL offset);
  bool DrawOne(const Command& c, POINTL offset, std::span<const RECTL> region, const RECTL& limit);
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
  Device device_;
  bool docStarted_ = false, spoolStarted_ = false, pageOpen_ = false;
  std::vector<RECTL> clip_;
  std::vector<const Command*> pageCommands_;  // a banded page's drawing
  ULONG fontUniq_ = 1;
  const Command* at_ = nullptr;  // the script line the calls serve
};

bool Player::Open(const std::u16string& printer, const DEVMODEW* devmode, const gdi::PrinterDcOptions& options) {
  printerName_ = printer;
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
  if (options.adjustDevmode) options.adjustDevmode(devmode_);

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
  pageCommands_.clear();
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
    return true;
  }
  RECTL limit{0, 0, device_.so->sizlBitmap.cx, device_.so->sizlBitmap.cy};
  std::vector<RECTL> rects;
  if (clip_.empty()) rects.push_back(limit);
  for (const RECTL& r : clip_) {
    RECTL shifted{r.left - offset.x, r.top - offset.y, r.right - offset.x, r.bottom - offset.y}, cut;
    if (engine::Intersect(shifted, limit, &cut)) rects.push_back(cut);
  }
  if (rects.empty()) return true;  // nothing of it lies in this band
  return DrawOne(c, offset, rects, limit);
}

// The clip object GDI hands a drawing call: the region's rectangles, marked
// DC_TRIVIAL when the region is one rectangle holding the drawing's bounds
// (no clipping to do).
class DrawClip : public ClipObject {
 public:
  DrawClip(std::span<const RECTL> region, const RECTL& bounds) : ClipObject(region) {
    if (region.size() == 1 && bounds.left >= region[0].left && bounds.top >= region[0].top &&
        bounds.right <= region[0].right && bounds.bottom <= region[0].bottom) {
      iDComplexity = DC_TRIVIAL;
      iFComplexity = FC_RECT;
    }
  }
};

bool Player::DrawOne(const Command& c, POINTL offset, std::span<const RECTL> region, const RECTL& limit) {
  SURFOBJ* so = device_.so;
  // 28.4 fixed point of a shifted coordinate, within what 32 bits hold.
  auto fx = [](LONG x, LONG ox) {
    std::int64_t v = std::clamp<std::int64_t>(std::int64_t{x} - ox, -(kMaxCoordinate * 2 - 1), kMaxCoordinate * 2 - 1);
    return static_cast<FIX>(v * 16);
  };
  RECTL r{c.rect.left - offset.x, c.rect.top - offset.y, c.rect.right - offset.x, c.rect.bottom - offset.y};
  BrushObject brush(DeviceColor(c.color));
  brush.target = so;
  POINTL brushOrg{-offset.x, -offset.y};
  MIX mix = c.mix | (c.mix << 8);
  ULONG table[2] = {DeviceColor(0), DeviceColor(0xFFFFFF)};
  XlateObject xlate{std::span<const ULONG>(table)};
  std::string what;
  BOOL ok = TRUE;
  ++report_.calls;
  switch (c.verb) {
    case Verb::Fill:
    case Verb::Path: {
      PathObject path;
      if (c.verb == Verb::Fill) {
        path.MoveTo(POINTFIX{fx(c.rect.left, offset.x), fx(c.rect.top, offset.y)});
        path.LineTo(POINTFIX{fx(c.rect.right, offset.x), fx(c.rect.top, offset.y)});
        path.LineTo(POINTFIX{fx(c.rect.right, offset.x), fx(c.rect.bottom, offset.y)});
        path.LineTo(POINTFIX{fx(c.rect.left, offset.x), fx(c.rect.bottom, offset.y)});
        path.CloseFigure();
      } else {
        for (std::size_t i = 0; i < c.points.size(); ++i) {
          POINTFIX p{fx(c.points[i].x, offset.x), fx(c.points[i].y, offset.y)};
          if (i == 0) {
            path.MoveTo(p);
          } else {
            path.LineTo(p);
          }
        }
        if (c.close) path.CloseFigure();
      }
      LINEATTRS la{};
      if (c.width) {
        la.fl = LA_GEOMETRIC;
        la.elWidth.e = static_cast<FLOATL>(c.width);
      }
      XformObject xform(XFORML{1, 0, 0, 1, 0, 0});
      // The path's bounds, widened by half the pen on each side.
      RECTFX fxBounds{};
      PATHOBJ_vGetBounds(&path, &fxBounds);
      LONG pen = static_cast<LONG>(std::min(c.width, static_cast<ULONG>(kMaxCoordinate))) / 2 + 1;
      RECTL bounds{fxBounds.xLeft / 16 - pen, fxBounds.yTop / 16 - pen, fxBounds.xRight / 16 + pen,
                   fxBounds.yBottom / 16 + pen};
      DrawClip pathClip(region, bounds);
      CLIPOBJ* clip = &pathClip;
      PathOp op = c.verb == Verb::Fill ? PathOp::Fill : c.op;
      if (op == PathOp::Fill) {
        what = "DrvFillPath";
        auto hook = Hook<PFN_DrvFillPath>(INDEX_DrvFillPath);
        ok = hook && (device_.hooks & HOOK_FILLPATH) ? hook(so, &path, clip, &brush, &brushOrg, mix, c.fillMode)
                                                     : EngFillPath(so, &path, clip, &brush, &brushOrg, mix, c.fillMode);
      } else if (op == PathOp::Stroke) {
        what = "DrvStrokePath";
        auto hook = Hook<PFN_DrvStrokePath>(INDEX_DrvStrokePath);
        ok = hook && (device_.hooks & HOOK_STROKEPATH)
                 ? hook(so, &path, clip, &xform, &brush, &brushOrg, &la, mix)
                 : EngStrokePath(so, &path, clip, &xform, &brush, &brushOrg, &la, mix);
      } else {
        what = "DrvStrokeAndFillPath";
        auto hook = Hook<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath);
        ok = hook && (device_.hooks & HOOK_STROKEANDFILLPATH)
                 ? hook(so, &path, clip, &xform, &brush, &la, &brush, &brushOrg, mix, c.fillMode)
                 : EngStrokeAndFillPath(so, &path, clip, &xform, &brush, &la, &brush, &brushOrg, mix, c.fillMode);
      }
      break;
    }
    case Verb::Blt: {
      what = "DrvBitBlt";
      // GDI cuts the target to a one-rectangle region itself and then passes
      // no clip object; a region of more rectangles goes with the call.
      RECTL target;
      if (!engine::Intersect(r, region.size() == 1 ? region[0] : limit, &target)) return true;
      std::unique_ptr<DrawClip> complexClip;
      if (region.size() > 1) complexClip = std::make_unique<DrawClip>(region, target);
      CLIPOBJ* clip = complexClip.get();
      // A ROP3 reads the source when its result differs between S = 0 and 1.
      bool readsSource = ((c.rop3 >> 2) ^ c.rop3) & 0x33;
      std::unique_ptr<Checker> source;
      if (readsSource) {
        source = std::make_unique<Checker>(SIZEL{target.right - target.left, target.bottom - target.top});
        if (!source->so()) return Fail("no source bitmap for a transfer", &c);
      }
      POINTL srcOrg{0, 0};
      ROP4 rop4 = MakeRop4(c.rop3, c.rop3);
      SURFOBJ* src = source ? source->so() : nullptr;
      auto hook = Hook<PFN_DrvBitBlt>(INDEX_DrvBitBlt);
      ok = hook && (device_.hooks & HOOK_BITBLT)
               ? hook(so, src, nullptr, clip, src ? &xlate : nullptr, &target, src ? &srcOrg : nullptr, nullptr, &brush,
                      &brushOrg, rop4)
               : EngBitBlt(so, src, nullptr, clip, src ? &xlate : nullptr, &target, src ? &srcOrg : nullptr, nullptr,
                           &brush, &brushOrg, rop4);
      break;
    }
    case Verb::Stretch: {
      what = "DrvStretchBlt";
      Checker source(c.source);
      if (!source.so()) return Fail("no source bitmap for a stretch", &c);
      RECTL src{0, 0, c.source.cx, c.source.cy};
      POINTL htOrg{0, 0};
      DrawClip stretchClip(region, RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                         std::max(r.left, r.right), std::max(r.top, r.bottom)});
      CLIPOBJ* clip = &stretchClip;
      auto hook = Hook<PFN_DrvStretchBlt>(INDEX_DrvStretchBlt);
      ok = hook && (device_.hooks & HOOK_STRETCHBLT)
               ? hook(so, source.so(), nullptr, clip, &xlate, nullptr, &htOrg, &r, &src, nullptr, c.stretchMode)
               : EngStretchBlt(so, source.so(), nullptr, clip, &xlate, nullptr, &htOrg, &r, &src, nullptr, c.stretchMode);
      break;
    }
    case Verb::Text: {
      what = "DrvTextOut";
      FontObject font(0, c.size, fontUniq_++);
      StringObject text(font, c.text, POINTL{c.points[0].x - offset.x, c.points[0].y - offset.y});
      // The text box widened by an em each way: glyphs may reach past it.
      RECTL box = text.rclBkGround;
      LONG em = static_cast<LONG>(std::min<std::int64_t>(c.size, kMaxCoordinate));
      DrawClip textClip(region, RECTL{box.left - em, box.top - em, box.right + em, box.bottom + em});
      CLIPOBJ* clip = &textClip;
      auto hook = Hook<PFN_DrvTextOut>(INDEX_DrvTextOut);
      MIX textMix = R2_COPYPEN | (R2_COPYPEN << 8);
      ok = hook && (device_.hooks & HOOK_TEXTOUT)
               ? hook(so, &text, &font, clip, nullptr, nullptr, &brush, nullptr, &brushOrg, textMix)
               : EngTextOut(so, &text, &font, clip, nullptr, nullptr, &brush, nullptr, &brushOrg, textMix);
      break;
    }
    default:
      return true;
  }
  if (!ok) return Fail(what + " on page " + std::to_string(report_.pages) + " failed", &c);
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
      EndDocPrinter(printer_);
    }
    spoolStarted_ = false;
    struct stat st;
    if (!report_.spoolFile.empty() && stat(report_.spoolFile.c_str(), &st) == 0)
      report_.bytes = static_cast<std::uint64_t>(st.st_size);
  }
  return ok;
}

// Ends what is open, in the engine's order: an open document is aborted.
void Player::Close() {
  if (DocumentOpen() && module_) EndDoc(true);
  DisableDevice(device_);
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
    for (const Command& c : script_.commands) {
      if (c.verb == Verb::Job) docName = c.text;
      if (c.verb == Verb::Devmode) devmodeLines.push_back(&c);
    }
    gdi::PrinterDcOptions dcOptions;
    dcOptions.driverPath = options.driverPath;
    // The DEVMODE fields go on top of the base before DrvEnablePDEV; the
    // result is kept for ResetDC lines.
    dcOptions.adjustDevmode = [&](std::vector<BYTE>& dm) {
      for (const Command* c : devmodeLines)
        for (const auto& f : c->fields) {
          std::memcpy(dm.data() + f.offset, &f.value, f.size);
          DWORD fields;
          std::memcpy(&fields, dm.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
          fields |= f.field;
          std::memcpy(dm.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
        }
      devmode_ = dm;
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

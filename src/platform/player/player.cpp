// The page player: the engine's side of a print job, from loading the
// graphics DLL to disabling its device record (see player.h for the order).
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

class Player {
 public:
  Player(const Script& script, PlayReport& report, PlayError& error)
      : script_(script), report_(report), error_(error) {}
  ~Player() { Close(); }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  bool Run(const PlayOptions& options);

 private:
  template <typename Fn>
  Fn Hook(ULONG index) const {
    for (const DRVFN& f : table_)
      if (f.iFunc == index) return reinterpret_cast<Fn>(f.pfn);
    return nullptr;
  }
  bool Fail(const std::string& what, const Command* at = nullptr) {
    DWORD code = GetLastError();
    if (error_.what.empty()) {
      error_.what = at ? what + " (line " + std::to_string(at->line) + ")" : what;
      error_.code = code;
    }
    return false;
  }
  bool Open(const PlayOptions& options);
  bool EnableDevice(Device& d, const Command* at);
  void DisableDevice(Device& d);
  bool StartDocument(const Command& at);
  bool StartPage(const Command& at);
  bool EndPage(const Command* at);
  bool ResetDc(const Command& at);
  bool Escape(const Command& c);
  bool Draw(const Command& c, POINTL offset);
  bool DrawOne(const Command& c, POINTL offset, CLIPOBJ* clip, const RECTL& limit);
  ULONG DeviceColor(ULONG rgb) const {
    return device_.hasPalette ? engine::PaletteFromColor(device_.palette, rgb) : rgb;
  }
  void Close();

  const Script& script_;
  PlayReport& report_;
  PlayError& error_;
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  std::vector<DRVFN> table_;
  DRVENABLEDATA enableData_{};
  std::vector<BYTE> devmode_;
  std::u16string printerName_, docName_ = u"page script";
  Device device_;
  bool docStarted_ = false, spoolStarted_ = false, pageOpen_ = false;
  std::vector<RECTL> clip_;
  std::vector<const Command*> pageCommands_;  // a banded page's drawing
  ULONG fontUniq_ = 1;
};

bool Player::Open(const PlayOptions& options) {
  printerName_ = options.printer;
  std::u16string name = options.printer;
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
  auto info = fetch([&](LPBYTE b, DWORD cb, LPDWORD n) { return GetPrinterW(printer_, 2, b, cb, n); });
  if (info.empty()) return Fail("cannot read the printer");
  const DEVMODEW* stored = reinterpret_cast<const PRINTER_INFO_2W*>(info.data())->pDevMode;
  if (stored && stored->dmSize >= sizeof(DEVMODEW)) {
    const BYTE* b = reinterpret_cast<const BYTE*>(stored);
    devmode_.assign(b, b + stored->dmSize + stored->dmDriverExtra);
  } else {
    DEVMODEW dm{};
    WCopy(dm.dmDeviceName, CCHDEVICENAME, options.printer);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEW);
    devmode_.assign(reinterpret_cast<BYTE*>(&dm), reinterpret_cast<BYTE*>(&dm) + sizeof dm);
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

bool Player::StartDocument(const Command& at) {
  DOC_INFO_1W doc{docName_.data(), nullptr, nullptr};
  report_.jobId = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  if (!report_.jobId) return Fail("StartDocPrinterW failed", &at);
  spoolStarted_ = true;
  report_.spoolFile = SpoolJobFile(printer_, report_.jobId);
  auto start = Hook<PFN_DrvStartDoc>(INDEX_DrvStartDoc);
  ++report_.calls;
  if (start && !start(device_.so, docName_.data(), report_.jobId)) return Fail("DrvStartDoc failed", &at);
  docStarted_ = true;
  return true;
}

bool Player::StartPage(const Command& at) {
  if (!docStarted_ && !StartDocument(at)) return false;
  auto start = Hook<PFN_DrvStartPage>(INDEX_DrvStartPage);
  ++report_.calls;
  if (start && !start(device_.so)) return Fail("DrvStartPage of page " + std::to_string(report_.pages + 1) + " failed", &at);
  ++report_.pages;
  pageOpen_ = true;
  clip_.clear();
  pageCommands_.clear();
  return true;
}

bool Player::EndPage(const Command* at) {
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

bool Player::ResetDc(const Command& at) {
  for (const auto& f : at.fields) std::memcpy(devmode_.data() + f.offset, &f.value, f.size);
  auto reset = Hook<PFN_DrvResetPDEV>(INDEX_DrvResetPDEV);
  Device fresh;
  if (!EnableDevice(fresh, &at)) return false;
  ++report_.calls;
  if (reset && !reset(device_.pdev, fresh.pdev)) {
    Fail("DrvResetPDEV failed", &at);
    DisableDevice(fresh);
    return false;
  }
  DisableDevice(device_);
  device_ = std::move(fresh);
  if (!EnableSurface(device_, Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface), report_))
    return Fail("DrvEnableSurface after ResetDC failed", &at);
  return true;
}

bool Player::Escape(const Command& c) {
  auto escape = Hook<PFN_DrvEscape>(INDEX_DrvEscape);
  if (!escape) return true;  // the engine answers 0 for a driver without escapes
  std::vector<BYTE> in = c.data, out(c.outSize);
  ++report_.calls;
  escape(device_.so, c.escape, static_cast<ULONG>(in.size()), in.empty() ? nullptr : in.data(), c.outSize,
         out.empty() ? nullptr : out.data());
  return true;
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
  ClipObject clip(rects);
  return DrawOne(c, offset, &clip, limit);
}

bool Player::DrawOne(const Command& c, POINTL offset, CLIPOBJ* clip, const RECTL& limit) {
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
      RECTL target;
      if (!engine::Intersect(r, limit, &target)) return true;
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

bool Player::Run(const PlayOptions& options) {
  if (!Open(options)) return false;
  // The document's name and the DEVMODE fields come before the first page.
  for (const Command& c : script_.commands) {
    if (c.verb == Verb::Job) docName_ = c.text;
    if (c.verb == Verb::Devmode)
      for (const auto& f : c.fields) {
        std::memcpy(devmode_.data() + f.offset, &f.value, f.size);
        DWORD fields;
        std::memcpy(&fields, devmode_.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
        fields |= f.field;
        std::memcpy(devmode_.data() + offsetof(DEVMODEW, dmFields), &fields, sizeof fields);
      }
  }
  if (!EnableDevice(device_, nullptr)) return false;
  if (!EnableSurface(device_, Hook<PFN_DrvEnableSurface>(INDEX_DrvEnableSurface), report_))
    return Fail("DrvEnableSurface failed");
  for (const Command& c : script_.commands) {
    bool ok = true;
    switch (c.verb) {
      case Verb::Job:
      case Verb::Devmode:
        break;
      case Verb::Escape:
        ok = Escape(c);
        break;
      case Verb::Page:
        ok = (!pageOpen_ || EndPage(&c)) && StartPage(c);
        break;
      case Verb::ResetDc:
        ok = (!pageOpen_ || EndPage(&c)) && ResetDc(c);
        break;
      default:
        if (device_.banding) {
          pageCommands_.push_back(&c);
        } else {
          ok = Draw(c, POINTL{0, 0});
        }
        break;
    }
    if (!ok) return false;
  }
  if (pageOpen_ && !EndPage(nullptr)) return false;
  return true;
}

// Ends what is open, in the engine's order; a failed play aborts the document.
void Player::Close() {
  bool aborted = !error_.what.empty();
  if (docStarted_) {
    auto end = Hook<PFN_DrvEndDoc>(INDEX_DrvEndDoc);
    ++report_.calls;
    if (end && !end(device_.so, aborted ? ED_ABORTDOC : 0)) Fail("DrvEndDoc failed");
    docStarted_ = false;
  }
  if (spoolStarted_) {
    // An aborted document's spool file is not kept as a finished job.
    if (aborted) {
      AbortPrinter(printer_);
    } else {
      EndDocPrinter(printer_);
    }
    spoolStarted_ = false;
    struct stat st;
    if (!report_.spoolFile.empty() && stat(report_.spoolFile.c_str(), &st) == 0)
      report_.bytes = static_cast<std::uint64_t>(st.st_size);
  }
  DisableDevice(device_);
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  if (printer_) ClosePrinter(printer_);
  printer_ = nullptr;
}

}  // namespace

bool PlayScript(const Script& script, const PlayOptions& options, PlayReport& report, PlayError& error) {
  report = PlayReport{};
  error = PlayError{};
  {
    Player player(script, report, error);
    player.Run(options);
  }
  return error.what.empty();
}

}  // namespace plat::player

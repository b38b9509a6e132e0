// The recording test driver (see recording_driver.h).
#include "driver/recording_driver.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "code64/settings/context/plugins.h"
#include "package/kvdlfilt/filter_table.h"
#include "package/qx36l790/output_exports.h"
#include "platform/gdi/driver_hooks.h"
#include "platform/win32.h"

namespace {

// Stands at both ends of a live Pdev. Valid accepts a pointer only when both copies match, and
// DisablePDEV zeroes them before the delete.
constexpr DWORD kMagic = 0x19651013;
// Bits of Pdev::flags. kOutputFailed is set by WriteBytes and never cleared, so one failed write
// ends recording for the rest of that device's life.
constexpr DWORD kDocStarted = 0x4, kOutputFailed = 0x8, kPageOpen = 0x8000, kHandedOver = 0x100000;
// The largest piece WriteBytes passes to the output in one call.
constexpr std::size_t kWritePiece = 4096;
constexpr LONG kMaxSide = 20000;
// A raster band is an engine bitmap, so drawing that is not hooked here, such as paths, is painted
// into it by the engine without a call to this driver.
constexpr FLONG kRasterHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT;
// A vector page is a device surface without bits of its own, so paths and bitmap copies have to be
// hooked as well.
constexpr FLONG kVectorHooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                               HOOK_STROKEANDFILLPATH | HOOK_COPYBITS;
constexpr const char16_t* kOutputDll = u"QX36L790.DLL";

// The first byte of a record's header, written by Header. kTagEmpty marks a record of length zero,
// which StartPage sends right after the page-start record.
enum Tag : BYTE { kTagEmpty = 0xF0, kTagPageEnd = 0xF1, kTagJob = 0xF3, kTagPageStart = 0xF4, kTagPage = 0xF5 };

// Where a document's bytes go: the first output filter, or the output DLL.
struct Output {
  // Either the first filter's library or the output DLL, as the filter flag tells. ReleaseOutput
  // frees it last.
  HMODULE module = nullptr;
  HANDLE handle = nullptr;
  // Used only when no filter is bound. If the DLL lacks the export this stays null, and WriteBytes
  // drops the bytes but reports success.
  PFN_DrvSplWritePrinter write = nullptr;
  bool filter = false;
  // The filter's call table, filled in by its get-interface export and given back through dispose
  // before the library is freed.
  void* table = nullptr;
  PFN_IKVDLDisposeInterface dispose = nullptr;
  ULONG_PTR filterHandle = 0;
  // Owns the strings that chain points into, so the two must stay together. Moving an Output keeps
  // the pointers good, because a moved vector hands over its elements in place; a copied chain
  // would still point at the source's strings.
  std::vector<std::string> chainPaths;
  std::vector<char*> chain;
};

// One device, created by EnablePDEV and deleted by DisablePDEV. The engine holds the pointer as
// its DHPDEV and passes it back directly or in a surface's dhpdev, which is how each hook finds
// its state.
struct Pdev {
  DWORD head = kMagic;
  // Counts from 1 and prefixes this device's log lines; 0 is left for lines that belong to no
  // device.
  int id = 0;
  HANDLE printer = nullptr;
  HDEV hdev = nullptr;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  bool raster = false;
  LONG width = 0, height = 0, dpi = 600;
  // Origin of the current raster band in page pixels. BandShift adds it to surface coordinates to
  // get page coordinates.
  POINTL band{};
  int bandCount = 0;
  DWORD flags = 0;
  int pageCount = 0;
  // StartDoc leaves the old value in place when it is given a job id of 0.
  DWORD jobId = 0;
  std::string jobName;
  std::string page;  // the page buffer: one text line per drawing call
  Output out;
  DWORD tail = kMagic;
};

// Guards the log strings, their copies, g_clipUniqs and g_devices. It is not recursive, so Log,
// Detail and NoteClip must not be called while it is held.
std::mutex g_logMutex;
// Each log has a copy that its exported reader returns, so that later appends cannot move the text
// under a caller's pointer.
std::string g_log, g_logCopy, g_details, g_detailsCopy, g_clips, g_clipsCopy;
int g_devices = 0;

// Escape 122's table: value id, string id, 261 UTF-16 units per row.
struct EscapeRow {
  WORD id;
  WORD stringId;
  WCHAR text[261];
};
// 2 + 2 + 261 * 2 = 526, so the row has no padding. Escape steps through the caller's bytes by
// this size, and RecDriverEscapeRows hands the rows out as raw bytes.
static_assert(sizeof(EscapeRow) == 526);
std::mutex g_escapeMutex;
// The last row, with id 0, ends the table. Escape writes at most the first three, and only their
// texts.
EscapeRow g_escapeRows[4] = {{731, 15000, {}}, {733, 15001, {}}, {735, 15002, {}}, {0, 0, {}}};

// Appends one line prefixed with the device id, or with 0 when p is null, as for RecDriverNote.
void Log(const Pdev* p, const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_log += std::to_string(p ? p->id : 0) + " " + line + "\n";
}

// Like Log, but into a separate string. Details never enter the page buffer, so they do not change
// the job stream.
void Detail(const Pdev* p, const std::string& line) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_details += std::to_string(p ? p->id : 0) + " " + line + "\n";
}

// The entry check of the hooks: a null or unmarked pointer sets ERROR_INVALID_PARAMETER and gives
// null, and the hook then returns its failure value.
Pdev* Valid(DHPDEV dhpdev) {
  auto* p = static_cast<Pdev*>(dhpdev);
  if (p && p->head == kMagic && p->tail == kMagic) return p;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}
// A null surface takes the other overload too, so that the last error is set in that case as well.
Pdev* Valid(SURFOBJ* pso) { return pso ? Valid(pso->dhpdev) : Valid(DHPDEV{nullptr}); }

// Left, top, right and bottom, each moved by shift. Four LONGs with their spaces need at most 47
// characters, well within the buffer.
std::string Rect(const RECTL& r, POINTL shift) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d %d %d %d", r.left + shift.x, r.top + shift.y, r.right + shift.x,
                r.bottom + shift.y);
  return buf;
}

// ---- Job stream ----

bool WriteBytes(Pdev* p, const void* data, std::size_t size) {
  // Sends the data in order and stops at the first failure. 10000 bytes go out as pieces of 4096,
  // 4096 and 1808; a size of 0 makes no call and succeeds.
  const BYTE* b = static_cast<const BYTE*>(data);
  for (std::size_t done = 0; done < size;) {
    DWORD piece = static_cast<DWORD>(std::min(kWritePiece, size - done)), written = 0;
    BOOL ok = TRUE;
    if (p->out.filter) {
      ok = ReadFilterSlot<PFN_FilterWrite>(p->out.table, FilterSlot::Write)(p->out.filterHandle,
                                                                             const_cast<BYTE*>(b + done), piece, &written);
    } else if (p->out.module && p->out.write) {
      ok = p->out.write(p->out.handle, const_cast<BYTE*>(b + done), piece, &written);
    } else {
      written = piece;  // no output: the bytes are dropped
    }
    // A short write counts as a failure; the rest of the piece is not tried again.
    if (!ok || written < piece) {
      p->flags |= kOutputFailed;
      // Sets an error only if the call itself reported success, so that an error code left by the
      // output is kept.
      if (ok) SetLastError(ERROR_WRITE_FAULT);
      return false;
    }
    done += piece;
  }
  return true;
}

// Eight bytes: the tag, three zeros, then the length with its low byte first. A length of 300
// (0x12C) gives 2C 01 00 00 in bytes 4 to 7.
std::string Header(BYTE tag, std::size_t length) {
  std::string h(8, '\0');
  h[0] = static_cast<char>(tag);
  for (int i = 0; i < 4; ++i) h[4 + i] = static_cast<char>(length >> (8 * i));
  return h;
}

// A text record goes out as one block; a page block's header and its bytes
// are two writes.
bool WriteText(Pdev* p, BYTE tag, const std::string& text) {
  std::string record = Header(tag, text.size()) + text;
  return WriteBytes(p, record.data(), record.size());
}

// Writes the buffered lines as one page record; an empty buffer writes nothing, not even a header.
// The buffer is cleared even when the write fails, so the same lines are never sent twice.
bool FlushPage(Pdev* p) {
  if (p->page.empty()) return true;
  std::string header = Header(kTagPage, p->page.size());
  bool ok = WriteBytes(p, header.data(), header.size()) && WriteBytes(p, p->page.data(), p->page.size());
  p->page.clear();
  return ok;
}

// Records a drawing call in the page buffer and the log; false when output
// already failed.
bool Record(Pdev* p, const std::string& line) {
  // Logged before the failure check, so the log also shows the calls that were refused after a
  // failed write.
  Log(p, line);
  if (p->flags & kOutputFailed) {
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  p->page += line + "\n";
  return true;
}

// ---- Output binding ----

void AppendToPath(const std::u16string& dir) {
  // The first call returns the size with the terminating null, the second the length without it,
  // so the resize drops the null. When PATH is not set both are 0 and the value starts empty.
  DWORD need = GetEnvironmentVariableW(u"PATH", nullptr, 0);
  std::u16string path(need, u'\0');
  DWORD n = need ? GetEnvironmentVariableW(u"PATH", path.data(), need) : 0;
  path.resize(n);
  // A directory already found in PATH is not added again, so binding a document on every job does
  // not make it grow.
  if (path.find(dir) != std::u16string::npos) return;
  path += u";" + dir;
  SetEnvironmentVariableW(u"PATH", path.c_str());
}

// The driver directory from the printer's driver path; empty on failure.
std::u16string DriverDir(HANDLE printer) {
  DWORD need = 0;
  // This call only asks for the buffer size, so its failure is expected and need is the result
  // that counts.
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  if (need == 0) return {};
  std::vector<BYTE> buf(need);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), need, &need)) return {};
  // The strings of a DRIVER_INFO_2 lie in the same buffer, so the path is copied out before buf
  // goes away.
  const auto* di = reinterpret_cast<const DRIVER_INFO_2W*>(buf.data());
  std::u16string path = di->pDriverPath ? di->pDriverPath : u"";
  std::size_t slash = path.rfind(u'\\');
  // A path longer than 240 units, or one with no backslash to cut at, counts as a failure.
  if (path.size() > 240 || slash == std::u16string::npos) return {};
  return path.substr(0, slash);
}

// Builds the list of library paths, with the filters in the order of the plug-in list and the
// output DLL last, and loads the first. BindOutput hands the whole list to that filter's Open
// slot. False means no filter has a path or the first did not load.
bool BindFilters(Pdev* p, PluginList* filters, const std::string& outputPath) {
  Output& o = p->out;
  for (std::uint32_t i = 0; i < filters->count; ++i)
    if (filters->rows[i]->installPath) o.chainPaths.push_back(filters->rows[i]->installPath);
  if (o.chainPaths.empty()) return false;
  o.chainPaths.push_back(outputPath);
  // The pointers are taken only after the last push_back on chainPaths, because growing the vector
  // moves its strings.
  for (auto& s : o.chainPaths) o.chain.push_back(s.data());
  o.chain.push_back(nullptr);
  o.module = LoadLibraryA(o.chain[0]);
  return o.module != nullptr;
}

// Loads and starts the output of a document; false when it cannot.
bool BindOutput(Pdev* p) {
  Output& o = p->out;
  o = Output{};
  std::u16string dir = DriverDir(p->printer);
  if (dir.empty()) return false;
  // Done before any library is loaded, since LoadLibrary's search for dependent DLLs takes in
  // PATH.
  AppendToPath(dir);
  std::u16string outputPath = dir + u"\\" + kOutputDll;
  if (PluginList* filters = PlugEnumerate(kPluginKindFilter, plat::Narrow(dir).c_str())) {
    bool loaded = BindFilters(p, filters, plat::Narrow(outputPath));
    // The list can go already, because BindFilters copied the paths into chainPaths.
    PlugFreeList(filters);
    if (loaded) {
      auto get = reinterpret_cast<PFN_IKVDLGetInterface>(GetProcAddress(o.module, kFilterGetInterface));
      o.dispose = reinterpret_cast<PFN_IKVDLDisposeInterface>(GetProcAddress(o.module, kFilterDisposeInterface));
      // Returns false with the module still loaded. StartDoc calls ReleaseOutput after a failed
      // bind, which frees it.
      if (!get || !o.dispose || !get(kFilterInterfaceVersion, &o.table) || !o.table) return false;
      // Set only once there is a table, because this flag makes WriteBytes, OutputCall and
      // ReleaseOutput read slots from it.
      o.filter = true;
      if (!ReadFilterSlot<PFN_FilterOpen>(o.table, FilterSlot::Open)(&o.filterHandle, o.chain.data())) return false;
      ReadFilterSlot<PFN_FilterStartDoc>(o.table, FilterSlot::StartDoc)(o.filterHandle, p->printer, p->jobId);
      return true;
    }
    // No usable filter: the half-built chain is dropped and the output DLL is bound directly.
    o = Output{};
  }
  o.module = LoadLibraryW(outputPath.c_str());
  if (!o.module) return false;
  o.write = reinterpret_cast<PFN_DrvSplWritePrinter>(GetProcAddress(o.module, kOutputWritePrinter));
  auto start = reinterpret_cast<PFN_DrvSplStartDoc>(GetProcAddress(o.module, kOutputStartDocEx));
  // The plain start export is used only when the extended one is missing. With neither, the handle
  // stays null and binding still succeeds.
  if (!start) start = reinterpret_cast<PFN_DrvSplStartDoc>(GetProcAddress(o.module, kOutputStartDoc));
  o.handle = start ? start(p->printer, p->jobId) : nullptr;
  return true;
}

// Calls an output call without result: the filter's slot or the DLL's export.
void OutputCall(Pdev* p, FilterSlot slot, const char* exportName) {
  // With a filter only the slot counts, which is why ReleaseOutput passes a null name there. A
  // missing export is skipped, and nothing happens when no output is bound.
  Output& o = p->out;
  if (o.filter) {
    ReadFilterSlot<PFN_FilterCall>(o.table, slot)(o.filterHandle);
  } else if (o.module) {
    if (auto fn = reinterpret_cast<PFN_DrvSplOutputCall>(GetProcAddress(o.module, exportName))) fn(o.handle);
  }
}

void ReleaseOutput(Pdev* p) {
  // Ends the document, closes the handle, disposes of the table and only then frees the library,
  // since the code being called lies in it. Resetting the Output makes a second call do nothing,
  // as when DisablePDEV follows EndDoc.
  Output& o = p->out;
  if (o.filter) {
    OutputCall(p, FilterSlot::EndDoc, nullptr);
    OutputCall(p, FilterSlot::Close, nullptr);
    o.dispose(o.table);
  } else if (o.module) {
    OutputCall(p, FilterSlot::EndDoc, kOutputEndDoc);
    OutputCall(p, FilterSlot::Close, kOutputClose);
  }
  if (o.module) FreeLibrary(o.module);
  o = Output{};
}

// ---- Device record ----

DHPDEV EnablePDEV(DEVMODEW* pdm, LPWSTR, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* caps, ULONG cjDevInfo,
                  DEVINFO* pdi, HDEV, LPWSTR, HANDLE printer) {
  auto* p = new Pdev;
  {
    // The block ends before Log is called below, which takes the same mutex.
    std::lock_guard<std::mutex> lock(g_logMutex);
    p->id = ++g_devices;
  }
  p->printer = printer;
  // dmDitherType picks the mode: nonzero gives a banded bitmap, zero or no DEVMODE gives a device
  // surface.
  p->raster = pdm && pdm->dmDitherType != 0;
  // The page the DEVMODE asks for, within what a LONG holds. A vector page's
  // device surface is asked of the engine at that size (the engine refuses
  // what it cannot address); a raster page, whose bands this driver paints
  // and counts pixel by pixel, is held to kMaxSide each way.
  const DWORD limit = p->raster ? static_cast<DWORD>(kMaxSide) : 0x7FFFFFFFu;
  // A missing or zero width becomes 4961. A width of 30000 is cut to 20000 for a raster page and
  // kept for a vector page. The upper limit of 0x7FFFFFFF keeps the cast to LONG from turning
  // negative.
  p->width = pdm && pdm->dmPelsWidth ? static_cast<LONG>(std::min<DWORD>(pdm->dmPelsWidth, limit)) : 4961;
  p->height = pdm && pdm->dmPelsHeight ? static_cast<LONG>(std::min<DWORD>(pdm->dmPelsHeight, limit)) : 7016;
  // dmPrintQuality holds a resolution only when positive; negative values are the DMRES quality
  // codes and fall back to 600.
  p->dpi = pdm && pdm->dmPrintQuality > 0 ? pdm->dmPrintQuality : 600;
  GDIINFO gdi{};
  gdi.ulVersion = 0x500;
  gdi.ulTechnology = DT_RASPRINTER;
  gdi.ulHorzRes = static_cast<ULONG>(p->width);
  gdi.ulVertRes = static_cast<ULONG>(p->height);
  gdi.cBitsPixel = 1;
  gdi.cPlanes = 1;
  gdi.ulNumColors = 2;
  gdi.ulLogPixelsX = gdi.ulLogPixelsY = static_cast<ULONG>(p->dpi);
  gdi.szlPhysSize = SIZEL{p->width, p->height};
  // Copies no more than the engine's buffer holds, since its size of the structure may differ from
  // this one. The same goes for DEVINFO below.
  if (caps) std::memcpy(caps, &gdi, std::min<std::size_t>(cjCaps, sizeof gdi));
  ULONG colors[2] = {0x000000, 0xFFFFFF};
  // Index 0 is black and index 1 white, which Ink and FillWhite rely on.
  p->palette = EngCreatePalette(PAL_INDEXED, 2, colors, 0, 0, 0);
  DEVINFO di{};
  di.flGraphicsCaps = p->raster ? 0x430 : 0x1F;
  di.iDitherFormat = BMF_1BPP;
  di.hpalDefault = p->palette;
  if (pdi) std::memcpy(pdi, &di, std::min<std::size_t>(cjDevInfo, sizeof di));
  for (ULONG i = 0; patterns && i < cPat; ++i) patterns[i] = nullptr;
  Log(p, "EnablePDEV " + std::to_string(p->width) + "x" + std::to_string(p->height) +
             (p->raster ? " raster" : " vector") + " copies=" + std::to_string(pdm ? pdm->dmCopies : 0));
  return p;
}

// Stores the engine's handle, which EnableSurface needs to associate its surface, so this call has
// to come first.
void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (Pdev* p = Valid(dhpdev)) {
    p->hdev = hdev;
    Log(p, "CompletePDEV");
  }
}

void DisablePDEV(DHPDEV dhpdev) {
  Pdev* p = Valid(dhpdev);
  if (!p) return;
  Log(p, "DisablePDEV");
  // Covers a device that goes away with its output still bound. After a hand-over by ResetPDEV the
  // old device's Output is empty, so nothing is released twice.
  if (p->out.module) ReleaseOutput(p);
  if (p->palette) EngDeletePalette(p->palette);
  p->head = p->tail = 0;
  delete p;
}

BOOL ResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  Pdev* o = Valid(oldPdev);
  Pdev* n = Valid(newPdev);
  if (!o || !n) return FALSE;
  Log(o, "ResetPDEV to " + std::to_string(n->id));
  // Without a started document there is no output, job or page count to carry over.
  if (!(o->flags & kDocStarted)) return TRUE;
  // Page numbers run on across the change of device instead of starting again at 1.
  n->pageCount = o->pageCount;
  o->flags |= kHandedOver;
  // On the new device kHandedOver makes StartDoc keep the output already bound and makes StartPage
  // write the job record again.
  n->flags |= kHandedOver | kDocStarted;
  n->jobId = o->jobId;
  // Must run before the Output moves. Afterwards the old device has no output, and WriteBytes
  // would drop the pending lines.
  if (!FlushPage(o)) return FALSE;
  n->out = std::move(o->out);
  // The move copies plain handles and leaves them in the source, so the old device is reset here
  // to keep it from releasing the output the new one now uses.
  o->out = Output{};
  n->jobName = o->jobName;
  return TRUE;
}

// ---- Surfaces and banding ----

HSURF EnableSurface(DHPDEV dhpdev) {
  Pdev* p = Valid(dhpdev);
  if (!p) return nullptr;
  if (p->raster) {
    // Bytes per one-bit row, rounded up to 32 bits: a width of 4961 gives 156 * 4 = 624.
    LONG stride = ((p->width + 31) / 32) * 4;
    // Aims at a band of about 307200 bytes, in multiples of 32 rows. With a stride of 624: 307200
    // / 624 = 492, rounded down to 480, plus 32 is 512 rows. The extra 32 keeps the height above
    // zero, and a short page caps it.
    LONG h = std::min<LONG>(307200 / stride / 32 * 32 + 32, p->height);
    p->surface = reinterpret_cast<HSURF>(EngCreateBitmap(SIZEL{p->width, h}, 0, BMF_1BPP, BMF_TOPDOWN, nullptr));
    // Marking the surface is what makes the engine call StartBanding and NextBand. If either step
    // fails the bitmap is deleted and null is returned.
    if (p->surface && (!EngMarkBandingSurface(p->surface) || !EngAssociateSurface(p->surface, p->hdev, kRasterHooks))) {
      EngDeleteSurface(p->surface);
      p->surface = nullptr;
    }
    Log(p, "EnableSurface band " + std::to_string(p->width) + "x" + std::to_string(h));
  } else {
    // No bitmap stands behind this surface; drawing arrives through the hooks alone.
    p->surface = EngCreateDeviceSurface(p, SIZEL{p->width, p->height}, BMF_1BPP);
    if (p->surface && !EngAssociateSurface(p->surface, p->hdev, kVectorHooks)) {
      EngDeleteSurface(p->surface);
      p->surface = nullptr;
    }
    Log(p, "EnableSurface device");
  }
  return p->surface;
}

void DisableSurface(DHPDEV dhpdev) {
  if (Pdev* p = Valid(dhpdev)) {
    Log(p, "DisableSurface");
    if (p->surface) EngDeleteSurface(p->surface);
    p->surface = nullptr;
  }
}

// One bits are white. lDelta is negative for a bottom-up bitmap, hence the signed row offset and
// the absolute length.
void FillWhite(SURFOBJ* pso) {
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y)
    std::memset(static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta, 0xFF,
                static_cast<std::size_t>(std::abs(pso->lDelta)));
}

// Black pixels (0 bits) of the band within the page width: a row's whole
// bytes counted eight pixels at a time, then the leading bits of its last
// byte (the first pixel is a byte's high bit).
std::uint64_t Ink(SURFOBJ* pso) {
  std::uint64_t ink = 0;
  const LONG wholeBytes = pso->sizlBitmap.cx / 8;
  const int lastBits = static_cast<int>(pso->sizlBitmap.cx % 8);
  // Keeps the leading lastBits bits. For a width of 4961 there are 620 whole bytes and 1 bit left:
  // 0xFF00 >> 1 is 0x7F80, whose low byte is 0x80.
  const unsigned lastMask = (0xFF00u >> lastBits) & 0xFFu;
  for (LONG y = 0; y < pso->sizlBitmap.cy; ++y) {
    const BYTE* row = static_cast<const BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
    // The cast back to BYTE matters: ~ works on an int, and its upper 24 bits would otherwise be
    // counted as black pixels.
    for (LONG b = 0; b < wholeBytes; ++b) ink += static_cast<unsigned>(std::popcount(static_cast<BYTE>(~row[b])));
    if (lastBits != 0) ink += static_cast<unsigned>(std::popcount(static_cast<unsigned>(~row[wholeBytes]) & lastMask));
  }
  return ink;
}

BOOL SendPage(SURFOBJ* pso);

// Starts a page at the top band. The bitmap is whitened because it still holds whatever was drawn
// on it before.
BOOL StartBanding(SURFOBJ* pso, POINTL* origin) {
  Pdev* p = Valid(pso);
  if (!p || !origin) return FALSE;
  Log(p, "StartBanding");
  p->band = POINTL{0, 0};
  p->bandCount = 0;
  *origin = p->band;
  FillWhite(pso);
  return TRUE;
}

BOOL NextBand(SURFOBJ* pso, POINTL* origin) {
  Pdev* p = Valid(pso);
  if (!p || !origin) return FALSE;
  // Called when the engine has finished drawing a band: it records that band, clears the bitmap
  // and names the next one.
  ++p->bandCount;
  LONG bottom = p->band.y + pso->sizlBitmap.cy;
  // A next origin of -1,-1 tells the engine the page is done. With a height of 7016 and bands of
  // 512 rows, the band at 6656 ends at 7168, past the page, so it is the fourteenth and last.
  POINTL next = bottom > p->height ? POINTL{-1, -1} : POINTL{p->band.x, bottom};
  // Has to be counted before FillWhite below wipes the band.
  std::string line = "band " + std::to_string(p->band.y) + " ink=" + std::to_string(Ink(pso));
  // Cuts off the leading "band ", which only the page buffer's line carries.
  Log(p, "NextBand " + line.substr(5));
  if (!(p->flags & kOutputFailed)) p->page += line + "\n";
  FillWhite(pso);
  p->band = next;
  *origin = next;
  // The engine does not call SendPage itself for a banding surface, so the last band ends the page
  // here.
  return next.x == -1 && next.y == -1 ? SendPage(pso) : TRUE;
}

// ---- Document and pages ----

BOOL StartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
  Pdev* p = Valid(pso);
  if (!p) return FALSE;
  std::string name = docName ? plat::Narrow(docName) : std::string();
  Log(p, "StartDoc job=" + std::to_string(jobId) + " " + name);
  if (jobId) p->jobId = jobId;
  // After a hand-over the output, page count and job name came from the old device, and binding
  // again would lose them.
  if (!(p->flags & kHandedOver)) {
    if (!BindOutput(p)) {
      // Saved first, because the calls made while releasing may change the last error.
      DWORD error = GetLastError();
      ReleaseOutput(p);
      SetLastError(error ? error : ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    p->pageCount = 0;
    p->flags &= ~kPageOpen;
    p->jobName = name;
  }
  p->flags |= kDocStarted;
  return TRUE;
}

BOOL StartPage(SURFOBJ* pso) {
  Pdev* p = Valid(pso);
  if (!p) return FALSE;
  Log(p, "StartPage");
  OutputCall(p, FilterSlot::StartPage, kOutputStartPage);
  if (p->flags & kOutputFailed) {
    SetLastError(ERROR_WRITE_FAULT);
    return FALSE;
  }
  // A repeated StartPage for a page still open succeeds without writing its records or counting it
  // again.
  if (p->flags & kPageOpen) return TRUE;
  p->flags |= kPageOpen;
  ++p->pageCount;
  // The job record goes out before the first page and again before the first page after a
  // hand-over. Clearing kHandedOver keeps it from being repeated on later pages.
  if (p->pageCount == 1 || (p->flags & kHandedOver)) {
    p->flags &= ~kHandedOver;
    p->page.clear();
    if (!WriteText(p, kTagJob, "@PJL JOB\r\n")) return FALSE;
    // The name, cut to 232 characters, is sent only with page 1, so a device that takes over in
    // mid-document does not repeat it.
    if (p->pageCount == 1 && !p->jobName.empty() &&
        !WriteText(p, kTagJob, "@PJL SET JOBNAME = \"" + p->jobName.substr(0, 232) + "\"\r\n"))
      return FALSE;
  }
  std::string n = std::to_string(p->pageCount);
  if (!WriteText(p, kTagPageStart, "@PJL PAGE = " + n + "\r\n") || !WriteText(p, kTagEmpty, "")) return FALSE;
  // Comes after the clear above, so it precedes the page's drawing lines in the buffer.
  p->page += "page " + n + " " + std::to_string(p->width) + "x" + std::to_string(p->height) + "\n";
  return TRUE;
}

BOOL SendPage(SURFOBJ* pso) {
  Pdev* p = Valid(pso);
  if (!p) return FALSE;
  Log(p, "SendPage");
  // A filter's EndPage reports a result and can stop the page before its bytes are written; the
  // DLL's export has none to check.
  if (p->out.filter && !ReadFilterSlot<PFN_FilterEndPage>(p->out.table, FilterSlot::EndPage)(p->out.filterHandle))
    return FALSE;
  if (!p->out.filter) OutputCall(p, FilterSlot::EndPage, kOutputEndPage);
  p->page += "end\n";
  if (!FlushPage(p) || !WriteText(p, kTagPageEnd, "@PJL EOP = " + std::to_string(p->pageCount) + "\r\n")) return FALSE;
  // A page that no StartPage opened is counted here instead, so the numbering still moves on.
  if (!(p->flags & kPageOpen)) ++p->pageCount;
  p->flags &= ~kPageOpen;
  return TRUE;
}

BOOL EndDoc(SURFOBJ* pso, FLONG fl) {
  Pdev* p = Valid(pso);
  if (!p) return FALSE;
  Log(p, "EndDoc " + std::to_string(fl));
  ReleaseOutput(p);
  // With both flags gone, the next StartDoc binds a new output and ResetPDEV has nothing to hand
  // over.
  p->flags &= ~(kHandedOver | kDocStarted);
  return TRUE;
}

// ---- Escapes ----

ULONG Escape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG, PVOID) {
  Pdev* p = Valid(pso);
  if (!p) return 0;
  std::string line = "Escape " + std::to_string(iEsc) + " in=" + std::to_string(cjIn);
  switch (iEsc) {
    case QUERYESCSUPPORT: {
      ULONG asked = 0;
      // A null or short input leaves the missing bytes zero.
      if (pvIn) std::memcpy(&asked, pvIn, std::min<ULONG>(cjIn, 4));
      Log(p, line);
      return asked == QUERYESCSUPPORT || asked == PASSTHROUGH || asked == 122;
    }
    case PASSTHROUGH: {
      WORD count = 0;
      if (pvIn && cjIn >= 2) std::memcpy(&count, pvIn, 2);
      // The input is a 16-bit count followed by the data. The count is held to the bytes really
      // there: a count of 10 with cjIn of 6 becomes 4.
      count = static_cast<WORD>(std::min<ULONG>(count, cjIn >= 2 ? cjIn - 2 : 0));
      Log(p, line + " bytes=" + std::to_string(count));
      // Sends the lines recorded so far first, so the raw bytes keep their place among the drawing
      // calls. Later drawing goes into a further page record.
      if (!FlushPage(p)) return 0xFFFFFFFF;
      return WriteBytes(p, static_cast<BYTE*>(pvIn) + 2, count) ? count : 0xFFFFFFFF;
    }
    case 122: {
      // Row by row up to the table's end row; ids are not compared.
      std::size_t rows = pvIn ? std::min<std::size_t>(cjIn / sizeof(EscapeRow), 3) : 0;
      {
        // The lock is dropped before Log, so the two mutexes are never held together.
        std::lock_guard<std::mutex> lock(g_escapeMutex);
        for (std::size_t i = 0; i < rows; ++i) {
          EscapeRow in;
          // Copied into a local first, since the caller's buffer need not be aligned for the
          // structure.
          std::memcpy(&in, static_cast<BYTE*>(pvIn) + i * sizeof(EscapeRow), sizeof in);
          std::memcpy(g_escapeRows[i].text, in.text, sizeof in.text);
          // Ends the text even when the caller filled all 261 units; ToUtf8 below gets no length.
          g_escapeRows[i].text[260] = 0;
        }
        for (std::size_t i = 0; i < rows; ++i) line += " " + std::to_string(g_escapeRows[i].id) + ":" + plat::ToUtf8(g_escapeRows[i].text);
      }
      Log(p, line);
      return 1;
    }
    default:
      Log(p, line);
      return 0;
  }
}

// ---- Drawing ----

std::string Hex(ULONG v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

std::string XlateText(XLATEOBJ* xlo) {
  return xlo ? " xlate=" + std::to_string(xlo->cEntries) + "/" + Hex(xlo->flXlate) : "";
}

// A brush as a drawing call sees it; a pattern brush is realised here, as a
// driver does before it reads one.
std::string BrushText(BRUSHOBJ* pbo) {
  if (!pbo) return "";
  std::string s = pbo->iSolidColor == 0xFFFFFFFFu ? " brush=pattern" : " brush=" + Hex(pbo->iSolidColor);
  // The engine answers this by calling RealizeBrush when the brush has no realisation yet, so its
  // log line comes before that of the drawing call. Null means the realisation failed.
  if (pbo->iSolidColor == 0xFFFFFFFFu && !BRUSHOBJ_pvGetRbrush(pbo)) s += " unrealised";
  if (pbo->flColorType) s += " colortype=" + Hex(pbo->flColorType);
  return s;
}

std::string FloatText(FLOATL v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

std::string LineText(LINEATTRS* la) {
  if (!la) return " la=none";
  // Widths and style lengths are unions: floats for a geometric line, integers for a cosmetic one.
  // This flag decides which member is read.
  bool geometric = la->fl & LA_GEOMETRIC;
  std::string s = " fl=" + Hex(la->fl) + " width=" + (geometric ? FloatText(la->elWidth.e) : std::to_string(la->elWidth.l)) +
                  " join=" + std::to_string(la->iJoin) + " cap=" + std::to_string(la->iEndCap) +
                  " miter=" + FloatText(la->eMiterLimit);
  if (la->cstyle && la->pstyle) {
    s += " style=";
    for (ULONG i = 0; i < la->cstyle && i < 64; ++i)
      s += (i ? "," : "") + (geometric ? FloatText(la->pstyle[i].e) : std::to_string(la->pstyle[i].l));
  }
  return s;
}

// The path's records: each one's flags and point count.
std::string PathText(PATHOBJ* ppo) {
  std::string s = " records=";
  // Restarts the enumeration, so the list begins with the first record.
  PATHOBJ_vEnumStart(ppo);
  PATHDATA pd{};
  BOOL more = TRUE;
  for (int n = 0; more && n < 4200; ++n) {
    more = PATHOBJ_bEnum(ppo, &pd);
    // PATHOBJ_bEnum returns FALSE along with the last record, so that record is still added; only
    // an empty last one is left out.
    if (pd.count == 0 && !more) break;
    s += (n ? "," : "") + Hex(pd.flags) + ":" + std::to_string(pd.count);
  }
  return s;
}

std::string XformText(XFORMOBJ* pxo) {
  XFORML m{};
  // The text is left out when there is no transform or the call fails. Only the four matrix terms
  // are listed, not the offsets.
  if (!pxo || XFORMOBJ_iGetXform(pxo, &m) == 0xFFFFFFFFu) return "";
  return " xform=" + FloatText(m.eM11) + "," + FloatText(m.eM12) + "," + FloatText(m.eM21) + "," + FloatText(m.eM22);
}

BOOL RealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo, ULONG iHatch) {
  Pdev* p = Valid(target);
  if (!p || !pbo) return FALSE;
  std::string line = "RealizeBrush hatch=" + (iHatch == 0xFFFFFFFFu ? std::string("none") : std::to_string(iHatch));
  if (pattern)
    line += " format=" + std::to_string(pattern->iBitmapFormat) + " size=" + std::to_string(pattern->sizlBitmap.cx) +
            "x" + std::to_string(pattern->sizlBitmap.cy) + " fj=" + Hex(pattern->fjBitmap);
  if (mask) line += " mask";
  Log(p, line + XlateText(xlo));
  // The 16 bytes are never filled or read here. Their allocation alone makes BRUSHOBJ_pvGetRbrush
  // return non-null, which is what BrushText tests.
  return BRUSHOBJ_pvAllocRbrush(pbo, 16) != nullptr;
}

// The iUniq values of the complex clips noted since the last reset, in the
// order first met: a clip is noted by its place here, so that the notes say
// which calls got the same region whatever numbers GDI handed out.
std::vector<ULONG> g_clipUniqs;

// Notes the kind of clip object a drawing call got, and for a complex one
// which region it is ("uniq=0" when its iUniq is 0: not to be kept).
void NoteClip(const char* call, const CLIPOBJ* pco) {
  const char* kind = !pco                             ? "null"
                     : pco->iDComplexity == DC_TRIVIAL ? "trivial"
                     : pco->iDComplexity == DC_RECT    ? "rect"
                                                       : "complex";
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_clips += std::string(call) + " " + kind;
  if (pco && pco->iDComplexity == DC_COMPLEX) {
    // Regions count from 1 in the order first met, so iUniq values of 57, 90 and 57 are noted as
    // 1, 2 and 1.
    std::size_t region = 0;
    if (pco->iUniq != 0) {
      auto at = std::find(g_clipUniqs.begin(), g_clipUniqs.end(), pco->iUniq);
      // insert may reallocate, so its returned iterator replaces the old one before the place is
      // computed.
      if (at == g_clipUniqs.end()) at = g_clipUniqs.insert(at, pco->iUniq);
      region = static_cast<std::size_t>(at - g_clipUniqs.begin()) + 1;
    }
    g_clips += " uniq=" + std::to_string(region);
  }
  g_clips += "\n";
}

// Raster calls arrive relative to the band, so a top of 10 in the band at 512 is recorded as 522.
// Vector coordinates are page coordinates already.
POINTL BandShift(const Pdev* p) { return p->raster ? p->band : POINTL{0, 0}; }

BOOL BitBlt(SURFOBJ* trg, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* prcl, POINTL* pptlSrc,
            POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  Pdev* p = Valid(trg);
  if (!p || !prcl) return FALSE;
  NoteClip("BitBlt", pco);
  char rop[16];
  std::snprintf(rop, sizeof rop, "%04X", rop4);
  Detail(p, "BitBlt rop=" + std::string(rop) + (src ? " source=" + std::to_string(src->iBitmapFormat) : "") +
                (mask ? " mask" : "") + XlateText(xlo) + BrushText(pbo));
  if (!Record(p, "BitBlt " + Rect(*prcl, BandShift(p)) + " rop=" + rop + (src ? " source" : ""))) return FALSE;
  // The bitmap and text hooks share this pattern: note the clip, add details, record the line,
  // then let the engine paint a raster band. The engine call is what puts pixels there for Ink to
  // count; a vector page needs only the record.
  return p->raster ? EngBitBlt(trg, src, mask, pco, xlo, prcl, pptlSrc, pptlMask, pbo, pptlBrush, rop4) : TRUE;
}

// Copies onto the device surface, or (reading back) from it into a bitmap.
BOOL CopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* prcl, POINTL* pptlSrc) {
  // Only surfaces of this device carry a dhpdev, so a plain destination with a device source means
  // a read-back, and the device is found through the source.
  bool readBack = dst && !dst->dhpdev && src && src->dhpdev;
  Pdev* p = Valid(readBack ? src : dst);
  if (!p || !prcl || !src) return FALSE;
  NoteClip("CopyBits", pco);
  if (readBack) {
    POINTL from = pptlSrc ? *pptlSrc : POINTL{0, 0};
    // The destination's size placed at the source origin: a destination of 10 10 30 20 read from
    // 5,5 is recorded as 5 5 25 15.
    RECTL read{from.x, from.y, from.x + prcl->right - prcl->left, from.y + prcl->bottom - prcl->top};
    return Record(p, "CopyBits from " + Rect(read, BandShift(p))) &&
           (!p->raster || EngCopyBits(dst, src, pco, xlo, prcl, pptlSrc));
  }
  Detail(p, "CopyBits source=" + std::to_string(src->iBitmapFormat) + " size=" + std::to_string(src->sizlBitmap.cx) +
                "x" + std::to_string(src->sizlBitmap.cy) + XlateText(xlo) +
                (pco && pco->iDComplexity != DC_TRIVIAL ? " clip=" + Rect(pco->rclBounds, POINTL{0, 0}) : ""));
  return Record(p, "CopyBits " + Rect(*prcl, BandShift(p))) &&
         (!p->raster || EngCopyBits(dst, src, pco, xlo, prcl, pptlSrc));
}

BOOL StretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo, COLORADJUSTMENT* pca,
                POINTL* htOrg, RECTL* prclDst, RECTL* prclSrc, POINTL* pptlMask, ULONG mode) {
  Pdev* p = Valid(dst);
  if (!p || !prclDst || !prclSrc) return FALSE;
  NoteClip("StretchBlt", pco);
  Detail(p, "StretchBlt source=" + std::to_string(src ? src->iBitmapFormat : 0) + (mask ? " mask" : "") +
                XlateText(xlo));
  // The source rectangle gets no band shift, as it is in the source bitmap's own coordinates.
  if (!Record(p, "StretchBlt " + Rect(*prclDst, BandShift(p)) + " from " + Rect(*prclSrc, POINTL{0, 0}) +
                     " mode=" + std::to_string(mode)))
    return FALSE;
  return p->raster ? EngStretchBlt(dst, src, mask, pco, xlo, pca, htOrg, prclDst, prclSrc, pptlMask, mode) : TRUE;
}

BOOL TextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
             BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  Pdev* p = Valid(pso);
  if (!p || !pstro) return FALSE;
  NoteClip("TextOut", pco);
  // pgp is null when the glyphs are not all supplied at once; the position is then taken as 0,0.
  POINTL at = pstro->cGlyphs && pstro->pgp ? pstro->pgp[0].ptl : POINTL{0, 0};
  POINTL shift = BandShift(p);
  std::string extras;
  // The list ends with an all-zero rectangle. The size check bounds the text for a long list.
  for (const RECTL* r = prclExtra; r && (r->left || r->top || r->right || r->bottom) && extras.size() < 512; ++r)
    extras += " extra=" + Rect(*r, shift);
  Detail(p, "TextOut font=" + std::to_string(pfo ? pfo->iUniq : 0) + " face=" + std::to_string(pfo ? pfo->iFace : 0) +
                " accel=" + Hex(pstro->flAccel) + " inc=" + std::to_string(pstro->ulCharInc) + " mix=" + Hex(mix) +
                (prclOpaque ? " opaque=" + Rect(*prclOpaque, shift) : "") +
                (pboOpaque ? " bg=" + Hex(pboOpaque->iSolidColor) : "") + extras + BrushText(pboFore));
  if (!Record(p, "TextOut " + std::to_string(pstro->cGlyphs) + " glyphs at " + std::to_string(at.x + shift.x) + "," +
                     std::to_string(at.y + shift.y)))
    return FALSE;
  return p->raster ? EngTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix) : TRUE;
}

std::string PathLine(const char* call, PATHOBJ* ppo, BRUSHOBJ* pbo) {
  RECTFX b{};
  PATHOBJ_vGetBounds(ppo, &b);
  char buf[128];
  // Path bounds are in 28.4 fixed point, so dividing by 16 gives whole pixels: 168, which is 10.5,
  // becomes 10. No band shift is needed, because the path calls are hooked for vector pages only.
  std::snprintf(buf, sizeof buf, "%s %d %d %d %d color=%u", call, b.xLeft / 16, b.yTop / 16, b.xRight / 16,
                b.yBottom / 16, pbo ? pbo->iSolidColor : 0u);
  return buf;
}

BOOL StrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, POINTL*, LINEATTRS* la, MIX mix) {
  Pdev* p = Valid(pso);
  if (!p || !ppo) return FALSE;
  NoteClip("StrokePath", pco);
  Detail(p, "StrokePath mix=" + Hex(mix) + LineText(la) + XformText(pxo) + PathText(ppo) + BrushText(pbo));
  // Needs no engine call after the record, unlike BitBlt, since raster surfaces do not hook paths.
  return Record(p, PathLine("StrokePath", ppo, pbo));
}

BOOL FillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL*, MIX mix, FLONG options) {
  Pdev* p = Valid(pso);
  if (!p || !ppo) return FALSE;
  NoteClip("FillPath", pco);
  Detail(p, "FillPath mix=" + Hex(mix) + " mode=" + std::to_string(options) + PathText(ppo) + BrushText(pbo));
  return Record(p, PathLine("FillPath", ppo, pbo));
}

BOOL StrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo, LINEATTRS* la,
                       BRUSHOBJ* pboFill, POINTL*, MIX mix, FLONG options) {
  Pdev* p = Valid(pso);
  if (!p || !ppo) return FALSE;
  NoteClip("StrokeAndFillPath", pco);
  Detail(p, "StrokeAndFillPath mix=" + Hex(mix) + " mode=" + std::to_string(options) + LineText(la) + XformText(pxo) +
                PathText(ppo) + BrushText(pboFill));
  // The line carries the stroke brush's colour; the fill brush appears only in the details.
  return Record(p, PathLine("StrokeAndFillPath", ppo, pbo));
}

// The hook table, in an order of its own: the engine finds hooks by index.
const DRVFN kHooks[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(EnablePDEV)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(DisablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(CompletePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(ResetPDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(DisableSurface)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(SendPage)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(EndDoc)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(StartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(NextBand)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(BitBlt)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(StretchBlt)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(StrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(FillPath)},
    {INDEX_DrvStrokeAndFillPath, reinterpret_cast<PFN>(StrokeAndFillPath)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(Escape)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(CopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(TextOut)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(RealizeBrush)},
};

}  // namespace

KVDL_EXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // Engine versions below 0x30000 are refused before pded is touched.
  if (iEngineVersion <= 0x2FFFF) {
    SetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  if (cj < sizeof(DRVENABLEDATA) || !pded) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  pded->iDriverVersion = 0x30101;
  pded->c = static_cast<ULONG>(std::size(kHooks));
  // The engine gets a pointer, not a copy; the table is static and lasts as long as the module.
  // Its casts hide the function types, so a changed hook signature must be checked by hand against
  // the DDI.
  pded->pdrvfn = const_cast<DRVFN*>(kHooks);
  return TRUE;
}

// Nothing to free here, since each device is deleted by its own DisablePDEV.
KVDL_EXPORT void DrvDisableDriver() {}

// The returned text stays valid until the next call of this function, which rewrites the copy; the
// other two readers work the same way.
KVDL_EXPORT const char* RecDriverLog() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logCopy = g_log;
  return g_logCopy.c_str();
}

KVDL_EXPORT const char* RecDriverDetails() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_detailsCopy = g_details;
  return g_detailsCopy.c_str();
}

KVDL_EXPORT const char* RecDriverClips() {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_clipsCopy = g_clips;
  return g_clipsCopy.c_str();
}

KVDL_EXPORT void RecDriverReset() {
  {
    // The reader copies are left alone, so text already returned stays readable. Device ids start
    // again at 1, while devices still alive keep theirs.
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_log.clear();
    g_details.clear();
    g_clips.clear();
    g_clipUniqs.clear();
    g_devices = 0;
  }
  std::lock_guard<std::mutex> lock(g_escapeMutex);
  // Only the texts are cleared; the ids and string ids are fixed.
  for (auto& row : g_escapeRows) std::memset(row.text, 0, sizeof row.text);
}

// Lets a test put its own marks between the driver's lines, under device id 0.
KVDL_EXPORT void RecDriverNote(const char* text) {
  if (text) Log(nullptr, text);
}

KVDL_EXPORT std::size_t RecDriverEscapeRows(void* out, std::size_t size) {
  std::lock_guard<std::mutex> lock(g_escapeMutex);
  // At most the whole table, 4 * 526 = 2104 bytes with the end row. A smaller size cuts it short,
  // and a null out gives the count without copying.
  std::size_t n = std::min(size, sizeof g_escapeRows);
  if (out) std::memcpy(out, g_escapeRows, n);
  return n;
}

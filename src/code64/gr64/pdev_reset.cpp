// ResetDC within a document: the new device record continues the old one's
// document with its page count, job id, output binding and job name.
#include <cstring>

#include "code64/gr64/doc_settings.h"
#include "code64/gr64/gr_stream.h"
#include "code64/gr64/gr_text.h"

namespace {

// Moves the output binding; the old record forgets it, so that nothing it
// does later reaches the output the new record now owns.
void HandOverOutput(GrPdev* from, GrPdev* to) {
  GrOutputStream& a = from->stream;
  GrOutputStream& b = to->stream;
  b.outputModule = a.outputModule;
  b.outputHandle = a.outputHandle;
  b.writeFunction = a.writeFunction;
  b.libraryWrite = a.libraryWrite;
  b.pendingBytes = a.pendingBytes;
  b.recordCount = a.recordCount;
  to->filtersPresent = from->filtersPresent;
  to->filterInterface = from->filterInterface;
  to->filterGetInterface = from->filterGetInterface;
  to->filterDisposeInterface = from->filterDisposeInterface;
  a.outputModule = nullptr;
  a.outputHandle = 0;
  a.writeFunction = nullptr;
  a.libraryWrite = nullptr;
  from->filterInterface = nullptr;
  from->filterGetInterface = nullptr;
  from->filterDisposeInterface = nullptr;
}

}  // namespace

BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) {
  GrPdev* from = GrAcceptPdev(oldPdev);
  GrPdev* to = from ? GrAcceptPdev(newPdev) : nullptr;
  if (!to) return FALSE;
  if (!(from->flags & GrFlagDocStarted)) return TRUE;

  to->pageCount = from->pageCount;
  from->flags |= GrFlagHandedOver;
  to->flags |= GrFlagHandedOver | GrFlagDocStarted;
  to->jobId = from->jobId;
  if (!CmdFlushPageBuffer(&from->stream)) return FALSE;
  CmdResetPageBuffer(&to->stream);
  HandOverOutput(from, to);
  // The counters went over with the output; the new buffer starts empty.
  to->stream.pendingBytes = 0;
  to->stream.recordCount = 0;

  if (from->jobName && from->jobNameLength > 0) {
    auto n = static_cast<std::size_t>(from->jobNameLength);
    auto* name = static_cast<char*>(GrPoolAlloc(to->pool, n + 1));
    if (name) {
      std::memcpy(name, from->jobName, n);
      name[n] = '\0';
      to->jobName = name;
      to->jobNameLength = from->jobNameLength;
    }
  }
  to->colorTransform = from->colorTransform;
  to->colorProfile = from->colorProfile;
  // A raster job keeps its owner and login fields across the reset.
  if (to->rasterMode) JobCopyJobControlItems(to->settings, from->settings);
  // The old record's downloaded glyphs end with it; the new record goes on
  // from the generation the clear started.
  GrGlyphCacheClear(from);
  to->glyphGeneration = from->glyphGeneration;
  // With take-over the new DEVMODE copy keeps the old job-level settings;
  // the new record's context keeps the application's new DEVMODE.
  to->takeOver = from->takeOver;
  if (to->takeOver && JobCarryOverDevmode(from->devmode, to->devmode)) {
    to->passThrough = from->passThrough;
    to->prnMethod = from->prnMethod;
  }
  return TRUE;
}

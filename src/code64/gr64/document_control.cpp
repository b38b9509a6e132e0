// The document and page hooks: which job-stream records go out, in which
// order, and when the output hears of a document and of its pages.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "code64/gr64/doc_settings.h"
#include "code64/gr64/gr_draw.h"
#include "code64/gr64/gr_items.h"
#include "code64/gr64/gr_records.h"
#include "code64/gr64/gr_stream.h"
#include "code64/gr64/gr_text.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/context/ini_access.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/model/model_caps.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "code64/settings/pjl/pjl_text.h"
#include "platform/text/text.h"

namespace {

// Items of the notification line and of the DEVMODE record's gate.

// kdmFrontFunc bits of the two fit extensions whose output paper the DEVMODE
// record shows as the user chose it.
constexpr std::uint64_t kFrontFuncA4Fit = 0x8;
constexpr std::uint64_t kFrontFuncFit = 0x20;

constexpr char kJobNamePrefix[] = "@PJL SET JOBNAME = \"";
constexpr char kJobNameSuffix[] = "\"\r\n";
// Trail bytes of the double-byte code pages are never below this.
constexpr BYTE kMinTrailByte = 0x40;

std::uint64_t Item(GrPdev* pdev, std::uint16_t id) { return CtxGetItemValue(pdev->settings, id); }

bool PassThroughPage(const GrPdev* pdev) { return pdev->passThrough && pdev->pageCount == 1; }

void StoreHeader(std::uint8_t* p, GrTag tag, std::uint32_t length) {
  p[0] = static_cast<std::uint8_t>(tag);
  p[1] = p[2] = p[3] = 0;
  std::memcpy(p + 4, &length, 4);
}

// Header and payload; either write failing fails the record.
int WriteRecord(GrOutputStream* s, GrTag tag, const void* payload, std::uint32_t length) {
  std::uint8_t header[kGrRecordHeaderBytes];
  StoreHeader(header, tag, length);
  if (!SplWriteBytes(s, header, sizeof header)) return 0;
  return length == 0 || SplWriteBytes(s, payload, length);
}

void FreeJobName(GrPdev* pdev) {
  if (pdev->jobName) GrPoolFree(pdev->pool, pdev->jobName);
  pdev->jobName = nullptr;
  pdev->jobNameLength = 0;
}

// The name the spooler keeps for the job, when EMF spooling renamed it.
// Null when there is none; the block is the caller's to free.
BYTE* SpoolerJobInfo(GrPdev* pdev) {
  DWORD need = 0;
  GetJobW(pdev->printer, pdev->jobId, 2, nullptr, 0, &need);
  if (need < sizeof(JOB_INFO_2W)) return nullptr;
  auto* info = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, need));
  if (info && GetJobW(pdev->printer, pdev->jobId, 2, info, need, &need)) return info;
  if (info) GrPoolFree(pdev->pool, info);
  return nullptr;
}

// The document name in the ANSI code page, kept in a pool block.
void KeepJobName(GrPdev* pdev, const WCHAR* name) {
  BYTE* info = pdev->emfSpool ? SpoolerJobInfo(pdev) : nullptr;
  if (info) {
    const WCHAR* spooled = reinterpret_cast<JOB_INFO_2W*>(info)->pDocument;
    if (spooled && spooled[0]) name = spooled;
  }
  if (name && name[0]) {
    ULONG units = GrWideLength(name);
    // Worst case two bytes a unit.
    std::size_t capacity = std::size_t{units} * 2;
    auto* buffer = static_cast<char*>(GrPoolAlloc(pdev->pool, capacity + 1));
    if (buffer) {
      ULONG n = GrUnicodeToAnsi(buffer, static_cast<ULONG>(capacity), name, units * sizeof(WCHAR), kGrAnsiMode);
      buffer[n] = '\0';
      FreeJobName(pdev);
      pdev->jobName = buffer;
      pdev->jobNameLength = static_cast<std::int16_t>(std::min<ULONG>(n, 0x7FFF));
    }
  }
  if (info) GrPoolFree(pdev->pool, info);
}

int WriteJobNameLine(GrPdev* pdev) {
  char line[kGrJobNameLineMax];
  std::size_t n = GrMakeJobNameLine(pdev->jobName, static_cast<std::size_t>(pdev->jobNameLength), line);
  return WriteRecord(&pdev->stream, GrTag::JobStart, line, static_cast<std::uint32_t>(n));
}

int WriteNotificationLine(GrPdev* pdev) {
  char line[kGrNotificationLineBytes + 1];
  GrMakeNotificationLine(pdev->settings, line);
  return WriteRecord(&pdev->stream, GrTag::JobStart, line, kGrNotificationLineBytes);
}

// The DEVMODE part of the settings block, from a copy whose secret items
// are zeroed: the spool file is readable by others.
int WriteDevmodeRecord(GrPdev* pdev) {
  const BYTE* block = pdev->settings ? pdev->settings->block : nullptr;
  if (!block) return 0;
  std::uint32_t length = DmGetTotalSize();
  auto* copy = static_cast<BYTE*>(GrPoolAlloc(pdev->pool, length));
  if (!copy) return 0;
  std::memcpy(copy, block, length);
  CtxClearSecretItems(pdev->settings, copy, length);
  int ok = WriteRecord(&pdev->stream, GrTag::Devmode, copy, length);
  GrPoolFree(pdev->pool, copy);
  return ok;
}

// The DEVMODE record shows the output paper the user chose; the automatic
// paper is resolved again for the pages after it.
int WriteDevmodeWithChosenPaper(GrPdev* pdev) {
  SettingsContext* ctx = pdev->settings;
  std::uint64_t front = Item(pdev, item::kdmFrontFunc);
  if (front & kFrontFuncA4Fit) JobRestoreOutPaper(ctx, pdev->outPaper);
  if (front & kFrontFuncFit) JobRestoreOutPaperFit(ctx, pdev->outPaper);
  if (!WriteDevmodeRecord(pdev)) return 0;
  if (pdev->outPaper[GrOutPaperA4Fit].inUse) {
    JobResolveAutoOutPaper(ctx, pdev->outPaper);
    pdev->outPaper[GrOutPaperA4Fit].inUse = 0;
  }
  if (pdev->outPaper[GrOutPaperFit].inUse) {
    JobResolveAutoOutPaperFit(ctx, pdev->outPaper);
    pdev->outPaper[GrOutPaperFit].inUse = 0;
  }
  return 1;
}

// The printing method the settings ini holds now; a change since the
// DEVMODE was made takes the settings through the merge again.
int RecheckPrintingMethod(GrPdev* pdev) {
  SettingsContext* ctx = pdev->settings;
  SettingsItem* item = nullptr;
  std::uint64_t value = CtxGetItemValue(ctx, item::kdmPrnMethod, &item);
  if (!item || !item->iniKey) return 1;
  UINT stored = IniGetInt(CtxGetPrinterName(ctx), item->iniKey, 0, CtxGetSettingsIniPath(ctx));
  if (stored == value) return 1;
  return DmMergePrivate(ctx, nullptr, kGrDocMergeFlags);
}

// The job's header records at its first page, or again after a reset.
int WriteJobHeader(GrPdev* pdev) {
  bool first = pdev->pageCount == 1;
  pdev->flags &= ~GrFlagHandedOver;
  CmdResetPageBuffer(&pdev->stream);
  if (!SplWriteJobStart(&pdev->stream, pdev->settings, JobMakeJobStartText)) return 0;
  if (first && pdev->jobName && pdev->jobNameLength > 0 && !WriteJobNameLine(pdev)) return 0;
  if (first && (GrIsItemValueUsable(pdev->settings, item::kdmFunc2SelectJobComplete, 0) ||
                GrIsItemValueUsable(pdev->settings, item::kdmFunc2SelectJobErr, 0)) &&
      !WriteNotificationLine(pdev))
    return 0;
  if (pdev->devmodeRecord && !WriteDevmodeWithChosenPaper(pdev)) return 0;
  return 1;
}

}  // namespace

std::size_t GrMakeJobNameLine(const char* name, std::size_t n, char* out) {
  std::size_t at = sizeof kJobNamePrefix - 1;
  std::memcpy(out, kJobNamePrefix, at);
  // A pair that does not fit whole is left out by the cut; a lead byte that
  // ends the name is left out below.
  const std::size_t end = plat::AnsiCutPoint(std::string_view(name, n), kGrJobNameMaxBytes);
  std::size_t taken = 0;
  while (taken < end) {
    auto c = static_cast<BYTE>(name[taken]);
    if (IsDBCSLeadByte(c)) {
      // A lead byte at the end is left out; a lead byte before a byte that
      // cannot trail it (a quote or a control) is dropped alone, so that
      // byte is still made safe.
      if (taken + 1 >= end) break;
      if (static_cast<BYTE>(name[taken + 1]) < kMinTrailByte) {
        ++taken;
        continue;
      }
      out[at++] = static_cast<char>(c);
      out[at++] = name[taken + 1];
      taken += 2;
      continue;
    }
    out[at++] = c == '"' ? '\'' : (c < 0x20 || c == 0x7F) ? ' ' : static_cast<char>(c);
    ++taken;
  }
  std::memcpy(out + at, kJobNameSuffix, sizeof kJobNameSuffix - 1);
  return at + sizeof kJobNameSuffix - 1;
}

void GrMakeNotificationLine(SettingsContext* ctx, char* out) {
  auto item = [ctx](std::uint16_t id) { return CtxGetItemValue(ctx, id); };
  auto supported = static_cast<std::uint16_t>(item(item::kdmSupportFunc2SelectJobComplete) +
                                              2 * item(item::kdmSupportFunc2SelectJobErr));
  auto chosen =
      static_cast<std::uint16_t>(item(item::kdmFunc2SelectJobComplete) + 2 * item(item::kdmFunc2SelectJobErr));
  std::snprintf(out, kGrNotificationLineBytes + 1, "@PJL COMMENT NOTIFICATION = \"0x%02x\" \r\n",
                (supported & chosen) & 0xFFu);
}

int GrIsItemValueUsable(SettingsContext* context, std::uint16_t itemId, std::uint16_t value) {
  if (!context || !MdlIsItemSupported(context, 0, itemId)) return 0;
  const ItemNode* node = MdlFindItemNode(itemId, context);
  if (!node) return 0;
  return RuleIsDisabled(node, value, context) ? 0 : 1;
}

BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR docName, DWORD jobId) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return FALSE;
  bool handedOver = (pdev->flags & GrFlagHandedOver) != 0;
  // One document a record: a second start before the end would bind a
  // second output over the first, which nothing would ever end.
  if ((pdev->flags & GrFlagDocStarted) && !handedOver) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (jobId) pdev->jobId = jobId;
  // After a reset the DEVMODE copy may hold the old job's settings carried
  // over; the context keeps the application's new DEVMODE, which wins.
  const DEVMODEW* devmode = handedOver ? nullptr : pdev->devmode;
  JobPrepareDocSettings(pdev->settings, devmode, kGrDocMergeFlags, pdev->printer, pdev->jobId, pdev->outPaper);
  pdev->apiUse = static_cast<std::uint32_t>(Item(pdev, item::kdmAPIUseFlag));
  pdev->devmodeRecord = JudgeCoreHook(pdev->settings, item::wdmJudgeHookCore00) != 0;
  if (pdev->apiUse || pdev->devmodeRecord) pdev->reduceImages = 0;
  if (!RecheckPrintingMethod(pdev)) return FALSE;

  if (!handedOver && !GrBindOutput(pdev, pdev->jobId)) return FALSE;
  pdev->flags |= GrFlagDocStarted;
  if (!handedOver) {
    pdev->pageCount = 0;
    pdev->flags &= ~GrFlagPageOpen;
    FreeJobName(pdev);
  }
  KeepJobName(pdev, docName);
  return TRUE;
}

BOOL DrvStartPage(SURFOBJ* pso) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return FALSE;
  pdev->startPageSeen = 1;
  if (pdev->flags & GrFlagOutputFailed) return FALSE;
  // A second start on an open page changes nothing, at the output neither.
  if (pdev->flags & GrFlagPageOpen) return TRUE;
  GrOutputStartPage(pdev);
  pdev->flags |= GrFlagPageOpen;
  ++pdev->pageCount;
  if ((pdev->pageCount == 1 || (pdev->flags & GrFlagHandedOver)) && !WriteJobHeader(pdev)) return FALSE;
  if (!PassThroughPage(pdev) && !SplWritePageStart(&pdev->stream, pdev->settings, JobMakePageStartText)) return FALSE;
  GrClipCacheReset(pdev->clipCache);
  GrInvalidateGraphicsState(pdev);
  if (!PassThroughPage(pdev) && !CmdAddPageStart(pdev)) return FALSE;
  return TRUE;
}

BOOL DrvSendPage(SURFOBJ* pso) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return FALSE;
  // The printer forgets downloaded glyphs at the page end; so does the cache.
  GrGlyphCacheClear(pdev);
  // The output hears the page end before the page's records go out.
  if (!GrOutputEndPage(pdev)) return FALSE;
  if (!PassThroughPage(pdev) && !CmdAddPageEnd(&pdev->stream)) return FALSE;
  if (!CmdFlushPageBuffer(&pdev->stream)) return FALSE;
  if (!PassThroughPage(pdev) && !SplWritePageEnd(&pdev->stream, pdev->settings, JobMakePageEndText)) return FALSE;
  if (!(pdev->flags & GrFlagPageOpen)) ++pdev->pageCount;
  pdev->flags &= ~GrFlagPageOpen;
  return TRUE;
}

BOOL DrvEndDoc(SURFOBJ* pso, FLONG) {
  GrPdev* pdev = GrAcceptSurface(pso);
  if (!pdev) return FALSE;
  GrOutputEndDoc(pdev);
  FreeJobName(pdev);
  pdev->flags &= ~(GrFlagHandedOver | GrFlagDocStarted);
  return TRUE;
}

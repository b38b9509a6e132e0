// The document events of the printer interface DLL.
#include "code64/ui64/entry/document_event.h"

#include "code64/export_guard.h"
#include "code64/ui64/install/install_tests.h"
#include "code64/ui64/pages/job_owner/doc_event_strings.h"
#include "code64/ui64/pages/job_owner/job_owner_doc_start.h"
#include "platform/gdi/printer_dc.h"

namespace {

// The installation check's flag that allows a connection's first-use step.
constexpr std::uint32_t kCheckFirstUse = 1;

void StartDocPre(const DocEventSteps& steps, HANDLE printer, HDC hdc) {
  // The check's answer is dropped, so the texts go out and the mode is read even when the check
  // reports a failure.
  steps.ensureInstalled(printer, kCheckFirstUse, nullptr);
  steps.sendStrings(printer, hdc);
  std::uint32_t mode = 0;
  // Both tests must pass: a read that answers 0 skips the job-owner step whatever it left in mode,
  // and so does a mode of 0.
  if (steps.readAuthMode(printer, &mode) != 0 && mode != 0) steps.jobOwnerStartDoc(printer);
}

void StartPage(const DocEventSteps& steps, HANDLE printer, HDC) {
  steps.ensureInstalled(printer, kCheckFirstUse, nullptr);
}

// The events this DLL handles; a row without a handler needs nothing.
struct DocEventRow {
  int event;
  void (*handle)(const DocEventSteps& steps, HANDLE printer, HDC hdc);
};
// The first matching row ends the search, so an event belongs here once. A null handler still
// answers success, while removing its row would turn the answer into unsupported.
constexpr DocEventRow kDocEvents[] = {
    {DOCUMENTEVENT_CREATEDCPRE, nullptr},
    {DOCUMENTEVENT_CREATEDCPOST, nullptr},
    {DOCUMENTEVENT_STARTDOCPRE, StartDocPre},
    {DOCUMENTEVENT_STARTPAGE, StartPage},
    {DOCUMENTEVENT_STARTDOCPOST, nullptr},
};

constexpr DocEventSteps kDriverSteps = {InstEnsureInstalled, DocEventSendStrings, JobOwnerReadAuthMode,
                                        JobOwnerStartDoc};

}  // namespace

const DocEventSteps& DocEventDriverSteps() { return kDriverSteps; }

int UiDocumentEvent(const DocEventSteps& steps, HANDLE printer, HDC hdc, int iEsc) {
  // For example, 0x00010005 is masked to 5 and runs StartDocPre.
  const int event = iEsc & 0xFFFF;
  for (const DocEventRow& row : kDocEvents) {
    if (row.event != event) continue;
    if (row.handle != nullptr) row.handle(steps, printer, hdc);
    return DOCUMENTEVENT_SUCCESS;
  }
  return DOCUMENTEVENT_UNSUPPORTED;
}

// The unnamed buffer and size parameters are never read, so handlers work from the printer handle
// and device context alone.
KVDL_EXPORT int DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG, PVOID, ULONG, PVOID) {
  return KvdlGuardExport(-1, [&]() -> int {
    return UiDocumentEvent(kDriverSteps, hPrinter, hdc, iEsc);
  });
}

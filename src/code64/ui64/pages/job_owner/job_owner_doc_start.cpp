// The job-owner step at document start.
#include "code64/ui64/pages/job_owner/job_owner_doc_start.h"

#include "code64/settings/context/job_control.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/static_tables.h"

namespace {

// Attribute 9, the authentication user name; bit 0x100 of its property word
// says that the library takes it itself when a document starts.
constexpr std::uint32_t kAttrUserName = 9;
constexpr std::uint32_t kTakesUserName = 0x100;
// The bracket modes around the size request.
constexpr std::uint32_t kRequestMode = 3;

// The library's part of the step on an open connection.
void TellDocumentStart(JobControlInterface* t, std::uint64_t session) {
  if ((JcReadOptionFlags(t, session) & kTakesUserName) == 0) return;
  // Only the size is asked: its answer is not used and nothing is read.
  std::uint32_t needed = 0;
  t->bracket(session, kRequestMode, 0);
  t->getAttribute(session, kAttrUserName, JcKindText, nullptr, 0, &needed);
  t->bracket(session, 0, kRequestMode);
}

}  // namespace

int JobOwnerReadAuthMode(HANDLE printer, std::uint32_t* mode) {
  return PrnGetData(printer, mode, sizeof *mode, u"AuthenticationMode") != 0 ? 1 : 0;
}

void JobOwnerStartDoc(HANDLE printer) {
  if (EnvJobControlOn() == 0 || EnvIsFeatureOn(nullptr, 0) == 0) return;
  JcRunPrinterSession(
      printer, kJcVersions[0],
      [](JobControlInterface* t, std::uint64_t session, void*) { TellDocumentStart(t, session); }, nullptr);
}

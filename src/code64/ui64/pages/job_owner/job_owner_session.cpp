// The job-owner session operations of the UI DLL.
#include "code64/ui64/pages/job_owner/job_owner_session.h"

#include "code64/settings/context/job_control.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/context/static_tables.h"

namespace {

// The dispatcher's answer is not the caller's: a failed connection leaves
// the items as they are.
void Dispatch(SettingsContext* ctx, std::uint32_t operation, std::uint32_t mask) {
  if (ctx != nullptr && EnvJobControlOn() != 0) JcDispatch(ctx, operation, mask);
}

}  // namespace

void JobOwnerOpenSession(SettingsContext* ctx) { Dispatch(ctx, JcOpOpen, 0); }
void JobOwnerCloseSession(SettingsContext* ctx) { Dispatch(ctx, JcOpClose, 0); }
void JobOwnerReadAttributes(SettingsContext* ctx, std::uint32_t mask) { Dispatch(ctx, JcOpSessionRead, mask); }
void JobOwnerWriteAttributes(SettingsContext* ctx, std::uint32_t mask) { Dispatch(ctx, JcOpSessionWrite, mask); }

void JobOwnerInstallSeams() {
  SettingsSeams& seams = CtxSeams();
  seams.jobOwnerOpenSession = JobOwnerOpenSession;
  seams.jobOwnerCloseSession = JobOwnerCloseSession;
  seams.jobOwnerReadAttributes = JobOwnerReadAttributes;
  seams.jobOwnerWriteAttributes = JobOwnerWriteAttributes;
}

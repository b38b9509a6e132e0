// The job settings' seams of the settings core.
#include "code64/settings/jobsettings/jobsettings_seams.h"

#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/device_query.h"
#include "code64/settings/jobsettings/devmode_defaults.h"
#include "code64/settings/context/library_seams.h"
#include "code64/settings/jobsettings/item_sync.h"
#include "code64/settings/jobsettings/job_side.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/presets.h"
#include "code64/settings/jobsettings/public_fields.h"
#include "code64/settings/jobsettings/settings_files.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/value_checks.h"

// Hands the settings core its way into the job settings by storing function pointers in two shared
// tables, the library's build steps and CtxSeams. Some entries are assigned here, the others by
// the install functions of the separate areas, such as DmInstallGeometrySeams for page geometry.
// Code that calls through an entry depends on this having run first.
void JobInstallSeams() {
  // Held by reference: assigning to a copy would leave the library's own table unfilled.
  CtxBuildSeams& steps = CtxLibraryBuildSteps();
  steps.buildDefaultBlock = DmBuildDefault;
  steps.syncOpenItems = SyncOpenItems;
  steps.installModules = UcfInstallModules;
  steps.removeModules = UcfRemoveModules;
  CtxSeams().jobSideCreate = JobSideCreate;
  CtxSeams().jobSideFree = JobSideFree;
  SyncInstallSeams();
  UcfInstallSeams();
  DmInstallCheckSeams();
  DmInstallGeometrySeams();
  DmInstallPublicFieldSeams();
  QstInstallSeams();
  PrsInstallSeams();
  CtxSeams().bidiQueryDeviceInto = BidiQueryDeviceInto;
  CtxSeams().prsLoadDefaultSection = PrsLoadDefaultSection;
  CtxSeams().prsSaveDefaultSection = PrsSaveDefaultSection;
  CtxSeams().lockReadDefaultData = LockReadDefaultData;
  CtxSeams().lockWriteDefaultData = LockWriteDefaultData;
  // The variant without the module command, so enforcement through this seam does not send
  // UcfCmdRememberLocks.
  CtxSeams().lockEnforceLockedValues = LockEnforceLockedValues;
}

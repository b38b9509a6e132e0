// Process attach and detach of the settings library, the same in every DLL
// that links it.
#include "code64/settings/context/context_seams.h"
#include "code64/settings/context/env_locks.h"
#include "code64/settings/jobsettings/page_geometry.h"
#include "code64/settings/jobsettings/ucf_modules.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_seams.h"
#include "code64/settings/pjl/pjl_options.h"

void CtxProcessAttach(CtxLibraryHost host) {
  CtxSetLibraryHost(host);
  EnvInitLocks();
  PjlInstallSeams();
  MdlInstallSeams();
  UcfInstallSeams();
  DmInstallCheckSeams();
  DmInstallGeometrySeams();
}

void CtxProcessDetach() {
  // Parked contexts go while the cache locks still exist.
  CtxPurgeCache(1);
  EnvDeleteLocks();
  MdlFreeModelCache();
}

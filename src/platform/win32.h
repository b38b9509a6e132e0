// Everything the platform stand-in declares: include this where driver code
// calls Windows services. The platform is grouped by service: the kernel's
// basics here (types, last error, memory, handles), text/ (code pages, the
// machine folder and its facts), files/ (file calls and the path cache),
// profile/, registry/, spooler/, sync/ (locks and the test clock),
// security/ (access checks, data protection), modules/ (loader, resources,
// version information), gdi/ (objects and the engine services), ui/ (the
// window system) and player/ (the page player).
#pragma once
#include "platform/types.h"
#include "platform/lasterror.h"
#include "platform/memory.h"
#include "platform/security/dpapi.h"
#include "platform/text/text.h"
#include "platform/text/machine.h"
#include "platform/text/facts.h"
#include "platform/modules/modules.h"
#include "platform/handles.h"
#include "platform/security/security.h"
#include "platform/sync/clock.h"
#include "platform/files/files.h"
#include "platform/files/file_security.h"
#include "platform/files/links.h"
#include "platform/modules/resources.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/engine.h"
#include "platform/profile/profile.h"
#include "platform/registry/registry.h"
#include "platform/sync/sync.h"
#include "platform/process/process.h"
#include "platform/spooler/spooler.h"
#include "platform/gdi/fonts.h"
#include "platform/gdi/services.h"
#include "platform/gdi/fault_plan.h"
#include "platform/ui/user.h"
#include "platform/ui/menus.h"
#include "platform/ui/cursors.h"
#include "platform/ui/icons.h"
#include "platform/ui/controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/propsheet.h"
#include "platform/ui/themes.h"
#include "platform/ui/file_dialogs.h"
#include "platform/ui/shell.h"
#include "platform/ui/modal.h"
#include "platform/ui/driving.h"

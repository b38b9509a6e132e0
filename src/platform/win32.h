// Everything the platform stand-in declares: include this where driver code
// calls Windows services.
#pragma once
#include "platform/types.h"
#include "platform/lasterror.h"
#include "platform/memory.h"
#include "platform/text.h"
#include "platform/machine.h"
#include "platform/facts.h"
#include "platform/modules.h"
#include "platform/security.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/gdi_objects.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/spooler.h"

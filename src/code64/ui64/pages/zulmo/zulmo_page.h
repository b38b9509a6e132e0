// The ZulmoUI plug-in's own page in the device property sheet: finding the
// plug-in (listed in the printer's plug-in list and registered with an
// install path), binding to it, asking it for its page, adding the page
// through the common property-sheet UI, and releasing the plug-in when the
// sheet goes. The device sheet does this only with model feature bit 8 and
// build feature 3; under the same conditions the first installation of a
// printer writes "QCapability".
#pragma once
#include <cstdint>

#include "code64/settings/context/settings_context.h"
#include "code64/ui64/pages/zulmo/zulmo_interface.h"

// The conditions of the plug-in's page and of "QCapability".
inline constexpr int kZulmoFeatureBit = 8;
inline constexpr int kZulmoBuildFeature = 3;
inline constexpr const WCHAR* kZulmoCapabilityValue = u"QCapability";

// The plug-in's state within one context (in its UI record); all zero while
// no plug-in is bound.
struct ZulmoPageState {
  std::int32_t listed;     // the printer lists the plug-in
  std::int32_t installed;  // the plug-in is registered with an install path
  HMODULE module;
  ZulmoGetInterfaceProc getInterface;
  ZulmoDisposeInterfaceProc disposeInterface;
  ZulmoInterface* table;
  void* instance;
};

// 1 when both feature conditions hold.
int ZulmoPageEnabled(SettingsContext* ctx);
// Binds the plug-in and adds its page to the context's sheet (the sheet's
// pfnComPropSheet and handle in the UI record): 1 when the page was added.
// Anything it obtained is released again when it answers 0.
int ZulmoPageAdd(SettingsContext* ctx);
// Releases the instance, the interface table and the module of a bound
// plug-in; nothing when none is bound.
void ZulmoPageRelease(SettingsContext* ctx);
// Stores *value as printer data "QCapability" (REG_DWORD): 1 when stored.
int InstWriteCapabilityFlag(HANDLE printer, const std::uint32_t* value);

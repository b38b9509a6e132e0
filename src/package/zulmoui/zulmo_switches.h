// The ZulmoUI plug-in stand-in's machine switches: REG_DWORD values under
// HKLM\Software\TARVO\ZulmoUI\Test, read at every call (all absent: the
// plug-in as shipped).
#pragma once
#include "platform/types.h"

inline constexpr const WCHAR* kZulmoSwitchKey = u"Software\\TARVO\\ZulmoUI\\Test";
// Non-zero: every call appends a line to ZULMOUI.log beside the DLL.
inline constexpr const WCHAR* kZulmoSwitchJournal = u"Journal";
// Non-zero: TBUIGetInterface refuses every version.
inline constexpr const WCHAR* kZulmoSwitchRefuseVersion = u"RefuseVersion";
// Non-zero: entry 1 gives no instance.
inline constexpr const WCHAR* kZulmoSwitchNullInstance = u"NullInstance";
// Non-zero: entry 3 fails without a page.
inline constexpr const WCHAR* kZulmoSwitchFailPage = u"FailPage";

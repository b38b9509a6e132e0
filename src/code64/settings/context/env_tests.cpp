// Environment tests: operating system, terminal services, administrator and
// locale.
#include <atomic>
#include <cstring>
#include <string>

#include "code64/settings/context/env_locks.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/path_text.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/text/facts.h"
#include "platform/handles.h"
#include "platform/modules/modules.h"
#include "platform/security/security.h"
#include "platform/spooler/spool_scope.h"

namespace {

// Process-wide answers: 0 unknown, 1 yes, 2 no (or the query failed).
std::atomic<int> g_osAnswer{0};
std::atomic<int> g_tsAnswer{0};
// The answers kept by the open call scopes of this thread: the printer
// handle the terminal-services answer was asked for and 1 or 0, and each
// companion tool's answer; depth 0 when no scope is open.
struct CallAnswer {
  int depth = 0;
  HANDLE printer = nullptr;
  int answer = -1;  // -1: not asked yet within the scope
  int jobBinder = -1;
  int preview = -1;
};
thread_local CallAnswer t_callAnswer;

// Bit 0 turns the terminal-services test off; zero in this build.
constexpr std::uint32_t kEnvOptionWord = 0;


bool GetExtendedVersion(OSVERSIONINFOEXW* info) {
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(info)) != FALSE;
}

// Asks the terminal-services test DLL in the printer's driver directory.
int AskTerminalServerDll(HANDLE printer) {
  WCHAR path[kPathChars];
  // Loaded by its full path only: a bare name would be searched for in
  // other folders.
  std::u16string full(kvdl_text::Bounded(PrnGetDriverDir(printer, path), kPathChars));
  if (full.empty()) return 0;
  full += kTerminalServerDll;
  if (!kvdl_text::PutText(path, kPathChars, full)) return 0;
  HMODULE dll = LoadLibraryW(path);
  if (dll == nullptr) return 0;
  auto proc = reinterpret_cast<TerminalServerProc>(GetProcAddress(dll, kTerminalServerExport));
  int answer = 0;
  if (proc != nullptr) {
    // The test may ask another process (the management service): outside
    // any stretch of reads of the caller.
    plat::SpoolReadPause asking;
    answer = proc() == 1 ? 1 : 0;
  }
  FreeLibrary(dll);
  return answer;
}

}  // namespace

int EnvGetOsVersion(OSVERSIONINFOW* info) {
  if (info == nullptr) return 0;
  std::memset(info, 0, sizeof *info);
  info->dwOSVersionInfoSize = sizeof *info;
  return GetVersionExW(info) ? 1 : 0;
}

int EnvIsNT5OrLater() {
  int answer = g_osAnswer.load(std::memory_order_relaxed);
  if (answer == 0) {
    OSVERSIONINFOW info;
    answer = EnvGetOsVersion(&info) && info.dwMajorVersion >= 5 ? 1 : 2;
    g_osAnswer.store(answer, std::memory_order_relaxed);
  }
  return answer == 1 ? 1 : 0;
}

int EnvIsWin9x() {
  OSVERSIONINFOW info;
  return EnvGetOsVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

int EnvIsWin98OrLater() {
  OSVERSIONINFOW info;
  return EnvGetOsVersion(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion != 0
             ? 1
             : 0;
}

int EnvIsServerClassOs() {
  OSVERSIONINFOW info;
  if (!EnvGetOsVersion(&info)) return 0;
  if (info.dwMajorVersion >= 6) return 1;
  if (info.dwMajorVersion != 5 || info.dwMinorVersion != 2) return 0;
  OSVERSIONINFOEXW ex;
  return GetExtendedVersion(&ex) && ex.wProductType != VER_NT_WORKSTATION ? 1 : 0;
}

EnvCallScope::EnvCallScope() { ++t_callAnswer.depth; }

EnvCallScope::~EnvCallScope() {
  if (--t_callAnswer.depth == 0) t_callAnswer = CallAnswer{};
}

namespace {

// The slot of a companion tool's kept answer, or null for another kind.
int* KeptToolSlot(int toolKind) {
  switch (toolKind) {
    case CompanionToolJobBinder: return &t_callAnswer.jobBinder;
    case CompanionToolPreview: return &t_callAnswer.preview;
    default: return nullptr;
  }
}

}  // namespace

int EnvCallKeptToolAnswer(int toolKind) {
  const int* slot = KeptToolSlot(toolKind);
  return t_callAnswer.depth > 0 && slot != nullptr ? *slot : -1;
}

void EnvCallKeepToolAnswer(int toolKind, int answer) {
  int* slot = KeptToolSlot(toolKind);
  if (t_callAnswer.depth > 0 && slot != nullptr) *slot = answer != 0 ? 1 : 0;
}

int EnvIsTerminalServer(HANDLE printer) {
  if (EnvIsServerClassOs() && printer != nullptr) {
    CallAnswer& kept = t_callAnswer;
    if (kept.depth > 0 && kept.answer >= 0 && kept.printer == printer) return kept.answer;
    const int answer = AskTerminalServerDll(printer);
    if (kept.depth > 0) {
      kept.printer = printer;
      kept.answer = answer;
    }
    return answer;
  }
  OSVERSIONINFOEXW want{};
  want.dwOSVersionInfoSize = sizeof want;
  want.wSuiteMask = VER_SUITE_TERMINAL;
  ULONGLONG condition = VerSetConditionMask(0, VER_SUITENAME, VER_AND);
  return VerifyVersionInfoW(&want, VER_SUITENAME, condition) ? 1 : 0;
}

int EnvIsTerminalServerCached(HANDLE printer) {
  if (kEnvOptionWord & 1) return 0;
  int answer = g_tsAnswer.load(std::memory_order_relaxed);
  if (answer == 0) {
    answer = EnvIsTerminalServer(printer) ? 1 : 2;
    g_tsAnswer.store(answer, std::memory_order_relaxed);
  }
  return answer == 1 ? 1 : 0;
}

namespace {

// What the administrator check holds, given back however the check ends (a
// security call that runs out of memory may throw): the SID freed, the token
// closed, the thread's own impersonation reverted.
struct AdminCheckHold {
  HANDLE token = nullptr;
  BOOL impersonated = FALSE;
  PSID admins = nullptr;
  AdminCheckHold() = default;
  AdminCheckHold(const AdminCheckHold&) = delete;
  AdminCheckHold& operator=(const AdminCheckHold&) = delete;
  ~AdminCheckHold() {
    if (admins != nullptr) FreeSid(admins);
    if (token != nullptr) CloseHandle(token);
    if (impersonated) RevertToSelf();
  }
};

}  // namespace

int EnvIsUserAdmin() {
  // The calling thread's identity as a token. A thread that already
  // impersonates (a spooler thread serving a client) is asked as it is and
  // keeps its impersonation; any other takes the process identity for the
  // duration of the check. Only a thread without a token is one that does
  // not impersonate: a look that failed otherwise (out of memory) answers
  // no, and the thread keeps whom it impersonates.
  AdminCheckHold hold;
  HANDLE& token = hold.token;
  BOOL& impersonated = hold.impersonated;
  if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token)) {
    token = nullptr;
    if (GetLastError() == ERROR_NO_TOKEN) {
      impersonated = ImpersonateSelf(SecurityImpersonation);
      if (!OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token) &&
          !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        token = nullptr;
      }
    }
  }

  // A descriptor owned by Administrators that grants them read and write;
  // the answer is whether the token passes a read check against it.
  BOOL status = FALSE;
  PSID& admins = hold.admins;
  SID_IDENTIFIER_AUTHORITY ntAuth = SECURITY_NT_AUTHORITY;
  if (token != nullptr && AllocateAndInitializeSid(&ntAuth, 2, SECURITY_BUILTIN_DOMAIN_RID,
                                                   DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    // ACL header plus one allowed entry with its SID (two sub-authorities,
    // 16 bytes).
    alignas(8) BYTE aclBuf[sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + 16] = {};
    auto* acl = reinterpret_cast<PACL>(aclBuf);
    SECURITY_DESCRIPTOR sd{};
    GENERIC_MAPPING mapping{1, 2, 0, 3};
    PRIVILEGE_SET privileges{};
    DWORD privilegesSize = sizeof privileges;
    ACCESS_MASK granted = 0;
    if (!InitializeAcl(acl, sizeof aclBuf, ACL_REVISION) || !AddAccessAllowedAce(acl, ACL_REVISION, 3, admins) ||
        !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorDacl(&sd, TRUE, acl, FALSE) || !SetSecurityDescriptorOwner(&sd, admins, FALSE) ||
        !SetSecurityDescriptorGroup(&sd, admins, FALSE) ||
        !AccessCheck(&sd, token, 1, &mapping, &privileges, &privilegesSize, &granted, &status)) {
      status = FALSE;
    }
  }
  return status ? 1 : 0;
}

int CtxIsCallerAdmin(SettingsContext* ctx) {
  if (ctx != nullptr && ctx->work != nullptr && ctx->work->checkAdmin == 0) return 1;
  return EnvIsUserAdmin();
}

int EnvGetCountryCode(SettingsContext*) {
  WCHAR code[7] = {};
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, code, 7) <= 0) return 0;
  switch (code[0]) {
    case u'1':
      return 1;
    case u'2':
      return 2;
    case u'5':
      return 5;
    default:
      return 0;
  }
}

void CtxApplyLocaleDefaults(SettingsContext* ctx) {
  if (ctx == nullptr || ctx->work == nullptr) return;
  int country = EnvGetCountryCode(ctx);
  SettingsWorkArea* w = ctx->work;
  if (country != 0) {
    w->defaultPaper = 1;  // letter
    w->defaultUnit = 1;   // inch
    w->localeCode = static_cast<std::uint16_t>(country);
  } else {
    w->defaultPaper = 9;  // A4
    w->defaultUnit = 0;   // millimetres
    w->localeCode = 0;
  }
  CtxSetItemValue(ctx, item::kdmLocaleID, w->localeCode);
}

void EnvResetCachedAnswers() {
  g_osAnswer.store(0, std::memory_order_relaxed);
  g_tsAnswer.store(0, std::memory_order_relaxed);
}

// RevertToPrinterSelf / ImpersonatePrinterClient: the calling thread switches
// to the spooler's own identity ("SYSTEM") and back. The token remembers the
// identity the thread had; ImpersonatePrinterClient restores it and closes
// the token.
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/spooler/spooler.h"

namespace {

// A token is a row of the process handle table pointing at the identity the
// thread had (empty: the process user); its value is never reused, so a
// token handed back once stays invalid. The identities are owned here, so a
// token a driver never hands back is freed at exit.
std::mutex g_tokenMutex;
std::map<const void*, std::unique_ptr<std::u16string>>& Identities() {
  static std::map<const void*, std::unique_ptr<std::u16string>> identities;
  return identities;
}

BOOL CloseClientToken(void* object) {
  std::lock_guard<std::mutex> lock(g_tokenMutex);
  Identities().erase(object);
  return TRUE;
}

}  // namespace

extern "C" HANDLE RevertToPrinterSelf() {
  return plat::ApiEdge<HANDLE>(nullptr, [] {
    auto identity = std::make_unique<std::u16string>(plat::ThreadIdentity());
    std::u16string* raw = identity.get();
    {
      std::lock_guard<std::mutex> lock(g_tokenMutex);
      Identities().emplace(raw, std::move(identity));
    }
    // The row owns the identity from here: a row the table cannot take
    // gives it up at once, and the thread keeps the identity it had.
    HANDLE h = plat::NewHandle(plat::HandleKind::ClientToken, CloseClientToken, raw);
    if (!h) return h;
    plat::SetThreadIdentity(u"SYSTEM");
    return h;
  });
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE hToken) {
  auto* identity = static_cast<std::u16string*>(plat::HandleObject(hToken, plat::HandleKind::ClientToken));
  if (!identity) return FALSE;  // ERROR_INVALID_HANDLE
  // The token ends here, so its identity moves over: handing it back
  // allocates nothing and cannot fail for want of memory.
  plat::SetThreadIdentity(std::move(*identity));
  return plat::CloseHandleOf(hToken, plat::HandleKind::ClientToken);
}

// RevertToPrinterSelf / ImpersonatePrinterClient: the calling thread switches
// to the spooler's own identity ("SYSTEM") and back. The token remembers the
// identity the thread had; ImpersonatePrinterClient restores it and closes
// the token.
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/facts.h"
#include "platform/lasterror.h"
#include "platform/spooler.h"

namespace {

constexpr std::uint32_t kTokenMagic = 0x4B544F4Bu;  // "KTOK"

struct ClientToken {
  std::uint32_t magic = kTokenMagic;
  std::u16string identity;  // empty: the process user
};

std::mutex g_tokenMutex;
std::set<ClientToken*>& Tokens() {
  static std::set<ClientToken*> tokens;
  return tokens;
}

}  // namespace

extern "C" HANDLE RevertToPrinterSelf() {
  auto* t = new ClientToken;
  t->identity = plat::ThreadIdentity();
  {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    Tokens().insert(t);
  }
  plat::SetThreadIdentity(u"SYSTEM");
  return t;
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE hToken) {
  std::unique_ptr<ClientToken> t;
  {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    auto it = Tokens().find(static_cast<ClientToken*>(hToken));
    if (it == Tokens().end() || (*it)->magic != kTokenMagic) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    t.reset(*it);
    Tokens().erase(it);
  }
  plat::SetThreadIdentity(t->identity);
  return TRUE;
}

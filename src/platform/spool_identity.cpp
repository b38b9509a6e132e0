// RevertToPrinterSelf / ImpersonatePrinterClient: the calling thread switches
// to the spooler's own identity ("SYSTEM") and back. The token remembers the
// identity the thread had; ImpersonatePrinterClient restores it and closes
// the token.
#include <cstdint>
#include <memory>
#include <mutex>
#include <map>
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
// Live tokens; a token that is never handed back is freed at exit.
std::map<HANDLE, std::unique_ptr<ClientToken>>& Tokens() {
  static std::map<HANDLE, std::unique_ptr<ClientToken>> tokens;
  return tokens;
}

}  // namespace

extern "C" HANDLE RevertToPrinterSelf() {
  auto t = std::make_unique<ClientToken>();
  t->identity = plat::ThreadIdentity();
  HANDLE h = t.get();
  {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    Tokens()[h] = std::move(t);
  }
  plat::SetThreadIdentity(u"SYSTEM");
  return h;
}

extern "C" BOOL ImpersonatePrinterClient(HANDLE hToken) {
  std::unique_ptr<ClientToken> t;
  {
    std::lock_guard<std::mutex> lock(g_tokenMutex);
    auto it = Tokens().find(hToken);
    if (it == Tokens().end() || it->second->magic != kTokenMagic) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    t = std::move(it->second);
    Tokens().erase(it);
  }
  plat::SetThreadIdentity(t->identity);
  return TRUE;
}

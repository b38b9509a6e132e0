// UserEnv.dll: the one export of the Windows user-environment library that
// the driver uses, over the machine's user profiles.
#include <string>

#include "platform/api_edge.h"
#include "platform/text/facts.h"
#include "platform/lasterror.h"
#include "platform/security/security.h"

extern "C" {

// The profile folder of the token's user. *size is the capacity in
// characters on entry; on ERROR_INSUFFICIENT_BUFFER it becomes the size
// needed with the terminator.
__attribute__((visibility("default"))) BOOL GetUserProfileDirectoryW(HANDLE token, LPWSTR dir, LPDWORD size) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    std::u16string user;
    if (size == nullptr || !plat::TokenUser(token, user)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    std::u16string path = plat::UserProfileDirectory(user);
    DWORD needed = static_cast<DWORD>(path.size() + 1);
    if (dir == nullptr || *size < needed) {
      *size = needed;
      SetLastError(ERROR_INSUFFICIENT_BUFFER);
      return FALSE;
    }
    path.copy(dir, path.size());
    dir[path.size()] = 0;
    *size = needed;
    return TRUE;
  });
}

}  // extern "C"

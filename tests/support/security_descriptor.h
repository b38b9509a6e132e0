// Security descriptors for tests: the well-known SIDs and an absolute
// descriptor with an owner and a DACL, its parts kept alive with it, to give
// a file or folder with SetFileSecurityW or CreateFileW.
#pragma once
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <vector>

#include "platform/win32.h"

namespace kvdltest {

using Sid = std::unique_ptr<void, PVOID (*)(PSID)>;

inline Sid MakeSid(BYTE authority, std::initializer_list<DWORD> subs) {
  SID_IDENTIFIER_AUTHORITY a{{0, 0, 0, 0, 0, authority}};
  DWORD s[8] = {};
  std::size_t i = 0;
  for (DWORD v : subs) s[i++] = v;
  PSID sid = nullptr;
  EXPECT_TRUE(AllocateAndInitializeSid(&a, static_cast<BYTE>(subs.size()), s[0], s[1], s[2], s[3], s[4], s[5], s[6],
                                       s[7], &sid));
  return Sid(sid, FreeSid);
}

inline Sid Administrators() { return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}); }
inline Sid System() { return MakeSid(5, {SECURITY_LOCAL_SYSTEM_RID}); }
inline Sid Everyone() { return MakeSid(1, {SECURITY_WORLD_RID}); }
inline Sid Users() { return MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}); }

// An absolute descriptor with an owner or a DACL of (flags, mask, sid)
// entries, its parts kept alive with it.
struct Descriptor {
  SECURITY_DESCRIPTOR sd{};
  std::vector<BYTE> acl;
  std::vector<Sid> sids;

  Descriptor() { InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION); }
  Descriptor& Owner(Sid sid) {
    EXPECT_TRUE(SetSecurityDescriptorOwner(&sd, sid.get(), FALSE));
    sids.push_back(std::move(sid));
    return *this;
  }
  Descriptor& Allow(BYTE flags, ACCESS_MASK mask, Sid sid) {
    if (acl.empty()) {
      acl.resize(1024);
      EXPECT_TRUE(InitializeAcl(reinterpret_cast<PACL>(acl.data()), 1024, ACL_REVISION));
    }
    EXPECT_TRUE(AddAccessAllowedAceEx(reinterpret_cast<PACL>(acl.data()), ACL_REVISION, flags, mask, sid.get()));
    sids.push_back(std::move(sid));
    EXPECT_TRUE(SetSecurityDescriptorDacl(&sd, TRUE, reinterpret_cast<PACL>(acl.data()), FALSE));
    return *this;
  }
};

}  // namespace kvdltest

// The settings directory's owner and access descriptors and their walk over
// the directory's entries.
#include "code64/ui64/install/dir_security.h"

#include <string>
#include <string_view>

#include "code64/settings/context/path_text.h"
#include "code64/settings/context/settings_paths.h"
#include "platform/win32.h"

namespace {

using kvdl_text::Bounded;

constexpr BYTE kInheritEverywhere = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
// Everyone: read, write, run and delete, without WRITE_DAC or WRITE_OWNER.
constexpr ACCESS_MASK kEveryoneRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;
// Three entries at most, each a header, a mask and a SID of at most two
// sub-authorities (16 bytes); twice that leaves room.
constexpr DWORD kAclBytes = sizeof(ACL) + 3 * (sizeof(ACCESS_ALLOWED_ACE) + 16) * 2;

// A descriptor of the settings directory with the SIDs and list it points
// at; the SIDs are freed with it, however the call that built it ends.
struct DirDescriptor {
  SECURITY_DESCRIPTOR sd{};
  PSID sids[3] = {};
  alignas(DWORD) BYTE acl[kAclBytes] = {};
  DirDescriptor() = default;
  DirDescriptor(const DirDescriptor&) = delete;
  DirDescriptor& operator=(const DirDescriptor&) = delete;
  ~DirDescriptor() {
    for (PSID sid : sids) {
      if (sid != nullptr) FreeSid(sid);
    }
  }
};

bool MakeSid(SID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, PSID* out) {
  return AllocateAndInitializeSid(&authority, count, s0, s1, 0, 0, 0, 0, 0, 0, out) != FALSE;
}

bool BuildOwner(DirDescriptor& d) {
  return InitializeSecurityDescriptor(&d.sd, SECURITY_DESCRIPTOR_REVISION) &&
         MakeSid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, &d.sids[0]) &&
         SetSecurityDescriptorOwner(&d.sd, d.sids[0], FALSE);
}

bool BuildAccess(DirDescriptor& d) {
  auto* acl = reinterpret_cast<PACL>(d.acl);
  return InitializeSecurityDescriptor(&d.sd, SECURITY_DESCRIPTOR_REVISION) &&
         MakeSid(SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, &d.sids[0]) &&
         MakeSid(SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID, 0, &d.sids[1]) &&
         MakeSid(SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, &d.sids[2]) &&
         InitializeAcl(acl, kAclBytes, ACL_REVISION) &&
         AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritEverywhere, FILE_ALL_ACCESS, d.sids[0]) &&
         AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritEverywhere, FILE_ALL_ACCESS, d.sids[1]) &&
         AddAccessAllowedAceEx(acl, ACL_REVISION, kInheritEverywhere, kEveryoneRights, d.sids[2]) &&
         SetSecurityDescriptorDacl(&d.sd, TRUE, acl, FALSE);
}

// Gives the entries of a directory the descriptor as the flags say. Linked
// names are passed over: a planted link or hard link would hand the rights
// to what it leads to. Paths that do not fit 260 characters are skipped.
void ApplyToEntries(std::u16string_view dir, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd,
                    std::uint32_t flags) {
  std::u16string base(dir);
  if (base.empty() || base.back() != u'\\') base += u'\\';
  WIN32_FIND_DATAW data{};
  HANDLE find = FindFirstFileW((base + u"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  // The listing is closed however the walk ends.
  struct Listing {
    HANDLE find;
    ~Listing() { FindClose(find); }
  } listing{find};
  do {
    std::u16string_view name = Bounded(data.cFileName, MAX_PATH);
    if (name == u"." || name == u".." || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) continue;
    std::u16string path = base + std::u16string(name);
    if (path.size() >= static_cast<std::size_t>(kMaxPathChars) || EnvIsLinkedName(path.c_str())) continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      SetFileSecurityW(path.c_str(), info, sd);
      continue;
    }
    if (flags & DirApplySubfolders) SetFileSecurityW(path.c_str(), info, sd);
    if (flags & DirApplyRecurse) ApplyToEntries(path, info, sd, flags);
  } while (FindNextFileW(find, &data));
}

int Apply(const WCHAR* path, std::uint32_t flags, SECURITY_INFORMATION info, bool (*build)(DirDescriptor&)) {
  std::u16string_view dir = Bounded(path, kMaxPathChars);
  if (dir.empty() || dir.size() >= static_cast<std::size_t>(kMaxPathChars)) return 0;
  std::u16string text(dir);
  // A directory that is itself a link is not the settings directory: its
  // target is never given these rights.
  if (EnvIsLinkedName(text.c_str())) return 0;
  DirDescriptor d;
  int answer = 0;
  if (build(d)) {
    answer = SetFileSecurityW(text.c_str(), info, &d.sd) ? 1 : 0;
    if ((flags & DirApplySelfOnly) == 0) ApplyToEntries(dir, info, &d.sd, flags);
  }
  return answer;
}

}  // namespace

int EnvSetDirOwner(const WCHAR* path, std::uint32_t flags) {
  return Apply(path, flags, OWNER_SECURITY_INFORMATION, BuildOwner);
}

int EnvSetDirAccess(const WCHAR* path, std::uint32_t flags) {
  return Apply(path, flags, DACL_SECURITY_INFORMATION, BuildAccess);
}

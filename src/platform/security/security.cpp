/*
 * Answers Windows-style security calls from user names: a token holds just a name, and membership
 * in a group is worked out from that name when it is asked for. A caller builds SIDs, puts them in
 * an access list, hangs the list on a descriptor and passes that with a token to AccessCheck,
 * which walks the entries and asks TokenHas about each SID. OpenThreadToken needs a thread
 * identity, so ImpersonateSelf comes before it. Descriptors built here hold plain pointers, so the
 * SIDs and lists must outlive them. Access lists are walked by byte offset, and UsedBytes must
 * accept a list before its entry sizes are relied on.
 */
#include "platform/security/security.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/api_edge.h"
#include "platform/files/file_security.h"
#include "platform/text/facts.h"
#include "platform/handles.h"
#include "platform/lasterror.h"
#include "platform/text/text.h"

namespace {

// The name is a copy taken when the token is opened, so a later change of the thread's identity
// does not alter it. Groups are not stored; TokenHas derives them on each check.
struct Token {
  std::u16string user;
};

// Fixed pseudo handle values, as on Windows. The token calls below ignore their process or thread
// argument and work on the caller.
const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2));

// Tokens are rows of the process handle table, so CloseHandle closes them and
// a handle of another kind is never taken for a token.
Token* AsToken(HANDLE h) { return static_cast<Token*>(plat::HandleObject(h, plat::HandleKind::Token)); }

// Runs as the close function of a token's row in the handle table, which owns the object once
// NewToken has released it.
BOOL CloseToken(void* object) {
  delete static_cast<Token*>(object);
  return TRUE;
}

// A token handle for user, or null with ERROR_NOT_ENOUGH_MEMORY.
HANDLE NewToken(const std::u16string& user) {
  return plat::NewHandle(plat::HandleKind::Token, CloseToken, std::make_unique<Token>(Token{user}).release());
}

// Reads just the revision and the count, so the pointer must lead to at least those bytes. The
// limit of 15 sub-authorities bounds SidLength at 8 + 4 * 15 = 68 bytes.
bool SidValid(PSID sid) {
  auto* s = static_cast<const SID*>(sid);
  return s && s->Revision == 1 && s->SubAuthorityCount <= 15;
}

// The fixed part is 8 bytes: revision, count and a six-byte authority. S-1-5-32-544 has two
// sub-authorities and so takes 8 + 4 * 2 = 16 bytes.
DWORD SidLength(const SID* s) { return 8 + 4u * s->SubAuthorityCount; }

// Well-known identities: S-1-1-0 Everyone, S-1-5-18 SYSTEM, S-1-5-32-544
// Administrators, S-1-5-32-545 Users.
bool Is(const SID* s, BYTE authority, std::initializer_list<DWORD> subs) {
  // The authority is a big-endian six-byte number, so a small one such as 5 sits in the last byte
  // and the five before it must be zero. Comparing the counts first keeps the loop below within
  // the SID's own sub-authorities.
  if (s->IdentifierAuthority.Value[5] != authority || s->SubAuthorityCount != subs.size()) return false;
  for (int i = 0; i < 5; ++i)
    if (s->IdentifierAuthority.Value[i] != 0) return false;
  std::size_t i = 0;
  for (DWORD v : subs)
    if (s->SubAuthority[i++] != v) return false;
  return true;
}

// Everyone and Users hold for any token, while SYSTEM and Administrators depend on the name. Any
// other SID is not held, so an entry for one adds nothing in AccessCheck.
bool TokenHas(const Token& t, const SID* s) {
  bool system = plat::WEqualI(t.user, u"SYSTEM");
  if (Is(s, 1, {SECURITY_WORLD_RID})) return true;
  if (Is(s, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})) return true;
  if (Is(s, 5, {SECURITY_LOCAL_SYSTEM_RID})) return system;
  if (Is(s, 5, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS})) return plat::IsAdmin(t.user);
  return false;
}

}  // namespace

extern "C" HANDLE GetCurrentProcess() { return kCurrentProcess; }
extern "C" HANDLE GetCurrentThread() { return kCurrentThread; }
extern "C" DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }
// The kernel is asked for a thread's id once: critical sections tag their
// owner with it on every enter and leave. The child of a fork asks again,
// since its one thread has an id of its own.
namespace {
// Initial-exec: one read of the thread pointer, no call, in this library.
[[gnu::tls_model("initial-exec")]] thread_local DWORD t_threadId = 0;
// The child inherits a copy of the forking thread's cached id; zeroing it makes the next
// GetCurrentThreadId ask the kernel again.
void ForgetThreadIdInChild() { t_threadId = 0; }
}  // namespace

extern "C" DWORD GetCurrentThreadId() {
  // Zero can stand for "not asked yet" because the kernel gives no thread the id 0.
  if (t_threadId == 0) {
    // A function-level static, so the fork handler is registered once per process however many
    // threads arrive here first.
    static const bool watched = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild) == 0;
    (void)watched;
    t_threadId = static_cast<DWORD>(syscall(SYS_gettid));
  }
  return t_threadId;
}

extern "C" BOOL OpenProcessToken(HANDLE, DWORD, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::ApiEdge<BOOL>(FALSE, [&] {
    // The process runs as the process user, whatever a thread impersonates.
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"");
    std::u16string user;
    try {
      // With the thread's identity cleared, the lookup yields the process user. The identity is
      // thread state that other calls read, so it has to be put back on both ways out.
      user = plat::CurrentUserName();
    } catch (...) {
      // Restored before the exception travels on to ApiEdge; otherwise the thread would carry on
      // without its impersonation.
      plat::SetThreadIdentity(saved);
      throw;
    }
    plat::SetThreadIdentity(saved);
    HANDLE made = NewToken(user);
    if (!made) return FALSE;
    *token = made;
    return TRUE;
  });
}

extern "C" BOOL OpenThreadToken(HANDLE, DWORD, BOOL, PHANDLE token) {
  if (!token) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return plat::ApiEdge<BOOL>(FALSE, [&] {
    std::u16string id = plat::ThreadIdentity();
    // An empty identity means that the thread impersonates nobody. That is reported as
    // ERROR_NO_TOKEN with a null handle, which callers can tell from a failure to make the token.
    if (id.empty()) {
      *token = nullptr;
      SetLastError(ERROR_NO_TOKEN);
      return FALSE;
    }
    HANDLE made = NewToken(id);
    if (!made) return FALSE;
    *token = made;
    return TRUE;
  });
}

extern "C" BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL) {
  // Gives the thread an explicit identity equal to its current user, so that OpenThreadToken finds
  // one.
  plat::SetThreadIdentity(plat::CurrentUserName());
  return TRUE;
}

extern "C" BOOL RevertToSelf() {
  plat::SetThreadIdentity(u"");
  return TRUE;
}

extern "C" BOOL CloseTokenHandle(HANDLE token) { return plat::CloseHandleOf(token, plat::HandleKind::Token); }

extern "C" BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                         DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  if (!authority || !sid || count == 0 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Sized for exactly count sub-authorities, for example 16 bytes for two. The block comes from
  // calloc, so it must be released with FreeSid and not with LocalFree.
  auto* s = static_cast<SID*>(std::calloc(1, 8 + 4u * count));
  if (!s) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  s->Revision = 1;
  s->SubAuthorityCount = count;
  s->IdentifierAuthority = *authority;
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  // Arguments beyond count are ignored, since the block has no room for them.
  for (BYTE i = 0; i < count; ++i) s->SubAuthority[i] = subs[i];
  *sid = s;
  return TRUE;
}

extern "C" PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

extern "C" BOOL IsValidSid(PSID sid) { return SidValid(sid) ? TRUE : FALSE; }
extern "C" DWORD GetLengthSid(PSID sid) { return SidValid(sid) ? SidLength(static_cast<SID*>(sid)) : 0; }

extern "C" BOOL EqualSid(PSID a, PSID b) {
  // An invalid SID equals nothing, not even itself.
  if (!SidValid(a) || !SidValid(b)) return FALSE;
  DWORD la = GetLengthSid(a);
  // The lengths are compared first, so memcmp never reads past the shorter SID.
  return la == GetLengthSid(b) && std::memcmp(a, b, la) == 0;
}

extern "C" BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  if (!sd || revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Leaves an absolute descriptor without owner, group or access list. AccessCheck refuses it
  // until owner and group are set; the access list may stay absent.
  std::memset(sd, 0, sizeof(SECURITY_DESCRIPTOR));
  static_cast<SECURITY_DESCRIPTOR*>(sd)->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

namespace {
// Shared entry check of the descriptor calls: it sets the last error itself, so a setter can
// simply return FALSE on null.
SECURITY_DESCRIPTOR* Sd(PSECURITY_DESCRIPTOR p) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  if (!sd || sd->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return sd;
}
}  // namespace

extern "C" BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p, PSID owner, BOOL) {
  SECURITY_DESCRIPTOR* sd = Sd(p);
  if (!sd) return FALSE;
  // Keeps the pointer without copying the SID, so the caller must not free it while the descriptor
  // is in use.
  sd->Owner = owner;
  return TRUE;
}

extern "C" BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR p, PSID group, BOOL) {
  SECURITY_DESCRIPTOR* sd = Sd(p);
  if (!sd) return FALSE;
  sd->Group = group;
  return TRUE;
}

extern "C" BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p, BOOL present, PACL dacl, BOOL) {
  SECURITY_DESCRIPTOR* sd = Sd(p);
  if (!sd) return FALSE;
  // The flag and the pointer change together. Present with a null list is kept as such, and
  // AccessCheck then grants everything, whereas a present list with no entries grants nothing.
  sd->Control = static_cast<WORD>(present ? (sd->Control | SE_DACL_PRESENT) : (sd->Control & ~SE_DACL_PRESENT));
  sd->Dacl = present ? dacl : nullptr;
  return TRUE;
}

extern "C" BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR p) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  return sd && sd->Revision == SECURITY_DESCRIPTOR_REVISION ? TRUE : FALSE;
}

extern "C" BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision) {
  // The size is kept in a 16-bit field, hence the upper limit of 0xFFFF.
  if (!acl || length < sizeof(ACL) || length > 0xFFFF || revision != ACL_REVISION) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::memset(acl, 0, sizeof(ACL));
  acl->AclRevision = static_cast<BYTE>(revision);
  acl->AclSize = static_cast<WORD>(length);
  return TRUE;
}

namespace {
// Offset of the first free byte of an access list, or 0 when it is corrupt.
DWORD UsedBytes(const ACL* acl) {
  // Zero is free to mean corrupt, because even an empty list uses sizeof(ACL) bytes.
  DWORD used = sizeof(ACL);
  auto* base = reinterpret_cast<const BYTE*>(acl);
  for (WORD i = 0; i < acl->AceCount; ++i) {
    if (used + sizeof(ACE_HEADER) > acl->AclSize) return 0;
    ACE_HEADER h;
    // Copied out because an entry's size may be any number of bytes, which can leave the next
    // header unaligned.
    std::memcpy(&h, base + used, sizeof h);
    // An entry smaller than its own header is refused; a size of 0 would leave the walk standing
    // on the same entry.
    if (h.AceSize < sizeof(ACE_HEADER) || used + h.AceSize > acl->AclSize) return 0;
    used += h.AceSize;
  }
  return used;
}
}  // namespace

extern "C" BOOL AddAccessAllowedAce(PACL acl, DWORD revision, ACCESS_MASK mask, PSID sid) {
  return AddAccessAllowedAceEx(acl, revision, 0, mask, sid);
}

extern "C" BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, ACCESS_MASK mask, PSID sid) {
  if (!acl || !SidValid(sid) || revision != ACL_REVISION || (flags & ~DWORD{VALID_INHERIT_FLAGS})) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD used = UsedBytes(acl);
  // ACCESS_ALLOWED_ACE ends in a DWORD that marks where the SID starts, so it is taken off before
  // the SID's full length is added. For Everyone, with one sub-authority, that makes 8 + 12 = 20
  // bytes.
  DWORD aceSize = static_cast<DWORD>(sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + GetLengthSid(sid);
  if (used == 0 || used + aceSize > acl->AclSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* p = reinterpret_cast<BYTE*>(acl) + used;
  ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, static_cast<BYTE>(flags), static_cast<WORD>(aceSize)};
  std::memcpy(p, &h, sizeof h);
  std::memcpy(p + sizeof h, &mask, sizeof mask);
  std::memcpy(p + sizeof h + sizeof mask, sid, GetLengthSid(sid));
  // Counted once the entry is completely written, since UsedBytes finds the end of the list
  // through this count.
  ++acl->AceCount;
  return TRUE;
}

extern "C" BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
  if (!acl || !ace || index >= acl->AceCount || UsedBytes(acl) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto* p = reinterpret_cast<BYTE*>(acl) + sizeof(ACL);
  // UsedBytes has already checked every entry's size, so the steps need no bounds test. The result
  // points into the list itself and lives only as long as it does.
  for (DWORD i = 0; i < index; ++i) {
    ACE_HEADER h;
    std::memcpy(&h, p, sizeof h);
    p += h.AceSize;
  }
  *ace = p;
  return TRUE;
}

namespace {
// A part of a descriptor of either form: a pointer in the absolute form, an
// offset from the start (0: none) in the self-relative one.
template <typename T>
T* DescriptorPart(const SECURITY_DESCRIPTOR* sd, PSID SECURITY_DESCRIPTOR::*abs, DWORD SECURITY_DESCRIPTOR_RELATIVE::*rel) {
  // The two forms differ in layout: offsets are DWORDs, while the absolute form holds pointers.
  // The fields must therefore be read through the relative struct.
  if (sd->Control & SE_SELF_RELATIVE) {
    SECURITY_DESCRIPTOR_RELATIVE r;
    std::memcpy(&r, sd, sizeof r);
    DWORD off = r.*rel;
    return off ? reinterpret_cast<T*>(reinterpret_cast<BYTE*>(const_cast<SECURITY_DESCRIPTOR*>(sd)) + off) : nullptr;
  }
  return static_cast<T*>(sd->*abs);
}
}  // namespace

extern "C" BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR p, PSID* owner, LPBOOL ownerDefaulted) {
  SECURITY_DESCRIPTOR* sd = Sd(p);
  if (!sd || !owner || !ownerDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *owner = DescriptorPart<void>(sd, &SECURITY_DESCRIPTOR::Owner, &SECURITY_DESCRIPTOR_RELATIVE::Owner);
  *ownerDefaulted = (sd->Control & SE_OWNER_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

extern "C" BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR p, LPBOOL daclPresent, PACL* dacl,
                                          LPBOOL daclDefaulted) {
  SECURITY_DESCRIPTOR* sd = Sd(p);
  if (!sd || !daclPresent || !dacl || !daclDefaulted) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *daclPresent = (sd->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = nullptr;
  *daclDefaulted = FALSE;
  // Without the present flag the caller gets a null list and FALSE for defaulted, whatever the
  // descriptor holds.
  if (*daclPresent) {
    if (sd->Control & SE_SELF_RELATIVE) {
      SECURITY_DESCRIPTOR_RELATIVE r;
      std::memcpy(&r, sd, sizeof r);
      if (r.Dacl) *dacl = reinterpret_cast<PACL>(reinterpret_cast<BYTE*>(sd) + r.Dacl);
    } else {
      *dacl = sd->Dacl;
    }
    *daclDefaulted = (sd->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  }
  return TRUE;
}

extern "C" void MapGenericMask(ACCESS_MASK* mask, PGENERIC_MAPPING m) {
  // With a null mapping the mask stays as it is, generic bits included.
  if (!mask || !m) return;
  ACCESS_MASK v = *mask;
  if (v & GENERIC_READ) v |= m->GenericRead;
  if (v & GENERIC_WRITE) v |= m->GenericWrite;
  if (v & GENERIC_EXECUTE) v |= m->GenericExecute;
  if (v & GENERIC_ALL) v |= m->GenericAll;
  *mask = v & ~(GENERIC_READ | GENERIC_WRITE | GENERIC_EXECUTE | GENERIC_ALL);
}

// Grants the union of the allowed entries whose identity the token holds; a
// descriptor without an access list grants everything. As on Windows the
// token must be an impersonation token (from OpenThreadToken).
extern "C" BOOL AccessCheck(PSECURITY_DESCRIPTOR p, HANDLE token, ACCESS_MASK desired, PGENERIC_MAPPING mapping,
                            PPRIVILEGE_SET, LPDWORD, ACCESS_MASK* granted, LPBOOL status) {
  auto* sd = static_cast<SECURITY_DESCRIPTOR*>(p);
  Token* t = AsToken(token);
  if (!sd || !IsValidSecurityDescriptor(sd) || !t || !granted || !status || !sd->Owner || !sd->Group) {
    // A handle that is no token takes precedence over other bad arguments in the error reported.
    SetLastError(t ? ERROR_INVALID_PARAMETER : ERROR_NO_TOKEN);
    return FALSE;
  }
  // Generic bits are turned into specific ones first, because the entries' masks are compared bit
  // by bit and are not mapped themselves.
  MapGenericMask(&desired, mapping);
  ACCESS_MASK have = 0;
  if (!(sd->Control & SE_DACL_PRESENT) || !sd->Dacl) {
    have = desired;
  } else {
    const ACL* acl = sd->Dacl;
    if (UsedBytes(acl) == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    DWORD off = sizeof(ACL);
    auto* base = reinterpret_cast<const BYTE*>(acl);
    for (WORD i = 0; i < acl->AceCount; ++i) {
      ACE_HEADER h;
      std::memcpy(&h, base + off, sizeof h);
      // The size must cover header, mask and the SID's 8 fixed bytes, 16 in all, before SidValid
      // may read the SID.
      if (h.AceType == ACCESS_ALLOWED_ACE_TYPE && h.AceSize >= sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + 8) {
        ACCESS_MASK m;
        std::memcpy(&m, base + off + sizeof h, sizeof m);
        auto* sid = reinterpret_cast<const SID*>(base + off + sizeof h + sizeof m);
        // The SID's count comes from the list, so its full length must also fit in the entry: two
        // sub-authorities need 8 + 16 = 24 bytes. Only then does TokenHas read them.
        if (SidValid(const_cast<SID*>(sid)) && sizeof h + sizeof m + SidLength(sid) <= h.AceSize && TokenHas(*t, sid))
          have |= m;
      }
      off += h.AceSize;
    }
  }
  *granted = desired & have;
  *status = (desired & ~have) == 0 ? TRUE : FALSE;
  // A refusal is still a successful call: the return value is TRUE and status carries the answer.
  // Wanting 0x3 while holding 0x1 gives granted 0x1 and status FALSE.
  if (!*status) SetLastError(ERROR_ACCESS_DENIED);
  return TRUE;
}

extern "C" BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember) {
  if (!isMember || !SidValid(sid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Token current{plat::CurrentUserName()};
  // A null token stands for the calling thread's current user; the local token lives until the
  // answer is stored.
  Token* t = token ? AsToken(token) : &current;
  if (!t) {
    SetLastError(ERROR_NO_TOKEN);
    return FALSE;
  }
  *isMember = TokenHas(*t, static_cast<SID*>(sid)) ? TRUE : FALSE;
  return TRUE;
}

bool plat::TokenUser(HANDLE token, std::u16string& user) {
  Token* t = AsToken(token);
  // On failure user is left untouched.
  if (t == nullptr) return false;
  user = t->user;
  return true;
}

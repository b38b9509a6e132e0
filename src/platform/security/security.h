// Tokens, security identifiers, access lists and access checks, as far as
// the driver asks who the caller is: a token names the thread's identity,
// and its groups are Everyone, Users, and Administrators for administrators.
#pragma once
#include <string>
#include "platform/types.h"

// Declares the Windows security records and calls with their binary layouts, so a caller can build
// an access list and test a token against it. AllocateAndInitializeSid makes a SID, InitializeAcl
// and AddAccessAllowedAce put it in a list, and the descriptor setters attach that list before
// AccessCheck weighs it against a token. Each step needs the previous one finished, since the
// descriptor holds only pointers to its parts.
struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
// A variable-length record: SubAuthority is declared with one element, but SubAuthorityCount says
// how many follow. With n of them a SID takes 8 + 4n bytes, so the two-part Administrators SID
// (32, 544) takes 16 while sizeof(SID) is 12; GetLengthSid gives the size to copy.
struct SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
};
using PSID = void*;
using PSID_IDENTIFIER_AUTHORITY = SID_IDENTIFIER_AUTHORITY*;

// Only the 8-byte header of the list; the entries follow it in the same buffer, and AclSize counts
// header and entries together.
struct ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
};
using PACL = ACL*;
struct ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;
  WORD AceSize;
};
struct ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  // The first four bytes of a SID stored inline, not a pointer. An entry therefore takes
  // sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) plus the SID's length: 12 - 4 + 16 = 24 bytes for a
  // two-part SID, and a list holding just that entry needs 8 + 24 = 32.
  DWORD SidStart;
};

struct SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
};
using PSECURITY_DESCRIPTOR = void*;
// Four bytes of header, four of padding and four 8-byte pointers; this holds only in a 64-bit
// build.
static_assert(sizeof(SECURITY_DESCRIPTOR) == 40);

struct GENERIC_MAPPING {
  ACCESS_MASK GenericRead;
  ACCESS_MASK GenericWrite;
  ACCESS_MASK GenericExecute;
  ACCESS_MASK GenericAll;
};
using PGENERIC_MAPPING = GENERIC_MAPPING*;
struct PRIVILEGE_SET {
  DWORD PrivilegeCount;
  DWORD Control;
  BYTE Privilege[12];
};
using PPRIVILEGE_SET = PRIVILEGE_SET*;

enum SECURITY_IMPERSONATION_LEVEL { SecurityAnonymous, SecurityIdentification, SecurityImpersonation, SecurityDelegation };

inline constexpr DWORD SECURITY_DESCRIPTOR_REVISION = 1;
inline constexpr DWORD SECURITY_DESCRIPTOR_MIN_LENGTH = sizeof(SECURITY_DESCRIPTOR);
inline constexpr DWORD ACL_REVISION = 2;
inline constexpr BYTE ACCESS_ALLOWED_ACE_TYPE = 0;
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;
inline constexpr DWORD SECURITY_LOCAL_SYSTEM_RID = 18;
inline constexpr DWORD SECURITY_WORLD_RID = 0;
// The doubled braces fill the struct and then its Value array, so the macro works only as an
// initializer, not as an expression.
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_DUPLICATE = 0x0002;
inline constexpr DWORD TOKEN_IMPERSONATE = 0x0004;
inline constexpr ACCESS_MASK GENERIC_READ = 0x80000000u;
inline constexpr ACCESS_MASK GENERIC_WRITE = 0x40000000u;
inline constexpr ACCESS_MASK GENERIC_EXECUTE = 0x20000000u;
inline constexpr ACCESS_MASK GENERIC_ALL = 0x10000000u;
inline constexpr ACCESS_MASK SYNCHRONIZE = 0x00100000u;
inline constexpr ACCESS_MASK READ_CONTROL = 0x00020000u;
// Covers bits 16 to 19, so it includes READ_CONTROL but not SYNCHRONIZE.
inline constexpr ACCESS_MASK STANDARD_RIGHTS_REQUIRED = 0x000F0000u;

extern "C" {
HANDLE GetCurrentProcess();
HANDLE GetCurrentThread();
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
BOOL OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);  // ERROR_NO_TOKEN unless impersonating
BOOL ImpersonateSelf(SECURITY_IMPERSONATION_LEVEL level);  // the thread keeps its current identity, as a token
BOOL RevertToSelf();
BOOL CloseTokenHandle(HANDLE token);  // the same as CloseHandle on a token
BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1, DWORD s2,
                              DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid);
PVOID FreeSid(PSID sid);
BOOL EqualSid(PSID a, PSID b);
DWORD GetLengthSid(PSID sid);
BOOL IsValidSid(PSID sid);
BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
BOOL SetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID owner, BOOL defaulted);
BOOL SetSecurityDescriptorGroup(PSECURITY_DESCRIPTOR sd, PSID group, BOOL defaulted);
BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted);
BOOL IsValidSecurityDescriptor(PSECURITY_DESCRIPTOR sd);
BOOL InitializeAcl(PACL acl, DWORD length, DWORD revision);
BOOL AddAccessAllowedAce(PACL acl, DWORD revision, ACCESS_MASK mask, PSID sid);
void MapGenericMask(ACCESS_MASK* mask, PGENERIC_MAPPING mapping);
// The return value tells whether the check could be made; the verdict itself arrives in status, so
// callers must test both.
BOOL AccessCheck(PSECURITY_DESCRIPTOR sd, HANDLE token, ACCESS_MASK desired, PGENERIC_MAPPING mapping,
                 PPRIVILEGE_SET privileges, LPDWORD privilegesLength, ACCESS_MASK* granted, LPBOOL status);
BOOL CheckTokenMembership(HANDLE token, PSID sid, BOOL* isMember);
}

namespace plat {
// The user a token stands for; false for a handle that is not a token.
bool TokenUser(HANDLE token, std::u16string& user);
}  // namespace plat

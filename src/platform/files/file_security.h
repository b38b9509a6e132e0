// Security descriptors of files and folders. A descriptor has an owner and a
// DACL of access-allowed entries; both are SIDs of the well-known groups
// (Everyone S-1-1-0, SYSTEM S-1-5-18, Administrators S-1-5-32-544, Users
// S-1-5-32-545) or of the machine's users (facts.ini: the interactive user
// and the administrators, in that order, as S-1-5-21-1000-2000-3000-<1001..>).
// A descriptor naming any other SID, or of any other form, is refused with
// ERROR_INVALID_SECURITY_DESCR. Descriptors live in the machine's attribute
// table, beside the object's attributes.
//
// A new file or folder takes the descriptor of its security attributes, or
// else the entries of its folder's DACL that are inherited by files
// (OBJECT_INHERIT_ACE) or folders (CONTAINER_INHERIT_ACE); its owner is the
// one the attributes name or else its creator (Administrators for an
// administrator, as for an elevated one on Windows). An object made with
// neither keeps no descriptor: it reads as owned by Administrators, without
// a DACL.
//
// Setting an owner other than oneself needs an administrator
// (ERROR_INVALID_OWNER); changing a DACL needs the owner or an administrator
// (ERROR_ACCESS_DENIED). Deliberate difference from Windows: opening and
// changing a file's contents is not checked against its DACL (as sharing
// modes are not enforced); the group and the SACL are not kept.
#pragma once
#include <string>

#include "platform/security/security.h"
#include "platform/types.h"

using SECURITY_INFORMATION = DWORD;
using PSECURITY_INFORMATION = SECURITY_INFORMATION*;
inline constexpr SECURITY_INFORMATION OWNER_SECURITY_INFORMATION = 0x1;
inline constexpr SECURITY_INFORMATION GROUP_SECURITY_INFORMATION = 0x2;
inline constexpr SECURITY_INFORMATION DACL_SECURITY_INFORMATION = 0x4;
inline constexpr SECURITY_INFORMATION SACL_SECURITY_INFORMATION = 0x8;

// Descriptor control bits.
inline constexpr WORD SE_OWNER_DEFAULTED = 0x0001;
inline constexpr WORD SE_DACL_PRESENT = 0x0004;
inline constexpr WORD SE_DACL_DEFAULTED = 0x0008;
inline constexpr WORD SE_SELF_RELATIVE = 0x8000;

// Entry flags of an access list.
inline constexpr BYTE OBJECT_INHERIT_ACE = 0x01;
inline constexpr BYTE CONTAINER_INHERIT_ACE = 0x02;
inline constexpr BYTE NO_PROPAGATE_INHERIT_ACE = 0x04;
inline constexpr BYTE INHERIT_ONLY_ACE = 0x08;
inline constexpr BYTE INHERITED_ACE = 0x10;
inline constexpr BYTE VALID_INHERIT_FLAGS = 0x1F;

inline constexpr ACCESS_MASK FILE_GENERIC_EXECUTE = 0x001200A0u;

// The self-relative form GetFileSecurityW gives: offsets from its start.
struct SECURITY_DESCRIPTOR_RELATIVE {
  BYTE Revision;
  BYTE Sbz1;
  WORD Control;
  DWORD Owner;
  DWORD Group;
  DWORD Sacl;
  DWORD Dacl;
};
static_assert(sizeof(SECURITY_DESCRIPTOR_RELATIVE) == 20);

extern "C" {
// Sets the parts of a descriptor (absolute or self-relative) that info names
// on a file or folder. Errors as above; ERROR_INVALID_PARAMETER for no
// descriptor.
BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd);
// The parts info names, as a self-relative descriptor in sd; when length is
// too small, ERROR_INSUFFICIENT_BUFFER and *needed the bytes it takes.
BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD length,
                      LPDWORD needed);
// The owner and DACL of a descriptor of either form (null when not set).
BOOL GetSecurityDescriptorOwner(PSECURITY_DESCRIPTOR sd, PSID* owner, LPBOOL ownerDefaulted);
BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL daclPresent, PACL* dacl, LPBOOL daclDefaulted);
// The entry of an access list at index (ERROR_INVALID_PARAMETER past its end
// or for a damaged list).
BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);
// AddAccessAllowedAce with entry flags (VALID_INHERIT_FLAGS).
BOOL AddAccessAllowedAceEx(PACL acl, DWORD revision, DWORD flags, ACCESS_MASK mask, PSID sid);
}

namespace plat {
// The text form of a SID ("S-1-5-32-544"); empty for an invalid one.
std::string SidText(PSID sid);
// The account a SID's text form names on this machine ("Administrators",
// "SYSTEM", a user's name); empty for one it does not know.
std::u16string SidAccountName(const std::string& sid);
}  // namespace plat

// Security descriptors of files and folders (file_security.h): their text
// form in the attribute table, the SIDs a descriptor may name, the calls
// that read and set them, and what a new object inherits.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/api_edge.h"
#include "platform/files/file_internal.h"
#include "platform/lasterror.h"
#include "platform/text/facts.h"
#include "platform/text/text.h"

using plat::Fail;

namespace plat {

// The text is empty for an invalid SID, which KnownSid then refuses. The authority is written in
// decimal whatever its size, the one form Number reads back, so SidText and SidBytes are inverses.
std::string SidText(PSID p) {
  if (!IsValidSid(p)) return {};
  auto* s = static_cast<const SID*>(p);
  unsigned long long authority = 0;
  // The six authority bytes are stored most significant first, so each step shifts the earlier
  // ones up: 0,0,0,0,0,5 gives 5.
  for (BYTE b : s->IdentifierAuthority.Value) authority = (authority << 8) | b;
  std::string out = "S-1-" + std::to_string(authority);
  for (BYTE i = 0; i < s->SubAuthorityCount; ++i) {
    DWORD sub;
    // Sub-authorities start after the revision byte, the count byte and the six authority bytes.
    // The copy avoids needing an aligned SID, since the pointer may lead into the middle of a
    // caller's buffer.
    std::memcpy(&sub, reinterpret_cast<const BYTE*>(s) + 8 + 4u * i, sizeof sub);
    out += "-" + std::to_string(sub);
  }
  return out;
}

}  // namespace plat

namespace plat::detail {
namespace {

constexpr char kEveryone[] = "S-1-1-0";
constexpr char kSystem[] = "S-1-5-18";
constexpr char kAdministrators[] = "S-1-5-32-544";
constexpr char kUsers[] = "S-1-5-32-545";
// The machine's users: this domain and 1001, 1002, ... in facts order.
constexpr char kUserDomain[] = "S-1-5-21-1000-2000-3000-";
// A user's number is this plus the position in MachineUsers, and stored descriptors hold the
// resulting SIDs. Changing this base or the order of that list would make existing entries stand
// for other users.
constexpr DWORD kFirstUserRid = 1001;

// Parses a decimal number of at most max into value; false on anything else.
bool Number(std::string_view s, unsigned long long max, unsigned long long& value) {
  // Twenty digits are enough for the largest 64-bit value. Leading zeros are accepted as long as
  // they fit in that length.
  if (s.empty() || s.size() > 20) return false;
  value = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    unsigned long long next = value * 10 + static_cast<unsigned>(c - '0');
    // Dividing back shows whether the multiplication wrapped, which the comparison with max alone
    // could miss because a wrapped value can be small.
    if (next / 10 != value || next > max) return false;
    value = next;
  }
  return true;
}

// The binary SID of a text SID ("S-1-<authority>-<sub>..."), at most 15
// sub-authorities; false for any other text.
bool SidBytes(std::string_view text, std::vector<BYTE>& out) {
  // Out is written only after the whole text has been accepted, so a failed call leaves it as it
  // was.
  if (text.size() < 5 || text.substr(0, 4) != "S-1-") return false;
  std::vector<unsigned long long> parts;
  std::size_t pos = 4;
  for (;;) {
    std::size_t dash = text.find('-', pos);
    std::string_view part = text.substr(pos, dash == std::string_view::npos ? std::string_view::npos : dash - pos);
    unsigned long long v = 0;
    // The first part is the authority and may have 48 bits; later parts are sub-authorities of 32
    // bits. The count is tested before the push, so parts can reach 16: the authority and 15
    // sub-authorities.
    if (!Number(part, parts.empty() ? 0xFFFFFFFFFFFFull : 0xFFFFFFFFull, v) || parts.size() > 15) return false;
    parts.push_back(v);
    if (dash == std::string_view::npos) break;
    pos = dash + 1;
  }
  // S-1-5-32-544 gives the parts 5, 32 and 544, hence 8 + 4 * 2 = 16 bytes and a count byte of 2.
  out.assign(8 + 4 * (parts.size() - 1), 0);
  out[0] = 1;
  out[1] = static_cast<BYTE>(parts.size() - 1);
  // The authority goes in most significant byte first, unlike the sub-authorities below, which
  // keep the machine's byte order.
  for (int i = 0; i < 6; ++i) out[2 + i] = static_cast<BYTE>(parts[0] >> (8 * (5 - i)));
  for (std::size_t i = 1; i < parts.size(); ++i) {
    DWORD sub = static_cast<DWORD>(parts[i]);
    std::memcpy(out.data() + 8 + 4 * (i - 1), &sub, sizeof sub);
  }
  return true;
}

// The machine's users in SID order: the interactive user, then the
// administrators, each once.
std::vector<std::u16string> MachineUsers() {
  // With the user u1 and the administrators u1 and u2, the list is u1, u2, so UserSid numbers them
  // 1001 and 1002. A repeated name must not take a second place, or everyone after it would shift
  // by one.
  const MachineFacts& f = Facts();
  std::vector<std::u16string> users{f.user};
  for (const auto& a : f.admins) {
    bool seen = false;
    for (const auto& u : users) seen = seen || WEqualI(u, a);
    if (!seen) users.push_back(a);
  }
  return users;
}

// Finds the SID by the name's position in MachineUsers. SYSTEM is answered first because it has a
// fixed SID outside the machine's user domain. A name that is not listed gives an empty string.
std::string UserSid(const std::u16string& name) {
  if (WEqualI(name, u"SYSTEM")) return kSystem;
  std::vector<std::u16string> users = MachineUsers();
  for (std::size_t i = 0; i < users.size(); ++i)
    if (WEqualI(users[i], name)) return kUserDomain + std::to_string(kFirstUserRid + i);
  return {};
}

// Whether a descriptor may name the SID.
bool KnownSid(const std::string& sid) {
  // Comparing text is enough because SidText writes each SID in one way only.
  if (sid == kEveryone || sid == kSystem || sid == kAdministrators || sid == kUsers) return true;
  std::string_view v(sid);
  if (v.substr(0, sizeof kUserDomain - 1) != kUserDomain) return false;
  unsigned long long rid = 0;
  // With two users, 1001 and 1002 pass and 1003 does not. The lower bound is tested first so that
  // the unsigned subtraction cannot wrap.
  return Number(v.substr(sizeof kUserDomain - 1), 0xFFFFFFFFull, rid) && rid >= kFirstUserRid &&
         rid - kFirstUserRid < MachineUsers().size();
}

// The owner a new object takes from its creator.
std::string CreatorOwner() {
  // An administrator's objects belong to the Administrators group rather than to that one user, so
  // other administrators count as owners too. A caller without a SID falls back to Users, which
  // keeps the owner from being empty.
  std::u16string name = CurrentUserName();
  if (WEqualI(name, u"SYSTEM")) return kSystem;
  if (IsAdmin(name)) return kAdministrators;
  std::string sid = UserSid(name);
  return sid.empty() ? std::string(kUsers) : sid;
}

// The kept descriptor of an object, or the one an object without it reads
// as.
FileDescriptor Kept(const StoredAttributes& stored) {
  FileDescriptor d;
  if (stored.descriptor.empty() || !ParseDescriptorText(stored.descriptor, d)) {
    // A failed parse can leave some fields filled in, so the result is reset before the default
    // owner is set.
    d = FileDescriptor{};
    d.owner = kAdministrators;
  }
  return d;
}

// The parts info names of a caller's descriptor, every SID one this machine
// knows; false for any other descriptor.
bool FromCaller(PSECURITY_DESCRIPTOR sd, SECURITY_INFORMATION info, FileDescriptor& out) {
  // Entries are appended to out, so callers pass a fresh descriptor. On failure it may be partly
  // filled and must be dropped.
  if (!IsValidSecurityDescriptor(sd)) return false;
  if (info & OWNER_SECURITY_INFORMATION) {
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    if (!GetSecurityDescriptorOwner(sd, &owner, &defaulted) || !owner) return false;
    out.owner = SidText(owner);
    if (!KnownSid(out.owner)) return false;
  }
  if (info & DACL_SECURITY_INFORMATION) {
    BOOL present = FALSE, defaulted = FALSE;
    PACL acl = nullptr;
    if (!GetSecurityDescriptorDacl(sd, &present, &acl, &defaulted)) return false;
    // A DACL that is present but null grants every access, like none.
    out.hasDacl = present && acl;
    if (out.hasDacl) {
      // The entry count is bounded before the loop, so a descriptor accepted here stays within the
      // kMaxAces that ParseDescriptorText enforces when the text is read back.
      if (acl->AclRevision != ACL_REVISION || acl->AceCount > kMaxAces) return false;
      for (WORD i = 0; i < acl->AceCount; ++i) {
        LPVOID p = nullptr;
        if (!GetAce(acl, i, &p)) return false;
        ACE_HEADER h;
        std::memcpy(&h, p, sizeof h);
        constexpr DWORD kSidAt = sizeof(ACE_HEADER) + sizeof(ACCESS_MASK);
        // Only entries that allow access are kept; a deny entry makes the whole descriptor fail
        // rather than being dropped silently. The smallest size, 8 + 8 = 16 bytes, ensures the
        // SID's count byte can be read in the next check.
        if (h.AceType != ACCESS_ALLOWED_ACE_TYPE || (h.AceFlags & ~VALID_INHERIT_FLAGS) || h.AceSize < kSidAt + 8)
          return false;
        auto* bytes = static_cast<BYTE*>(p);
        // The SID's own count must fit the entry.
        if (kSidAt + 8 + 4u * bytes[kSidAt + 1] > h.AceSize) return false;
        FileAce ace;
        ace.flags = h.AceFlags;
        // The mask is kept as given, generic bits included. FileRights maps those only when access
        // is checked, so a later read returns the mask that was set.
        std::memcpy(&ace.mask, bytes + sizeof h, sizeof ace.mask);
        ace.sid = SidText(bytes + kSidAt);
        if (!KnownSid(ace.sid)) return false;
        out.dacl.push_back(ace);
      }
    }
  }
  return true;
}

// The entries a new file or folder inherits from its folder's DACL.
std::vector<FileAce> Inherited(const FileDescriptor& parent, bool folder) {
  std::vector<FileAce> out;
  if (!parent.hasDacl) return out;
  for (const FileAce& a : parent.dacl) {
    BYTE f = a.flags;
    BYTE flags = 0;
    if (!folder) {
      // A file has no children, so it needs no inheritance bits of its own: the entry applies to
      // it and is only marked as inherited.
      if (!(f & OBJECT_INHERIT_ACE)) continue;
      flags = INHERITED_ACE;
    } else if (f & CONTAINER_INHERIT_ACE) {
      // Passed on to the folder's own children too, unless propagation
      // stops here.
      flags = (f & NO_PROPAGATE_INHERIT_ACE) ? INHERITED_ACE
                                              : static_cast<BYTE>((f & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE)) |
                                                                  INHERITED_ACE);
    } else if ((f & OBJECT_INHERIT_ACE) && !(f & NO_PROPAGATE_INHERIT_ACE)) {
      // Only for the files below: the folder itself is not granted it.
      flags = OBJECT_INHERIT_ACE | INHERIT_ONLY_ACE | INHERITED_ACE;
    } else {
      continue;
    }
    // The flags are built anew rather than copied. An entry with object and container inheritance
    // (3) arrives at a subfolder as 0x13; one with object inheritance alone (1) arrives as 0x19,
    // skipped for the subfolder itself but passed to files in it.
    out.push_back(FileAce{flags, a.mask, a.sid});
  }
  return out;
}

// SidBytes's result is not tested: text it cannot read would append nothing and leave the entry
// without a SID. Callers must pass SIDs that have already been checked.
void PutSid(std::string& out, const std::string& sid) {
  std::vector<BYTE> b;
  SidBytes(sid, b);
  out.append(reinterpret_cast<const char*>(b.data()), b.size());
}

// Overwrites bytes that already exist, so the caller must have appended the room first. It takes
// an offset, not a pointer, because appending may move the string's buffer.
template <typename T>
void Put(std::string& out, std::size_t at, const T& v) {
  std::memcpy(out.data() + at, &v, sizeof v);
}

// The self-relative descriptor of the parts info names.
std::string SelfRelative(const FileDescriptor& d, SECURITY_INFORMATION info) {
  // The header is filled in along the way and written last, since its offsets are known only once
  // the parts are appended. An offset left at zero means the part is absent. With owner
  // S-1-5-32-544, the owner starts at 20 and the DACL at 20 + 16 = 36.
  SECURITY_DESCRIPTOR_RELATIVE head{};
  head.Revision = SECURITY_DESCRIPTOR_REVISION;
  head.Control = SE_SELF_RELATIVE;
  std::string out(sizeof head, '\0');
  if ((info & OWNER_SECURITY_INFORMATION) && !d.owner.empty()) {
    head.Owner = static_cast<DWORD>(out.size());
    PutSid(out, d.owner);
  }
  if ((info & DACL_SECURITY_INFORMATION) && d.hasDacl) {
    head.Control |= SE_DACL_PRESENT;
    head.Dacl = static_cast<DWORD>(out.size());
    std::size_t start = out.size();
    out.append(sizeof(ACL), '\0');
    for (const FileAce& a : d.dacl) {
      std::size_t at = out.size();
      out.append(sizeof(ACE_HEADER) + sizeof(ACCESS_MASK), '\0');
      PutSid(out, a.sid);
      // The entry's size depends on its SID, so its header is written after the SID. For S-1-1-0
      // it is 4 + 4 + 12 = 20 bytes.
      ACE_HEADER h{ACCESS_ALLOWED_ACE_TYPE, a.flags, static_cast<WORD>(out.size() - at)};
      Put(out, at, h);
      Put(out, at + sizeof h, a.mask);
    }
    // Likewise the list's size includes its own 8-byte header: one entry for S-1-1-0 makes 28.
    ACL acl{static_cast<BYTE>(ACL_REVISION), 0, static_cast<WORD>(out.size() - start),
            static_cast<WORD>(d.dacl.size()), 0};
    Put(out, start, acl);
  }
  Put(out, 0, head);
  return out;
}

}  // namespace

// Reads text such as o=S-1-5-32-544;d=3/1f01ff/S-1-1-0, an owner and then entries of flags, mask
// and SID. Either part may be missing or come first, but a repeated or unknown part fails. SIDs
// are checked for form only, not against this machine's users. On failure out may hold a partial
// result.
bool ParseDescriptorText(std::string_view text, FileDescriptor& out) {
  out = FileDescriptor{};
  if (text.empty() || text.size() > kMaxDescriptorText) return false;
  bool sawOwner = false;
  std::vector<BYTE> scratch;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t semi = text.find(';', pos);
    std::string_view part = text.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos);
    // The position one past the end stops the loop. A trailing semicolon leaves the position at
    // the end instead, so one more, empty part is read and refused.
    pos = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
    if (part.size() >= 2 && part.substr(0, 2) == "o=" && !sawOwner) {
      sawOwner = true;
      out.owner = std::string(part.substr(2));
      if (!SidBytes(out.owner, scratch)) return false;
    } else if (part.size() >= 2 && part.substr(0, 2) == "d=" && !out.hasDacl) {
      // Set even when no entries follow: d= alone is an empty DACL, which grants nothing, while a
      // missing d= means there is no DACL and no restriction.
      out.hasDacl = true;
      std::string_view aces = part.substr(2);
      std::size_t at = 0;
      while (!aces.empty() && at <= aces.size()) {
        std::size_t comma = aces.find(',', at);
        std::string_view ace = aces.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at);
        at = comma == std::string_view::npos ? aces.size() + 1 : comma + 1;
        std::size_t s1 = ace.find('/'), s2 = s1 == std::string_view::npos ? s1 : ace.find('/', s1 + 1);
        // A third slash would land in the SID, where SidBytes refuses it.
        if (s2 == std::string_view::npos || out.dacl.size() >= kMaxAces) return false;
        FileAce a;
        unsigned long long flags = 0, mask = 0;
        auto hex = [](std::string_view s, unsigned long long max, unsigned long long& v) {
          if (s.empty() || s.size() > 8) return false;
          v = 0;
          for (char c : s) {
            // Only lower-case digits are accepted, matching what FormatDescriptorText prints.
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) return false;
            v = v * 16 + static_cast<unsigned>(d);
          }
          // Comparing against the largest value also works for the flags, because
          // VALID_INHERIT_FLAGS is 0x1f, with all its low bits set: whatever is not above it has
          // no other bit.
          return v <= max;
        };
        if (!hex(ace.substr(0, s1), VALID_INHERIT_FLAGS, flags) || !hex(ace.substr(s1 + 1, s2 - s1 - 1), 0xFFFFFFFFull, mask))
          return false;
        a.flags = static_cast<BYTE>(flags);
        a.mask = static_cast<ACCESS_MASK>(mask);
        a.sid = std::string(ace.substr(s2 + 1));
        if (!SidBytes(a.sid, scratch)) return false;
        out.dacl.push_back(std::move(a));
      }
    } else {
      return false;
    }
  }
  return true;
}

// The inverse of ParseDescriptorText. A descriptor with neither owner nor DACL gives empty text,
// which Kept treats as nothing stored.
std::string FormatDescriptorText(const FileDescriptor& d) {
  std::string out;
  if (!d.owner.empty()) out = "o=" + d.owner;
  if (d.hasDacl) {
    if (!out.empty()) out += ';';
    out += "d=";
    char buf[32];
    for (std::size_t i = 0; i < d.dacl.size(); ++i) {
      // The longest output is a comma, two flag digits, eight mask digits and two slashes, 13
      // characters, so the buffer is ample. The SID is appended separately because its length
      // varies.
      std::snprintf(buf, sizeof buf, "%s%x/%x/", i ? "," : "", d.dacl[i].flags, d.dacl[i].mask);
      out += buf;
      out += d.dacl[i].sid;
    }
  }
  return out;
}

namespace {

// The folder a new object at host goes into: its status and row, read once
// (have false when it cannot be read).
struct NewObjectFolder {
  bool have = false;
  StoredAttributes stored;
};
// The folder of /a/b is /a, that of /a is the root, and that of a bare name is the current folder.
NewObjectFolder FolderOf(const std::string& host) {
  const std::size_t slash = host.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : host.substr(0, slash);
  NewObjectFolder f;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return f;
  f.have = true;
  f.stored = LoadStored(dir, st.st_ino);
  return f;
}

// Declared early because DescriptorIn's callers need it before its definition below. Both unnamed
// namespaces are the same one within this source file.
bool HoldsRights(const StoredAttributes& stored, ACCESS_MASK need);

// DescriptorForNew with the folder already read.
bool DescriptorIn(const NewObjectFolder& parent, bool folder, const SECURITY_ATTRIBUTES* sa, std::string& text) {
  text.clear();
  FileDescriptor d;
  if (sa && sa->lpSecurityDescriptor) {
    // The owner is optional here, the DACL too.
    PSID owner = nullptr;
    BOOL defaulted = FALSE;
    // FromCaller is asked for the DACL alone because it refuses a descriptor whose requested owner
    // is missing; the optional owner is fetched separately.
    if (!FromCaller(sa->lpSecurityDescriptor, DACL_SECURITY_INFORMATION, d) ||
        !GetSecurityDescriptorOwner(sa->lpSecurityDescriptor, &owner, &defaulted))
      return Fail(ERROR_INVALID_SECURITY_DESCR);
    if (owner) {
      d.owner = plat::SidText(owner);
      if (!KnownSid(d.owner)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    }
    // Only an administrator may give a new object to someone else.
    if (!d.owner.empty() && d.owner != UserSid(CurrentUserName()) && !CurrentUserIsAdmin())
      return Fail(ERROR_INVALID_OWNER);
  }
  // Entries inherited from the folder follow the object's own.
  if (parent.have) {
    const StoredAttributes& ps = parent.stored;
    if (!ps.descriptor.empty()) {
      std::vector<FileAce> inherited = Inherited(Kept(ps), folder);
      if (!inherited.empty()) {
        // Inherited entries create a DACL even if the caller gave none, so the object is then
        // restricted to what those entries grant.
        d.hasDacl = true;
        d.dacl.insert(d.dacl.end(), inherited.begin(), inherited.end());
      }
    }
  }
  // Nothing was asked for and nothing inherited, so the text stays empty and the object reads as
  // the default that Kept supplies.
  if (d.owner.empty() && !d.hasDacl) return true;
  if (d.owner.empty()) d.owner = CreatorOwner();
  // Checked again after merging: the caller's entries and the inherited ones can each be within
  // the limit and still exceed it together.
  if (d.dacl.size() > kMaxAces) return Fail(ERROR_INVALID_SECURITY_DESCR);
  text = FormatDescriptorText(d);
  return true;
}

}  // namespace

bool DescriptorForNew(const std::string& host, bool folder, const SECURITY_ATTRIBUTES* sa, std::string& text) {
  return DescriptorIn(FolderOf(host), folder, sa, text);
}

bool MayCreateWithDescriptor(const std::string& host, bool folder, const SECURITY_ATTRIBUTES* sa, std::string& text) {
  // One reading of the folder serves both the rights check and the inheritance, so both go by the
  // same row.
  const NewObjectFolder parent = FolderOf(host);
  if (parent.have && !HoldsRights(parent.stored, folder ? kRightAddSubfolder : kRightAddFile))
    return Fail(ERROR_ACCESS_DENIED);
  return DescriptorIn(parent, folder, sa, text);
}


namespace {

// The file rights an entry's mask grants, its generic rights mapped.
ACCESS_MASK FileRights(ACCESS_MASK mask) {
  // The generic bits are removed and replaced by the file rights they stand for, because
  // HoldsRights compares against specific bits that a generic bit would not match.
  ACCESS_MASK rights = mask & ~(GENERIC_ALL | GENERIC_WRITE | GENERIC_READ | GENERIC_EXECUTE);
  if (mask & GENERIC_ALL) rights |= FILE_ALL_ACCESS;
  if (mask & GENERIC_WRITE) rights |= FILE_GENERIC_WRITE;
  if (mask & GENERIC_READ) rights |= FILE_GENERIC_READ;
  if (mask & GENERIC_EXECUTE) rights |= FILE_GENERIC_EXECUTE;
  return rights;
}

// Whether an entry's SID stands for the caller.
bool StandsFor(const std::string& sid, const std::u16string& caller) {
  // Both groups include every caller. Administrators is decided by membership, and any other SID
  // must be the caller's own, SYSTEM included.
  if (sid == kEveryone || sid == kUsers) return true;
  if (sid == kAdministrators) return IsAdmin(caller);
  return sid == UserSid(caller);
}

}  // namespace

namespace {

// Whether the caller holds every right of need by an object's row.
bool HoldsRights(const StoredAttributes& stored, ACCESS_MASK need) {
  const FileDescriptor d = Kept(stored);
  // No DACL grants everything, while an empty one leaves granted at zero and so fails any nonzero
  // need.
  if (!d.hasDacl) return true;
  const std::u16string caller = CurrentUserName();
  ACCESS_MASK granted = 0;
  // Rights add up over the entries: one granting read and another granting write together satisfy
  // a need for both. With allow entries only, their order does not matter. Being the owner or an
  // administrator adds nothing by itself.
  for (const FileAce& ace : d.dacl)
    if (!(ace.flags & INHERIT_ONLY_ACE) && StandsFor(ace.sid, caller)) granted |= FileRights(ace.mask);
  return (granted & need) == need;
}

}  // namespace

bool CallerHolds(const std::string& host, ino_t ino, ACCESS_MASK need) { return HoldsRights(LoadStored(host, ino), need); }

// Applies the same folder test as MayCreateWithDescriptor, but only answers yes or no and sets no
// error of its own.
bool CallerMayCreate(const std::string& host, bool folder) {
  const NewObjectFolder parent = FolderOf(host);
  return !parent.have || HoldsRights(parent.stored, folder ? kRightAddSubfolder : kRightAddFile);
}

}  // namespace plat::detail

// The reverse of UserSid, extended by the well-known groups. It compares the SIDs UserSid
// produces, so the numbering stays defined in one place. An unknown SID gives an empty name.
std::u16string plat::SidAccountName(const std::string& sid) {
  using namespace plat::detail;
  if (sid == kEveryone) return u"Everyone";
  if (sid == kSystem) return u"SYSTEM";
  if (sid == kAdministrators) return u"Administrators";
  if (sid == kUsers) return u"Users";
  for (const std::u16string& user : MachineUsers())
    if (UserSid(user) == sid) return user;
  return {};
}

using namespace plat::detail;

extern "C" BOOL SetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    if (!sd) return Fail(ERROR_INVALID_PARAMETER);
    std::string host;
    if (!MapFilePath(fileName, host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(ErrnoError(errno, host));
    FileDescriptor given;
    if (!FromCaller(sd, info, given)) return Fail(ERROR_INVALID_SECURITY_DESCR);
    // The whole row is loaded and only its descriptor replaced below, so its other attributes are
    // written back as they were read.
    StoredAttributes stored = LoadStored(host, st.st_ino);
    FileDescriptor kept = Kept(stored);
    std::u16string caller = plat::CurrentUserName();
    std::string callerSid = UserSid(caller);
    bool admin = plat::IsAdmin(caller);
    if ((info & OWNER_SECURITY_INFORMATION) && given.owner != callerSid && !admin) return Fail(ERROR_INVALID_OWNER);
    // This tests the owner before the change below. Setting owner and DACL in one call therefore
    // does not let a new owner pass as the old one.
    if ((info & DACL_SECURITY_INFORMATION) && kept.owner != callerSid && !admin) return Fail(ERROR_ACCESS_DENIED);
    // Only the parts named by info are replaced; the others keep their stored or default value.
    if (info & OWNER_SECURITY_INFORMATION) kept.owner = given.owner;
    if (info & DACL_SECURITY_INFORMATION) {
      kept.hasDacl = given.hasDacl;
      kept.dacl = given.dacl;
    }
    stored.descriptor = FormatDescriptorText(kept);
    if (!StoreStored(host, st.st_ino, stored)) return Fail(ERROR_ACCESS_DENIED);
    return TRUE;
  });
}

extern "C" BOOL GetFileSecurityW(LPCWSTR fileName, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR sd, DWORD length,
                                 LPDWORD needed) {
  return plat::ApiEdge<BOOL>(FALSE, [&]() -> BOOL {
    // A null buffer is accepted with length zero, so a caller can ask for the size first and then
    // call again with enough room.
    if (!needed || (!sd && length)) return Fail(ERROR_INVALID_PARAMETER);
    std::string host;
    if (!MapFilePath(fileName, host)) return FALSE;
    struct stat st;
    if (stat(host.c_str(), &st) != 0) return Fail(ErrnoError(errno, host));
    std::string bytes = SelfRelative(Kept(LoadStored(host, st.st_ino)), info);
    *needed = static_cast<DWORD>(bytes.size());
    // The needed size is already stored at this point, so the caller learns it from the failure.
    // The result has at least its header, so a length of zero ends here and the copy is not
    // reached with a null buffer.
    if (length < bytes.size()) return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(sd, bytes.data(), bytes.size());
    return TRUE;
  });
}

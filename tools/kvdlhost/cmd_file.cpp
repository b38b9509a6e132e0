// kvdlhost file show PATH: what the machine keeps about a file or folder,
// as the Windows calls give it: attributes, owner, access entries, link
// count and, for a symbolic link, its target.
#include <cstdio>
#include <string>
#include <vector>

#include "host.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// The attribute names, in the order they are printed.
struct AttributeName {
  DWORD bit;
  const char* name;
};
constexpr AttributeName kAttributes[] = {
    {FILE_ATTRIBUTE_READONLY, "read-only"},   {FILE_ATTRIBUTE_HIDDEN, "hidden"},
    {FILE_ATTRIBUTE_SYSTEM, "system"},        {FILE_ATTRIBUTE_DIRECTORY, "directory"},
    {FILE_ATTRIBUTE_ARCHIVE, "archive"},      {FILE_ATTRIBUTE_NORMAL, "normal"},
    {FILE_ATTRIBUTE_TEMPORARY, "temporary"},  {FILE_ATTRIBUTE_REPARSE_POINT, "reparse-point"},
    {FILE_ATTRIBUTE_OFFLINE, "offline"},      {FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, "not-content-indexed"},
};

// The bit is a BYTE to match the AceFlags field of an access entry's header.
struct FlagName {
  BYTE bit;
  const char* name;
};
constexpr FlagName kAceFlags[] = {
    {OBJECT_INHERIT_ACE, "object-inherit"},      {CONTAINER_INHERIT_ACE, "container-inherit"},
    {NO_PROPAGATE_INHERIT_ACE, "no-propagate"},  {INHERIT_ONLY_ACE, "inherit-only"},
    {INHERITED_ACE, "inherited"},
};

// An account that cannot be named still gives a usable line, the bare SID text; otherwise it reads
// like "S-1-1-0 (Everyone)".
std::string SidLine(PSID sid) {
  std::string text = plat::SidText(sid);
  std::u16string name = plat::SidAccountName(text);
  return name.empty() ? text : text + " (" + plat::ToUtf8(name) + ")";
}

int FileShow(const Args& args) {
  if (args.size() != 1) return Usage("file show needs one Windows path of the machine");
  std::u16string path = plat::FromUtf8(args[0]);
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Fail(args[0], GetLastError());

  std::string names;
  // Names are joined with single blanks: 0x21 gives "read-only archive". A bit missing from the
  // table shows only in the hexadecimal value printed after the names.
  for (const AttributeName& a : kAttributes)
    if (attributes & a.bit) names += (names.empty() ? "" : " ") + std::string(a.name);
  std::printf("%s\n  attributes: %s (0x%x)\n", args[0].c_str(), names.c_str(), attributes);

  // The owner and the access list found below are pointers into this buffer, so it has to outlive
  // the printing. A descriptor larger than 64 KB makes the call fail, and the command ends there.
  std::vector<BYTE> sd(64 * 1024);
  DWORD needed = 0;
  if (!GetFileSecurityW(path.c_str(), OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, sd.data(),
                        static_cast<DWORD>(sd.size()), &needed))
    return Fail(args[0] + ": its security", GetLastError());
  PSID owner = nullptr;
  BOOL defaulted = FALSE, present = FALSE;
  PACL dacl = nullptr;
  GetSecurityDescriptorOwner(sd.data(), &owner, &defaulted);
  GetSecurityDescriptorDacl(sd.data(), &present, &dacl, &defaulted);
  std::printf("  owner: %s\n", owner ? SidLine(owner).c_str() : "(none)");
  // A missing or null list grants everyone full access, whereas a list with no entries grants
  // none; the latter takes the other branch and prints "0 entries".
  if (!present || !dacl) {
    std::printf("  access: no list (every access)\n");
  } else {
    std::printf("  access: %u entr%s\n", dacl->AceCount, dacl->AceCount == 1 ? "y" : "ies");
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      LPVOID p = nullptr;
      if (!GetAce(dacl, i, &p)) return Fail(args[0] + ": its access list", GetLastError());
      auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(p);
      std::string flags;
      // Every name brings its own leading blank, so an entry without flags ends right after the
      // account. Flags 0x13 print as "object-inherit container-inherit inherited".
      for (const FlagName& f : kAceFlags)
        if (ace->Header.AceFlags & f.bit) flags += " " + std::string(f.name);
      std::printf("    allow 0x%08x %s%s\n", ace->Mask, SidLine(&ace->SidStart).c_str(), flags.c_str());
    }
  }

  // The link count of the object itself (a symbolic link counts as one).
  HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  // The open above requests no access rights, which is enough for this query, and the backup flag
  // is what lets a directory be opened at all.
  BY_HANDLE_FILE_INFORMATION info{};
  if (h == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(h, &info)) {
    // The error is saved first because CloseHandle may overwrite it. Both failures arrive here,
    // and only a failed query leaves a handle to close.
    DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return Fail(args[0] + ": its link count", error);
  }
  CloseHandle(h);
  std::printf("  links: %u\n", info.nNumberOfLinks);
  std::u16string target = plat::SymbolicLinkTarget(path);
  if (!target.empty()) std::printf("  target: %s\n", plat::ToUtf8(target).c_str());
  return kOk;
}

}  // namespace

int FileShowCommand(const Args& args) { return FileShow(args); }

}  // namespace kvdlhost

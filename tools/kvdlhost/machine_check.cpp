// The checks the host makes before it works on a machine or a file: a
// missing, mistyped or damaged machine folder and an unknown user are refused
// with a message rather than read as empty; a file handed to the host must be
// a regular file.
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"

namespace kvdlhost {

int RequireRegularFile(const std::string& hostPath, const std::string& label, bool mayBeMissing) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) {
    if (errno == ENOENT && mayBeMissing) return kOk;
    return Fail("cannot open " + label, plat::ErrnoToError(errno));
  }
  if (S_ISDIR(st.st_mode)) return Fail(label + " is a folder, not a file");
  if (!S_ISREG(st.st_mode)) return Fail(label + " is not a regular file (a FIFO, device or socket)");
  return kOk;
}

int RequireMachine() {
  const std::string root = plat::MachineRoot();
  const std::string hint = " (kvdlhost machine init lays one out)";
  struct stat st;
  if (stat(root.c_str(), &st) != 0) return Fail("no machine folder " + root + hint, plat::ErrnoToError(errno));
  if (!S_ISDIR(st.st_mode)) return Fail("the machine folder " + root + " is not a folder");

  std::size_t badLine = 0;
  DWORD err = plat::CheckFactsFile(badLine);
  const std::string facts = root + "/facts.ini";
  if (err == ERROR_FILE_NOT_FOUND) return Fail(root + " is not a machine folder: it has no facts.ini" + hint);
  if (err == ERROR_INVALID_DATA)
    return Fail("the machine's facts file " + facts + " is damaged at line " + std::to_string(badLine), err);
  if (err != ERROR_SUCCESS) return Fail("cannot read the machine's facts file " + facts, err);

  const std::string driveC = root + "/drives/c";
  if (stat(driveC.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return Fail("the machine " + root + " is damaged: it has no drive C (" + driveC + ")" + hint);
  return kOk;
}

int RequireKnownUser() {
  std::u16string user = plat::CurrentUserName();
  const plat::MachineFacts& facts = plat::Facts();
  std::vector<std::u16string> known = facts.admins;
  known.push_back(facts.user);
  known.push_back(u"SYSTEM");
  std::string list;
  for (const auto& k : known) {
    if (plat::WEqualI(k, user)) return kOk;
    list += (list.empty() ? "" : ", ") + plat::ToUtf8(k);
  }
  return Fail("no user '" + plat::ToUtf8(user) + "' on the machine " + plat::MachineRoot() + " (its users: " + list +
              ")");
}

}  // namespace kvdlhost

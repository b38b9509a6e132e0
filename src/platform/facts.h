// Facts of the simulated machine that tests and the host set: Windows
// version, users and administrators, the current identity, locale.
// They live in <machine>/facts.ini as plain "key=value" lines.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace plat {

struct MachineFacts {
  DWORD osMajor = 10;
  DWORD osMinor = 0;
  DWORD osBuild = 19045;
  WORD servicePackMajor = 0;
  WORD servicePackMinor = 0;
  bool server = false;          // a server edition (product type)
  bool terminalServer = false;  // the terminal-server suite is installed
  std::u16string computerName = u"KVDLPC";
  std::u16string user = u"user";            // the interactive user of this machine
  std::vector<std::u16string> admins = {u"admin"};  // members of Administrators
  LCID userLcid = 0x0409;
  LCID systemLcid = 0x0409;
  UINT ansiCodePage = 1252;
};

// The facts of the current machine, read on first use and after SetFacts.
const MachineFacts& Facts();
// Replaces the facts and writes them to the machine folder.
bool SetFacts(const MachineFacts& facts);
// Re-reads the facts file (after another process or the host changed it).
void ReloadFacts();

// The identity the calling thread runs as: the process user unless the thread
// impersonates. The spooler runs as "SYSTEM", which counts as administrator.
std::u16string CurrentUserName();
bool CurrentUserIsAdmin();
bool IsAdmin(const std::u16string& user);
// Sets the process user (tests, the host's --user).
void SetProcessUser(const std::u16string& user);
// Switches the calling thread to another identity; an empty name returns it
// to the process user.
void SetThreadIdentity(const std::u16string& user);
std::u16string ThreadIdentity();  // empty unless impersonating

// Profile folder of a user, as a Windows path: C:\Users\<user>.
std::u16string UserProfileDirectory(const std::u16string& user);

}  // namespace plat

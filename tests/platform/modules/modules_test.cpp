// The loader: search order, case-insensitive names, reference counts and the
// attach/detach calls of DllMain.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

std::vector<std::string> g_events;

BOOL ProbeMainA(HINSTANCE, DWORD reason, LPVOID) {
  g_events.push_back(reason == DLL_PROCESS_ATTACH ? "A+" : reason == DLL_PROCESS_DETACH ? "A-" : "A?");
  return TRUE;
}
BOOL ProbeMainB(HINSTANCE, DWORD reason, LPVOID) {
  g_events.push_back(reason == DLL_PROCESS_ATTACH ? "B+" : reason == DLL_PROCESS_DETACH ? "B-" : "B?");
  // B loads A while it attaches, as a DLL may do from DllMain's callees.
  if (reason == DLL_PROCESS_ATTACH) LoadLibraryW(u"probea.dll");
  if (reason == DLL_PROCESS_DETACH) FreeLibrary(GetModuleHandleW(u"probea.dll"));
  return TRUE;
}
BOOL RefuseMain(HINSTANCE, DWORD reason, LPVOID) {
  g_events.push_back(reason == DLL_PROCESS_ATTACH ? "R+" : "R-");
  return FALSE;
}
int Answer() { return 42; }

class LoaderTest : public MachineTest {
 protected:
  void SetUp() override {
    g_events.clear();
    plat::RegisterModule(u"ProbeA.dll", {{"Answer", reinterpret_cast<void*>(&Answer)}}, &ProbeMainA);
    plat::RegisterModule(u"ProbeB.dll", {{"Answer", reinterpret_cast<void*>(&Answer)}}, &ProbeMainB, nullptr, 0,
                         plat::DriverDirectory());
    plat::RegisterModule(u"Refuse.dll", {{"Answer", reinterpret_cast<void*>(&Answer)}}, &RefuseMain);
  }
  void TearDown() override {
    for (const char16_t* n : {u"ProbeA.dll", u"ProbeB.dll", u"Refuse.dll"}) plat::UnregisterModule(n);
  }
};

TEST_F(LoaderTest, AttachOnFirstLoadDetachOnLastFree) {
  HMODULE a1 = LoadLibraryW(u"PROBEA");  // ".dll" is appended, case ignored
  ASSERT_NE(a1, nullptr);
  HMODULE a2 = LoadLibraryW(u"probea.DLL");
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(plat::ModuleRefCount(a1), 2);
  EXPECT_EQ(g_events, (std::vector<std::string>{"A+"}));
  auto fn = reinterpret_cast<int (*)()>(GetProcAddress(a1, "Answer"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);
  EXPECT_EQ(GetProcAddress(a1, "Missing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(a1));
  EXPECT_EQ(g_events.size(), 1u);
  EXPECT_TRUE(FreeLibrary(a2));
  EXPECT_EQ(g_events, (std::vector<std::string>{"A+", "A-"}));
  EXPECT_EQ(GetModuleHandleW(u"probea.dll"), nullptr);
  EXPECT_FALSE(FreeLibrary(a1));
}

TEST_F(LoaderTest, NestedLoadsAttachAndDetachInOrder) {
  HMODULE b = LoadLibraryW(u"ProbeB.dll");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(plat::ModuleRefCount(GetModuleHandleW(u"ProbeA.dll")), 1);
  FreeLibrary(b);
  EXPECT_EQ(g_events, (std::vector<std::string>{"B+", "A+", "B-", "A-"}));
}

TEST_F(LoaderTest, RefusedAttachUnloadsWithoutDetach) {
  EXPECT_EQ(LoadLibraryW(u"refuse.dll"), nullptr);
  EXPECT_EQ(GetLastError(), 1114u);  // ERROR_DLL_INIT_FAILED
  EXPECT_EQ(g_events, (std::vector<std::string>{"R+"}));
  EXPECT_EQ(GetModuleHandleW(u"refuse.dll"), nullptr);
}

TEST_F(LoaderTest, PathsMatchTheRegisteredFolder) {
  EXPECT_EQ(LoadLibraryW(u"C:\\Windows\\System32\\ProbeB.dll"), nullptr);
  HMODULE b = LoadLibraryW(u"c:\\windows\\system32\\spool\\drivers\\x64\\3\\probeb.dll");
  ASSERT_NE(b, nullptr);
  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(b, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), plat::DriverDirectory() + u"\\ProbeB.dll");
  // A short buffer gets a truncated, terminated name and the buffer size.
  EXPECT_EQ(GetModuleFileNameW(b, name, 4), 4u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(name), u"C:\\");
  FreeLibrary(b);
}

// A registered module's folder counts only where it maps into the machine,
// whether the path is spelled as the folder was registered or otherwise.
TEST_F(LoaderTest, ARegisteredFolderOutsideTheMachineHoldsNoModule) {
  const std::u16string outside = u"C:\\..\\..\\outside";
  plat::RegisterModule(u"ProbeC.dll", {{"Answer", reinterpret_cast<void*>(&Answer)}}, nullptr, nullptr, 0, outside);
  for (const std::u16string& path : {outside + u"\\ProbeC.dll", std::u16string(u"c:\\..\\..\\OUTSIDE\\probec.dll")}) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr) << plat::ToUtf8(path);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << plat::ToUtf8(path);
  }
  plat::UnregisterModule(u"ProbeC.dll");
  // The driver directory spelled as registered and otherwise.
  for (const std::u16string& path :
       {plat::DriverDirectory() + u"\\ProbeB.dll", std::u16string(u"C:\\WINDOWS\\system32\\SPOOL\\drivers\\x64\\3\\PROBEB.DLL")}) {
    HMODULE b = LoadLibraryW(path.c_str());
    EXPECT_NE(b, nullptr) << plat::ToUtf8(path);
    if (b != nullptr) FreeLibrary(b);
  }
}

TEST_F(LoaderTest, MissingModule) {
  EXPECT_EQ(LoadLibraryW(u"nothere.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(LoadLibraryW(u"C:\\..\\..\\lib\\libc.so.6"), nullptr);
}

// The driver DLLs are real shared objects: found beside the program by a
// name in any case, and from the driver directory by full path.
TEST_F(MachineTest, LoadsDriverDllsFromProgramFolderAndDriverDirectory) {
  HMODULE ui = LoadLibraryW(u"KVDLUI.DLL");
  ASSERT_NE(ui, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(ui, "DllMain"), nullptr);
  std::vector<std::string> exports = plat::ModuleExportNames(ui);
  EXPECT_NE(std::find(exports.begin(), exports.end(), "DllMain"), exports.end());
  FreeLibrary(ui);

  std::string driverDir = machine_.Host(plat::DriverDirectory());
  std::filesystem::copy_file(kvdltest::BinDir() + "/stsdat64.dll", driverDir + "/STSDAT64.DLL");
  std::u16string path = plat::DriverDirectory() + u"\\stsdat64.dll";
  HMODULE sts = LoadLibraryW(path.c_str());
  ASSERT_NE(sts, nullptr) << GetLastError();
  WCHAR name[MAX_PATH];
  GetModuleFileNameW(sts, name, MAX_PATH);
  EXPECT_EQ(std::u16string(name), plat::DriverDirectory() + u"\\STSDAT64.DLL");
  FreeLibrary(sts);
}

// A module named without a folder, missing at first and then put by another
// process into the driver or system directory under another spelling, is
// found there at once; a folder of that name, or a link that leads out of
// the machine, is no module.
TEST_F(MachineTest, ModulesByNameAreSoughtInTheMachinesFolders) {
  const std::string driverDir = machine_.Host(plat::DriverDirectory());
  const std::string systemDir = machine_.Host(plat::SystemDirectory());
  const std::string outside = machine_.root() + "-outside";
  std::filesystem::create_directories(outside);
  const std::string sample = kvdltest::BinDir() + "/stsdat64.dll";
  std::filesystem::copy_file(sample, outside + "/far.dll");
  struct Case {
    const char* label;
    const char16_t* name;
    std::string put;              // host path the other process fills
    bool asFolder, asLink, found;
    std::u16string folder;        // where a found module lives
  };
  const std::vector<Case> cases = {
      {"file in the driver directory", u"kvdlcopy.dll", driverDir + "/KvdlCopy.DLL", false, false, true,
       plat::DriverDirectory()},
      {"file in the system directory", u"KVDLSYS.dll", systemDir + "/kvdlsys.dll", false, false, true,
       plat::SystemDirectory()},
      {"folder of the name", u"kvdlfold.dll", systemDir + "/kvdlfold.dll", true, false, false, u""},
      {"link leading out", u"kvdllink.dll", driverDir + "/kvdllink.dll", false, true, false, u""},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.label);
    // Missing twice, so the second search may be answered from the first.
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(LoadLibraryW(k.name), nullptr);
      EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    }
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::error_code ec;
      if (k.asFolder)
        std::filesystem::create_directory(k.put, ec);
      else if (k.asLink)
        std::filesystem::create_symlink(outside + "/far.dll", k.put, ec);
      else
        std::filesystem::copy_file(sample, k.put, ec);
      _exit(ec ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HMODULE module = LoadLibraryW(k.name);
    EXPECT_EQ(module != nullptr, k.found) << GetLastError();
    if (module == nullptr) continue;
    WCHAR name[MAX_PATH];
    GetModuleFileNameW(module, name, MAX_PATH);
    const std::string leaf = k.put.substr(k.put.rfind('/') + 1);
    EXPECT_EQ(std::u16string(name), k.folder + u"\\" + plat::FromUtf8(leaf));
    FreeLibrary(module);
  }
  std::filesystem::remove_all(outside);
}

// A module named without a folder is the one the process holds under that
// name, wherever it was loaded from and however the name is spelled, with
// one reference more; a module held only as data, or no longer held, is
// sought in the machine's folders as any other name (here, found nowhere).
TEST_F(MachineTest, ANameWithoutAFolderIsTheModuleTheProcessHolds) {
  const std::string appDir = machine_.Host(u"C:\\Apps");
  std::filesystem::create_directories(appDir);
  std::filesystem::copy_file(kvdltest::BinDir() + "/stsdat64.dll", appDir + "/Held.dll");
  const std::u16string path = u"C:\\Apps\\Held.dll";
  struct Case {
    const char* label;
    DWORD heldFlags;         // how the module was loaded by its path
    const char16_t* byName;  // the later load by name
    bool same;
  };
  const std::vector<Case> cases = {
      {"held to run, same spelling", 0, u"Held.dll", true},
      {"held to run, other case", 0, u"HELD.DLL", true},
      {"held to run, without extension", 0, u"held", true},
      {"held as data only", LOAD_LIBRARY_AS_DATAFILE, u"Held.dll", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    HMODULE held = LoadLibraryExW(path.c_str(), nullptr, c.heldFlags);
    ASSERT_NE(held, nullptr) << GetLastError();
    HMODULE named = LoadLibraryW(c.byName);
    EXPECT_EQ(named == held, c.same);
    if (c.same) {
      EXPECT_EQ(plat::ModuleRefCount(held), 2);
      WCHAR file[MAX_PATH];
      GetModuleFileNameW(named, file, MAX_PATH);
      EXPECT_EQ(std::u16string(file), path);
      EXPECT_TRUE(FreeLibrary(named));
    } else {
      EXPECT_EQ(named, nullptr);
      EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
    }
    EXPECT_TRUE(FreeLibrary(held));
    // Once freed, the name is sought again.
    EXPECT_EQ(LoadLibraryW(c.byName), nullptr);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_MOD_NOT_FOUND});
  }
}

// The platform's system libraries stand for files of the system directory:
// a load by that path finds the file beside the program, one module however
// it is named; another folder's path to the same name is not served.
TEST_F(MachineTest, ServesItsSystemLibrariesBySystemDirectoryPath) {
  for (const char16_t* leaf : {u"compstui.dll", u"UxTheme.DLL", u"COMCTL32.dll"}) {
    std::u16string path = plat::SystemDirectory() + u"\\" + leaf;
    HMODULE byPath = LoadLibraryW(path.c_str());
    ASSERT_NE(byPath, nullptr) << GetLastError();
    HMODULE byName = LoadLibraryW(leaf);
    EXPECT_EQ(byName, byPath);
    WCHAR name[MAX_PATH];
    GetModuleFileNameW(byPath, name, MAX_PATH);
    EXPECT_TRUE(plat::WEqualI(name, path)) << plat::ToUtf8(name);
    FreeLibrary(byName);
    FreeLibrary(byPath);
    EXPECT_EQ(LoadLibraryW((plat::WindowsDirectory() + u"\\" + leaf).c_str()), nullptr);
  }
}

// A system library whose last reference went keeps its image for the next
// load, yet each load is a new module as on Windows (attached anew, gone
// from GetModuleHandle once freed), and a file replaced in between is
// mapped afresh: the kept image never stands in for another file.
TEST_F(MachineTest, ASystemLibraryLoadedAgainIsItsFileAsItIsNow) {
  using ProfileDirProc = BOOL (*)(HANDLE, LPWSTR, LPDWORD);
  auto profileDir = [](HMODULE lib) {
    auto proc = reinterpret_cast<ProfileDirProc>(GetProcAddress(lib, "GetUserProfileDirectoryW"));
    HANDLE token = nullptr;
    WCHAR dir[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (proc == nullptr || !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::u16string();
    const bool ok = proc(token, dir, &size) != FALSE;
    CloseHandle(token);
    return ok ? std::u16string(dir) : std::u16string();
  };
  // Beside the program, by name.
  std::u16string first;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    HMODULE lib = LoadLibraryW(u"userenv.dll");
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_EQ(plat::ModuleRefCount(lib), 1);
    EXPECT_EQ(GetModuleHandleW(u"UserEnv.dll"), lib);
    const std::u16string dir = profileDir(lib);
    EXPECT_FALSE(dir.empty());
    if (round == 0) first = dir;
    EXPECT_EQ(dir, first);
    EXPECT_TRUE(FreeLibrary(lib));
    EXPECT_EQ(GetModuleHandleW(u"UserEnv.dll"), nullptr);
  }
  // In the system directory, by path; then another library put there under
  // its name by another process between two loads.
  const std::string systemDir = machine_.Host(plat::SystemDirectory());
  const std::string put = systemDir + "/UserEnv.dll";
  std::filesystem::copy_file(kvdltest::BinDir() + "/UserEnv.dll", put);
  const std::u16string path = plat::SystemDirectory() + u"\\UserEnv.dll";
  HMODULE lib = LoadLibraryW(path.c_str());
  ASSERT_NE(lib, nullptr) << GetLastError();
  EXPECT_EQ(profileDir(lib), first);
  EXPECT_EQ(GetProcAddress(lib, "CoTaskMemAlloc"), nullptr);
  FreeLibrary(lib);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::error_code ec;
    std::filesystem::remove(put, ec);
    if (!ec) std::filesystem::copy_file(kvdltest::BinDir() + "/ole32.dll", put, ec);
    _exit(ec ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  lib = LoadLibraryW(path.c_str());
  ASSERT_NE(lib, nullptr) << GetLastError();
  EXPECT_EQ(GetProcAddress(lib, "GetUserProfileDirectoryW"), nullptr);
  EXPECT_NE(GetProcAddress(lib, "CoTaskMemAlloc"), nullptr);
  FreeLibrary(lib);
}

// A kept system-library image is trusted without a stamp only while the
// loader's notices stay quiet: every way another process can put another
// file at its path between two loads (a file renamed over it, its folder or
// the folder above swapped for one holding another library) gives the next
// load the library now at the path.
// Puts the build's UserEnv.dll into the machine's system folder and loads
// and frees it twice, so the second load takes the image the loader keeps.
void KeepUserEnvImage(const std::string& systemDir) {
  std::error_code ec;
  std::filesystem::copy_file(kvdltest::BinDir() + "/UserEnv.dll", systemDir + "/UserEnv.dll",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::u16string path = plat::SystemDirectory() + u"\\UserEnv.dll";
  for (int round = 0; round < 2; ++round) {
    HMODULE lib = LoadLibraryW(path.c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(lib, "GetUserProfileDirectoryW"), nullptr);
    FreeLibrary(lib);
  }
}

TEST_F(MachineTest, AKeptImageServesOnlyWhileNothingOnItsPathChanged) {
  namespace fs = std::filesystem;
  const std::string bin = kvdltest::BinDir();
  const std::string systemDir = machine_.Host(plat::SystemDirectory());
  const std::string windowsDir = systemDir.substr(0, systemDir.rfind('/'));
  const std::u16string path = plat::SystemDirectory() + u"\\UserEnv.dll";
  struct Case {
    const char* label;
    std::function<bool()> change;  // puts ole32.dll where UserEnv.dll was
  };
  const auto fresh = [&](const std::string& dir) {
    std::error_code ec;
    fs::create_directories(dir, ec);
    fs::copy_file(bin + "/ole32.dll", dir + "/UserEnv.dll", ec);
    return !ec;
  };
  const std::vector<Case> cases = {
      {"another file renamed over it",
       [&] {
         std::error_code ec;
         fs::copy_file(bin + "/ole32.dll", systemDir + "/next.tmp", ec);
         if (!ec) fs::rename(systemDir + "/next.tmp", systemDir + "/UserEnv.dll", ec);
         return !ec;
       }},
      {"its folder swapped",
       [&] {
         std::error_code ec;
         fs::rename(systemDir, systemDir + "-old", ec);
         return !ec && fresh(systemDir);
       }},
      {"the folder above swapped",
       [&] {
         std::error_code ec;
         fs::rename(windowsDir, windowsDir + "-old", ec);
         return !ec && fresh(systemDir);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::error_code ec;
    ASSERT_NO_FATAL_FAILURE(KeepUserEnvImage(systemDir));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(c.change() ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    HMODULE lib = LoadLibraryW(path.c_str());
    ASSERT_NE(lib, nullptr) << GetLastError();
    EXPECT_EQ(GetProcAddress(lib, "GetUserProfileDirectoryW"), nullptr);
    EXPECT_NE(GetProcAddress(lib, "CoTaskMemAlloc"), nullptr);
    FreeLibrary(lib);
    // Back to the machine as it was for the next case.
    fs::remove_all(systemDir + "-old", ec);
    if (fs::exists(windowsDir + "-old")) {
      fs::remove_all(windowsDir, ec);
      fs::rename(windowsDir + "-old", windowsDir, ec);
      ASSERT_FALSE(ec) << ec.message();
    }
    fs::remove(systemDir + "/UserEnv.dll", ec);
  }
}

// A child made by fork inherits the parent's kept images but none of its
// watches: a library replaced in the child, where no notice of the parent's
// reaches, is loaded as it is now.
TEST_F(MachineTest, AChildOfForkTrustsNoImageItsParentKept) {
  namespace fs = std::filesystem;
  const std::string bin = kvdltest::BinDir();
  const std::string systemDir = machine_.Host(plat::SystemDirectory());
  const std::u16string path = plat::SystemDirectory() + u"\\UserEnv.dll";
  std::error_code ec;
  ASSERT_NO_FATAL_FAILURE(KeepUserEnvImage(systemDir));
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    fs::copy_file(bin + "/ole32.dll", systemDir + "/next.tmp", ec);
    if (!ec) fs::rename(systemDir + "/next.tmp", systemDir + "/UserEnv.dll", ec);
    HMODULE lib = ec ? nullptr : LoadLibraryW(path.c_str());
    const bool asNow = lib != nullptr && GetProcAddress(lib, "GetUserProfileDirectoryW") == nullptr &&
                       GetProcAddress(lib, "CoTaskMemAlloc") != nullptr;
    _exit(asNow ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::remove(systemDir + "/UserEnv.dll", ec);
}

}  // namespace

// Allocation failures inside the platform's own Windows calls, which the
// DLLs' exports stand on: the registry, the private profiles, the file
// calls and the calls that hand out handles. Each run of a call with its Nth
// allocation failing must answer the call's documented failure with
// ERROR_NOT_ENOUGH_MEMORY (the registry: that status code) and leave the
// caller's buffers as they were, or give the clean run's answer; afterwards
// no handle or descriptor may stay open and no half-made file or key may
// stay behind. Lost memory shows in the sanitizer build's leak check at exit.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export_sweep.h"
#include "platform/profile/profile_cache.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace kvdltest {
namespace {

// The descriptors the process has open.
std::size_t OpenFdCount() {
  // The count includes the descriptor opendir itself holds for the walk. That one is there on each
  // call, so it cancels out when two counts are compared. If the directory cannot be opened the
  // answer is 0.
  std::size_t n = 0;
  if (DIR* d = opendir("/proc/self/fd")) {
    // Descriptors are listed by number, so skipping names with a leading dot drops just the "."
    // and ".." entries.
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') ++n;
    closedir(d);
  }
  return n;
}

// A caller's buffer, filled with a pattern before each call so that a
// failed call can be seen to have left it as it was.
template <typename T, std::size_t N>
struct Guarded {
  // T has to be a plain type, since the buffer is written and read back as raw bytes.
  // Guarded<char16_t, 64> guards 128 bytes.
  std::array<T, N> data;
  // The pattern is not zero, so a call that only clears the buffer or writes a terminator before
  // failing is seen too.
  void Fill() { std::memset(data.data(), 0xA5, sizeof data); }
  bool Untouched() const {
    // Comparing bytes rather than elements covers the padding inside structures such as
    // WIN32_FIND_DATAW as well.
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    for (std::size_t i = 0; i < sizeof data; ++i)
      if (bytes[i] != 0xA5) return false;
    return true;
  }
  T* get() { return data.data(); }
};

// The checks inside a run allocate nothing (views, not strings): the run's
// Nth allocation, counted over the whole call lambda, must fall in the call.

// A failed answer is a right one only for want of memory, with the caller's
// bytes untouched.
Outcome FailedForMemory(bool untouched = true) {
  // The last error belongs to the thread and later Windows calls may replace it, so a run should
  // come here straight from the failed call. Any other error code, or a changed buffer, makes the
  // run Wrong rather than Failed.
  return GetLastError() == ERROR_NOT_ENOUGH_MEMORY && untouched ? Outcome::Failed : Outcome::Wrong;
}
// The registry calls return their status, so the last error is not consulted. The flag succeeded
// counts only with ERROR_SUCCESS, and untouched only with ERROR_NOT_ENOUGH_MEMORY. Any third code,
// such as ERROR_FILE_NOT_FOUND, is Wrong whatever the flags say.
Outcome StatusFor(LSTATUS rc, bool succeeded, bool untouched = true) {
  if (rc == ERROR_NOT_ENOUGH_MEMORY) return untouched ? Outcome::Failed : Outcome::Wrong;
  return rc == ERROR_SUCCESS && succeeded ? Outcome::Succeeded : Outcome::Wrong;
}

// Each test hands Sweep a call with its preparation and cleanup. Sweep wraps these three in its
// own bookkeeping and passes them on to SweepExport, so a test's own lambdas only judge the answer
// and restore the state for the next run.
class PlatformFaultTest : public MachineTest {
 protected:
  // Sweeps one call (SweepExport); each faulted run must also end with as
  // many handles and descriptors open as before it, and a run that failed
  // must pass left, the check that it left nothing half made. Runs count
  // from 1 after the clean one (for a call of at most kWholeRun
  // allocations, run N fails allocation N).
  void Sweep(const std::string& name, ExportRun run, std::function<bool()> left = [] { return true; }) {
    // The two baselines are taken anew for each run, while runs carries on through the whole sweep
    // and is 0 during the clean run. The lambdas below hold all of these by reference, so they may
    // not outlive this call.
    std::size_t handles = 0, fds = 0, runs = 0;
    // Keeps the call's answer for the after step, which has to know whether the run failed before
    // it asks left.
    Outcome last = Outcome::Wrong;
    // Run numbers are gathered here and reported once after the sweep, instead of one test failure
    // for each bad run.
    std::vector<std::size_t> leaked, halfMade;
    ExportRun counted{.before =
                          [&] {
                            // The baseline comes before run.before(), so whatever the preparation
                            // opens must be closed again by the time run.after() returns. The file
                            // mapping sweep relies on this: it opens its file in before and closes
                            // it in after.
                            handles = plat::OpenHandleCount();
                            fds = OpenFdCount();
                            run.before();
                          },
                      .call = [&] { return last = run.call(); },
                      .after =
                          [&] {
                            // left has to look before run.after() cleans up, because the cleanup
                            // deletes the very key or file that left searches for. A run that
                            // succeeded is not asked, as its object is meant to exist.
                            if (runs > 0 && last == Outcome::Failed && !left()) halfMade.push_back(runs);
                            // Handles are counted only after this, since a successful run still
                            // holds its result until its cleanup closes it.
                            run.after();
                            // The first run is the clean one, which may open what stays
                            // open for the process (watches, caches' descriptors).
                            if (runs > 0 && (plat::OpenHandleCount() != handles || OpenFdCount() != fds))
                              leaked.push_back(runs);
                            // Raised last, so that the numbers stored above are those of the run
                            // just ended: 0 for the clean run, 1 for the first faulted one.
                            ++runs;
                          }};
    SweepExport(name, counted);
    // Prints at most the first 12 run numbers. With 40 leaking runs the message gives the full
    // count of 40 and then 12 numbers. The parameter hides the counter of the same name.
    auto listed = [](const std::vector<std::size_t>& runs) {
      std::string out;
      for (std::size_t i = 0; i < runs.size() && i < 12; ++i) out += " " + std::to_string(runs[i]);
      return out;
    };
    // Both checks are EXPECT, so a sweep that leaks and also leaves half-made objects reports the
    // two together, and the test's later sweeps still run.
    EXPECT_TRUE(leaked.empty()) << name << ": " << leaked.size()
                                << " faulted runs left a handle or descriptor open, runs" << listed(leaked);
    EXPECT_TRUE(halfMade.empty()) << name << ": " << halfMade.size()
                                  << " failed runs left a half-made object behind, runs" << listed(halfMade);
  }

  // Makes every hive's file look changed, so that the next registry call
  // reads and parses it again rather than answering from its cached tree.
  void TouchHives() {
    // Static, so the stamps go on rising across calls and across tests in the process, and no file
    // is given the same time twice.
    static long long tick = 0;
    // With the error code, a registry directory that is not there gives an empty loop instead of
    // an exception.
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(machine_.root() + "/registry", ec)) {
      if (e.path().extension() != ".hive") continue;
      // The access time is left alone and only the modification time is set, in whole seconds:
      // 1000000001 for the first file touched, 1000000002 for the next. A counter instead of the
      // clock keeps two touches in quick succession distinct.
      timespec times[2] = {timespec{0, UTIME_OMIT}, timespec{1000000000 + ++tick, 0}};
      utimensat(AT_FDCWD, e.path().c_str(), times, 0);
    }
  }
};

// The sweeps share one key holding the value Name and the subkey Sub. Each must put the key back
// as it found it, because the enumeration sweeps expect Name and Sub at index 0 and a leftover
// could take that place.
TEST_F(PlatformFaultTest, TheRegistryCallsAnswerNotEnoughMemory) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\Faults", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  const std::u16string text = u"a value";
  const auto* textBytes = reinterpret_cast<const BYTE*>(text.c_str());
  // Registry sizes are in bytes and include the terminator: "a value" has 7 characters, so this is
  // 8 * 2 = 16.
  const DWORD textSize = static_cast<DWORD>((text.size() + 1) * sizeof(char16_t));
  ASSERT_EQ(RegSetValueExW(key, u"Name", 0, REG_SZ, textBytes, textSize), ERROR_SUCCESS);
  HKEY sub = nullptr;
  ASSERT_EQ(RegCreateKeyExW(key, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr), ERROR_SUCCESS);
  RegCloseKey(sub);
  // Used as the before step, so that reading the hives again falls inside the swept call and its
  // allocations get their turn to fail.
  auto touch = [&] { TouchHives(); };

  // Shared by the sweeps that receive a key. closeMade clears it while closing, so a run that got
  // no key closes nothing and no key is closed twice.
  HKEY made = nullptr;
  auto closeMade = [&] {
    if (made) RegCloseKey(std::exchange(made, nullptr));
  };
  Sweep("RegOpenKeyExW", {.before = touch, .call = [&] {
                            // The third argument to StatusFor treats the key handle as the
                            // caller's buffer: a call that fails but still writes a handle is
                            // Wrong.
                            LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Faults\\Sub", 0, KEY_READ, &made);
                            return StatusFor(rc, made != nullptr, rc == ERROR_SUCCESS || made == nullptr);
                          },
                          .after = closeMade});
  auto newKeyGone = [&] {
    HKEY probe = nullptr;
    // Looks for the parent New and not for New\Deeper, because the create makes two levels and may
    // fail between them. Only ERROR_FILE_NOT_FOUND passes; a probe that fails for another reason
    // proves nothing.
    LSTATUS rc = RegOpenKeyExW(key, u"New", 0, KEY_READ, &probe);
    // The probe runs before the handles are counted, so a key left open here would be charged to
    // the swept call.
    if (probe) RegCloseKey(probe);
    return rc == ERROR_FILE_NOT_FOUND;
  };
  Sweep("RegCreateKeyExW", {.before = touch, .call = [&] {
                              DWORD disposition = 0;
                              LSTATUS rc = RegCreateKeyExW(key, u"New\\Deeper", 0, nullptr, 0, KEY_ALL_ACCESS,
                                                           nullptr, &made, &disposition);
                              // Asking for REG_CREATED_NEW_KEY also checks the cleanup: had Deeper
                              // survived the run before, the call would merely open it and the run
                              // would be Wrong.
                              return StatusFor(rc, made != nullptr && disposition == REG_CREATED_NEW_KEY);
                            },
                            .after =
                                [&] {
                                  closeMade();
                                  // The deeper key goes first, since RegDeleteKeyW refuses a key
                                  // that still has subkeys.
                                  RegDeleteKeyW(key, u"New\\Deeper");
                                  RegDeleteKeyW(key, u"New");
                                }},
        newKeyGone);

  Guarded<BYTE, 64> data;
  DWORD type = 0, size = 0;
  Sweep("RegQueryValueExW", {.before = touch, .call = [&] {
                               data.Fill();
                               // The size is read and written by the call, so it is set again for
                               // each run: 64 goes in, and a good answer brings back 16.
                               size = sizeof data.data;
                               LSTATUS rc = RegQueryValueExW(key, u"Name", nullptr, &type, data.get(), &size);
                               // Worked out before the status is looked at, which is harmless:
                               // StatusFor ignores it unless the call succeeded. The size is
                               // compared first, so the bytes are compared only when the length is
                               // right.
                               bool same = size == textSize && std::memcmp(data.get(), textBytes, textSize) == 0;
                               return StatusFor(rc, same && type == REG_SZ, rc == ERROR_SUCCESS || data.Untouched());
                             }});
  Guarded<char16_t, 32> name;
  Sweep("RegEnumValueW", {.before = touch, .call = [&] {
                            name.Fill();
                            // Counted in characters, not bytes, and overwritten by the call, hence
                            // a fresh 32 in each run.
                            DWORD chars = 32;
                            LSTATUS rc = RegEnumValueW(key, 0, name.get(), &chars, nullptr, nullptr, nullptr, nullptr);
                            return StatusFor(rc, std::u16string_view(name.get()) == u"Name",
                                             rc == ERROR_SUCCESS || name.Untouched());
                          }});
  Sweep("RegEnumKeyExW", {.before = touch, .call = [&] {
                            name.Fill();
                            DWORD chars = 32;
                            LSTATUS rc = RegEnumKeyExW(key, 0, name.get(), &chars, nullptr, nullptr, nullptr, nullptr);
                            return StatusFor(rc, std::u16string_view(name.get()) == u"Sub",
                                             rc == ERROR_SUCCESS || name.Untouched());
                          }});
  // A value set that fails is not there afterwards, nor half there.
  auto addedGone = [&] {
    DWORD got = 0;
    // With no data buffer the query only asks whether the value exists, so a value of whatever
    // type or size left behind is noticed.
    return RegQueryValueExW(key, u"Added", nullptr, nullptr, nullptr, &got) == ERROR_FILE_NOT_FOUND;
  };
  Sweep("RegSetValueExW", {.before = touch, .call = [&] {
                             // The status alone decides here; the stored bytes are not read back.
                             // The cleanup removes the value, so each run adds a new one instead
                             // of replacing an old one.
                             return StatusFor(RegSetValueExW(key, u"Added", 0, REG_SZ, textBytes, textSize), true);
                           },
                           .after = [&] { RegDeleteValueW(key, u"Added"); }},
        addedGone);
  Sweep("RegDeleteValueW", {.before =
                                [&] {
                                  // A run that succeeds deletes the value, so it is set again
                                  // before each one; otherwise the next run would answer
                                  // ERROR_FILE_NOT_FOUND and be Wrong. The hives are touched after
                                  // the set, so that the delete has to read them again.
                                  RegSetValueExW(key, u"Gone", 0, REG_SZ, textBytes, textSize);
                                  TouchHives();
                                },
                            .call = [&] { return StatusFor(RegDeleteValueW(key, u"Gone"), true); },
                            .after = [&] { RegDeleteValueW(key, u"Gone"); }});
  Sweep("RegDeleteKeyW", {.before =
                              [&] {
                                RegCreateKeyExW(key, u"Doomed", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr);
                                // Closed at once, as only the key's existence matters. The delete
                                // then works on a key with no open handle from here, and the
                                // handle count comes out even.
                                closeMade();
                                TouchHives();
                              },
                          .call = [&] { return StatusFor(RegDeleteKeyW(key, u"Doomed"), true); },
                          .after = [&] { RegDeleteKeyW(key, u"Doomed"); }});
  RegCloseKey(key);
}

TEST_F(PlatformFaultTest, TheProfileCallsAnswerNotEnoughMemory) {
  constexpr const char16_t* kFile = u"C:\\Windows\\faults.ini";
  // Serves as both the source of the answers expected below and the exact text a failed write must
  // leave, line ends included.
  const std::string original = "[One]\r\nkey=value\r\nnum=42\r\n[Two]\r\nx=y\r\n";
  // Each run reads the file afresh: the parse cache starts empty.
  auto fresh = [&] {
    // Rewritten before each run, so that a write sweep's successful run does not change what the
    // following run starts from.
    machine_.WriteFile(kFile, original);
    plat::detail::SetProfileParseCacheEnabled(true);
  };
  Guarded<char16_t, 64> buf;
  auto text = [&] { return std::u16string_view(buf.get()); };
  // The list answers hold nulls between their entries, and a view made from the pointer alone
  // would end at the first one. The returned length keeps the whole list in view.
  auto list = [&](DWORD n) { return std::u16string_view(buf.get(), n); };
  Sweep("GetPrivateProfileStringW(value)", {.before = fresh, .call = [&] {
                                              buf.Fill();
                                              // The default differs from the stored value, so a
                                              // call that hides its failure by answering "none"
                                              // returns 4, not 0, and is judged Wrong.
                                              DWORD n = GetPrivateProfileStringW(u"One", u"key", u"none", buf.get(),
                                                                                 64, kFile);
                                              if (n == 0) return FailedForMemory(buf.Untouched());
                                              return text() == u"value" ? Outcome::Succeeded : Outcome::Wrong;
                                            }});
  Sweep("GetPrivateProfileStringW(keys)", {.before = fresh, .call = [&] {
                                             buf.Fill();
                                             // A null key name asks for the names of the section's
                                             // keys. The length leaves out the last null of the
                                             // list: "key" and "num" with one null each make 8.
                                             DWORD n = GetPrivateProfileStringW(u"One", nullptr, u"", buf.get(), 64,
                                                                                kFile);
                                             if (n == 0) return FailedForMemory(buf.Untouched());
                                             return list(n) == std::u16string_view(u"key\0num\0", 8) ? Outcome::Succeeded
                                                                                                : Outcome::Wrong;
                                           }});
  Sweep("GetPrivateProfileSectionNamesW", {.before = fresh, .call = [&] {
                                             buf.Fill();
                                             DWORD n = GetPrivateProfileSectionNamesW(buf.get(), 64, kFile);
                                             if (n == 0) return FailedForMemory(buf.Untouched());
                                             return list(n) == std::u16string_view(u"One\0Two\0", 8) ? Outcome::Succeeded
                                                                                                : Outcome::Wrong;
                                           }});
  Sweep("GetPrivateProfileSectionW", {.before = fresh, .call = [&] {
                                        buf.Fill();
                                        // The length again leaves out the closing null:
                                        // "key=value" is 9, "num=42" is 6, and one null after each
                                        // makes 17.
                                        DWORD n = GetPrivateProfileSectionW(u"One", buf.get(), 64, kFile);
                                        if (n == 0) return FailedForMemory(buf.Untouched());
                                        return list(n) == std::u16string_view(u"key=value\0num=42\0", 17) ? Outcome::Succeeded
                                                                                                    : Outcome::Wrong;
                                      }});
  Guarded<char, 64> narrow;
  Sweep("GetPrivateProfileStringA", {.before = fresh, .call = [&] {
                                       narrow.Fill();
                                       DWORD n = GetPrivateProfileStringA("One", "key", "none", narrow.get(), 64,
                                                                          "C:\\Windows\\faults.ini");
                                       if (n == 0) return FailedForMemory(narrow.Untouched());
                                       return std::string_view(narrow.get()) == "value" ? Outcome::Succeeded
                                                                                   : Outcome::Wrong;
                                     }});
  // The number read has no failure value: a failed read gives the default.
  Sweep("GetPrivateProfileIntW", {.before = fresh, .call = [&] {
                                    // The default 7 is not the 42 in the file, so a 7 can only
                                    // mean that the read fell back, which is accepted only when
                                    // the last error says memory ran out.
                                    UINT n = GetPrivateProfileIntW(u"One", u"num", 7, kFile);
                                    if (n == 7) return FailedForMemory();
                                    return n == 42 ? Outcome::Succeeded : Outcome::Wrong;
                                  }});

  // A write that fails leaves the file as it was.
  auto unchanged = [&] { return machine_.Read(kFile) == original; };
  Sweep("WritePrivateProfileStringW", {.before = fresh, .call = [&] {
                                         // Success is taken from the return value alone; the file
                                         // is compared only after a failed run, by unchanged.
                                         if (!WritePrivateProfileStringW(u"One", u"new", u"text", kFile))
                                           return FailedForMemory();
                                         return Outcome::Succeeded;
                                       }},
        unchanged);
  Sweep("WritePrivateProfileSectionW", {.before = fresh, .call = [&] {
                                          // The section text must end in two nulls: one is written
                                          // out after b=2 and the literal's own terminator is the
                                          // other.
                                          if (!WritePrivateProfileSectionW(u"Two", u"a=1\0b=2\0", kFile))
                                            return FailedForMemory();
                                          return Outcome::Succeeded;
                                        }},
        unchanged);
}

TEST_F(PlatformFaultTest, TheFileCallsAnswerNotEnoughMemory) {
  // These 10 bytes are what the mapping and attribute sweeps check for, so no sweep may alter this
  // file.
  machine_.WriteFile(u"C:\\data\\old.txt", "some bytes");
  HANDLE h = INVALID_HANDLE_VALUE;
  auto closeH = [&] {
    // Both values are tested because file calls fail with INVALID_HANDLE_VALUE while other calls
    // fail with null.
    if (h != INVALID_HANDLE_VALUE && h != nullptr) CloseHandle(h);
    h = INVALID_HANDLE_VALUE;
  };
  auto gone = [&](const char16_t* path) {
    // The path is captured as a pointer, so gone may only be given strings that outlive the sweep,
    // as the literals below do.
    return [this, path] { return !machine_.Exists(path); };
  };
  Sweep("CreateFileW(new)", {.call = [&] {
                               // CREATE_NEW refuses an existing file, so a file left by an earlier
                               // run would bring another error and turn this run Wrong.
                               h = CreateFileW(u"C:\\data\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                               FILE_ATTRIBUTE_HIDDEN, nullptr);
                               return h == INVALID_HANDLE_VALUE ? FailedForMemory() : Outcome::Succeeded;
                             },
                             .after =
                                 [&] {
                                   // Noted before closeH resets the handle. The close must come
                                   // first, because the file was opened without sharing and cannot
                                   // be deleted while open.
                                   bool made = h != INVALID_HANDLE_VALUE;
                                   closeH();
                                   if (made) DeleteFileW(u"C:\\data\\new.txt");
                                 }},
        gone(u"C:\\data\\new.txt"));
  Sweep("CreateFileW(existing)", {.call = [&] {
                                    h = CreateFileW(u"C:\\data\\old.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                    OPEN_EXISTING, 0, nullptr);
                                    return h == INVALID_HANDLE_VALUE ? FailedForMemory() : Outcome::Succeeded;
                                  },
                                  .after = closeH});
  Guarded<WIN32_FIND_DATAW, 1> found;
  Sweep("FindFirstFileW", {.call = [&] {
                             found.Fill();
                             // The wildcard should match old.txt alone, which holds only if the
                             // sweeps before this one removed their own .txt files.
                             HANDLE f = FindFirstFileW(u"C:\\data\\*.txt", found.get());
                             if (f == INVALID_HANDLE_VALUE) return FailedForMemory(found.Untouched());
                             // Closed before the name is compared, so the search handle is
                             // released whether the answer is right or wrong.
                             FindClose(f);
                             return std::u16string_view(found.get()->cFileName) == u"old.txt" ? Outcome::Succeeded
                                                                                        : Outcome::Wrong;
                           }});
  HANDLE file = INVALID_HANDLE_VALUE;
  Sweep("CreateFileMappingW", {.before =
                                   [&] {
                                     // Opened in the preparation, so the faults counted over the
                                     // call fall in the mapping and the view, not in opening the
                                     // file.
                                     file = CreateFileW(u"C:\\data\\old.txt", GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                        OPEN_EXISTING, 0, nullptr);
                                   },
                               .call = [&] {
                                 // A maximum size of 0 takes the file's present size, here 10
                                 // bytes. An empty file could not be mapped this way.
                                 HANDLE m = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
                                 if (!m) return FailedForMemory();
                                 void* view = MapViewOfFile(m, FILE_MAP_READ, 0, 0, 0);
                                 // A view keeps its mapping alive, so the handle can go before the
                                 // view is checked, and neither way out leaks it.
                                 CloseHandle(m);
                                 if (!view) return FailedForMemory();
                                 // The result is kept in a variable because the view has to be
                                 // unmapped before returning, after which its bytes can no longer
                                 // be read.
                                 bool same = std::memcmp(view, "some bytes", 10) == 0;
                                 UnmapViewOfFile(view);
                                 return same ? Outcome::Succeeded : Outcome::Wrong;
                               },
                               .after = [&] { CloseHandle(file); }});
  Guarded<WIN32_FILE_ATTRIBUTE_DATA, 1> attributes;
  Sweep("GetFileAttributesExW", {.call = [&] {
                                   attributes.Fill();
                                   if (!GetFileAttributesExW(u"C:\\data\\old.txt", GetFileExInfoStandard,
                                                             attributes.get()))
                                     return FailedForMemory(attributes.Untouched());
                                   return attributes.get()->nFileSizeLow == 10 ? Outcome::Succeeded : Outcome::Wrong;
                                 }});
  Sweep("CopyFileW", {.call = [&] {
                        // TRUE makes the copy fail if the target exists, so the cleanup must
                        // remove it after each run. A partly written copy is caught by gone, which
                        // looks before that cleanup.
                        return CopyFileW(u"C:\\data\\old.txt", u"C:\\data\\copy.txt", TRUE) ? Outcome::Succeeded
                                                                                               : FailedForMemory();
                      },
                      .after = [&] { DeleteFileW(u"C:\\data\\copy.txt"); }},
        gone(u"C:\\data\\copy.txt"));
  // The source is written anew for each run because a successful move takes it away.
  Sweep("MoveFileExW", {.before = [&] { machine_.WriteFile(u"C:\\data\\from.txt", "moved"); },
                        .call = [&] {
                          return MoveFileExW(u"C:\\data\\from.txt", u"C:\\data\\to.txt", 0) ? Outcome::Succeeded
                                                                                              : FailedForMemory();
                        },
                        .after =
                            [&] {
                              // Either name may exist, depending on whether the move went through,
                              // so both are deleted and a delete that finds nothing is ignored. A
                              // remaining to.txt would block the next move, which does not ask to
                              // replace.
                              DeleteFileW(u"C:\\data\\from.txt");
                              DeleteFileW(u"C:\\data\\to.txt");
                            }});
  Sweep("DeleteFileW", {.before = [&] { machine_.WriteFile(u"C:\\data\\doomed.txt", "x"); },
                        .call = [&] {
                          return DeleteFileW(u"C:\\data\\doomed.txt") ? Outcome::Succeeded : FailedForMemory();
                        },
                        .after = [&] { DeleteFileW(u"C:\\data\\doomed.txt"); }});
  Sweep("CreateDirectoryW", {.call = [&] {
                               return CreateDirectoryW(u"C:\\data\\folder", nullptr) ? Outcome::Succeeded
                                                                                      : FailedForMemory();
                             },
                             .after = [&] { RemoveDirectoryW(u"C:\\data\\folder"); }},
        gone(u"C:\\data\\folder"));
  Guarded<char16_t, MAX_PATH> path;
  UINT number = 0;
  Sweep("GetTempFileNameW", {.call = [&] {
                               path.Fill();
                               // The 0 lets the call choose a number and create the file itself,
                               // so success leaves a real file on disk. Its name stays in path and
                               // its number in number, which the cleanup uses to delete it.
                               number = GetTempFileNameW(u"C:\\data", u"flt", 0, path.get());
                               return number != 0 ? Outcome::Succeeded : FailedForMemory(path.Untouched());
                             },
                             .after =
                                 [&] {
                                   if (number != 0) DeleteFileW(path.get());
                                 }});
  Sweep("GetShortPathNameW", {.call = [&] {
                                path.Fill();
                                DWORD n = GetShortPathNameW(u"C:\\data\\old.txt", path.get(), MAX_PATH);
                                if (n == 0) return FailedForMemory(path.Untouched());
                                // The name already fits the 8.3 form, so the short path is
                                // expected to equal the long one.
                                return std::u16string_view(path.get()) == u"C:\\data\\old.txt" ? Outcome::Succeeded
                                                                                          : Outcome::Wrong;
                              }});
}

// The calls that add a row to the handle table: the row owns its object
// from the start, so a table that cannot take it leaves nothing behind.
TEST_F(PlatformFaultTest, TheHandleCallsAnswerNotEnoughMemory) {
  HANDLE h = nullptr;
  // Clears the handle as it closes it, so a run whose call failed has nothing to close.
  auto closeH = [&] {
    if (h) CloseHandle(std::exchange(h, nullptr));
  };
  Sweep("CreateMutexW(unnamed)", {.call = [&] {
                                    h = CreateMutexW(nullptr, FALSE, nullptr);
                                    return h ? Outcome::Succeeded : FailedForMemory();
                                  },
                                  .after = closeH});
  Sweep("CreateMutexW(named)", {.call = [&] {
                                  // Closing the last handle ends a named mutex, so after closeH
                                  // the next run creates it again instead of opening the old one.
                                  h = CreateMutexW(nullptr, FALSE, u"Local\\FaultSweep");
                                  return h ? Outcome::Succeeded : FailedForMemory();
                                },
                                .after = closeH});
  HANDLE token = nullptr;
  Sweep("OpenProcessToken", {.call = [&] {
                               // Reset inside the call, so that a failure that still writes to the
                               // output is seen as Wrong, and a success without a handle is as
                               // well.
                               token = nullptr;
                               if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
                                 return FailedForMemory(token == nullptr);
                               return token ? Outcome::Succeeded : Outcome::Wrong;
                             },
                             .after =
                                 [&] {
                                   if (token) CloseHandle(std::exchange(token, nullptr));
                                 }});
  // A client token that cannot be made leaves the thread as it was.
  Sweep("RevertToPrinterSelf", {.call = [&] {
                                  // The returned handle stands for the client identity the thread
                                  // gave up. It must be handed back through
                                  // ImpersonatePrinterClient, or the thread would go on into the
                                  // next run without it.
                                  h = RevertToPrinterSelf();
                                  if (!h) return FailedForMemory();
                                  // The variable is cleared as the token is passed, so the cleanup
                                  // does not hand it over a second time, even if this call fails.
                                  return ImpersonatePrinterClient(std::exchange(h, nullptr)) ? Outcome::Succeeded
                                                                                             : Outcome::Wrong;
                                },
                                .after =
                                    [&] {
                                      if (h) ImpersonatePrinterClient(std::exchange(h, nullptr));
                                    }});
}

}  // namespace
}  // namespace kvdltest

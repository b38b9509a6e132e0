// shell32.dll's SHGetKnownFolderPath and ole32.dll's task allocator, loaded
// by name as the driver loads them.
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using GetKnownFolderPathFn = HRESULT (*)(const void*, DWORD, HANDLE, LPWSTR*);
using TaskMemFreeFn = void (*)(LPVOID);

// FOLDERID_LocalAppDataLow, FOLDERID_RoamingAppData, FOLDERID_System.
constexpr BYTE kLocalAppDataLow[16] = {0xA4, 0xA1, 0x20, 0xA5, 0x80, 0x17, 0xF6, 0x4F,
                                       0xBD, 0x18, 0x16, 0x73, 0x43, 0xC5, 0xAF, 0x16};
constexpr BYTE kRoamingAppData[16] = {0xDB, 0x85, 0xB6, 0x3E, 0xF9, 0x65, 0xF6, 0x4C,
                                      0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D};
constexpr BYTE kSystem[16] = {0x77, 0x4E, 0xC1, 0x1A, 0xE7, 0x02, 0x5D, 0x4E,
                              0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7};
// The thirteen bytes not listed are zero.
constexpr BYTE kUnknown[16] = {1, 2, 3};

// Both functions are looked up by name anew for each test, so get_ and free_ hold only from SetUp
// until the FreeLibrary calls in TearDown.
class KnownFoldersTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    shell_ = LoadLibraryW(u"shell32.dll");
    ole_ = LoadLibraryW(u"ole32.dll");
    ASSERT_NE(shell_, nullptr);
    ASSERT_NE(ole_, nullptr);
    get_ = reinterpret_cast<GetKnownFolderPathFn>(GetProcAddress(shell_, "SHGetKnownFolderPath"));
    free_ = reinterpret_cast<TaskMemFreeFn>(GetProcAddress(ole_, "CoTaskMemFree"));
    ASSERT_NE(get_, nullptr);
    ASSERT_NE(free_, nullptr);
  }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    // TearDown runs even when an ASSERT has cut SetUp short, so either handle may still be null
    // here.
    if (shell_) FreeLibrary(shell_);
    if (ole_) FreeLibrary(ole_);
  }

  // The folder, or "<hr hex>".
  std::u16string Folder(const BYTE* id, DWORD flags = 0, HANDLE token = nullptr) {
    // The non-null start value shows that a failing call itself sets the path to null and does not
    // merely leave it alone.
    LPWSTR path = reinterpret_cast<LPWSTR>(1);
    HRESULT hr = get_(id, flags, token, &path);
    std::u16string out;
    if (hr == S_OK) out = path;
    else out = plat::FromUtf8("<hr " + std::to_string(static_cast<DWORD>(hr)) + ">");
    if (hr != S_OK) {
      EXPECT_EQ(path, nullptr);
    }
    // Runs on both outcomes: the text has been copied to out by now, and CoTaskMemFree accepts the
    // null of a failed call.
    free_(path);
    return out;
  }

  HMODULE shell_ = nullptr, ole_ = nullptr;
  GetKnownFolderPathFn get_ = nullptr;
  TaskMemFreeFn free_ = nullptr;
};

TEST_F(KnownFoldersTest, AnswersForTheCallingIdentityOrTheTokensUser) {
  plat::SetThreadIdentity(u"user");
  EXPECT_EQ(Folder(kLocalAppDataLow), u"C:\\Users\\user\\AppData\\LocalLow");
  EXPECT_EQ(Folder(kSystem), u"C:\\Windows\\System32");
  plat::SetThreadIdentity(u"admin");
  EXPECT_EQ(Folder(kLocalAppDataLow), u"C:\\Users\\admin\\AppData\\LocalLow");
  HANDLE token = nullptr;
  // The token is opened as user and the thread then turns to admin, so an answer for user can only
  // come from the token.
  plat::SetThreadIdentity(u"user");
  ASSERT_TRUE(OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, &token));
  plat::SetThreadIdentity(u"admin");
  EXPECT_EQ(Folder(kLocalAppDataLow, 0, token), u"C:\\Users\\user\\AppData\\LocalLow");
  CloseHandle(token);
}

TEST_F(KnownFoldersTest, MissingFoldersAndUnknownIds) {
  plat::SetThreadIdentity(u"user");
  // Roaming is not made with the profile: it must exist unless made or not
  // verified.
  EXPECT_EQ(Folder(kRoamingAppData), u"<hr 2147942402>");
  EXPECT_EQ(Folder(kRoamingAppData, 0x00004000 /* KF_FLAG_DONT_VERIFY */), u"C:\\Users\\user\\AppData\\Roaming");
  EXPECT_EQ(Folder(kRoamingAppData, 0x00008000 /* KF_FLAG_CREATE */), u"C:\\Users\\user\\AppData\\Roaming");
  // The first lookup again: it succeeds now that KF_FLAG_CREATE has made the folder, so the
  // failing one has to run before that step.
  EXPECT_EQ(Folder(kRoamingAppData), u"C:\\Users\\user\\AppData\\Roaming");
  // 2147942487 is 0x80070057, the HRESULT of an invalid argument.
  EXPECT_EQ(Folder(kUnknown), u"<hr 2147942487>");
}

}  // namespace

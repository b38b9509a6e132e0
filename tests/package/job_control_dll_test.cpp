// The job-control stand-in's own contract: the size protocol of its
// attributes, value kinds, property words and the transform interface that
// the graphics DLL uses for the login password.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "package/qxojc64/job_tables.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using GetInterfaceProc = DWORD (*)(DWORD, void**);

class JobControlDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::filesystem::path dst(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"));
    std::filesystem::copy_file(kvdltest::BinDir() + "/QXOJC64.DLL", dst);
    module_ = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    get_ = reinterpret_cast<GetInterfaceProc>(GetProcAddress(module_, "JCGetInterface"));
    ASSERT_NE(get_, nullptr);
    ASSERT_EQ(get_(kJcJobVersion, reinterpret_cast<void**>(const_cast<JcJobTable**>(&jobs_))), 0u);
    ASSERT_EQ(get_(kJcTransformVersion, reinterpret_cast<void**>(const_cast<JcTransformTable**>(&xf_))), 0u);
    ASSERT_EQ(jobs_->open(u"Office", &session_), 0u);
  }
  void TearDown() override {
    if (jobs_ != nullptr && session_ != 0) jobs_->close(session_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  std::string Transform(std::uint64_t h, const std::string& in) {
    DWORD len = 0;
    EXPECT_EQ(xf_->transform(h, in.data(), static_cast<DWORD>(in.size()), nullptr, &len), 0u);
    std::string out(len, '\0');
    DWORD shortLen = len - 1;
    EXPECT_EQ(xf_->transform(h, in.data(), static_cast<DWORD>(in.size()), out.data(), &shortLen),
              DWORD{ERROR_INSUFFICIENT_BUFFER});
    EXPECT_EQ(xf_->transform(h, in.data(), static_cast<DWORD>(in.size()), out.data(), &len), 0u);
    return out;
  }

  HMODULE module_ = nullptr;
  GetInterfaceProc get_ = nullptr;
  const JcJobTable* jobs_ = nullptr;
  const JcTransformTable* xf_ = nullptr;
  std::uint64_t session_ = 0;
};

TEST_F(JobControlDllTest, OnlyVersions517And642AreOffered) {
  void* t = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_(516, &t), 0x20000001u);
  EXPECT_EQ(t, nullptr);
  std::uint64_t s = 0;
  EXPECT_EQ(jobs_->open(u"", &s), 0x20000000u);
  EXPECT_EQ(jobs_->close(0xDEAD), DWORD{ERROR_INVALID_HANDLE});
}

TEST_F(JobControlDllTest, AttributesFollowTheSizeProtocol) {
  DWORD needed = 99, flags = 9;
  EXPECT_EQ(jobs_->get(session_, 2, 1, nullptr, 0, &needed), DWORD{ERROR_INVALID_DATA});
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(jobs_->flags(session_, 2, &flags), 0u);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(jobs_->get(session_, 12, 1, nullptr, 0, &needed), 0x20000001u);

  const WCHAR owner[8] = u"Alice";
  ASSERT_EQ(jobs_->set(session_, 2, 1, owner, sizeof owner), 0u);
  EXPECT_EQ(jobs_->flags(session_, 2, &flags), 0u);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(jobs_->get(session_, 2, 1, nullptr, 0, &needed), 0u);
  EXPECT_EQ(needed, 12u);
  WCHAR buf[8] = {};
  EXPECT_EQ(jobs_->get(session_, 2, 1, buf, 10, &needed), DWORD{ERROR_INSUFFICIENT_BUFFER});
  EXPECT_EQ(jobs_->get(session_, 2, 1, buf, sizeof buf, &needed), 0u);
  EXPECT_EQ(std::u16string(buf), u"Alice");

  // Numbers and decimal texts read in either kind.
  DWORD lang = 1033, n = 0;
  ASSERT_EQ(jobs_->set(session_, 258, 4, &lang, 4), 0u);
  EXPECT_EQ(jobs_->get(session_, 258, 1, buf, sizeof buf, &needed), 0u);
  EXPECT_EQ(std::u16string(buf), u"1033");
  ASSERT_EQ(jobs_->set(session_, 7, 1, u"3", 4), 0u);
  EXPECT_EQ(jobs_->get(session_, 7, 4, &n, 4, &needed), 0u);
  EXPECT_EQ(n, 3u);

  // An empty text erases the value.
  ASSERT_EQ(jobs_->set(session_, 2, 1, u"", 2), 0u);
  EXPECT_EQ(jobs_->get(session_, 2, 1, nullptr, 0, &needed), DWORD{ERROR_INVALID_DATA});
}

TEST_F(JobControlDllTest, PropertyWordsComeFromTheMachine) {
  DWORD word = 7, needed = 0;
  EXPECT_EQ(jobs_->query(session_, 9, 1, 4, &word, 4, &needed), 0u);
  EXPECT_EQ(word, 0u);
  {
    plat::SetThreadIdentity(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\JobControl", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    DWORD v = 0x100;
    RegSetValueExW(key, u"Property9", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegCloseKey(key);
    plat::SetThreadIdentity(u"");
  }
  EXPECT_EQ(jobs_->query(session_, 9, 1, 4, &word, 4, &needed), 0u);
  EXPECT_EQ(word, 0x100u);
}

TEST_F(JobControlDllTest, TransformModes) {
  std::uint64_t h4 = 0, h2 = 0, h1 = 0;
  ASSERT_EQ(xf_->open(4, &h4), 0u);
  EXPECT_EQ(Transform(h4, "ab"), "2A34");  // 'a'^'K', 'b'^'V'
  ASSERT_EQ(xf_->open(2, &h2), 0u);
  const WCHAR* key[2] = {u"u", u"k"};
  EXPECT_EQ(xf_->setParameter(h2, 256, key, 8), DWORD{ERROR_INVALID_PARAMETER});
  ASSERT_EQ(xf_->setParameter(h2, 256, key, sizeof key), 0u);
  EXPECT_EQ(Transform(h2, "ab"), "1409");  // 'a'^'u', 'b'^'k'
  ASSERT_EQ(xf_->open(1, &h1), 0u);
  EXPECT_EQ(Transform(h1, "1409"), "J11409");
  std::uint64_t bad = 0;
  EXPECT_EQ(xf_->open(3, &bad), DWORD{ERROR_INVALID_PARAMETER});
  for (std::uint64_t h : {h4, h2, h1}) EXPECT_EQ(xf_->close(h), 0u);
  EXPECT_EQ(xf_->close(h1), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace

// Data protection: what a blob holds, who can open it, and that every kind of
// damage or mismatch is refused without returning anything.
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/security/protect_keys.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class DpapiTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override { plat::SetProcessUser(u"alice"); }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    plat::SetProcessUser(u"");
  }

  static DATA_BLOB Blob(const std::string& s) {
    return DATA_BLOB{static_cast<DWORD>(s.size()), reinterpret_cast<BYTE*>(const_cast<char*>(s.data()))};
  }

  // Protects data and returns the blob's bytes (empty on failure).
  static std::string Protect(const std::string& data, const std::string& entropy = "label",
                             LPCWSTR description = u"Job password") {
    DATA_BLOB in = Blob(data), ent = Blob(entropy), out{};
    if (!CryptProtectData(&in, description, &ent, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return {};
    std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
    EXPECT_EQ(LocalFree(out.pbData), nullptr);
    return blob;
  }

  // Unprotects a blob: 0 and the data and description, or the last error.
  static DWORD Unprotect(const std::string& blob, std::string& data, std::u16string& description,
                         const std::string& entropy = "label") {
    DATA_BLOB in = Blob(blob), ent = Blob(entropy), out{0, reinterpret_cast<BYTE*>(1)};
    LPWSTR text = reinterpret_cast<LPWSTR>(1);
    if (!CryptUnprotectData(&in, &text, &ent, nullptr, nullptr, 0, &out)) {
      EXPECT_EQ(text, nullptr);
      EXPECT_EQ(out.pbData, reinterpret_cast<BYTE*>(1)) << "output touched on failure";
      return GetLastError();
    }
    data.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
    description = text;
    LocalFree(out.pbData);
    LocalFree(text);
    return 0;
  }
};

TEST_F(DpapiTest, RoundTripKeepsDataAndDescription) {
  for (const std::string& data : {std::string("Secret#1"), std::string(), std::string(1000, '\0') + "tail"}) {
    std::string blob = Protect(data);
    ASSERT_FALSE(blob.empty());
    std::string got;
    std::u16string description;
    ASSERT_EQ(Unprotect(blob, got, description), 0u);
    EXPECT_EQ(got, data);
    EXPECT_EQ(description, u"Job password");
  }
  // No description and no entropy at all.
  std::string data = "x";
  DATA_BLOB in = Blob(data), out{}, back{};
  ASSERT_TRUE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  ASSERT_TRUE(CryptUnprotectData(&out, nullptr, nullptr, nullptr, nullptr, 0, &back));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.pbData), back.cbData), "x");
  LocalFree(out.pbData);
  LocalFree(back.pbData);
}

TEST_F(DpapiTest, BlobHasTheDocumentedFormAndNoClearText) {
  std::string secret = "hunter2-hunter2";
  std::string blob = Protect(secret, "e", u"AB");
  // version, description length 4, "AB" in UTF-16LE, nonce, ciphertext, tag
  ASSERT_EQ(blob.size(), 1 + 4 + 4 + 12 + secret.size() + 16) << kvdltest::HexDump(blob.data(), blob.size());
  const unsigned char head[] = {1, 4, 0, 0, 0, 'A', 0, 'B', 0};
  EXPECT_EQ(std::memcmp(blob.data(), head, sizeof head), 0) << kvdltest::HexDump(blob.data(), blob.size());
  EXPECT_EQ(blob.find("hunter2"), std::string::npos);
  // A fresh nonce each time: the same data never gives the same blob.
  std::string again = Protect(secret, "e", u"AB");
  EXPECT_NE(blob.substr(9), again.substr(9));
}

// A blob sealed by an earlier build, with the master key it was sealed under:
// stored passwords must stay readable across builds.
TEST_F(DpapiTest, StoredBlobStillOpens) {
  auto read = [](const std::string& name) {
    std::ifstream f(std::string(KVDL_PROTECTED_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), {});
  };
  std::string key = read("alice.key"), blob = read("job-password.blob");
  ASSERT_EQ(key.size(), 32u);
  ASSERT_EQ(mkdir(plat::MachinePart("protect").c_str(), 0700), 0);
  std::ofstream(plat::detail::MasterKeyPath(u"alice"), std::ios::binary) << key;

  std::string data;
  std::u16string description;
  ASSERT_EQ(Unprotect(blob, data, description, "job-password"), 0u) << kvdltest::HexDump(blob.data(), blob.size());
  EXPECT_EQ(data, "Job password 1234");
  EXPECT_EQ(description, u"Job password");
  EXPECT_EQ(Unprotect(blob, data, description, "other"), DWORD{ERROR_INVALID_DATA});
}

TEST_F(DpapiTest, MasterKeyIsMadeOnceAndOnlyItsOwnerMayReadIt) {
  std::string path = plat::detail::MasterKeyPath(u"alice");
  ASSERT_FALSE(path.empty());
  struct stat st {};
  ASSERT_NE(stat(path.c_str(), &st), 0) << "no key before first use";
  ASSERT_FALSE(Protect("a").empty());
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);
  struct stat folder {};
  ASSERT_EQ(stat(plat::MachinePart("protect").c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0077, 0u);
  std::ifstream f(path, std::ios::binary);
  std::string key((std::istreambuf_iterator<char>(f)), {});

  // Later uses (also under another spelling of the name) keep the key.
  plat::SetProcessUser(u"ALICE");
  std::string blob = Protect("b");
  std::ifstream g(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(g)), {}), key);
  std::string data;
  std::u16string description;
  plat::SetProcessUser(u"alice");
  EXPECT_EQ(Unprotect(blob, data, description), 0u);
  // Names that are not plain file names stay inside the folder.
  EXPECT_EQ(plat::detail::MasterKeyPath(u"../x/y"), plat::MachinePart("protect") + "/%2E%2E%2FX%2FY.key");
  EXPECT_EQ(plat::detail::MasterKeyPath(std::u16string(300, u'a')), "");
}

TEST_F(DpapiTest, OnlyTheSameUserAndEntropyOpenABlob) {
  std::string blob = Protect("Secret#1");
  std::string data;
  std::u16string description;
  EXPECT_EQ(Unprotect(blob, data, description, "other"), DWORD{ERROR_INVALID_DATA});
  EXPECT_EQ(Unprotect(blob, data, description, ""), DWORD{ERROR_INVALID_DATA});

  // A user without a key gets no key made by asking, and one with a key of
  // their own cannot open alice's blob either; impersonation counts.
  plat::SetThreadIdentity(u"bob");
  EXPECT_EQ(Unprotect(blob, data, description), DWORD{ERROR_INVALID_DATA});
  struct stat st {};
  EXPECT_NE(stat(plat::detail::MasterKeyPath(u"bob").c_str(), &st), 0);
  std::string bobs = Protect("Secret#1");
  ASSERT_FALSE(bobs.empty());
  EXPECT_EQ(Unprotect(blob, data, description), DWORD{ERROR_INVALID_DATA});
  plat::SetThreadIdentity(u"");
  EXPECT_EQ(Unprotect(bobs, data, description), DWORD{ERROR_INVALID_DATA});
  EXPECT_EQ(Unprotect(blob, data, description), 0u);
}

TEST_F(DpapiTest, EveryChangedOrMissingByteIsRefused) {
  std::string blob = Protect("Secret#1", "label", u"D");
  std::string data;
  std::u16string description;
  for (std::size_t i = 0; i < blob.size(); ++i) {
    std::string bad = blob;
    bad[i] = static_cast<char>(bad[i] ^ 0x01);
    DWORD rc = Unprotect(bad, data, description);
    EXPECT_TRUE(rc == ERROR_INVALID_DATA || rc == NTE_BAD_DATA) << "byte " << i << " rc " << rc;
  }
  for (std::size_t n = 0; n < blob.size(); ++n) {
    DWORD rc = Unprotect(blob.substr(0, n), data, description);
    EXPECT_TRUE(rc == ERROR_INVALID_DATA || rc == NTE_BAD_DATA) << "length " << n << " rc " << rc;
  }
  EXPECT_EQ(Unprotect(blob + "x", data, description), DWORD{ERROR_INVALID_DATA});
}

TEST_F(DpapiTest, BadArgumentsAreRefused) {
  std::string text = "x";
  DATA_BLOB in = Blob(text), out{}, dangling{4, nullptr};
  int reserved = 0;
  struct Case {
    const char* name;
    DATA_BLOB* in;
    DATA_BLOB* entropy;
    PVOID reserved;
    DWORD flags;
    DATA_BLOB* out;
  } cases[] = {
      {"no input", nullptr, nullptr, nullptr, 0, &out},
      {"no output", &in, nullptr, nullptr, 0, nullptr},
      {"input without bytes", &dangling, nullptr, nullptr, 0, &out},
      {"entropy without bytes", &in, &dangling, nullptr, 0, &out},
      {"reserved set", &in, nullptr, &reserved, 0, &out},
      {"unknown flag", &in, nullptr, nullptr, 0x10000, &out},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(CryptProtectData(c.in, u"d", c.entropy, c.reserved, nullptr, c.flags, c.out)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER}) << c.name;
    SetLastError(0);
    EXPECT_FALSE(CryptUnprotectData(c.in, nullptr, c.entropy, c.reserved, nullptr, c.flags, c.out)) << c.name;
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER}) << c.name;
  }
}

TEST_F(DpapiTest, DamagedKeyFileFailsAndIsKeptAsItIs) {
  ASSERT_FALSE(Protect("a").empty());
  std::string path = plat::detail::MasterKeyPath(u"alice");
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "short";
  std::string data = "b";
  DATA_BLOB in = Blob(data), out{};
  EXPECT_FALSE(CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_DATA});
  std::ifstream f(path, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(f)), {}), "short");
}

TEST_F(DpapiTest, ProcessesMakingTheFirstKeyAtOnceShareIt) {
  constexpr int kProcesses = 4;
  std::string root = machine_.root();
  EXPECT_TRUE(kvdltest::RunInChildren(kProcesses, [&](int p) {
    std::string blob = Protect("secret " + std::to_string(p));
    std::ofstream(root + "/blob" + std::to_string(p), std::ios::binary) << blob;
    return !blob.empty();
  }));
  for (int p = 0; p < kProcesses; ++p) {
    std::ifstream f(root + "/blob" + std::to_string(p), std::ios::binary);
    std::string blob((std::istreambuf_iterator<char>(f)), {}), data;
    std::u16string description;
    EXPECT_EQ(Unprotect(blob, data, description), 0u) << p;
    EXPECT_EQ(data, "secret " + std::to_string(p));
  }
}

// Machine scope: any identity of the machine unseals what another sealed;
// the blob names its scope, and a per-user blob stays its user's alone.
TEST_F(DpapiTest, MachineScopeBlobOpensForEveryIdentityAndUserBlobsDoNot) {
  auto seal = [](const std::string& data, DWORD flags) {
    std::string label = "label";
    DATA_BLOB in = Blob(data), ent = Blob(label), out{};
    if (!CryptProtectData(&in, u"Owner", &ent, nullptr, nullptr, flags, &out)) return std::string();
    std::string blob(reinterpret_cast<const char*>(out.pbData), out.cbData);
    LocalFree(out.pbData);
    return blob;
  };
  plat::SetThreadIdentity(u"SYSTEM");
  std::string machineBlob = seal("pin-4711", CRYPTPROTECT_LOCAL_MACHINE | CRYPTPROTECT_UI_FORBIDDEN);
  std::string userBlob = seal("pin-4711", CRYPTPROTECT_UI_FORBIDDEN);
  ASSERT_FALSE(machineBlob.empty());
  ASSERT_FALSE(userBlob.empty());
  EXPECT_EQ(machineBlob[0], '\x02') << kvdltest::HexDump(machineBlob.data(), machineBlob.size());
  EXPECT_EQ(userBlob[0], '\x01') << kvdltest::HexDump(userBlob.data(), userBlob.size());
  EXPECT_TRUE(std::filesystem::exists(plat::detail::MachineKeyPath()));

  plat::SetThreadIdentity(u"user");
  std::string data;
  std::u16string description;
  EXPECT_EQ(Unprotect(machineBlob, data, description), 0u);
  EXPECT_EQ(data, "pin-4711");
  EXPECT_EQ(description, u"Owner");
  EXPECT_EQ(Unprotect(userBlob, data, description), ERROR_INVALID_DATA);
  // The scope byte is authenticated: turned into a user blob it opens for
  // nobody, not even the machine's key.
  std::string swapped = machineBlob;
  swapped[0] = '\x01';
  plat::SetThreadIdentity(u"SYSTEM");
  EXPECT_EQ(Unprotect(swapped, data, description), ERROR_INVALID_DATA);
  swapped = userBlob;
  swapped[0] = '\x02';
  EXPECT_EQ(Unprotect(swapped, data, description), ERROR_INVALID_DATA);
}

}  // namespace

// The job-control stand-in's own contract: the size protocol of its
// attributes, value kinds, property words and the transform interface that
// the graphics DLL uses for the login password.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "package/qxojc64/job_tables.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using GetInterfaceProc = DWORD (*)(DWORD, void**);

// Gives each test its own copy of the DLL, both interface tables and an open session on "Office".
class JobControlDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    // The copy goes into the test machine's driver directory, where the settings file and the
    // journal also live, so one test's switches do not reach another.
    std::filesystem::path dst(machine_.Host(plat::DriverDirectory() + u"\\QXOJC64.DLL"));
    std::filesystem::copy_file(kvdltest::BinDir() + "/QXOJC64.DLL", dst);
    module_ = LoadLibraryW((plat::DriverDirectory() + u"\\QXOJC64.DLL").c_str());
    ASSERT_NE(module_, nullptr);
    get_ = reinterpret_cast<GetInterfaceProc>(GetProcAddress(module_, "JCGetInterface"));
    ASSERT_NE(get_, nullptr);
    // The casts only fit the typed, const table pointers to the void** parameter; the tables stay
    // read-only for the tests.
    ASSERT_EQ(get_(kJcJobVersion, reinterpret_cast<void**>(const_cast<JcJobTable**>(&jobs_))), 0u);
    ASSERT_EQ(get_(kJcTransformVersion, reinterpret_cast<void**>(const_cast<JcTransformTable**>(&xf_))), 0u);
    ASSERT_EQ(jobs_->open(u"Office", &session_), 0u);
  }
  // The session is closed first, because the close function lies in the DLL that is unloaded next.
  // The checks cover a SetUp that stopped halfway.
  void TearDown() override {
    if (jobs_ != nullptr && session_ != 0) jobs_->close(session_);
    if (module_ != nullptr) FreeLibrary(module_);
  }
  // Runs one transform through the whole size protocol: ask for the length, try with one byte too
  // few, then with enough. For "ab" in mode 4 the length is 4, the refused try offers 3 and the
  // last call fills 4. The input must give a result that is not empty, or len - 1 would wrap
  // around.
  std::string Transform(std::uint64_t h, const std::string& in) {
    DWORD len = 0;
    EXPECT_EQ(xf_->transform(h, in.data(), static_cast<DWORD>(in.size()), nullptr, &len), 0u);
    std::string out(len, '\0');
    // A separate variable, so that the refused call cannot alter the length used in the last one.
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

// Helpers for the stored form of job attributes in the user's hive.
constexpr const WCHAR* kOfficeKey = u"Software\\TARVO\\JobControl\\Office";

// Attribute 3 is stored under the name "Attr3".
std::u16string Name(DWORD attribute) { return plat::Widen("Attr" + std::to_string(attribute)); }

// The raw value of an attribute in the calling user's hive: its type (0 when
// missing) and bytes.
DWORD RawValue(DWORD attribute, std::vector<BYTE>& bytes) {
  // Reads past the DLL, straight from the registry, so the tests see what was really stored. When
  // the key or the value is missing, bytes keeps its old content and only the returned 0 tells.
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kOfficeKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return 0;
  DWORD type = 0, size = 0;
  std::u16string name = Name(attribute);
  // The first query has no buffer and yields the size; the second one fetches the data.
  if (RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS) {
    bytes.assign(size, 0);
    RegQueryValueExW(key, name.c_str(), nullptr, &type, bytes.data(), &size);
  } else {
    type = 0;
  }
  RegCloseKey(key);
  return type;
}

// Plants a value without the DLL, with any type and bytes, even a pair the DLL would not write.
// The key is created if it is missing, as it may be in another user's hive.
void PutRaw(DWORD attribute, DWORD type, const std::vector<BYTE>& bytes) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kOfficeKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, Name(attribute).c_str(), 0, type, bytes.data(), static_cast<DWORD>(bytes.size()));
  RegCloseKey(key);
}

// Every registry file of the machine, as one text.
std::string AllHiveText() {
  std::string all;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(plat::MachinePart("registry"))) {
    if (!entry.is_regular_file()) continue;
    // Binary mode, so that the search runs over the bytes as they are in the file.
    std::ifstream f(entry.path(), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(f), {});
  }
  return all;
}

// The forms a text could take in a hive file: UTF-8, and the hex of its
// UTF-16LE bytes in either case.
std::vector<std::string> ClearForms(const std::u16string& text) {
  std::string lower, upper;
  for (WCHAR c : text) {
    char buf[8];
    // Low byte first, as UTF-16LE stores it: 'J' is 0x004A and becomes "4a00" here and "4A00"
    // below.
    std::snprintf(buf, sizeof buf, "%02x%02x", c & 0xFF, c >> 8);
    lower += buf;
    std::snprintf(buf, sizeof buf, "%02X%02X", c & 0xFF, c >> 8);
    upper += buf;
  }
  return {plat::ToUtf8(text), lower, upper};
}

TEST_F(JobControlDllTest, OnlyVersions517And642AreOffered) {
  // Starts out as a non-null value, so the check below proves that a refused request clears the
  // pointer.
  void* t = reinterpret_cast<void*>(1);
  EXPECT_EQ(get_(516, &t), 0x20000001u);
  EXPECT_EQ(t, nullptr);
  std::uint64_t s = 0;
  EXPECT_EQ(jobs_->open(u"", &s), 0x20000000u);
  EXPECT_EQ(jobs_->close(0xDEAD), DWORD{ERROR_INVALID_HANDLE});
}

// The test settings beside the DLL: one other version only, failing opens,
// and the journal of calls with sizes but never a secret's text.
TEST_F(JobControlDllTest, TestSwitchesAndJournal) {
  const std::u16string dir = plat::DriverDirectory();
  // The DLL is already loaded and its tables are already handed out, yet the next calls obey this
  // file; the settings are thus looked up at the time of the call and not once at loading.
  machine_.WriteFile(dir + u"\\QXOJC64.ini", "[Test]\r\nVersion=600\r\nFailOpen=1\r\nLog=1\r\n");
  void* t = nullptr;
  EXPECT_EQ(get_(kJcJobVersion, &t), 0x20000001u);
  EXPECT_EQ(get_(kJcTransformVersion, &t), 0x20000001u);
  // Even the version named in the settings is refused: 600 merely takes the place of 517 and 642,
  // and no table exists for it.
  EXPECT_EQ(get_(600, &t), 0x20000001u);
  std::uint64_t s = 0;
  EXPECT_EQ(jobs_->open(u"Office", &s), 0x20000000u);

  // Drops the version and the failing open but keeps the journal. The session used from here on is
  // the one SetUp opened before any settings file existed, which is why its opening is not in the
  // journal.
  machine_.WriteFile(dir + u"\\QXOJC64.ini", "[Test]\r\nLog=1\r\n");
  ASSERT_EQ(get_(kJcJobVersion, &t), 0u);
  const std::u16string secret = u"pw-1234";
  // 16 bytes are seven characters and the NUL at two bytes each; the journal shows this size, and
  // the same number as needed by the get.
  EXPECT_EQ(jobs_->set(session_, 3, 1, secret.c_str(), 16), 0u);
  DWORD needed = 0;
  EXPECT_EQ(jobs_->get(session_, 3, 1, nullptr, 0, &needed), 0u);
  // Little-endian: the first four bytes are 8, the record's own length, and the two words after
  // them are 4 and 2, which the journal prints as 8,4,2.
  const BYTE record[8] = {8, 0, 0, 0, 4, 0, 2, 0};
  EXPECT_EQ(jobs_->request(session_, 1, record), 0u);
  EXPECT_EQ(jobs_->bracket(session_, 2, 0), 0u);
  std::ifstream in(machine_.Host(dir + u"\\QXOJC64.log"));
  std::string journal((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Compares the whole journal, so a line too many, a missing one or a changed order fails as
  // well.
  EXPECT_EQ(journal,
            "GetInterface 517 -> 536870913\r\n"
            "GetInterface 642 -> 536870913\r\n"
            "GetInterface 600 -> 536870913\r\n"
            "open \"Office\" -> 536870912\r\n"
            "GetInterface 517 -> 0\r\n"
            "set \"Office\" 3 kind=1 size=16 -> 0\r\n"
            "get \"Office\" 3 kind=1 size=0 -> 0 needed=16\r\n"
            "request \"Office\" 1 record=8,4,2 -> 0\r\n"
            "bracket \"Office\" 2 0 -> 0\r\n");
  // Already follows from the comparison above, but keeps the rule in force if the expected text is
  // ever edited.
  EXPECT_EQ(journal.find("pw-1234"), std::string::npos);
}

TEST_F(JobControlDllTest, AttributesFollowTheSizeProtocol) {
  // Neither variable starts at 0, so the zeros expected below must have been written by the DLL.
  DWORD needed = 99, flags = 9;
  EXPECT_EQ(jobs_->get(session_, 2, 1, nullptr, 0, &needed), DWORD{ERROR_INVALID_DATA});
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(jobs_->flags(session_, 2, &flags), 0u);
  EXPECT_EQ(flags, 0u);
  // An attribute the DLL does not know has an error of its own, unlike a known one that is not
  // set.
  EXPECT_EQ(jobs_->get(session_, 12, 1, nullptr, 0, &needed), 0x20000001u);

  const WCHAR owner[8] = u"Alice";
  // Passes all 16 bytes of the array, yet the size asked for below is 12: five letters and one
  // NUL. The value therefore ends at the first NUL, not at the size given.
  ASSERT_EQ(jobs_->set(session_, 2, 1, owner, sizeof owner), 0u);
  EXPECT_EQ(jobs_->flags(session_, 2, &flags), 0u);
  EXPECT_EQ(flags, 1u);
  EXPECT_EQ(jobs_->get(session_, 2, 1, nullptr, 0, &needed), 0u);
  EXPECT_EQ(needed, 12u);
  WCHAR buf[8] = {};
  // 10 bytes hold the five letters but not the NUL, so the buffer is too small.
  EXPECT_EQ(jobs_->get(session_, 2, 1, buf, 10, &needed), DWORD{ERROR_INSUFFICIENT_BUFFER});
  EXPECT_EQ(jobs_->get(session_, 2, 1, buf, sizeof buf, &needed), 0u);
  EXPECT_EQ(std::u16string(buf), u"Alice");

  // Numbers and decimal texts read in either kind.
  DWORD lang = 1033, n = 0;
  // Kind 4 is a number and kind 1 a text; 1033 is stored as a number here and read back as "1033".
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

TEST_F(JobControlDllTest, SecretsAreStoredProtectedAndNeverInTheClear) {
  // Attribute 2 is the control: it goes through the same steps as the secrets but is expected in
  // readable form.
  struct Row {
    DWORD attribute;
    std::u16string text;
    bool secret;
  } rows[] = {
      {2, u"OwnerCarol", false},           {3, u"JobPw-4711", true},     {8, u"StoredPw-0815", true},
      {9, u"AuthUser-carol", true},        {10, u"AuthPw-s3cr3t", true}, {11, u"NetKey-9f9f9f", true},
  };
  // The size counts the NUL and is in bytes, so "JobPw-4711" is passed as 22.
  for (const Row& r : rows)
    ASSERT_EQ(jobs_->set(session_, r.attribute, 1, r.text.c_str(), static_cast<DWORD>((r.text.size() + 1) * 2)), 0u);

  // Read after all six values are set, so one snapshot serves every row.
  std::string hive = AllHiveText();
  for (const Row& r : rows) {
    std::vector<BYTE> raw;
    EXPECT_EQ(RawValue(r.attribute, raw), r.secret ? DWORD{REG_BINARY} : DWORD{REG_SZ}) << r.attribute;
    // The owner's text is found, which shows the search would see a secret.
    bool found = false;
    for (const std::string& form : ClearForms(r.text)) found = found || hive.find(form) != std::string::npos;
    // Must be true for the owner and false for each secret. Without the owner's row, a search that
    // never finds anything would pass.
    EXPECT_EQ(found, !r.secret) << r.attribute;
    WCHAR buf[32] = {};
    DWORD needed = 0;
    EXPECT_EQ(jobs_->get(session_, r.attribute, 1, buf, sizeof buf, &needed), 0u) << r.attribute;
    EXPECT_EQ(std::u16string(buf), r.text);
  }

  // A number for a secret attribute is protected as well and reads back.
  DWORD pin = 1234, n = 0, needed = 0;
  ASSERT_EQ(jobs_->set(session_, 3, 4, &pin, 4), 0u);
  std::vector<BYTE> raw;
  EXPECT_EQ(RawValue(3, raw), DWORD{REG_BINARY});
  EXPECT_EQ(jobs_->get(session_, 3, 4, &n, 4, &needed), 0u);
  EXPECT_EQ(n, 1234u);
}

// Stores a good secret once, then plants altered or misplaced versions of it. Each must read as
// not set, with no error that tells it apart from a missing value.
TEST_F(JobControlDllTest, SecretThatDoesNotUnprotectReadsAsAbsent) {
  const WCHAR pw[] = u"JobPw";
  ASSERT_EQ(jobs_->set(session_, 3, 1, pw, sizeof pw), 0u);
  std::vector<BYTE> blob;
  ASSERT_EQ(RawValue(3, blob), DWORD{REG_BINARY});
  std::vector<BYTE> flipped = blob;
  // A single changed bit in the last byte has to be enough to make the value unreadable.
  flipped.back() ^= 1;
  std::vector<BYTE> clear(reinterpret_cast<const BYTE*>(pw), reinterpret_cast<const BYTE*>(pw) + sizeof pw);

  // One planted value per case; user is the identity to act under, null to keep the current one.
  // The cases that move the unchanged blob show that it is bound to its attribute and its user:
  // taken from attribute 3, it must not open under 8 or in the hive of "bob".
  struct Case {
    const char* name;
    DWORD attribute;
    DWORD type;
    std::vector<BYTE> bytes;
    const WCHAR* user;
  } cases[] = {
      {"changed byte", 3, REG_BINARY, flipped, nullptr},
      {"clear text", 3, REG_SZ, clear, nullptr},
      {"blob under another attribute", 8, REG_BINARY, blob, nullptr},
      {"blob in another user's hive", 3, REG_BINARY, blob, u"bob"},
      {"empty", 10, REG_BINARY, {}, nullptr},
  };
  for (const Case& c : cases) {
    // Must come before PutRaw, since HKEY_CURRENT_USER follows the thread's identity and the value
    // has to land in that user's hive.
    if (c.user) plat::SetThreadIdentity(c.user);
    PutRaw(c.attribute, c.type, c.bytes);
    DWORD needed = 7, flags = 7;
    EXPECT_EQ(jobs_->get(session_, c.attribute, 1, nullptr, 0, &needed), DWORD{ERROR_INVALID_DATA}) << c.name;
    // The flags agree with the get: the call succeeds but reports no value, although something
    // lies in the registry.
    EXPECT_EQ(jobs_->flags(session_, c.attribute, &flags), 0u) << c.name;
    EXPECT_EQ(flags, 0u) << c.name;
    plat::SetThreadIdentity(u"");
  }
}

TEST_F(JobControlDllTest, TextOfOddSizeOrWithoutTerminatorStaysInItsValue) {
  // Three bytes make one whole WCHAR, 'A', and half of another, with no terminator. Only "A" may
  // come back; the stray byte is dropped and nothing behind the value is read.
  const BYTE odd[] = {'A', 0, 'B'};
  PutRaw(2, REG_SZ, std::vector<BYTE>(odd, odd + sizeof odd));
  WCHAR buf[8] = {};
  DWORD needed = 0;
  EXPECT_EQ(jobs_->get(session_, 2, 1, buf, sizeof buf, &needed), 0u);
  EXPECT_EQ(std::u16string(buf), u"A");
}

TEST_F(JobControlDllTest, PropertyWordsComeFromTheMachine) {
  // Starts at 7, so the 0 read below shows that a property without a value is written as 0 and is
  // no error.
  DWORD word = 7, needed = 0;
  EXPECT_EQ(jobs_->query(session_, 9, 1, 4, &word, 4, &needed), 0u);
  EXPECT_EQ(word, 0u);
  {
    // Writing under HKEY_LOCAL_MACHINE is done as "admin"; the queries run outside this block.
    plat::SetThreadIdentity(u"admin");
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\TARVO\\JobControl", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Stored as "Property9", the number matching the 9 passed to query.
    DWORD v = 0x100;
    RegSetValueExW(key, u"Property9", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4);
    RegCloseKey(key);
    plat::SetThreadIdentity(u"");
  }
  // The same session sees the new value, so it is read at each query and not kept from the
  // opening.
  EXPECT_EQ(jobs_->query(session_, 9, 1, 4, &word, 4, &needed), 0u);
  EXPECT_EQ(word, 0x100u);
}

// Covers modes 4, 2 and 1. The first two write each byte as two upper-case hex digits, so "ab"
// becomes four characters.
TEST_F(JobControlDllTest, TransformModes) {
  std::uint64_t h4 = 0, h2 = 0, h1 = 0;
  ASSERT_EQ(xf_->open(4, &h4), 0u);
  EXPECT_EQ(Transform(h4, "ab"), "2A34");  // 'a'^'K', 'b'^'V'
  ASSERT_EQ(xf_->open(2, &h2), 0u);
  const WCHAR* key[2] = {u"u", u"k"};
  // 8 bytes cover only one of the two pointers in the array, so the parameter is refused; sizeof
  // key is 16.
  EXPECT_EQ(xf_->setParameter(h2, 256, key, 8), DWORD{ERROR_INVALID_PARAMETER});
  ASSERT_EQ(xf_->setParameter(h2, 256, key, sizeof key), 0u);
  EXPECT_EQ(Transform(h2, "ab"), "1409");  // 'a'^'u', 'b'^'k'
  ASSERT_EQ(xf_->open(1, &h1), 0u);
  // Puts "J1" in front of the text and leaves the rest as it is. The input is the result of mode 2
  // above, so the two can be chained.
  EXPECT_EQ(Transform(h1, "1409"), "J11409");
  std::uint64_t bad = 0;
  EXPECT_EQ(xf_->open(3, &bad), DWORD{ERROR_INVALID_PARAMETER});
  for (std::uint64_t h : {h4, h2, h1}) EXPECT_EQ(xf_->close(h), 0u);
  // The loop has closed this handle already; a second close must be refused and not accepted
  // silently.
  EXPECT_EQ(xf_->close(h1), DWORD{ERROR_INVALID_HANDLE});
}

}  // namespace

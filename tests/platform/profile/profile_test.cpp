#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile_cache.h"
#include "platform/profile/profile_scope.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

using kvdltest::MachineTest;

constexpr const char16_t* kIni = u"C:\\Windows\\test.ini";

std::string ReadBytes(const std::string& host) {
  std::ifstream in(host, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Utf16Le(std::u16string_view s) {
  std::string out = "\xFF\xFE";
  for (char16_t c : s) {
    out += static_cast<char>(c & 0xFF);
    out += static_cast<char>(c >> 8);
  }
  return out;
}

class ProfileTest : public MachineTest {
 protected:
  std::string Host() const { return machine_.Host(kIni); }
  void Write(const std::string& bytes) const { machine_.WriteFile(kIni, bytes); }
};

// One read through GetPrivateProfileStringW: the bytes of the file, the
// arguments, and the buffer contents and result Windows gives.
struct StringCase {
  const char* name;
  std::string file;  // empty: no file at all
  const char16_t* section;
  const char16_t* key;
  const char16_t* def;
  DWORD size;
  std::u16string expect;  // the first result + 1 (lists: + 2) characters of the buffer
  DWORD result;
};

TEST_F(ProfileTest, GetPrivateProfileStringCases) {
  const std::string twoSections = "[Alpha]\r\nk1=1\r\n[Beta]\r\nk2=2\r\n";
  const StringCase cases[] = {
      {"value, names in another case", "[Sec]\r\nKey = Value \r\n", u"sEC", u"KEY", u"d", 64, u"Value", 5},
      {"blanks and tabs trimmed", "[s]\r\n \tk\t=\t v w \t\r\n", u"s", u"k", u"d", 64, u"v w", 3},
      {"double quotes removed", "[s]\r\nk=\"  q  \"\r\n", u"s", u"k", u"d", 64, u"  q  ", 5},
      {"single quotes removed", "[s]\r\nk='q'\r\n", u"s", u"k", u"d", 64, u"q", 1},
      {"unmatched quotes kept", "[s]\r\nk=\"q'\r\n", u"s", u"k", u"d", 64, u"\"q'", 3},
      {"LF line ends", "[s]\nk=v\n", u"s", u"k", u"d", 64, u"v", 1},
      {"first of two equal keys", "[s]\r\nk=1\r\nK=2\r\n", u"s", u"k", u"d", 64, u"1", 1},
      {"value truncated: size - 1", "[s]\r\nk=Value\r\n", u"s", u"k", u"d", 3, std::u16string(u"Va\0", 3), 2},
      {"default without trailing blanks", "[s]\r\n", u"s", u"x", u"dflt  ", 64, u"dflt", 4},
      {"null default", "[s]\r\n", u"s", u"x", nullptr, 64, u"", 0},
      {"default when the file is missing", "", u"s", u"k", u"d", 64, u"d", 1},
      {"key before any section not found", "k=v\r\n[s]\r\n", u"s", u"k", u"d", 64, u"d", 1},
      {"section list", twoSections, nullptr, nullptr, u"d", 64, std::u16string(u"Alpha\0Beta\0\0", 12), 11},
      {"section list truncated: size - 2", twoSections, nullptr, nullptr, u"d", 8,
       std::u16string(u"Alpha\0\0\0", 8), 6},
      {"key list: only key=value lines", "[s]\r\nk1=1\r\n;c=x\r\n\r\nk2\r\nk3=\r\n", u"S", nullptr, u"d", 64,
       std::u16string(u"k1\0k3\0\0", 7), 6},
      {"key list past a NUL line", std::string("[s]\r\nk1=1\r\n\0\r\nk2=2\r\n", 20), u"s", nullptr, u"d", 64,
       std::u16string(u"k1\0k2\0\0", 7), 6},
      {"CR alone ends a line", "[a]\rx=1\r[s]\rk=v\r", u"s", u"k", u"d", 64, u"v", 1},
      {"CR, LF and CR LF mixed", "[a]\nx=1\r\n[s]\rj=0\n\rk=v", u"s", u"k", u"d", 64, u"v", 1},
      {"key list truncated: size - 2", "[s]\r\nk1=1\r\nk2=2\r\n", u"s", nullptr, u"d", 5,
       std::u16string(u"k1\0\0\0", 5), 3},
      {"key list of a missing section", "[s]\r\n", u"t", nullptr, u"d", 64, std::u16string(u"\0\0", 2), 0},
      {"lists of a missing file", "", nullptr, nullptr, u"d", 64, std::u16string(u"\0\0", 2), 0},
      {"UTF-16 file", Utf16Le(u"[S\u00e9k]\r\nK=W\u00e4rt \u20ac\r\n"), u"s\u00c9K", u"k", u"d", 64,
       u"W\u00e4rt \u20ac", 6},
      {"ANSI file in code page 1252", "[s]\r\nk=W\xe4rt \x80\r\n", u"s", u"k", u"d", 64, u"W\u00e4rt \u20ac", 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Host());
    if (!c.file.empty()) Write(c.file);
    std::vector<WCHAR> buf(c.size + 4, u'#');
    DWORD n = GetPrivateProfileStringW(c.section, c.key, c.def, buf.data(), c.size, kIni);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(std::u16string(buf.data(), c.expect.size()), c.expect);
    EXPECT_EQ(buf[c.size], u'#') << "wrote past the buffer";
  }
}

TEST_F(ProfileTest, GetPrivateProfileIntForms) {
  Write("[n]\r\ndec=42\r\nneg=  -7\r\nhex=0x1F\r\ntail=12abc\r\ntext=abc\r\nempty=\r\nplus=+5\r\nq=\"9\"\r\n");
  struct {
    const char16_t* key;
    UINT expect;
  } const cases[] = {
      {u"dec", 42},  {u"neg", static_cast<UINT>(-7)}, {u"hex", 31}, {u"tail", 12}, {u"text", 0},
      {u"empty", 99}, {u"plus", 5},                   {u"q", 9},    {u"absent", 99},
  };
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 99, kIni), c.expect) << plat::ToUtf8(c.key);
  EXPECT_EQ(GetPrivateProfileIntW(u"KVDLAPI", u"KVDLAPIVer", -1, kIni), static_cast<UINT>(-1));
  EXPECT_EQ(GetPrivateProfileIntA("n", "HEX", 0, "C:\\Windows\\test.ini"), 31u);
}

TEST_F(ProfileTest, SectionReadKeepsValuesAsWritten) {
  Write("[s]\r\nk1 = \"v1\"\r\n;comment\r\n\r\nk2=v2\r\nbare\r\n[t]\r\nx=y\r\n");
  WCHAR buf[64];
  DWORD n = GetPrivateProfileSectionW(u"S", buf, 64, kIni);
  std::u16string want(u"k1=\"v1\"\0k2=v2\0bare\0\0", 20);
  EXPECT_EQ(n, want.size() - 1);
  EXPECT_EQ(std::u16string(buf, want.size()), want);
  n = GetPrivateProfileSectionW(u"s", buf, 6, kIni);
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::u16string(buf, 6), std::u16string(u"k1=\"\0\0", 6));
  n = GetPrivateProfileSectionNamesW(buf, 64, kIni);
  EXPECT_EQ(std::u16string(buf, n + 1), std::u16string(u"s\0t\0\0", 5));
}

// GetPrivateProfileSectionW and GetPrivateProfileSectionNamesW: buffer,
// result and last error as Windows gives them.
TEST_F(ProfileTest, SectionCallsCases) {
  const std::string file = std::string("[s]\r\nk1=1\r\n\0\r\nbare\r\n[t]\r\n", 25);
  struct Case {
    const char* name;
    bool names;  // GetPrivateProfileSectionNamesW, else GetPrivateProfileSectionW
    bool withFile;
    const char16_t* section;
    bool nullBuffer;
    DWORD size;
    std::u16string expect;
    DWORD result;
    DWORD error;  // ~0u: not checked
  };
  const Case cases[] = {
      {"section past a NUL line", false, true, u"S", false, 32, std::u16string(u"k1=1\0bare\0\0", 11), 10, 0},
      {"section missing from the file", false, true, u"x", false, 32, std::u16string(u"\0\0", 2), 0, 0},
      {"section of a missing file", false, false, u"s", false, 32, std::u16string(u"\0\0", 2), 0,
       ERROR_FILE_NOT_FOUND},
      {"null section", false, true, nullptr, false, 32, u"", 0, ERROR_INVALID_PARAMETER},
      {"null buffer", false, true, u"s", true, 32, u"", 0, ERROR_INVALID_PARAMETER},
      {"names", true, true, nullptr, false, 32, std::u16string(u"s\0t\0\0", 5), 4, ~0u},
      {"names fitting exactly: size - 2", true, true, nullptr, false, 5, std::u16string(u"s\0t\0\0", 5), 3, ~0u},
      {"names with one to spare", true, true, nullptr, false, 6, std::u16string(u"s\0t\0\0", 5), 4, ~0u},
      {"names of a missing file: one NUL", true, false, nullptr, false, 32, std::u16string(u"\0#", 2), 0, ~0u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Host());
    if (c.withFile) Write(file);
    std::vector<WCHAR> buf(c.size + 4, u'#');
    WCHAR* out = c.nullBuffer ? nullptr : buf.data();
    SetLastError(12345);
    DWORD n = c.names ? GetPrivateProfileSectionNamesW(out, c.size, kIni) : GetPrivateProfileSectionW(c.section, out, c.size, kIni);
    if (c.error != ~0u) {
      EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(std::u16string(buf.data(), c.expect.size()), c.expect);
  }
}

// win.ini, kept in the registry on Windows: a section it lacks sets
// ERROR_FILE_NOT_FOUND, whichever name the file goes by; a section it has
// does not.
TEST_F(ProfileTest, MissingSectionOfWinIniIsFileNotFound) {
  machine_.WriteFile(u"C:\\Windows\\win.ini", "[windows]\r\nDevice=P\r\n");
  struct {
    const char* name;
    bool sectionCall;  // GetPrivateProfileSectionW, else the key list of GetPrivateProfileStringW
    const char16_t* section;
    const char16_t* file;
    DWORD result, error;
  } const cases[] = {
      {"section call, missing, null file", true, u"devices", nullptr, 0, ERROR_FILE_NOT_FOUND},
      {"section call, missing, by name", true, u"devices", u"WIN.INI", 0, ERROR_FILE_NOT_FOUND},
      {"section call, present", true, u"Windows", nullptr, 9, ERROR_SUCCESS},
      {"key list, missing, null file", false, u"devices", nullptr, 0, ERROR_FILE_NOT_FOUND},
      {"key list, missing, full path", false, u"devices", u"C:\\Windows\\win.ini", 0, ERROR_FILE_NOT_FOUND},
      {"key list, present", false, u"windows", nullptr, 7, ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WCHAR buf[32];
    SetLastError(c.error == ERROR_SUCCESS ? 0u : 12345u);
    DWORD n = c.sectionCall ? GetPrivateProfileSectionW(c.section, buf, 32, c.file)
                            : GetPrivateProfileStringW(c.section, nullptr, u"", buf, 32, c.file);
    EXPECT_EQ(n, c.result);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// Null arguments of the write and number calls.
TEST_F(ProfileTest, NullNamesCases) {
  Write("[12s]\r\n7k=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, nullptr, 99, kIni), 12u);
  EXPECT_EQ(GetPrivateProfileIntW(u"12s", nullptr, 99, kIni), 7u);
  EXPECT_EQ(GetPrivateProfileIntA(nullptr, nullptr, 99, "C:\\Windows\\test.ini"), 12u);
  Write("[s]\r\nk=1\r\n");
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, nullptr, 99, kIni), 0u);
  EXPECT_EQ(GetPrivateProfileIntW(nullptr, u"k", 99, kIni), 0u);

  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"k", u"v", kIni));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

  // Deleting a key or a section of a missing file makes the file, empty.
  struct {
    const char* name;
    const char16_t *key, *value;
  } const deletes[] = {{"null value", u"k", nullptr}, {"null key", nullptr, nullptr}, {"null key, a value", nullptr, u"v"}};
  for (const auto& d : deletes) {
    SCOPED_TRACE(d.name);
    std::filesystem::remove(Host());
    EXPECT_TRUE(WritePrivateProfileStringW(u"s", d.key, d.value, kIni));
    ASSERT_TRUE(std::filesystem::exists(Host()));
    EXPECT_EQ(ReadBytes(Host()), "");
  }
}

TEST_F(ProfileTest, WritesCreateUpdateAndDelete) {
  // A new file: ANSI, CR LF, "key=value" without blanks.
  ASSERT_TRUE(WritePrivateProfileStringW(u" s ", u" k ", u"v \u00e4", kIni));
  EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=v \xe4\r\n");

  // Comments and blank lines stay; a new key goes after the last key of its section.
  Write("; head\r\n[s]\r\nk=1\r\n; note\r\nj=2\r\n\r\n[t]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"K", u"10", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"new", u"3", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"u", u"a", u"b", kIni));
  EXPECT_EQ(ReadBytes(Host()), "; head\r\n[s]\r\nk=10\r\n; note\r\nj=2\r\nnew=3\r\n\r\n[t]\r\nx=1\r\n[u]\r\na=b\r\n");

  // A null value deletes the key, a null key the section.
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"J", nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"T", nullptr, nullptr, kIni));
  EXPECT_EQ(ReadBytes(Host()), "; head\r\n[s]\r\nk=10\r\n; note\r\nnew=3\r\n\r\n[u]\r\na=b\r\n");
  WCHAR buf[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"j", u"gone", buf, 16, kIni), 4u);

  // Deleting what is not there changes nothing and succeeds.
  EXPECT_TRUE(WritePrivateProfileStringW(u"nope", nullptr, nullptr, kIni));
  EXPECT_TRUE(WritePrivateProfileStringW(u"nope", u"k", nullptr, u"C:\\Windows\\none.ini"));

  // All-null flushes and answers FALSE.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
}

TEST_F(ProfileTest, WriteFailures) {
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringW(u"s", u"k", u"v", u"C:\\NoSuchFolder\\a.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(machine_.root() + "/drives/c/NoSuchFolder"));

  // A line break or "=" in a name would write lines that read back as other keys.
  struct {
    const char16_t *section, *key, *value;
  } const bad[] = {
      {u"s]\r\n[x", u"k", u"v"}, {u"s", u"k\r\nx", u"v"}, {u"s", u"k", u"v\r\n[evil]"}, {u"s", u"a=b", u"v"},
  };
  for (const auto& b : bad) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(b.section, b.key, b.value, kIni));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_FALSE(std::filesystem::exists(Host()));
}

TEST_F(ProfileTest, WritesKeepTheFileEncoding) {
  Write(Utf16Le(u"[s]\r\nk=1\r\n"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"\u4e2d", kIni));
  EXPECT_EQ(ReadBytes(Host()), Utf16Le(u"[s]\r\nk=\u4e2d\r\n")) << kvdltest::HexDump(ReadBytes(Host()).data(), ReadBytes(Host()).size());
}

// Text the ANSI code page cannot carry is refused by an ANSI file, which
// stays as it was (no '?' section that never reads back and grows at every
// write); a UTF-16 file keeps it, and writing it again changes nothing.
TEST_F(ProfileTest, TextOutsideTheCodePageNeedsAUtf16File) {
  const char16_t* printer = u"\u6253\u5370\u673a";
  struct {
    const char16_t *section, *key, *value;
  } const writes[] = {{printer, u"k", u"v"}, {u"s", printer, u"v"}, {u"s", u"k", printer}};
  for (const auto& w : writes) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(w.section, w.key, w.value, kIni));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
  EXPECT_FALSE(std::filesystem::exists(Host()));
  const std::string ansi = "[s]\r\nk=1\r\n";
  Write(ansi);
  for (const auto& w : writes) EXPECT_FALSE(WritePrivateProfileStringW(w.section, w.key, w.value, kIni));
  EXPECT_FALSE(WritePrivateProfileSectionW(printer, u"k=1\0\0", kIni));
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  // A key, a value or a comment of a section list alike, wherever it stands.
  // Each list's items end in a null; its text adds the final one.
  const std::u16string p(printer), end(1, u'\0');
  const std::u16string lists[] = {
      u"a=1" + end + p + u"=v" + end,
      u"a=1" + end + u"k=" + p + end,
      u"a=1" + end + u" ;" + p + end,
      u"k = x" + p + end,
  };
  for (const std::u16string& l : lists) {
    SCOPED_TRACE(kvdltest::HexDump(l.data(), l.size() * 2));
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileSectionW(u"s", l.c_str(), kIni));
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  }
  // A tab is no printable character, yet every code page holds it.
  ASSERT_TRUE(WritePrivateProfileSectionW(u"s", u"k=1\tx\0\0", kIni));
  EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=1\tx\r\n");
  Write(ansi);
  // Deleting adds nothing, so it needs no such file.
  EXPECT_TRUE(WritePrivateProfileStringW(printer, nullptr, nullptr, kIni));
  EXPECT_EQ(ReadBytes(Host()), ansi);

  Write(Utf16Le(u"[s]\r\nk=1\r\n"));
  for (int round = 0; round < 3; ++round) {
    for (const auto& w : writes) ASSERT_TRUE(WritePrivateProfileStringW(w.section, w.key, w.value, kIni));
    const std::u16string expected = std::u16string(u"[s]\r\nk=") + printer + u"\r\n" + printer + u"=v\r\n[" + printer + u"]\r\nk=v\r\n";
    EXPECT_EQ(ReadBytes(Host()), Utf16Le(expected)) << round << "\n" << kvdltest::HexDump(ReadBytes(Host()).data(), ReadBytes(Host()).size());
  }
  WCHAR buf[8] = {};
  EXPECT_EQ(GetPrivateProfileStringW(printer, u"k", u"", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'v');
}

TEST_F(ProfileTest, WriteSectionReplacesTheSection) {
  Write("[a]\r\nx=1\r\n[s]\r\nold=1\r\n; c\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"S", u"k1=v1\0 k2 = v2 \0;note\0\0", kIni));
  EXPECT_EQ(ReadBytes(Host()), "[a]\r\nx=1\r\n[s]\r\nk1=v1\r\nk2=v2\r\n;note\r\n[b]\r\ny=2\r\n");
  ASSERT_TRUE(WritePrivateProfileSectionW(u"new", u"n=1\0\0", kIni));
  ASSERT_TRUE(WritePrivateProfileSectionW(u"a", nullptr, kIni));
  EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk1=v1\r\nk2=v2\r\n;note\r\n[b]\r\ny=2\r\n[new]\r\nn=1\r\n");
  EXPECT_FALSE(WritePrivateProfileSectionW(u"s", u"a=1\r\n[x]\0\0", kIni));
}

// A write that leaves the text as it stands does not replace the file, for a
// key as for a whole section; a change, or a section not there yet (even
// without lines), still does.
TEST_F(ProfileTest, WritesThatChangeNothingKeepTheFile) {
  const std::string text = "[s]\r\nk1=v1\r\n;note\r\n[b]\r\ny=2\r\n";
  Write(text);
  auto inode = [&] {
    struct stat st {};
    return stat(Host().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  const auto original = inode();
  ASSERT_TRUE(WritePrivateProfileSectionW(u"S", u"k1 = v1\0;note\0\0", kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"b", u"Y", u"2", kIni));
  EXPECT_EQ(inode(), original);
  EXPECT_EQ(ReadBytes(Host()), text);

  struct Case {
    const char* name;
    const char16_t* section;
    const char16_t* lines;
    std::string after;
  } cases[] = {
      {"another value", u"s", u"k1=v2\0;note\0\0", "[s]\r\nk1=v2\r\n;note\r\n[b]\r\ny=2\r\n"},
      {"lines in another order", u"s", u";note\0k1=v2\0\0", "[s]\r\n;note\r\nk1=v2\r\n[b]\r\ny=2\r\n"},
      {"a new empty section", u"e", u"\0", "[s]\r\n;note\r\nk1=v2\r\n[b]\r\ny=2\r\n[e]\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = inode();
    ASSERT_TRUE(WritePrivateProfileSectionW(c.section, c.lines, kIni));
    EXPECT_EQ(ReadBytes(Host()), c.after);
    EXPECT_NE(inode(), before);
  }
}

// A write that would change nothing returns without the folder lock when
// the file's stamp vouches for the parse it has; a file changed behind that
// parse is written again. The file is read once its stamp is old enough to
// vouch for it, then changed behind the cache in each way before the write
// of the value the read saw.
TEST_F(ProfileTest, WritesOfTheValueReadSeeChangesMadeBehindTheCache) {
  struct Case {
    const char* name;
    std::string behind;  // empty: the file removed
    std::string after;
  } cases[] = {
      {"another value", "[s]\r\nk=2\r\n", "[s]\r\nk=1\r\n"},
      {"the key gone", "[s]\r\nj=2\r\n", "[s]\r\nj=2\r\nk=1\r\n"},
      {"the file removed", "", "[s]\r\nk=1\r\n"},
      {"the same text again", "[s]\r\nk=1\r\n", "[s]\r\nk=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("[s]\r\nk=1\r\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WCHAR buf[8];
    ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
    if (c.behind.empty()) {
      std::filesystem::remove(Host());
    } else {
      Write(c.behind);
    }
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
    EXPECT_EQ(ReadBytes(Host()), c.after);
    if (c.behind.empty()) std::filesystem::remove(Host());
    ASSERT_TRUE(WritePrivateProfileSectionW(u"s", u"k=1\0\0", kIni));
    EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=1\r\n") << "section write after the key write";
  }
}

// A section list written over a file whose stamp vouches for its parse: a
// list that gives the section's lines exactly (blanks around keys and
// values, empty items, the section name in another case) leaves the file
// alone; a list that differs in any way the parse keeps (a value's case, "="
// or not, a comment, a line more or less, their order), or one the write
// refuses, does what it did before.
TEST_F(ProfileTest, SectionListsHoldingTheLinesKeepAFileReadLongAfterItsWrite) {
  const std::string text = "[s]\r\nk1=v1\r\n;note\r\nk2\r\nk3=\r\n[b]\r\ny=2\r\n";
  auto inode = [&] {
    struct stat st {};
    return stat(Host().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // The items of a list, each ended by a null (the call's text adds the
  // list's final null).
  auto list = [](std::initializer_list<std::u16string_view> items) {
    std::u16string joined;
    for (std::u16string_view item : items) {
      joined += item;
      joined += u'\0';
    }
    return joined;
  };
  struct Case {
    const char* name;
    const char16_t* section;
    std::u16string lines;
    BOOL result;
    std::string after;  // empty: the file as it was, same inode
  } cases[] = {
      {"the same lines", u"s", list({u"k1=v1", u";note", u"k2", u"k3="}), TRUE, ""},
      {"blanks and blank items", u" S ", list({u" k1 = v1 ", u"  ", u" ;note", u"k2 ", u"k3 ="}), TRUE, ""},
      {"a value in another case", u"s", list({u"k1=V1", u";note", u"k2", u"k3="}), TRUE,
       "[s]\r\nk1=V1\r\n;note\r\nk2\r\nk3=\r\n[b]\r\ny=2\r\n"},
      {"a key without its =", u"s", list({u"k1=v1", u";note", u"k2", u"k3"}), TRUE,
       "[s]\r\nk1=v1\r\n;note\r\nk2\r\nk3\r\n[b]\r\ny=2\r\n"},
      {"the comment left out", u"s", list({u"k1=v1", u"k2", u"k3="}), TRUE,
       "[s]\r\nk1=v1\r\nk2\r\nk3=\r\n[b]\r\ny=2\r\n"},
      {"a line more", u"s", list({u"k1=v1", u";note", u"k2", u"k3=", u"k4=1"}), TRUE,
       "[s]\r\nk1=v1\r\n;note\r\nk2\r\nk3=\r\nk4=1\r\n[b]\r\ny=2\r\n"},
      {"another order", u"s", list({u";note", u"k1=v1", u"k2", u"k3="}), TRUE,
       "[s]\r\n;note\r\nk1=v1\r\nk2\r\nk3=\r\n[b]\r\ny=2\r\n"},
      {"a section name as a line", u"s", list({u"k1=v1", u";note", u"k2", u"k3=", u"[x]"}), FALSE, ""},
      {"a line break in a line", u"s", list({u"k1=v1", u";note", u"k2", u"k3=\r"}), FALSE, ""},
      {"a line feed before a line's =", u"s", list({u"k1=v1", u";note", u"k\n2", u"k3="}), FALSE, ""},
      {"a line break opening a comment", u"s", list({u"k1=v1", u"\r;note", u"k2", u"k3="}), FALSE, ""},
      {"blanks and tabs around a key with = in its value", u"s", list({u" \tk1 \t=v1=x", u";note", u"k2", u"k3="}),
       TRUE, "[s]\r\nk1=v1=x\r\n;note\r\nk2\r\nk3=\r\n[b]\r\ny=2\r\n"},
      {"another section", u"c", list({u"k1=v1", u";note", u"k2", u"k3="}), TRUE,
       text + "[c]\r\nk1=v1\r\n;note\r\nk2\r\nk3=\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(text);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WCHAR buf[64];
    ASSERT_GT(GetPrivateProfileSectionW(u"s", buf, 64, kIni), 0u);
    const auto before = inode();
    EXPECT_EQ(WritePrivateProfileSectionW(c.section, c.lines.c_str(), kIni), c.result);
    EXPECT_EQ(ReadBytes(Host()), c.after.empty() ? text : c.after);
    if (c.after.empty()) {
      EXPECT_EQ(inode(), before);
    }
  }
}

// A section list is read as its lines, not matched as text against the
// file: over a file read long ago, a list whose lines are those the file
// holds (however the file spaces them) leaves the file alone, while a list
// whose reading differs from the file's lines, even by text the file keeps
// as it stands (blanks before a comment, a line naming no key), rewrites it.
TEST_F(ProfileTest, SectionListsAreTakenLineByLineAgainstTheFile) {
  auto inode = [&] {
    struct stat st {};
    return stat(Host().c_str(), &st) == 0 ? st.st_ino : 0;
  };
  struct Case {
    const char* name;
    std::string file;
    std::u16string lines;  // the items, each ended by a null
    std::string after;     // the file's text after the write
    bool rewritten;        // false: the file left alone, same inode
  } cases[] = {
      {"blanks around a key and its value in the file", "[s]\r\n k = v \r\n", std::u16string(u"k=v\0", 4),
       "[s]\r\n k = v \r\n", false},
      {"a tab inside a value", "[s]\r\nk=a\tb\r\n", std::u16string(u"k=a\tb\0", 6), "[s]\r\nk=a\tb\r\n", false},
      {"a key without = and a comment", "[s]\r\nk\r\n;c=1\r\n", std::u16string(u"k\0;c=1\0", 7),
       "[s]\r\nk\r\n;c=1\r\n", false},
      {"blanks before a comment in the file", "[s]\r\n  ;c\r\n", std::u16string(u"  ;c\0", 5), "[s]\r\n;c\r\n", true},
      {"blanks after a comment in the file", "[s]\r\n;c  \r\n", std::u16string(u";c  \0", 5), "[s]\r\n;c\r\n", true},
      {"a line naming no key in the file", "[s]\r\n=x\r\n", std::u16string(u"=x\0", 3), "[s]\r\n=x\r\n", true},
      {"a key line given without its =", "[s]\r\nk=\r\n", std::u16string(u"k\0", 2), "[s]\r\nk\r\n", true},
      {"a key line given as a comment", "[s]\r\nk=1\r\n", std::u16string(u";k=1\0", 5), "[s]\r\n;k=1\r\n", true},
      {"one item fewer", "[s]\r\na=1\r\nb=2\r\n", std::u16string(u"a=1\0", 4), "[s]\r\na=1\r\n", true},
      {"one item more", "[s]\r\na=1\r\n", std::u16string(u"a=1\0b=2\0", 8), "[s]\r\na=1\r\nb=2\r\n", true},
      {"a key of another case", "[s]\r\nKey=1\r\n", std::u16string(u"key=1\0", 6), "[s]\r\nkey=1\r\n", true},
      // A "key=value" item differing from its line by one character, at
      // either end of the key or the value, or by where its first "=" is.
      {"a value one character longer", "[s]\r\nk=vw\r\nz=1\r\n", std::u16string(u"k=vwx\0z=1\0", 11),
       "[s]\r\nk=vwx\r\nz=1\r\n", true},
      {"a value one character shorter", "[s]\r\nk=vw\r\nz=1\r\n", std::u16string(u"k=v\0z=1\0", 9),
       "[s]\r\nk=v\r\nz=1\r\n", true},
      {"an empty value given one", "[s]\r\nk=\r\n", std::u16string(u"k=x\0", 4), "[s]\r\nk=x\r\n", true},
      {"a value given empty", "[s]\r\nk=x\r\n", std::u16string(u"k=\0", 3), "[s]\r\nk=\r\n", true},
      {"a key one character longer", "[s]\r\nk=v\r\n", std::u16string(u"kk=v\0", 5), "[s]\r\nkk=v\r\n", true},
      {"a value's last character changed", "[s]\r\nkey=value\r\n", std::u16string(u"key=valuf\0", 10),
       "[s]\r\nkey=valuf\r\n", true},
      {"an = inside the value", "[s]\r\na=b=c\r\n", std::u16string(u"a=b=c\0", 6), "[s]\r\na=b=c\r\n", false},
      {"the value's = moved into the key", "[s]\r\na=b=c\r\n", std::u16string(u"a=b=c=\0", 7),
       "[s]\r\na=b=c=\r\n", true},
      {"a blank at a value's end in the list", "[s]\r\nk=v\r\n", std::u16string(u"k=v \0", 5), "[s]\r\nk=v\r\n",
       false},
      {"many lines, the last value changed", "[s]\r\na=1\r\nb=2\r\nc=3\r\n", std::u16string(u"a=1\0b=2\0c=4\0", 12),
       "[s]\r\na=1\r\nb=2\r\nc=4\r\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.file);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    WCHAR buf[64];
    GetPrivateProfileSectionW(u"s", buf, 64, kIni);
    const auto before = inode();
    EXPECT_TRUE(WritePrivateProfileSectionW(u"s", c.lines.c_str(), kIni));
    EXPECT_EQ(ReadBytes(Host()), c.after);
    EXPECT_EQ(inode() != before, c.rewritten);
  }
}

TEST_F(ProfileTest, NarrowCallsUseTheCodePage) {
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  // "あい" in code page 932: 82 A0 82 A2.
  Write("[s]\r\nk=\x82\xa0\x82\xa2\r\n");
  char buf[8] = "#######";
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 8, "C:\\Windows\\test.ini"), 4u);
  EXPECT_EQ(std::string(buf), "\x82\xa0\x82\xa2");
  // Truncation never splits a double-byte character.
  std::memset(buf, '#', sizeof buf);
  EXPECT_EQ(GetPrivateProfileStringA("s", "k", "", buf, 4, "C:\\Windows\\test.ini"), 3u);
  EXPECT_EQ(std::string(buf, 4), std::string("\x82\xa0\0\0", 4));
  ASSERT_TRUE(WritePrivateProfileStringA("s", "j", "\x82\xa2", "C:\\Windows\\test.ini"));
  EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=\x82\xa0\x82\xa2\r\nj=\x82\xa2\r\n");
  WCHAR w[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"j", u"", w, 8, kIni), 1u);
  EXPECT_EQ(w[0], u'\u3044');
}

TEST_F(ProfileTest, ReadsSeeChangesMadeBehindTheCache) {
  Write("[s]\r\nk=1\r\n");
  WCHAR buf[8];
  ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'1');
  // Rewritten in place at once, same size: still seen.
  Write("[s]\r\nk=2\r\n");
  ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'2');
  // A flush changes nothing of that: the next change is seen, and so is
  // going back to text read before.
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
  Write("[s]\r\nk=3\r\n");
  ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'3');
  Write("[s]\r\nk=2\r\n");
  ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'2');
  std::filesystem::remove(Host());
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"d", buf, 8, kIni), 1u);
  EXPECT_EQ(buf[0], u'd');
}

TEST_F(ProfileTest, WritesLeaveNoTemporaryFiles) {
  for (int i = 0; i < 5; ++i) {
    std::u16string v = plat::FromUtf8(std::to_string(i));
    ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", v.c_str(), kIni));
  }
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(machine_.root() + "/drives/c/Windows"))
    if (e.is_regular_file()) ++entries;
  EXPECT_EQ(entries, 1);
}

// A write replaces the file rather than rewriting it in place: a view mapped
// before keeps the old contents readable (a file cut short under a mapping
// would fault its reader), and the file keeps its Windows attributes.
TEST_F(ProfileTest, WritesLeaveMappedViewsAndAttributesAlone) {
  const std::string before = "[long section]\r\nkey=" + std::string(5000, 'v') + "\r\n";
  Write(before);
  ASSERT_TRUE(SetFileAttributesW(kIni, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  HANDLE file = CreateFileW(kIni, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  const char* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);

  ASSERT_TRUE(WritePrivateProfileStringW(u"long section", nullptr, nullptr, kIni));
  ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
  EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=1\r\n");
  EXPECT_EQ(std::string(view, before.size()), before);
  EXPECT_EQ(GetFileAttributesW(kIni), DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});

  EXPECT_TRUE(UnmapViewOfFile(view));
  EXPECT_TRUE(CloseHandle(mapping));
  EXPECT_TRUE(CloseHandle(file));
}

// A file system whose clock ticks once a second, for the time of a test: a
// change made within the same second as another leaves the file's stamp as
// it was, so only a re-read or a watch can see it.
class CoarseClock {
 public:
  CoarseClock() {
    plat::detail::SetProfileStampTick(kTickNs);
    // Each case starts early in a second, so it runs within one tick.
    auto inTick = [] {
      return std::chrono::system_clock::now().time_since_epoch() % std::chrono::nanoseconds(kTickNs);
    };
    if (inTick() > std::chrono::milliseconds(600)) std::this_thread::sleep_for(std::chrono::nanoseconds(kTickNs) - inTick());
  }
  ~CoarseClock() { plat::detail::SetProfileStampTick(1); }
  CoarseClock(const CoarseClock&) = delete;
  CoarseClock& operator=(const CoarseClock&) = delete;

 private:
  static constexpr long long kTickNs = 1000000000;
};

// Writes bytes at the start of a host file in place (same inode).
void WriteInPlace(const std::string& host, const std::string& bytes, int flags = 0) {
  int fd = open(host.c_str(), O_WRONLY | flags);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

// A file the profile writer has just written is read from the cache while
// its stamp is still too young to vouch for it, as long as nothing has
// touched the file since: every way another writer can change it within
// the same clock tick, by another name or process included, is seen by the
// next read, and by a write of the value the file held before.
TEST_F(ProfileTest, OwnWritesAreReadAgainOnceAnotherWriterTouchesThem) {
  const std::string mine = "[s]\r\nk=1\r\n", theirs = "[s]\r\nk=2\r\n";
  struct Case {
    const char* name;
    std::function<void(const std::string& host)> touch;
  } cases[] = {
      {"written in place, same size", [&](const std::string& host) { WriteInPlace(host, theirs); }},
      {"cut and written again", [&](const std::string& host) { WriteInPlace(host, theirs, O_TRUNC); }},
      {"written through the file calls",
       [&](const std::string&) {
         HANDLE f = CreateFileW(kIni, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         ASSERT_NE(f, INVALID_HANDLE_VALUE);
         DWORD done = 0;
         EXPECT_TRUE(WriteFile(f, theirs.data(), static_cast<DWORD>(theirs.size()), &done, nullptr));
         CloseHandle(f);
       }},
      {"written through a second name",
       [&](const std::string& host) {
         const std::string other = machine_.root() + "/second-name.ini";
         ASSERT_EQ(link(host.c_str(), other.c_str()), 0);
         WriteInPlace(other, theirs);
         unlink(other.c_str());
       }},
      {"replaced by another writer's rename",
       [&](const std::string& host) {
         const std::string temp = host + ".other";
         { std::ofstream(temp, std::ios::binary) << theirs; }
         ASSERT_EQ(rename(temp.c_str(), host.c_str()), 0);
       }},
      {"removed and made again",
       [&](const std::string& host) {
         ASSERT_EQ(unlink(host.c_str()), 0);
         std::ofstream(host, std::ios::binary) << theirs;
       }},
      {"written in place by a child process that then reads another file written here",
       [&](const std::string& host) {
         constexpr const char16_t* kOther = u"C:\\Windows\\other.ini";
         ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"3", kOther));
         EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
           WriteInPlace(host, theirs);
           WCHAR got[8];
           return GetPrivateProfileStringW(u"s", u"k", u"", got, 8, kOther) == 1 && got[0] == u'3';
         }));
       }},
      {"written by another process's profile writer",
       [&](const std::string&) {
         EXPECT_TRUE(kvdltest::RunInChildren(1, [](int) { return WritePrivateProfileStringW(u"s", u"k", u"2", kIni) != 0; }));
       }},
  };
  for (const Case& c : cases) {
    for (const bool thenWrite : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (thenWrite ? ", then the value before written" : ", then read"));
      Write("[s]\r\nk=0\r\n");
      CoarseClock clock;
      WCHAR buf[8];
      ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
      ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
      ASSERT_EQ(buf[0], u'1');
      c.touch(Host());
      ASSERT_EQ(ReadBytes(Host()), theirs);
      if (thenWrite) {
        ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni));
        EXPECT_EQ(ReadBytes(Host()), mine);
      } else {
        ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, kIni), 1u);
        EXPECT_EQ(buf[0], u'2');
      }
    }
  }
}

// More files written at once than the cache keeps: each one's changes are
// still seen, whether its entry (and watch) was given up or kept.
TEST_F(ProfileTest, OwnWritesOfManyFilesSeeChangesMadeBehindTheCache) {
  constexpr int kFiles = 80;
  CoarseClock clock;
  auto name = [](int i) { return plat::FromUtf8("C:\\Windows\\many" + std::to_string(i) + ".ini"); };
  for (int i = 0; i < kFiles; ++i) ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", name(i).c_str()));
  for (int i = 0; i < kFiles; ++i) WriteInPlace(machine_.Host(name(i)), "[s]\r\nk=2\r\n");
  // The files written last are read first, while the cache still holds them.
  for (int i = kFiles; i-- > 0;) {
    WCHAR buf[8];
    ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", buf, 8, name(i).c_str()), 1u) << i;
    EXPECT_EQ(buf[0], u'2') << i;
  }
}

// A read scope answers a file's reads from its first look at the file: a
// change another process makes meanwhile is seen by the first read after
// the scope (in the next scope too), never half of it within; any change
// this process learns of (its own write, another thread's read of the
// changed file, a flush) makes the next read look again.
TEST_F(ProfileTest, ReadScopesTakeAFilesStateOnceUntilAChangeIsSeen) {
  const std::string before = "[s]\r\na=1\r\nb=1\r\n", after = "[s]\r\na=2\r\nb=2\r\n";
  struct Case {
    const char* name;
    std::function<void()> change;
    char16_t inScope;  // what the scope's later reads give
  } cases[] = {
      {"written in place by another writer", [&] { WriteInPlace(Host(), after); }, u'1'},
      {"written by another process's profile writer",
       [&] {
         EXPECT_TRUE(kvdltest::RunInChildren(1, [](int) {
           return WritePrivateProfileStringW(u"s", u"a", u"2", kIni) && WritePrivateProfileStringW(u"s", u"b", u"2", kIni);
         }));
       },
       u'1'},
      {"written by this process's profile writer",
       [&] {
         ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"a", u"2", kIni));
         ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"b", u"2", kIni));
       },
       u'2'},
      {"read by another thread after another writer changed it",
       [&] {
         WriteInPlace(Host(), after);
         std::thread([] {
           WCHAR got[8];
           EXPECT_EQ(GetPrivateProfileStringW(u"s", u"b", u"", got, 8, kIni), 1u);
           EXPECT_EQ(got[0], u'2');
         }).join();
       },
       u'2'},
      {"flushed after another writer changed it",
       [&] {
         WriteInPlace(Host(), after);
         EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
       },
       u'2'},
      {"flushed, then replaced through the file calls",
       [&] {
         EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
         const std::u16string temp = std::u16string(kIni) + u".new";
         HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
         ASSERT_NE(f, INVALID_HANDLE_VALUE);
         DWORD done = 0;
         EXPECT_TRUE(WriteFile(f, after.data(), static_cast<DWORD>(after.size()), &done, nullptr));
         CloseHandle(f);
         ASSERT_TRUE(MoveFileExW(temp.c_str(), kIni, MOVEFILE_REPLACE_EXISTING));
       },
       u'2'},
  };
  auto read = [](const char16_t* key) {
    WCHAR got[8] = {};
    EXPECT_EQ(GetPrivateProfileStringW(u"s", key, u"", got, 8, kIni), 1u) << plat::Narrow(key);
    return got[0];
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(before);
    ASSERT_EQ(read(u"a"), u'1');
    {
      plat::ProfileReadScope scope;
      ASSERT_EQ(read(u"a"), u'1');
      c.change();
      ASSERT_EQ(ReadBytes(Host()), after);
      EXPECT_EQ(read(u"b"), c.inScope);
      EXPECT_EQ(read(u"a"), c.inScope);
    }
    // The next scope, like a read outside any, looks again.
    {
      plat::ProfileReadScope next;
      EXPECT_EQ(read(u"a"), u'2');
    }
    EXPECT_EQ(read(u"b"), u'2');
  }

  // A file found missing within a scope is looked for again.
  constexpr const char16_t* kLate = u"C:\\Windows\\late.ini";
  plat::ProfileReadScope scope;
  WCHAR got[8];
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"a", u"d", got, 8, kLate), 1u);
  EXPECT_EQ(got[0], u'd');
  machine_.WriteFile(kLate, after);
  EXPECT_EQ(GetPrivateProfileStringW(u"s", u"a", u"d", got, 8, kLate), 1u);
  EXPECT_EQ(got[0], u'2');
}

// The parse a read scope holds is the one its look found, for as long as
// its reads answer from it: a write that leaves the file as it was keeps
// it, any change this process makes or learns of (a write, a flush, a look
// that finds the file changed) ends it, and nothing is held outside a scope
// or for a file not read within it.
TEST_F(ProfileTest, ContentHeldIsTheScopesLookUntilAChange) {
  const std::string before = "[s]\r\nk=1\r\n";
  struct Case {
    const char* name;
    std::function<void()> between;  // after the scope's look
    bool held;                      // the look's parse still held
  } cases[] = {
      {"nothing", [] {}, true},
      {"a write of the value the file holds",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"1", kIni)); }, true},
      {"a write of another value", [] { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni)); }, false},
      {"a flush", [] { WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(before);
    // Read once first: a look that learns of a change holds nothing.
    ASSERT_NE(plat::ProfileContentNow(kIni), nullptr);
    EXPECT_EQ(plat::ProfileContentHeld(kIni), nullptr);
    plat::ProfileReadScope scope;
    EXPECT_EQ(plat::ProfileContentHeld(kIni), nullptr);
    const std::shared_ptr<const void> look = plat::ProfileContentNow(kIni);
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(plat::ProfileContentHeld(kIni), look);
    c.between();
    EXPECT_EQ(plat::ProfileContentHeld(kIni) == look, c.held);
    EXPECT_EQ(plat::ProfileContentHeld(u"C:\\Windows\\unread.ini"), nullptr);
  }
}

// A write within a read scope that would leave the file as the scope's look
// found it is done as of that look; once this process has changed the file,
// learnt of a change or flushed, or the value differs from the look's, the
// write looks at the file again and writes it. Both the key and the section
// write keep these rules.
TEST_F(ProfileTest, WritesWithinAReadScopeAnswerFromItsLookUntilAChangeIsSeen) {
  const std::string before = "[s]\r\nk=1\r\n", theirs = "[s]\r\nk=2\r\n";
  struct WriteKind {
    const char* name;
    std::function<BOOL(const char16_t* value)> put;
  } writes[] = {
      {"key write", [](const char16_t* v) { return WritePrivateProfileStringW(u"s", u"k", v, kIni); }},
      {"section write",
       [](const char16_t* v) {
         const std::u16string list = u"k=" + std::u16string(v) + std::u16string(2, u'\0');
         return WritePrivateProfileSectionW(u"s", list.c_str(), kIni);
       }},
  };
  struct Case {
    const char* name;
    std::function<void()> between;  // after the scope's look, before the write
    const char16_t* value;           // what the write writes
    std::string inScope;             // the file once the write is done
  } cases[] = {
      {"another writer changed the file after the look", [&] { WriteInPlace(Host(), theirs); }, u"1", theirs},
      {"this process wrote another value since",
       [] { ASSERT_TRUE(WritePrivateProfileStringW(u"s", u"k", u"2", kIni)); }, u"1", before},
      {"flushed after another writer changed the file",
       [&] {
         WriteInPlace(Host(), theirs);
         EXPECT_FALSE(WritePrivateProfileStringW(nullptr, nullptr, nullptr, kIni));
       },
       u"1", before},
      {"another thread read another writer's change",
       [&] {
         WriteInPlace(Host(), theirs);
         std::thread([] {
           WCHAR got[8];
           EXPECT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", got, 8, kIni), 1u);
         }).join();
       },
       u"1", before},
      {"a value the look does not hold", [] {}, u"3", "[s]\r\nk=3\r\n"},
  };
  for (const WriteKind& w : writes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(w.name) + ": " + c.name);
      Write(before);
      // The file is known before the scope: a look that finds a file changed
      // is a change seen, which the scope holds nothing across.
      WCHAR got[8];
      ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", got, 8, kIni), 1u);
      {
        plat::ProfileReadScope scope;
        ASSERT_EQ(GetPrivateProfileStringW(u"s", u"k", u"", got, 8, kIni), 1u);
        c.between();
        EXPECT_TRUE(w.put(c.value));
        EXPECT_EQ(ReadBytes(Host()), c.inScope);
      }
      // Outside the scope the write looks at the file again.
      EXPECT_TRUE(w.put(c.value));
      EXPECT_EQ(ReadBytes(Host()), "[s]\r\nk=" + plat::Narrow(c.value) + "\r\n");
    }
  }
}

// Several processes writing different keys of one file lose none of them.
TEST_F(ProfileTest, ConcurrentWritersFromSeveralProcesses) {
  constexpr int kProcesses = 3, kKeys = 25;
  EXPECT_TRUE(kvdltest::RunInChildren(kProcesses, [&](int p) {
    bool ok = true;
    for (int k = 0; k < kKeys; ++k) {
      std::u16string key = plat::FromUtf8("p" + std::to_string(p) + "k" + std::to_string(k));
      ok = WritePrivateProfileStringW(u"s", key.c_str(), u"v", kIni) && ok;
    }
    return ok;
  }));
  std::vector<WCHAR> buf(16384);
  DWORD n = GetPrivateProfileStringW(u"s", nullptr, u"", buf.data(), static_cast<DWORD>(buf.size()), kIni);
  int keys = 0;
  for (DWORD i = 0; i < n; ++i)
    if (buf[i] == 0) ++keys;
  EXPECT_EQ(keys, kProcesses * kKeys);
}

}  // namespace

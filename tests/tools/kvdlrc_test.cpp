// The resource compiler: statements it accepts, the errors it reports, and
// what the compiled strings read back as.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

class Kvdlrc : public kvdltest::MachineTest {
 protected:
  // Compiles `text` as one .rct file; returns the exit status and the blob.
  int Compile(const std::string& text, std::string* errors = nullptr) {
    std::string dir = machine_.root() + "/rct";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "/in.rct", std::ios::binary) << text;
    std::ofstream(dir + "/bytes.bin", std::ios::binary) << "abc";
    std::string cmd = kvdltest::BinDir() + "/kvdlrc -o " + dir + "/out.blob --depfile " + dir + "/out.d " + dir +
                      "/in.rct 2>" + dir + "/err.txt";
    int status = std::system(cmd.c_str());
    std::ifstream err(dir + "/err.txt");
    if (errors) errors->assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::ifstream in(dir + "/out.blob", std::ios::binary);
    blob_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::vector<char> blob_;
};

TEST_F(Kvdlrc, ReportsErrorsWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"STRING 1 \"x\"\n", "in.rct:1: error: LANGUAGE must come before"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\\q\"\n", "in.rct:2: error: unknown escape \\q"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\\x4\"\n", "\\x needs two hex digits"},
      {"LANGUAGE 0x0409\nSTRING 1 \"open\n", "missing closing quote"},
      {"LANGUAGE 0x0409\nSTRING 1 \"a\"\nSTRING 1 \"b\"\n", "in.rct:3: error: string 1 is defined twice"},
      {"LANGUAGE 0x0409\nSTRING 70000 \"a\"\n", "bad string id"},
      {"LANGUAGE 0x10000\n", "bad language id"},
      {"LANGUAGE 0x0409\nICON 1 \"x.ico\"\n", "unknown statement ICON"},
      {"LANGUAGE 0x0409\nBITMAP 1 \"missing.bmp\"\n", "cannot read"},
      {"LANGUAGE 0x0409\nBITMAP 1 \"bytes.bin\"\n", "is not a .bmp file"},
      {"LANGUAGE 0x0409\nFILEVERSION 1.2.3.4.5\n", "a version is a.b.c.d"},
      {"LANGUAGE 0x0409\nRCDATA X \"bytes.bin\"\nRCDATA x \"bytes.bin\"\n", "defined twice"},
      {"LANGUAGE 0x0409\nSTRING 1 \"\xC3\"\n", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Compile(c.text, &errors), 1) << c.text;
    EXPECT_NE(errors.find(c.error), std::string::npos) << c.text << "\n got: " << errors;
  }
}

TEST_F(Kvdlrc, CompiledStringsReadBack) {
  ASSERT_EQ(Compile("\xEF\xBB\xBF# a comment\r\n"
                    "language 0x0409   # trailing comment\r\n"
                    "STRING 0x10 \"A\\x41\\u20AC\\t\\\\\\\" # not a comment\"\r\n"
                    "STRING 17 \"\xF0\x9F\x98\x80\"\r\n"
                    "RCDATA 1 \"bytes.bin\"\r\n"),
            0);
  plat::RegisterModule(u"rctest.dll", {}, nullptr, blob_.data(), blob_.size());
  HMODULE m = LoadLibraryW(u"rctest.dll");
  ASSERT_NE(m, nullptr);
  WCHAR buf[32];
  EXPECT_EQ(LoadStringW(m, 16, buf, 32), 22);
  EXPECT_EQ(std::u16string(buf), u"AA\u20AC\t\\\" # not a comment");
  EXPECT_EQ(LoadStringW(m, 17, buf, 32), 2);  // one character outside the BMP: a surrogate pair
  EXPECT_EQ(std::u16string(buf), u"\U0001F600");
  EXPECT_EQ(SizeofResource(m, FindResourceW(m, MAKEINTRESOURCEW(1), RT_RCDATA)), 3u);
  FreeLibrary(m);
  plat::UnregisterModule(u"rctest.dll");

  // The depfile names the description and the files it reads.
  std::ifstream dep(machine_.root() + "/rct/out.d");
  std::string deps((std::istreambuf_iterator<char>(dep)), std::istreambuf_iterator<char>());
  EXPECT_NE(deps.find("in.rct"), std::string::npos) << deps;
  EXPECT_NE(deps.find("bytes.bin"), std::string::npos) << deps;
}

}  // namespace

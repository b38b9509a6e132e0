// The model description lexer: statement forms, values over several lines,
// invalid statements and where reading resumes, double-byte characters,
// buffer growth, and the file reader, parse loop and FileVersion probe.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "code64/settings/context/mem_helpers.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/model/model_lexer.h"
#include "platform/spooler/spooler_fixture.h"
#include "platform/win32.h"
#include "support/test_machine.h"

namespace {

struct Lexed {
  LexResult result;
  std::string keyword, option, qualifier, value;
};

// Every statement result of a text up to the end of the data.
std::vector<Lexed> LexAll(const std::string& text) {
  std::vector<Lexed> out;
  ModelStatement* st = MdlNewStatement();
  ModelFileReader* r = MdlOpenMemoryReader(text.data(), text.size());
  for (;;) {
    LexResult res = MdlReadStatement(r, st);
    if (res == LexResult::EndOfData) break;
    Lexed l{res, st->keyword.text, st->option.text, st->qualifier.text, st->value.text};
    if (res != LexResult::Statement) l = Lexed{res, "", "", "", ""};
    out.push_back(l);
    if (res == LexResult::NoMemory) break;
  }
  MdlCloseReader(r);
  MdlFreeStatement(st);
  return out;
}

std::string Show(const std::vector<Lexed>& v) {
  std::string s;
  for (const Lexed& l : v) {
    if (l.result == LexResult::Invalid) {
      s += "[invalid]";
    } else {
      s += "[" + l.keyword + "|" + l.option + "|" + l.qualifier + "|" + l.value + "]";
    }
  }
  return s;
}

TEST(ModelLexer, StatementForms) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"*OpenUI *KPD_Tray1PaperSize: PickPage\r\n", "[OpenUI|*KPD_Tray1PaperSize||PickPage]"},
      {"*OpenUI *KPD_Tray1PaperSize 2: PickPage\r\n", "[OpenUI|*KPD_Tray1PaperSize|2|PickPage]"},
      {"*OpenUI\t*KPD_X \t2\t:\tPickOne\n", "[OpenUI|*KPD_X|2|PickOne]"},
      {"*CloseUI\r\n", "[CloseUI|||]"},
      {"*CloseUI \r\n", "[invalid]"},
      {"*CloseUI: x\r\n", "[CloseUI|||x]"},
      {"*Foo:\r\n", "[Foo|||]"},
      {"*Foo:   trailing  \r\n", "[Foo|||trailing  ]"},
      {"*% a comment\r\n *Foo: ignored\r\nplain text\r\n\r\n", ""},
      {"*KPD_X KDMX_1/Translation: \"a\"\r\n", "[invalid]"},
      {"*Foo a b/c: v\r\n", "[invalid]"},
      {"*Foo a b c: v\r\n", "[invalid]"},
      {"*\r\n*:x\r\n*(x\r\n", "[invalid][invalid][invalid]"},
      // Reading resumes right after the byte that made a statement invalid.
      {"*A b/*C: x\r\n", "[invalid][C|||x]"},
      {"*Foo: \"a(b\"\r\n", "[invalid]"},
      {"*Foo: \"a%(b\"\r\n", "[Foo|||\"a%(b\"]"},
      {"*Foo: \"a%\"b\" tail\r\n", "[Foo|||\"a%\"b\" tail]"},
      {"*Foo: \"a%%\"\r\n", "[Foo|||\"a%%\"]"},
      {"*Foo: \"a%\r\nb\"\r\n", "[invalid]"},
      {"*Foo: 100%\r\n", "[Foo|||100%]"},
      {"*Foo: { {A B}\r\n{C D} }\r\n", "[Foo|||{ {A B}\r\n{C D} }]"},
      {"*Foo: \"two\r\nlines\"\r\n", "[Foo|||\"two\r\nlines\"]"},
      {"*Foo: (a\nb)\n", "[Foo|||(a\nb)]"},
      {"*Foo: )x\r\n", "[invalid]"},
      {"*Foo: ({x})\r\n", "[invalid]"},
      {"*Foo: {(x)}\r\n", "[Foo|||{(x)}]"},
      {"*Foo: {x}}\r\n", "[invalid]"},
      {"*Foo: {\"a}\"}\r\n", "[invalid]"},
      // Cut off by the end of the data: no statement.
      {"*Foo: one\r\n*Bar: two", "[Foo|||one]"},
      {"*Foo: {open\r\n", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(LexAll(c.text)), c.expected) << c.text;
}

TEST(ModelLexer, CharacterClasses) {
  EXPECT_EQ(MdlCharClass('\r'), kCharLineEnd | kCharWordStop);
  EXPECT_EQ(MdlCharClass('/'), kCharKeyword | kCharWordStop);
  EXPECT_EQ(MdlCharClass('a'), kCharKeyword | kCharOption | kCharHexLetter);
  EXPECT_EQ(MdlCharClass('7'), kCharKeyword | kCharOption | kCharDigit);
  EXPECT_EQ(MdlCharClass('-'), kCharOption);
  EXPECT_EQ(MdlCharClass(':'), kCharWordStop);
  EXPECT_EQ(MdlCharClass('|'), kCharOption | kCharWordStop);
  EXPECT_EQ(MdlCharClass(0x83), 0);
  EXPECT_EQ(MdlCharClass(127), 0);
  int keyword = 0, stops = 0;
  for (int c = 0; c < 256; ++c) {
    keyword += (MdlCharClass(static_cast<BYTE>(c)) & kCharKeyword) != 0;
    stops += (MdlCharClass(static_cast<BYTE>(c)) & kCharWordStop) != 0;
  }
  EXPECT_EQ(keyword, 26 + 26 + 10 + 8);
  EXPECT_EQ(stops, 25);
}

TEST(ModelLexer, TrailByteOfDoubleByteCharacterIsNotABrace) {
  // 0x83 0x7D is one Shift-JIS character whose second byte is '}'.
  const std::string text = "*Foo: {\x83\x7D}\r\n*Bar: \"\x83\x7D\"\r\n";
  ASSERT_TRUE(plat::SetProcessCodePage(932));
  std::vector<Lexed> sjis = LexAll(text);
  ASSERT_TRUE(plat::SetProcessCodePage(1252));
  ASSERT_EQ(sjis.size(), 2u);
  EXPECT_EQ(sjis[0].value, "{\x83\x7D}");
  EXPECT_EQ(sjis[1].value, "\"\x83\x7D\"");
  // In a single-byte code page the same bytes close the brace early.
  EXPECT_EQ(Show(LexAll(text)), "[invalid][invalid]");
}

TEST(ModelLexer, LongValueIsReadWhole) {
  std::string value = "\"" + std::string(4998, 'x') + "\"";
  std::string text = "*Foo: " + value + "\r\n";
  ModelStatement* st = MdlNewStatement();
  ModelFileReader* r = MdlOpenMemoryReader(text.data(), text.size());
  ASSERT_EQ(MdlReadStatement(r, st), LexResult::Statement);
  EXPECT_EQ(st->value.length, 5000u);
  EXPECT_EQ(std::string(st->value.text), value);
  // The buffer grew, but never beyond the data it reads.
  EXPECT_GE(st->value.capacity, 5000u);
  EXPECT_LE(st->value.capacity, text.size());
  MdlCloseReader(r);
  // The grown field serves the next, shorter statement: it ends at its own
  // bytes, not at what the long value left behind.
  text += "*Bar: short\r\n";
  r = MdlOpenMemoryReader(text.data(), text.size());
  ASSERT_EQ(MdlReadStatement(r, st), LexResult::Statement);
  ASSERT_EQ(MdlReadStatement(r, st), LexResult::Statement);
  EXPECT_EQ(std::string(st->value.text), "short");
  EXPECT_EQ(st->value.length, 5u);
  MdlCloseReader(r);
  MdlFreeStatement(st);
}

TEST(ModelLexer, FieldThatCannotGrowEndsTheRead) {
  std::string text = "*Foo: " + std::string(3000, 'x') + "\r\n";
  ModelStatement* st = MdlNewStatement();
  ModelFileReader* r = MdlOpenMemoryReader(text.data(), text.size());
  MemFailAllocationsAfter(0);
  LexResult res = MdlReadStatement(r, st);
  MemFailAllocationsAfter(-1);
  EXPECT_EQ(res, LexResult::NoMemory);
  MdlCloseReader(r);
  MdlFreeStatement(st);
  // The parse then answers no model: statement (1 + 4 fields), result and
  // reader are made, the growth of the value fails.
  MemFailAllocationsAfter(7);
  ModelParseResult* result = MdlParseBuffer(text.data(), text.size());
  MemFailAllocationsAfter(-1);
  EXPECT_EQ(result, nullptr);
  result = MdlParseBuffer(text.data(), text.size());
  EXPECT_NE(result, nullptr);
  MdlFreeParseResult(result);
}

class ModelFileTest : public kvdltest::MachineTest {
 protected:
  std::u16string Write(const std::u16string& path, const std::string& bytes) {
    machine_.WriteFile(path, bytes);
    return path;
  }
};

TEST_F(ModelFileTest, ParseLoopSkipsInvalidAndCutStatements) {
  auto path = Write(u"C:\\models\\m.kpd", "*FileVersion: 1.0\r\n*Bogus: x\r\n*Foo a/b: c\r\n*FileVersion: 2.0");
  ModelParseResult* r = MdlParseDataFile(path.c_str());
  ASSERT_NE(r, nullptr);
  // The last statement ends without a line end and is not compiled.
  EXPECT_EQ(plat::ToUtf8(r->header.fileVersion), "1.0");
  MdlFreeParseResult(r);
}

TEST_F(ModelFileTest, FilesThatGiveNoModel) {
  auto empty = Write(u"C:\\models\\empty.kpd", "");
  EXPECT_EQ(MdlParseDataFile(empty.c_str()), nullptr);
  EXPECT_EQ(MdlParseDataFile(u"C:\\models\\missing.kpd"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // A description above 64 MiB is refused before it is mapped.
  auto big = Write(u"C:\\models\\big.kpd", "*FileVersion: 1\r\n");
  std::filesystem::resize_file(machine_.Host(big), kModelFileMaxBytes + 1);
  EXPECT_EQ(MdlParseDataFile(big.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
  WCHAR version[15] = u"unchanged";
  EXPECT_EQ(MdlProbeFileVersion(big.c_str(), version), 1);
  EXPECT_EQ(plat::ToUtf8(version), "unchanged");
  std::string bytes(16, '\0');
  EXPECT_EQ(MdlOpenMemoryReader(bytes.data(), kModelFileMaxBytes + 1), nullptr);
}

TEST_F(ModelFileTest, ProbeReportsTheFirstFileVersion) {
  std::string text = "*% header\r\n*Bad/: x\r\n*FileVersion: \"7.62 long version text\"\r\n*FileVersion: 9\r\n";
  auto path = Write(u"C:\\models\\p.kpd", text);
  WCHAR version[15] = u"unchanged";
  EXPECT_EQ(MdlProbeFileVersion(path.c_str(), version), 1);
  EXPECT_EQ(plat::ToUtf8(version), "\"7.62 long ver");
  auto none = Write(u"C:\\models\\none.kpd", "*CloseUI\r\n");
  WCHAR kept[15] = u"kept";
  EXPECT_EQ(MdlProbeFileVersion(none.c_str(), kept), 1);
  EXPECT_EQ(plat::ToUtf8(kept), "kept");
  EXPECT_EQ(MdlProbeFileVersion(u"C:\\models\\missing.kpd", kept), 1);
  EXPECT_EQ(plat::ToUtf8(kept), "kept");
}

// The probe reads the head of the file first: a version after it, or one
// whose statement runs across its end, is still found whole.
TEST_F(ModelFileTest, ProbeFindsVersionsPastTheHead) {
  struct Case {
    std::size_t padding;  // comment bytes in front of the statement
    const char* statement;
  };
  const Case cases[] = {
      {100, "*FileVersion: 7.62\r\n"},
      {4090, "*FileVersion: 7.63\r\n"},
      {4080, "*FileVersion: \"a version\r\nover lines\"\r\n"},
      {20000, "*FileVersion: 7.64\r\n"},
  };
  for (const Case& c : cases) {
    // What the statement gives at the top of a file.
    auto top = Write(u"C:\\models\\t.kpd", c.statement);
    WCHAR expected[15] = u"unchanged";
    MdlProbeFileVersion(top.c_str(), expected);
    ASSERT_NE(plat::ToUtf8(expected), "unchanged");
    std::string text = "*% " + std::string(c.padding, 'x') + "\r\n" + c.statement + "*FileVersion: 9\r\n";
    auto path = Write(u"C:\\models\\h.kpd", text);
    WCHAR version[15] = u"unchanged";
    EXPECT_EQ(MdlProbeFileVersion(path.c_str(), version), 1);
    EXPECT_EQ(plat::ToUtf8(version), plat::ToUtf8(expected)) << c.padding;
  }
}

class ModelDataFileTest : public kvdltest::SpoolerTest {};

TEST_F(ModelDataFileTest, DataFilePathOfThePrinterDriver) {
  HANDLE h = Open(kPrinter);
  ASSERT_NE(h, nullptr);
  WCHAR* path = MdlGetDataFilePath(h);
  ASSERT_NE(path, nullptr);
  std::string p = plat::ToUtf8(path);
  EXPECT_EQ(p.substr(p.size() - 9), "model.kpd") << p;
  MemFree(path);
  ClosePrinter(h);
  EXPECT_EQ(MdlGetDataFilePath(nullptr), nullptr);
}

}  // namespace

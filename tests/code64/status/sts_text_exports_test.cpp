// The language, name and help-file exports, and the bytes texts are handed
// out in.
#include <gtest/gtest.h>

#include <vector>

#include "sts_status_fixture.h"
#include "support/test_machine.h"

namespace {

using ststest::StatusTextTest;

// Each char becomes an unsigned BYTE, so codes from 0x80 up compare equal to the hex literals of
// the expected lists and can go to HexDump.
std::vector<BYTE> Bytes(const std::string& s) { return std::vector<BYTE>(s.begin(), s.end()); }

// The name by PatGetDeviceName, or "#<error>" on failure.
std::string DeviceName(DWORD kind, const void* key, DWORD tag) {
  // The size goes in as the capacity of the buffer and comes back as the length of the text with
  // its NUL: "Tray 3" gives 7.
  char buffer[kStsNameCapacity] = {};
  DWORD size = sizeof buffer;
  // The error code becomes part of the returned text, so a refusal can be compared in the same way
  // as a name. 87 is the Windows ERROR_INVALID_PARAMETER.
  if (!PatGetDeviceName(kind, key, tag, buffer, &size)) return "#" + std::to_string(GetLastError());
  EXPECT_EQ(size, std::strlen(buffer) + 1);
  return buffer;
}

TEST_F(StatusTextTest, SetLocale) {
  // The code is matched without regard to case, and a success also sets the last error to kStsOk.
  EXPECT_TRUE(PatSetLocale("zh_cn"));
  EXPECT_EQ(StsLanguage(), 0x0804);
  EXPECT_EQ(GetLastError(), DWORD{kStsOk});
  struct Case {
    const char* code;
    DWORD error;
  } refused[] = {{"JPN", kStsBadLocale}, {"", kStsBadLocale}, {"ZH_CNX", kStsBadLocale}, {nullptr, kStsInvalidArg}};
  // A refused code must leave the selection alone, so each round expects the Chinese set above.
  // "JPN" fails although it begins with the valid "JP"; a null pointer gets an error of its own.
  for (const Case& c : refused) {
    EXPECT_FALSE(PatSetLocale(c.code));
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_EQ(StsLanguage(), 0x0804);
  }
  // A name without NUL is read no further than its 9 characters.
  const char unterminated[9] = {'E', 'N', 'G', 'L', 'I', 'S', 'H', 'X', 'X'};
  EXPECT_FALSE(PatSetLocale(unterminated));
  // The switch away from Chinese shows that the refusals before it did not block later calls.
  EXPECT_TRUE(PatSetLocale("En"));
  EXPECT_EQ(StsLanguage(), 0x0409);
}

TEST_F(StatusTextTest, DeviceNames) {
  // Kind 3 takes its key as a pointer to a DWORD, so the option codes need variables; kinds 1 and
  // 2 take the English name as a string.
  DWORD option538 = 538, option143 = 143, option999 = 999;
  EXPECT_EQ(DeviceName(1, "Bypass Tray", 0x97), "Bypass Tray");
  EXPECT_EQ(DeviceName(1, "Tray 3 (LCT)", 0x197), "Tray 3 (LCT)");
  EXPECT_EQ(DeviceName(2, "Finisher Booklet Tray", 0x97), "Finisher Booklet Tray");
  // Option 538 has string id 4012, so the expected name is loaded from the string table and not
  // spelled out here.
  EXPECT_EQ(DeviceName(3, &option538, 0x96), Text(4012));
  EXPECT_EQ(DeviceName(3, &option143, 0x96), "Tray 3");
  EXPECT_EQ(DeviceName(1, "Tray 9", 0x97), "#87");
  EXPECT_EQ(DeviceName(1, "Standard Tray", 0x97), "#87");  // a bin, not a tray
  // An option code without a row answers kStsNotFound, while an unknown tray name above is an
  // invalid parameter.
  EXPECT_EQ(DeviceName(3, &option999, 0x96), "#" + std::to_string(kStsNotFound));
  // The tag must suit the kind: the names of kind 1 go with 0x97 and the option codes of kind 3
  // with 0x96. Swapped tags are refused even when the key exists, and so is kind 4.
  EXPECT_EQ(DeviceName(1, "Tray 1", 0x96), "#87");
  EXPECT_EQ(DeviceName(3, &option538, 0x97), "#87");
  EXPECT_EQ(DeviceName(4, "Tray 1", 0x97), "#87");
  char buffer[8];
  EXPECT_FALSE(PatGetDeviceName(1, "Tray 1", 0x97, buffer, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
  DWORD size = 3;
  EXPECT_FALSE(PatGetDeviceName(1, "Tray 1", 0x97, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsBufferTooSmall});
  // The needed size is written back although the call fails: "Tray 1" has 6 characters and a NUL,
  // so 7. A caller can allocate that much and call again.
  EXPECT_EQ(size, 7u);
}

// Japanese has no texts for the punch units 4010 to 4012: they load empty.
TEST_F(StatusTextTest, JapaneseOptionNamesWithoutTextAreEmpty) {
  ASSERT_TRUE(PatSetLocale("JP"));
  DWORD option538 = 538;
  // An empty name is still a success: a failure would read "#" and a number. DeviceName also
  // checks that the size came back as 1, for the NUL alone.
  EXPECT_EQ(DeviceName(3, &option538, 0x96), "");
}

// Texts leave the DLL in the ANSI code page of the selected language.
TEST_F(StatusTextTest, TextBytesInTheLanguageCodePage) {
  struct Case {
    const char* locale;
    const char* tray;
    std::vector<BYTE> bytes;
  } cases[] = {
      {"JP", "Bypass Tray", {0x8E, 0xE8, 0x8D, 0xB7, 0x82, 0xB5, 0x83, 0x67, 0x83, 0x8C, 0x83, 0x43}},
      {"CS", "Bypass Tray", {0x52, 0x75, 0xE8, 0x6E, 0xED, 0x20, 0x70, 0x6F, 0x64, 0x61, 0x76, 0x61, 0xE8}},
      {"ZH_CN", "Bypass Tray", {0xCA, 0xD6, 0xCB, 0xCD, 0xD6, 0xBD, 0xC5, 0xCC}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(PatSetLocale(c.locale));
    // The key stays the English tray name in each language; only the returned text is translated.
    // The comparison is by bytes because the code page is what is being tested.
    std::vector<BYTE> got = Bytes(DeviceName(1, c.tray, 0x97));
    EXPECT_EQ(got, c.bytes) << c.locale << "\n" << kvdltest::HexDump(got.data(), got.size());
  }
  ASSERT_TRUE(PatSetLocale("JP"));
  Statuses({40990});
  std::vector<BYTE> title = Bytes(StatusString(1, 1));
  std::vector<BYTE> expected = {0x97, 0x70, 0x8E, 0x86, 0x90, 0xD8, 0x82, 0xEA};
  EXPECT_EQ(title, expected) << kvdltest::HexDump(title.data(), title.size());
  DWORD option538 = 538;
  ASSERT_TRUE(PatSetLocale("CS"));
  // The same option gives an empty name in Japanese, so the option path is checked with Czech,
  // which has a text for it.
  std::vector<BYTE> name = Bytes(DeviceName(3, &option538, 0x96));
  expected = {0x44, 0xEC, 0x72, 0x6F, 0x76, 0x61, 0x63, 0xED, 0x20, 0x6A, 0x65, 0x64, 0x6E, 0x6F,
              0x74, 0x6B, 0x61, 0x20, 0x28, 0x34, 0x20, 0x6F, 0x74, 0x76, 0x6F, 0x72, 0x79, 0x29};
  EXPECT_EQ(name, expected) << kvdltest::HexDump(name.data(), name.size());
}

// Japanese location names are joined by the ideographic comma, and a cut
// never splits a double-byte character.
TEST_F(StatusTextTest, JapaneseJoinAndCut) {
  ASSERT_TRUE(PatSetLocale("JP"));
  Statuses({41100, 41200});
  std::string text = StatusString(1, 2);
  // The expected ending is converted to code page 932 first, as both the comparison and the substr
  // offset below count bytes and not characters.
  std::string tail = plat::Narrow(u"トレイ1、手差しトレイ", 932);
  // With a shorter text the unsigned subtraction below would wrap and substr would throw, so the
  // test has to stop here.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  char out[64];
  // The capacity includes the NUL: at 1 only the empty string fits, and the largest value, 39,
  // stays within the 64 bytes of out.
  for (std::size_t cap = 1; cap < 40; ++cap) {
    StsLoadString(2106, out, static_cast<DWORD>(cap));
    std::u16string wide = plat::Widen(out, 932);
    // Half of a double-byte character at the cut would not survive the way to UTF-16 and back, so
    // an unchanged round trip shows that the cut fell between characters.
    EXPECT_EQ(plat::Narrow(wide, 932), std::string(out)) << cap;
    EXPECT_LT(std::strlen(out), cap);
  }
}

TEST_F(StatusTextTest, HelpFileNameIsEmpty) {
  Statuses({40012});
  // The buffer starts with "x", so the empty string expected below can only come from the call
  // writing its NUL.
  char buffer[8] = "x";
  DWORD size = sizeof buffer;
  EXPECT_TRUE(PatGetStatusHelpFileName(1, &record_, nullptr, buffer, &size));
  EXPECT_EQ(size, 1u);
  EXPECT_STREQ(buffer, "");
  // Even an empty name needs room for its NUL: capacity 0 fails and reports 1.
  size = 0;
  EXPECT_FALSE(PatGetStatusHelpFileName(1, &record_, nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsBufferTooSmall});
  EXPECT_EQ(size, 1u);
  // The capacity is restored so that the refusals below come from the other arguments and not from
  // a small buffer.
  size = sizeof buffer;
  // The two selector values fail differently: 0x8000 is reported as not found, 2 as an invalid
  // argument.
  EXPECT_FALSE(PatGetStatusHelpFileName(0x8000, &record_, nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsNotFound});
  EXPECT_FALSE(PatGetStatusHelpFileName(2, &record_, nullptr, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
  EXPECT_FALSE(PatGetStatusHelpFileName(1, nullptr, nullptr, buffer, &size));
  EXPECT_FALSE(PatGetStatusHelpFileName(1, &record_, nullptr, buffer, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
  // The record's version is not looked at.
  record_.dwVersion = 0;
  // The selector 1 is also accepted with its top bit set.
  EXPECT_TRUE(PatGetStatusHelpFileName(0x80000001u, &record_, nullptr, buffer, &size));
}

}  // namespace

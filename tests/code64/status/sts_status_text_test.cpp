// Status texts of a printer record: the most urgent statuses, the locations
// they name, and the filled-in texts.
#include <gtest/gtest.h>

#include "sts_status_fixture.h"

namespace {

using ststest::StatusTextTest;

// The statuses are added in descending order, yet Tray 1 of 41100 comes before the Bypass Tray of
// 41200, because the selected statuses are sorted first. Both share one message, which appears
// once with the locations joined by a comma.
TEST_F(StatusTextTest, PaperTraysNotInstalledNameBothTrays) {
  Statuses({41200, 41100});
  EXPECT_EQ(StatusString(1, 2),
            "The selected paper source tray is not installed, or is not installed properly.\n"
            "Check the indicated tray.\nTray 1,Bypass Tray");
}

TEST_F(StatusTextTest, WildcardStatusesUseTheirTrays) {
  Statuses({41150, 41050});
  EXPECT_EQ(StatusString(1, 2), "Load paper in the indicated paper source tray.\nTray 3 (LCT),Bypass Tray");
  // Variant 1 is the short text and carries no list of locations; variant 2 above is the long one.
  EXPECT_EQ(StatusString(1, 1), "Load Paper");
}

TEST_F(StatusTextTest, PlaceholderGroupsFillEachPlaceholderWithItsOwnLocation) {
  Statuses({40012});
  std::string text = StatusString(1, 2);
  // The last five characters of the resource text hold the placeholders. They are cut off here and
  // replaced by the two locations expected for 40012.
  EXPECT_EQ(text, Text(2129).substr(0, Text(2129).size() - 5) + "Upper Right Cover:Black");
  // 23 is the length of the filled-in tail: 17 for the cover, 1 for the colon and 5 for the color.
  // This check does not depend on the resource text.
  EXPECT_EQ(text.substr(text.size() - 23), "Upper Right Cover:Black");
}

TEST_F(StatusTextTest, ServiceCallEndsWithItsServiceCode) {
  Statuses({40800, 10001});
  // The text is written into status items that already exist, so this must come after Statuses.
  StatusText(40800, "Service call SC 541-01");
  // The long text takes the code from the text of the status item, leaving out the words before
  // it. The short text has no such part.
  EXPECT_EQ(StatusString(1, 2), Text(2171) + "SC 541-01");
  EXPECT_EQ(StatusString(1, 1), Text(1171));
}

TEST_F(StatusTextTest, ServiceCodeIsTheTextFromTheLastSc) {
  struct Case {
    const char* text;
    const char* code;
  } cases[] = {{"SC 541-01", "SC 541-01"}, {"ESC SC 9", "SC 9"}, {"no code", ""}, {"", ""}, {"xSC", "SC"}};
  for (const Case& c : cases) {
    // Room for seven characters and the terminator, so "SC 541-01" arrives as "SC 541-". The
    // expected value is cut in the same way below. In "ESC SC 9" the SC inside the first word is
    // passed over, since the last one counts.
    char out[8];
    StsExtractServiceCode(c.text, std::strlen(c.text), out, sizeof out);
    EXPECT_STREQ(out, std::string(c.code).substr(0, 7).c_str()) << c.text;
  }
}

TEST_F(StatusTextTest, NoResponseAlone) {
  // No status is listed: the flag alone is enough to produce a text.
  record_.bNoResponse = 1;
  EXPECT_EQ(StatusString(1, 1), "No Response from Machine");
  EXPECT_EQ(Text(1001), "No Response from Machine");
  // The top bit of the kind selects the alternate tables, which have their own short and long text
  // for the same state.
  EXPECT_EQ(StatusString(0x80000001u, 1), Text(1500));
  EXPECT_EQ(StatusString(0x80000001u, 2), "Check the cable, power cord, and main switch.");
}

TEST_F(StatusTextTest, FailuresOfTheStatusString) {
  DWORD error = 0;
  Statuses({40012});
  // Variant 3 has no text, which is reported as not found and not as a bad argument.
  EXPECT_EQ(StatusString(1, 3, &error), "");
  EXPECT_EQ(error, DWORD{kStsNotFound});
  // Only the low byte of the variant counts.
  EXPECT_EQ(StatusString(1, 0x102, &error), StatusString(1, 2));
  // Kind 0x8000 takes the record from the child whose tag is the root's data
  // length, but has no priority table.
  StsNode* root = StsNodeCreate(nullptr, kStsTagStatusRoot, "\0\0\0", 3);
  StsPrnInfoEx* address = &record_;
  // Both children hold the address of the fixture's record_, so the call does not fail for want of
  // a record. The second has tag 3 to match the root's three bytes of data.
  StsNodeCreate(root, kStsTagGeneralRecord, &address, sizeof address);
  StsNodeCreate(root, 3, &address, sizeof address);
  char buffer[64];
  DWORD size = sizeof buffer;
  EXPECT_FALSE(PatGetStatusString(0x8000, root, kStsCallStatus, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsNoMemory});
  // The next sibling is read before the node is freed, as the link lies inside the node. The nodes
  // hold only the record's address, so record_ itself is untouched.
  for (StsNode* n = StsNodeFirstChild(root); n;) {
    StsNode* next = StsNodeNextSibling(n);
    GlobalFree(n);
    n = next;
  }
  GlobalFree(root);
  // Wrong call tag, kind, null root or size.
  EXPECT_FALSE(PatGetStatusString(1, root_, 4, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
  EXPECT_FALSE(PatGetStatusString(2, root_, kStsCallStatus, 1, buffer, &size));
  EXPECT_FALSE(PatGetStatusString(1, nullptr, kStsCallStatus, 1, buffer, &size));
  EXPECT_FALSE(PatGetStatusString(1, root_, kStsCallStatus, 1, buffer, nullptr));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
  // A record below version 404.
  record_.dwVersion = 403;
  EXPECT_FALSE(PatGetStatusString(1, root_, 0x103, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsInvalidArg});
}

TEST_F(StatusTextTest, EmptyStatusListHasNoText) {
  // An empty list is not a bad argument: the error is the same as for a variant without text.
  DWORD error = 0;
  EXPECT_EQ(StatusString(1, 1, &error), "");
  EXPECT_EQ(error, DWORD{kStsNotFound});
}

TEST_F(StatusTextTest, TwoCallSizeProtocol) {
  Statuses({30607});
  // The sizes below rest on this length: 20 characters and the terminator make 21.
  ASSERT_EQ(Text(1173).size(), 20u);
  char buffer[32] = "unchanged";
  DWORD size = 5;
  EXPECT_FALSE(PatGetStatusString(1, root_, kStsCallStatus, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsBufferTooSmall});
  // When the area is too small, size returns the bytes needed and the buffer is left alone.
  EXPECT_EQ(size, 21u);
  EXPECT_STREQ(buffer, "unchanged");
  // Asking with a null buffer and size 0 also yields 21. That value stays in size for the next
  // call, which succeeds because the buffer has 32 bytes.
  size = 0;
  EXPECT_FALSE(PatGetStatusString(1, root_, kStsCallStatus, 1, nullptr, &size));
  EXPECT_EQ(size, 21u);
  EXPECT_TRUE(PatGetStatusString(1, root_, kStsCallStatus, 1, buffer, &size));
  EXPECT_EQ(GetLastError(), DWORD{kStsOk});
  EXPECT_EQ(std::string(buffer), Text(1173));
}

// The most urgent statuses, sorted as unsigned numbers.
TEST_F(StatusTextTest, TopStatuses) {
  // Only the most urgent group is returned, without duplicates: 41100 and 41200 displace 10001,
  // and 41100 displaces 41050 and 41099. The no-response flag acts like a status of -254, which
  // displaces 40800. Codes that are not listed count only when nothing listed is present, so 12345
  // is dropped beside -254. As an unsigned number -254 is 4294967042, above every positive code.
  struct Case {
    std::vector<LONG> statuses;
    bool noResponse;
    std::vector<LONG> top;
  } cases[] = {
      {{41200, 41100, 10001}, false, {41100, 41200}},
      {{40800, 40800, -254}, false, {-254}},
      {{10001}, true, {-254}},
      {{12345, 777}, false, {777, 12345}},  // nothing listed: all taken
      {{12345, -254}, false, {-254}},
      {{}, false, {}},
      {{41050, 41099, 41100}, false, {41100}},
  };
  for (const Case& c : cases) {
    // All cases share the fixture's record, so the list is emptied and the flag set anew for each;
    // otherwise one case would leak into the next.
    StsPrnInfoClearList(&record_, "pEngineStatus");
    for (LONG code : c.statuses) StsPrnInfoAddStatus(&record_, code);
    record_.bNoResponse = c.noResponse;
    std::vector<LONG> top;
    ASSERT_EQ(StsSelectTopStatuses(StsStatusRequest{1, &record_}, &top), DWORD{kStsOk});
    EXPECT_EQ(top, c.top) << c.statuses.size();
  }
  std::vector<LONG> top;
  // Kind 0x8000 has no priority table, so the selection itself reports not found, even though an
  // empty status list gives kStsOk with no entries.
  EXPECT_EQ(StsSelectTopStatuses(StsStatusRequest{0x8000, &record_}, &top), DWORD{kStsNotFound});
}

// A list whose links go round is read no further than its count.
TEST_F(StatusTextTest, CircularStatusListEndsAtItsCount) {
  Statuses({41100, 41200});
  StsEngineStatus* second = static_cast<StsEngineStatus*>(record_.pEngineStatus->next);
  // Without a null link only the count of 2 ends the walk. Each status must still come out once.
  second->next = record_.pEngineStatus;
  std::vector<LONG> top;
  EXPECT_EQ(StsSelectTopStatuses(StsStatusRequest{1, &record_}, &top), DWORD{kStsOk});
  EXPECT_EQ(top, (std::vector<LONG>{41100, 41200}));
  // Restores a proper end before TearDown clears the list.
  second->next = nullptr;
}

// Statuses whose entries depend on the installed options.
TEST_F(StatusTextTest, EntriesByInstalledOptions) {
  // Reduces an entry to the two fields compared here, so that whole vectors can be checked with
  // ==.
  struct Entry {
    LONG textCode;
    DWORD location;
    bool operator==(const Entry& o) const { return textCode == o.textCode && location == o.location; }
  };
  // The code goes in directly and the device list decides the outcome. 40243 names location 27
  // with the two-tray finisher and 29 without it. The text code can differ from the status: 42001
  // with a duplex unit uses 1042001, and 41001 uses 41000. An unknown code such as 99999 succeeds
  // with no entries.
  struct Case {
    LONG code;
    std::vector<WORD> devices;
    std::vector<Entry> entries;
  } cases[] = {
      {40341, {}, {{40341, 17}}},
      {30341, {kStsDevFinisher2Tray}, {{30341, 16}}},
      {40023, {}, {{40023, 24}}},
      {42001, {kStsDevDuplexUnit}, {{1042001, 24}}},
      {40243, {kStsDevFinisher2Tray}, {{40243, 27}}},
      {40243, {}, {{40243, 29}}},
      {40370, {}, {{40370, 10}}},
      {40370,
       {kStsDevBookletFinisher, kStsDevMailbox},
       {{40370, 10}, {40370, 11}, {40370, 12}, {40370, 13}, {40370, 14}, {40370, 17}, {40370, 18}}},
      {40392, {}, {{1040392, 41}}},
      {40392, {kStsDevFinisher2Tray}, {{40392, 26}}},
      {42005, {kStsDevBookletFinisher}, {{42005, 26}, {42005, 29}, {42005, 30}}},
      {40012, {}, {{40012, 22}, {40012, 53}}},
      {41000, {}, {{1041000, 5}}},
      {41001, {}, {{41000, 5}}},
      {99999, {}, {}},
  };
  for (const Case& c : cases) {
    StsPrnInfoClearList(&record_, "pDeviceInfo");
    for (WORD d : c.devices) Devices({d});
    std::vector<StsTextEntry> got;
    ASSERT_EQ(StsStatusEntriesForCode(StsStatusRequest{1, &record_}, c.code, &got), DWORD{kStsOk});
    std::vector<Entry> entries;
    for (const StsTextEntry& e : got) entries.push_back({e.textCode, e.location});
    EXPECT_TRUE(entries == c.entries) << c.code;
  }
}

TEST_F(StatusTextTest, AlternateTablesAndEntries) {
  Statuses({30013});
  // The alternate long text for 30013 ends in five characters of placeholders, replaced here by
  // the cover and the color. The ordinary kind below reads a different text for the same status.
  EXPECT_EQ(StatusString(0x80000001u, 2), Text(2521).substr(0, Text(2521).size() - 5) + "Upper Right Cover:Cyan");
  EXPECT_EQ(StatusString(1, 1), Text(1055));
}

// A small area: placeholders that do not fit are dropped, plain characters
// are cut, and the text always ends within the area.
TEST_F(StatusTextTest, FormattingRespectsTheCapacity) {
  std::vector<StsTextEntry> entries(2);
  entries[0].textCode = 1041100;
  entries[0].location = 6;
  entries[1].textCode = 1041200;
  entries[1].location = 1;
  char out[600];
  for (DWORD capacity : {1u, 2u, 10u, 81u, 110u, 130u, 512u}) {
    // The area is filled with x so that a write beyond the capacity shows in the byte right after
    // it. The 600 bytes leave room for that byte even at capacity 512.
    std::memset(out, 'x', sizeof out);
    ASSERT_EQ(StsFormatStatusText(1, entries, 2, out, capacity), DWORD{kStsOk});
    std::string text(out);
    EXPECT_LT(text.size(), capacity);
    EXPECT_EQ(out[capacity], 'x');
    // "Tray 1,Bypass Tray" is 18 characters long, so it starts 18 before the end. Below capacity
    // 130 the list is left out as a whole, not cut in the middle.
    EXPECT_EQ(text.find("Tray 1"), capacity < 130 ? std::string::npos : text.size() - 18) << capacity;
  }
}

TEST_F(StatusTextTest, MissingOrMalformedBlocksAreNotFound) {
  char out[64] = "x";
  EXPECT_EQ(StsLoadString(9000, out, sizeof out), DWORD{kStsNotFound});
  // A failed load also empties the caller's buffer, so the earlier "x" does not remain.
  EXPECT_STREQ(out, "");
  // A block whose length runs past its end.
  StsSetStringBlockFinder([](LANGID, WORD, DWORD* size) -> const BYTE* {
    static const BYTE block[] = {1, 0, 'A', 0, 0xFF, 0x7F, 'B', 0};
    *size = sizeof block;
    // The block is static, so the pointer stays valid after the finder has returned.
    return block;
  });
  EXPECT_EQ(StsLoadString(16, out, sizeof out), DWORD{kStsOk});
  EXPECT_STREQ(out, "A");
  // Id 16 is read before the bad length and still loads. The entry with that length and the one
  // after it are both refused, since the position of the latter cannot be reached.
  EXPECT_EQ(StsLoadString(17, out, sizeof out), DWORD{kStsNotFound});
  EXPECT_EQ(StsLoadString(18, out, sizeof out), DWORD{kStsNotFound});
}

}  // namespace

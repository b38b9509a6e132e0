// Printers: opening with access rights, GetPrinterW levels with the two-call
// protocol, SetPrinterW, deletion and the state file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/spooler/spool_store.h"
#include "platform/text/machine.h"
#include "spooler_fixture.h"

namespace {

using kvdltest::AsUser;
using kvdltest::SpoolerTest;

// Each row opens the same printer with one user and one access mask. A user may ask for 0, use or
// read rights, while a mask that holds administer rights is refused as a whole rather than cut
// down to what the user may have.
TEST_F(SpoolerTest, OpenGrantsAdministratorsAllAndUsersUse) {
  struct Case {
    const char16_t* user;
    ACCESS_MASK access;
    bool opens;
  };
  const Case cases[] = {
      {u"user", 0, true},
      {u"user", PRINTER_ACCESS_USE, true},
      {u"user", PRINTER_READ, true},
      {u"user", GENERIC_READ, true},
      {u"user", PRINTER_ALL_ACCESS, false},
      {u"user", PRINTER_ACCESS_ADMINISTER, false},
      {u"user", 0xF0003, false},
      {u"user", GENERIC_ALL, false},
      {u"admin", PRINTER_ALL_ACCESS, true},
      {u"admin", 0xF0003, true},
      {u"SYSTEM", PRINTER_ALL_ACCESS, true},
  };
  // AsUser is built inside the loop body, so one row's user ends before the next row's begins, and
  // both the open and the close run as that user.
  for (const auto& c : cases) {
    AsUser as(c.user);
    HANDLE h = Open(kPrinter, c.access);
    EXPECT_EQ(h != nullptr, c.opens) << plat::ToUtf8(c.user) << " " << std::hex << c.access;
    if (h) EXPECT_TRUE(ClosePrinter(h));
    else EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  }
}

TEST_F(SpoolerTest, OpenFindsNamesWithoutRegardToCase) {
  // The name differs from the fixture's printer in case only; AddPrinterChecksRightsNameAndDriver
  // relies on the same rule when it expects u"OFFICE" to be a duplicate.
  HANDLE h = Open(u"oFFICE");
  ASSERT_NE(h, nullptr);
  ClosePrinter(h);
  EXPECT_EQ(Open(u"Nobody"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
}

// The state this process keeps of the spooler file is the machine's it was
// read from: a switch to another machine folder and back shows each
// machine's own printers, also once the kept state's file is old enough to
// be trusted by its stamp alone.
TEST_F(SpoolerTest, EachMachineFolderShowsItsOwnPrinters) {
  // The second folder lies beside the fixture's own root, not in it, so this test has to remove it
  // itself at the end.
  const std::string other = machine_.root() + "-other";
  ASSERT_TRUE(plat::MachineInit(other));  // lays out and switches to it
  plat::SetMachineRoot(machine_.root());
  // The pause ages the first machine's spooler file, so the rounds below also cover the case where
  // the kept state is judged by its stamp.
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  // The first round reads both folders. The second comes back to each after the other was in use,
  // so a state kept for the wrong folder would show as a missing or an extra printer.
  for (int round = 0; round < 2; ++round) {
    HANDLE h = Open(kPrinter);
    ASSERT_NE(h, nullptr) << round;
    ClosePrinter(h);
    plat::SetMachineRoot(other);
    EXPECT_EQ(Open(kPrinter), nullptr) << round;
    plat::SetMachineRoot(machine_.root());
  }
  std::filesystem::remove_all(other);
}

TEST_F(SpoolerTest, ClosedHandlesStayInvalid) {
  HANDLE h = Open(kPrinter);
  EXPECT_TRUE(ClosePrinter(h));
  EXPECT_FALSE(ClosePrinter(h));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  DWORD need = 0;
  // A null buffer of size 0 would normally end in a size error; getting ERROR_INVALID_HANDLE
  // instead shows that the handle is checked first.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_HANDLE});
  // A handle opened later never takes the closed one's value, and a printer
  // handle is not closed by CloseHandle.
  HANDLE again = Open(kPrinter);
  ASSERT_NE(again, nullptr);
  EXPECT_NE(again, h);
  // The refused CloseHandle must leave the handle open, which the successful ClosePrinter on the
  // next line proves.
  EXPECT_FALSE(CloseHandle(again));
  EXPECT_TRUE(ClosePrinter(again));
}

TEST_F(SpoolerTest, EveryLevelFollowsTheTwoCallProtocol) {
  HANDLE h = Open(kPrinter);
  // fixed is the size of the level's record without the strings and structures it points to; those
  // follow in the same buffer.
  struct Level {
    DWORD level;
    std::size_t fixed;
  };
  for (Level l : {Level{1, sizeof(PRINTER_INFO_1W)}, Level{2, sizeof(PRINTER_INFO_2W)},
                  Level{4, sizeof(PRINTER_INFO_4W)}, Level{5, sizeof(PRINTER_INFO_5W)},
                  Level{7, sizeof(PRINTER_INFO_7W)}, Level{8, sizeof(PRINTER_INFO_8W)}}) {
    SCOPED_TRACE(l.level);
    auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, l.level, b, cb, need); });
    // This has to be an ASSERT: the loop below copies 8 bytes at a time out of the first l.fixed
    // bytes and would read past a shorter buffer.
    ASSERT_GE(buf.size(), l.fixed);
    // Every pointer of the record points into the caller's buffer.
    for (std::size_t off = 0; off + 8 <= l.fixed; off += 8) {
      void* p;
      std::memcpy(&p, buf.data() + off, 8);
      // PRINTER_INFO_2W begins with 13 pointers, and 13 * 8 = 104, so from offset 104 on the slots
      // hold numbers and not addresses.
      if (l.level == 2 && off >= 104) break;  // the DWORD fields
      // Levels 4 and 5 begin with two pointers, which end at offset 16; DWORD fields follow.
      if ((l.level == 4 || l.level == 5) && off >= 16) break;
      // Level 1 starts with its DWORD flags and padding, and level 7 has dwAction at offset 8, so
      // just these slots are skipped and the rest of the record is still checked.
      if ((l.level == 1 && off == 0) || (l.level == 7 && off == 8)) continue;
      // The server name at level 2 is null for a local printer, so Inside has to accept null as
      // well as addresses within buf.
      EXPECT_TRUE(Inside(buf, p)) << "offset " << off;
    }
  }
  DWORD need = 0;
  // No buffer is given here either, so an unknown level has to be reported before the size is
  // looked at.
  EXPECT_FALSE(GetPrinterW(h, 3, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_LEVEL});
  ClosePrinter(h);
}

TEST_F(SpoolerTest, LevelTwoDescribesTheLocalPrinter) {
  HANDLE h = Open(kPrinter);
  auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  ASSERT_FALSE(buf.empty());
  const auto* pi = reinterpret_cast<const PRINTER_INFO_2W*>(buf.data());
  EXPECT_EQ(pi->pServerName, nullptr);
  EXPECT_EQ(std::u16string(pi->pPrinterName), kPrinter);
  EXPECT_EQ(std::u16string(pi->pDriverName), kDriver);
  EXPECT_EQ(std::u16string(pi->pPortName), u"FILE:");
  EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_TRUE(pi->Attributes & PRINTER_ATTRIBUTE_LOCAL);
  ASSERT_NE(pi->pDevMode, nullptr);
  // The DEVMODE shares the buffer with strings of varying length, so its place must be rounded up
  // to a multiple of 8: offset 106 would have to become 112 in a buffer that is itself aligned.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pi->pDevMode) % 8, 0u);
  EXPECT_EQ(pi->pDevMode->dmSize, sizeof(DEVMODEW));
  // 9 is the paper size a fresh printer starts with; EachUserKeepsAnOwnDefaultDevmode counts on
  // the same value.
  EXPECT_EQ(pi->pDevMode->dmPaperSize, 9);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, SetPrinterNeedsAdministerAndPersists) {
  HANDLE user = Open(kPrinter);
  auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(user, 2, b, cb, need); });
  ASSERT_FALSE(buf.empty());
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  std::u16string comment = u"second floor";
  // The record now points at a local string while its other pointers still lead into buf, so both
  // comment and buf must outlive the two SetPrinterW calls.
  pi->pComment = comment.data();
  pi->Attributes &= ~PRINTER_ATTRIBUTE_ENABLE_BIDI;
  pi->pDevMode->dmPaperSize = 1;
  // The same record is sent here and through the administrator's handle below, so the handle's
  // rights are the one thing that decides between refusal and success.
  EXPECT_FALSE(SetPrinterW(user, 2, buf.data(), 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  ClosePrinter(user);

  // The handle is opened as admin but used after the AsUser block has ended: the rights granted at
  // opening count, not the user at the time of SetPrinterW.
  HANDLE admin;
  {
    AsUser as(u"admin");
    admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  }
  ASSERT_NE(admin, nullptr);
  ASSERT_TRUE(SetPrinterW(admin, 2, buf.data(), 0)) << GetLastError();
  ClosePrinter(admin);

  // A new handle reads the record afresh, so the changed comment, attribute and paper come from
  // the spooler's state and not from the buffer passed in.
  HANDLE h = Open(kPrinter);
  auto after = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  const auto* pa = reinterpret_cast<const PRINTER_INFO_2W*>(after.data());
  EXPECT_EQ(std::u16string(pa->pComment), comment);
  EXPECT_FALSE(pa->Attributes & PRINTER_ATTRIBUTE_ENABLE_BIDI);
  EXPECT_EQ(pa->pDevMode->dmPaperSize, 1);
  ClosePrinter(h);
}

TEST_F(SpoolerTest, RenameKeepsTheHandleAndTheData) {
  AsUser as(u"admin");
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  BYTE one = 1;
  // The value is stored before the rename and read back after it through the same handle, which
  // shows that printer data moves along with the name. The temporary string lives until the call
  // returns.
  ASSERT_EQ(SetPrinterDataW(h, std::u16string(u"Flag").data(), REG_BINARY, &one, 1), DWORD{ERROR_SUCCESS});
  auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 2, b, cb, need); });
  auto* pi = reinterpret_cast<PRINTER_INFO_2W*>(buf.data());
  std::u16string bad = u"a\\b", newName = u"Office 2";
  pi->pPrinterName = bad.data();
  // The refused name must leave the printer as it was, since the next SetPrinterW sends the same
  // record with just the name replaced.
  EXPECT_FALSE(SetPrinterW(h, 2, buf.data(), 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
  pi->pPrinterName = newName.data();
  ASSERT_TRUE(SetPrinterW(h, 2, buf.data(), 0)) << GetLastError();
  DWORD type = 0, need = 0;
  BYTE got = 0;
  EXPECT_EQ(GetPrinterDataW(h, std::u16string(u"Flag").data(), &type, &got, 1, &need), DWORD{ERROR_SUCCESS});
  // The old name is gone at once, although h, which was opened under it, is still open and
  // working.
  EXPECT_EQ(Open(kPrinter), nullptr);
  HANDLE h2 = Open(newName);
  EXPECT_NE(h2, nullptr);
  ClosePrinter(h2);
  ClosePrinter(h);
}

// Levels 8 and 9: the printer's global default DEVMODE and each user's own.
// A user's own default, set with a plain handle, is what level 2 shows that
// user and no other; the global one needs the right to administer, and
// setting it drops the setter's own default; a null level 9 drops it too.
TEST_F(SpoolerTest, EachUserKeepsAnOwnDefaultDevmode) {
  // The paper of the DEVMODE a level shows a user (0: none).
  auto paper = [&](const char16_t* user, DWORD level) -> int {
    AsUser as(user);
    HANDLE h = Open(kPrinter);
    auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, level, b, cb, need); });
    ClosePrinter(h);
    // Negative answers cannot be mistaken for a paper size: -1 means the level gave no data, -2
    // that its DEVMODE lies outside the returned buffer.
    if (buf.empty()) return -1;
    // Levels 8 and 9 share a layout of one DEVMODE pointer, so PRINTER_INFO_9W serves to read
    // both.
    const DEVMODEW* dm = level == 2 ? reinterpret_cast<const PRINTER_INFO_2W*>(buf.data())->pDevMode
                                    : reinterpret_cast<const PRINTER_INFO_9W*>(buf.data())->pDevMode;
    if (dm && !Inside(buf, dm)) return -2;
    return dm ? dm->dmPaperSize : 0;
  };
  // Sets a level's DEVMODE (null: none) with paperSize as the user, through
  // a handle with the given rights; answers the last error, 0 on success.
  auto set = [&](const char16_t* user, ACCESS_MASK access, DWORD level, int paperSize) -> DWORD {
    AsUser as(user);
    HANDLE h = Open(kPrinter, access);
    // The template is read from level 8 whatever level is to be set, because level 9 gives a null
    // DEVMODE to a user without an own default, and the next lines write through the pointer.
    auto buf = TwoCall([&](LPBYTE b, DWORD cb, LPDWORD need) { return GetPrinterW(h, 8, b, cb, need); });
    auto* info = reinterpret_cast<PRINTER_INFO_9W*>(buf.data());
    info->pDevMode->dmPaperSize = static_cast<SHORT>(paperSize);
    if (paperSize == 0) info->pDevMode = nullptr;
    // The error is fetched before ClosePrinter, which could replace it.
    DWORD err = SetPrinterW(h, level, buf.data(), 0) ? 0 : GetLastError();
    ClosePrinter(h);
    return err;
  };
  EXPECT_EQ(paper(u"user", 9), 0);
  EXPECT_EQ(paper(u"user", 8), 9);
  EXPECT_EQ(set(u"user", PRINTER_ACCESS_USE, 9, 1), 0u);
  EXPECT_EQ(paper(u"user", 9), 1);
  // The own default was stored for u"user" and is found for u"USER", so user names are matched
  // without regard to case.
  EXPECT_EQ(paper(u"USER", 2), 1);
  EXPECT_EQ(paper(u"user", 8), 9);
  EXPECT_EQ(paper(u"other", 2), 9);
  EXPECT_EQ(paper(u"other", 9), 0);

  // The global default is the administrator's to set.
  EXPECT_EQ(set(u"user", PRINTER_ACCESS_USE, 8, 5), DWORD{ERROR_ACCESS_DENIED});
  // The administrator first gets an own default of 8, so that the 0 from level 9 below proves that
  // setting the global default dropped it; level 2 then falls back to the global 5.
  EXPECT_EQ(set(u"admin", PRINTER_ALL_ACCESS, 9, 8), 0u);
  EXPECT_EQ(set(u"admin", PRINTER_ALL_ACCESS, 8, 5), 0u);
  EXPECT_EQ(set(u"admin", PRINTER_ALL_ACCESS, 8, 0), DWORD{ERROR_INVALID_PARAMETER});
  EXPECT_EQ(paper(u"admin", 9), 0);
  EXPECT_EQ(paper(u"admin", 2), 5);
  EXPECT_EQ(paper(u"other", 2), 5);
  // A new global default does not touch another user's own: user still sees 1 while other sees 5.
  EXPECT_EQ(paper(u"user", 2), 1);

  // The state file keeps the users' defaults; a state without any gives
  // the bytes it gave before they existed (the golden bytes below).
  plat::spool::SpoolState s;
  ASSERT_TRUE(plat::spool::Read(s));
  ASSERT_EQ(s.printers.size(), 1u);
  // One entry is left, the one for user: the admin's was dropped, and asking as USER or other
  // added none.
  ASSERT_EQ(s.printers[0].userDevmodes.size(), 1u);
  auto bytes = plat::spool::Serialize(s);
  plat::spool::SpoolState back;
  ASSERT_TRUE(plat::spool::Parse(bytes.data(), bytes.size(), back));
  EXPECT_EQ(plat::spool::Serialize(back), bytes);
  ASSERT_EQ(back.printers[0].userDevmodes.size(), 1u);
  EXPECT_EQ(back.printers[0].userDevmodes[0].user, u"user");

  // A null level 9 drops the user's own; a damaged DEVMODE is refused.
  EXPECT_EQ(set(u"user", PRINTER_ACCESS_USE, 9, 0), 0u);
  // Without an own default the user sees the current global one, which is 5 by now and no longer
  // the initial 9.
  EXPECT_EQ(paper(u"user", 2), 5);
  EXPECT_EQ(paper(u"user", 9), 0);
  {
    AsUser as(u"user");
    HANDLE h = Open(kPrinter);
    DEVMODEW bad{};
    // The rest of the structure is zero; a dmSize of 3 bytes is too small for even the first field
    // of a DEVMODEW.
    bad.dmSize = 3;
    PRINTER_INFO_9W info{&bad};
    EXPECT_FALSE(SetPrinterW(h, 9, reinterpret_cast<LPBYTE>(&info), 0));
    EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
    ClosePrinter(h);
  }
  EXPECT_EQ(paper(u"user", 9), 0);
}

TEST_F(SpoolerTest, LevelSevenPublishesAndUpdates) {
  AsUser as(u"admin");
  HANDLE h = Open(kPrinter, PRINTER_ALL_ACCESS);
  auto action = [&] {
    // dwAction is returned by value, so it stays valid after the buffer b is gone. The level is
    // read anew on each call, so every check sees the spooler's current state.
    auto b = TwoCall([&](LPBYTE p, DWORD cb, LPDWORD need) { return GetPrinterW(h, 7, p, cb, need); });
    return reinterpret_cast<const PRINTER_INFO_7W*>(b.data())->dwAction;
  };
  EXPECT_EQ(action(), DSPRINT_UNPUBLISH);
  PRINTER_INFO_7W in{nullptr, DSPRINT_UPDATE};
  // Updating a printer that is not published succeeds but does not publish it.
  EXPECT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&in), 0));
  EXPECT_EQ(action(), DSPRINT_UNPUBLISH);
  in.dwAction = DSPRINT_PUBLISH;
  EXPECT_TRUE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&in), 0));
  EXPECT_EQ(action(), DSPRINT_PUBLISH);
  in.dwAction = 0x40;
  EXPECT_FALSE(SetPrinterW(h, 7, reinterpret_cast<LPBYTE>(&in), 0));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PARAMETER});
  ClosePrinter(h);
}

TEST_F(SpoolerTest, AddPrinterChecksRightsNameAndDriver) {
  // This runs before AsUser, with a name and a driver that would both do, so the missing right
  // alone can cause the failure.
  EXPECT_EQ(AddPrinter(u"Lab", kDriver), nullptr);
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  AsUser as(u"admin");
  struct Case {
    const char16_t* name;
    const char16_t* driver;
    DWORD error;
  };
  // Each row is wrong in one point, so its error code shows which check refused it.
  for (const Case& c : {Case{u"OFFICE", kDriver, ERROR_PRINTER_ALREADY_EXISTS},
                        Case{u"a,b", kDriver, ERROR_INVALID_PRINTER_NAME},
                        Case{u"", kDriver, ERROR_INVALID_PRINTER_NAME},
                        Case{u"Lab", u"No Such Driver", ERROR_UNKNOWN_PRINTER_DRIVER}}) {
    EXPECT_EQ(AddPrinter(c.name, c.driver), nullptr);
    EXPECT_EQ(GetLastError(), c.error) << plat::ToUtf8(c.name);
  }
  // None of the refused calls may leave a printer behind.
  EXPECT_EQ(plat::SpoolPrinterNames(), std::vector<std::u16string>{kPrinter});
}

TEST_F(SpoolerTest, DeletePrinterNeedsDeleteRight) {
  HANDLE user = Open(kPrinter);
  EXPECT_FALSE(DeletePrinter(user));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_ACCESS_DENIED});
  AsUser as(u"admin");
  HANDLE admin = Open(kPrinter, PRINTER_ALL_ACCESS);
  EXPECT_TRUE(DeletePrinter(admin));
  DWORD need = 0;
  // The user's handle is still valid, but its printer is gone, so the error names the printer and
  // not the handle; the handle must still be closed.
  EXPECT_FALSE(GetPrinterW(user, 2, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_PRINTER_NAME});
  ClosePrinter(admin);
  ClosePrinter(user);
  EXPECT_TRUE(plat::SpoolPrinterNames().empty());
}

// The state file's bytes for a state holding one of each record, every
// number little-endian, every text as UTF-16 units (one outside Latin-1): a
// file written by an earlier build must still read.
TEST(SpoolStoreFormat, OneOfEachRecordGivesTheseBytes) {
  plat::spool::SpoolState s;
  // The two halves differ, so the order shows in the bytes: little-endian gives 05 00 00 00 07 00
  // 00 00.
  s.generation = 0x0000000700000005;
  plat::spool::PrinterRecord p;
  p.name = u"Lab";
  p.portName = u"FILE:";
  p.driverName = u"Drv";
  p.parameters = u"x=1";
  // The numbers differ from each other, so swapping two fields in the writer would change the
  // bytes.
  p.attributes = 0x40, p.priority = 2, p.defaultPriority = 3, p.status = 4, p.published = true;
  p.devmode = {0xAA, 0xBB};
  p.data.push_back({u"K", u"\u00C4\u20AC", 3, {1, 2, 3}});
  s.printers.push_back(p);
  plat::spool::DriverRecord d;
  d.name = u"Drv";
  d.driverPath = u"d.dll";
  d.dependentFiles = {u"f"};
  s.drivers.push_back(d);
  // The negative values check that sizes and edges stay signed: -2 is written as FE FF FF FF and
  // must not come back as a large positive number.
  s.forms.push_back({u"F", 1000, -2, {0, 1, 999, -1}});
  static const char kHex[] =
      "4b5653504f4f4c31050000000700000001000000030000004c006100620000000000000000000000000005000000460049004c0045"
      "003a0003000000440072007600000000000000000000000000000000000300000078003d00310040000000020000000300000004"
      "0000000100000002000000aabb01000000010000004b0002000000c400ac2003000000030000000102030100000003000000440072"
      "0076000500000064002e0064006c006c000000000000000000000000000000000000000000010000000100000066000100000001"
      "0000004600e8030000feffffff0000000001000000e7030000ffffffff";
  std::vector<BYTE> want;
  // Two hex digits make one byte, \"4b\" giving 0x4B, so the joined literal needs an even number
  // of digits; where its source lines break does not matter.
  for (std::size_t i = 0; kHex[i] != '\0'; i += 2) want.push_back(static_cast<BYTE>(std::stoi(std::string(kHex + i, 2), nullptr, 16)));
  std::vector<BYTE> got = plat::spool::Serialize(s);
  EXPECT_EQ(got, want) << kvdltest::HexDump(got.data(), got.size());
  plat::spool::SpoolState back;
  // Parse is given the fixed bytes and not the ones just written, so a change made alike to writer
  // and reader still fails here.
  ASSERT_TRUE(plat::spool::Parse(want.data(), want.size(), back));
  EXPECT_EQ(back.generation, s.generation);
  ASSERT_EQ(back.printers.size(), 1u);
  EXPECT_EQ(back.printers[0].data[0].name, u"\u00C4\u20AC");
  EXPECT_EQ(back.printers[0].parameters, u"x=1");
  EXPECT_EQ(back.forms[0].area.bottom, -1);
  EXPECT_EQ(plat::spool::Serialize(back), want);
}

TEST_F(SpoolerTest, StateFileRoundTripsAndRefusesDamage) {
  plat::spool::SpoolState s;
  ASSERT_TRUE(plat::spool::Read(s));
  auto bytes = plat::spool::Serialize(s);
  plat::spool::SpoolState back;
  ASSERT_TRUE(plat::spool::Parse(bytes.data(), bytes.size(), back));
  EXPECT_EQ(plat::spool::Serialize(back), bytes);
  // Every shorter prefix, and a trailing extra byte, is refused.
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_FALSE(plat::spool::Parse(bytes.data(), n, back)) << n;
  // These bytes parsed without the extra zero, so their length is the one reason left to refuse
  // them.
  bytes.push_back(0);
  EXPECT_FALSE(plat::spool::Parse(bytes.data(), bytes.size(), back));
}

TEST_F(SpoolerTest, DamagedStateFileIsNeitherUsedNorOverwritten) {
  std::string path = plat::MachinePart("spooler") + "/spool.dat";
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << "KVSPOOL1\x05"; }
  EXPECT_EQ(Open(kPrinter), nullptr);
  // Damage is reported as such and not as an unknown printer name, so a caller can tell an
  // unreadable state from a missing printer.
  EXPECT_EQ(GetLastError(), DWORD{ERROR_INVALID_DATA});
  AsUser as(u"admin");
  // Running as admin rules out missing rights as the cause: the change fails because the state it
  // would build on cannot be read.
  EXPECT_FALSE(AddDriver(u"Other"));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first iterator keep this line from being taken as a function
  // declaration. The file must still hold its 9 damaged bytes.
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, std::string("KVSPOOL1\x05"));
}

}  // namespace

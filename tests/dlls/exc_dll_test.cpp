// The Exc exports of the built kvdlexc.dll, reached by name as an
// application reaches them, on printers with the sample model: command
// bases and updates, the buffer rule, value lists with and without a
// finisher, lines that carry control bytes, stale handles, and the ANSI
// DEVMODE against the DEVMODEW of the KVDLDrv family. Each case runs in a
// fresh process.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/text/text.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

struct Exc : kvdltest::ExcExports {
  // The base as now resolved, "" without one.
  std::string Base(ExcHandle* h) {
    std::int32_t needed = -5;
    if (showBase(h, 0, nullptr, &needed) != 1) return "";
    std::string text(static_cast<std::size_t>(needed), '\0');
    if (showBase(h, needed, text.data(), &needed) != 0) return "<failed>";
    return text.substr(0, text.size() - 1);
  }
  // A list answer of ExcGetCommandValue, NULs and all.
  std::string Values(ExcHandle* h, const char* option, int offered) {
    std::int32_t needed = -5;
    const std::int32_t rc = values(h, option, offered, 0, nullptr, &needed);
    if (rc == 0 && needed == 0) return "";
    if (rc != 1) return "<rc " + std::to_string(rc) + ">";
    std::string list(static_cast<std::size_t>(needed), '\0');
    if (values(h, option, offered, needed, list.data(), &needed) != 0) return "<failed>";
    return list;
  }
};

constexpr std::int32_t kAnsiSize = 1172;
constexpr std::int32_t kWideSize = 1236;

std::string Line(const std::string& key, const std::string& value) { return "@PJL SET " + key + " = " + value + " \r\n"; }

const std::string kBaseItems =
    Line("APLPAGESIZE", "A4") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") + Line("TRAY", "ALL");

using kvdltest::Check;

class ExcDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override { AddPrinter("Office", {}); }
  // Adds a printer of the sample model with each edit's first text replaced.
  void AddPrinter(const std::string& name, const std::vector<std::pair<std::string, std::string>>& edits) {
    kvdltest::AddSampleCopyPrinter(machine_, name, edits);
  }
};

// The command texts: bases that are refused and what they leave, an update
// of an option the base did not set, a refused update reported back in the
// change text, which reading consumes, and the buffer rule of the base.
TEST_F(ExcDllTest, CommandBasesAndUpdates) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    ExcHandle* h = x.excGet("Office");
    if (!Check(h != nullptr, "ExcGetExclusive")) return false;
    bool ok = true;
    std::int32_t needed = -5;
    ok &= Check(x.base(h, kBaseItems.c_str(), &needed) == 0 && x.Base(h) == kBaseItems, "the base items stand");
    ok &= Check(x.update(h, Line("STAPLE", "LEFTTOP").c_str(), &needed) == 0 && needed == 0 && x.Base(h) == kBaseItems,
                "STAPLE, which the base did not set, changes nothing");
    ok &= Check(x.base(h, Line("COPIES", "2").c_str(), &needed) == -2 && needed == 0 && x.Base(h).empty(),
                "a base of only COPIES gives -2 and leaves no base");
    ok &= Check(x.base(h, kBaseItems.c_str(), &needed) == 0 && x.base(h, nullptr, &needed) == -2 && x.Base(h).empty(),
                "a null base gives -2 and leaves no base");
    ok &= Check(x.base(h, (kBaseItems + "@PJL SET DUPLEX = OFF").c_str(), &needed) == -1 && x.Base(h).empty(),
                "a line without CR LF gives -1 and leaves no base");
    // Staple recorded and a FORCEFEED line: the engine's feed replaces the
    // base's at once, and reports it.
    const std::string base = kBaseItems + Line("STAPLE", "OFF") + Line("FORCEFEED", "SEF");
    ok &= Check(x.base(h, base.c_str(), &needed) == 1 && needed == 28, "the base's feed is resolved");
    std::string change(64, '\0');
    std::int32_t got = -5;
    ok &= Check(x.change(h, 64, change.data(), &got) == 0 && got == 28 &&
                    change.substr(0, 28) == Line("FORCEFEED", "ALL") + std::string(1, '\0'),
                "the base's change text");
    const std::string resolved = kBaseItems + Line("STAPLE", "OFF") + Line("FORCEFEED", "ALL");
    ok &= Check(x.Base(h) == resolved, "the resolved base: " + x.Base(h));
    ok &= Check(x.update(h, Line("PUNCH", "LEFT").c_str(), &needed) == 0 && needed == 0 && x.Base(h) == resolved,
                "PUNCH, which the base did not set, changes nothing");
    // The application may not change the feed: its line comes back.
    ok &= Check(x.update(h, Line("FORCEFEED", "SEF").c_str(), &needed) == 1 && needed == 28, "a refused feed");
    ok &= Check(x.change(h, 27, change.data(), &got) == 1 && got == 28, "a short buffer gets 1");
    ok &= Check(x.change(h, 28, change.data(), &got) == 0 && got == 28 &&
                    change.substr(0, 28) == Line("FORCEFEED", "ALL") + std::string(1, '\0'),
                "the change text of the update");
    ok &= Check(x.change(h, 28, change.data(), &got) == 0 && got == 0, "the change is consumed");
    ok &= Check(x.Base(h) == resolved, "the refused feed leaves the base");
    ok &= Check(x.update(h, nullptr, &needed) == 0 && x.update(h, "@PJL SET", &needed) == -1, "null and bad updates");
    x.excFree(h);
    return ok;
  }));
}

// A base of 200 bytes with its NUL: size 0 answers 1 and the size, and the
// buffer stays as it was.
TEST_F(ExcDllTest, BufferRuleOfTheBase) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    ExcHandle* h = x.excGet("Office");
    if (!Check(h != nullptr, "ExcGetExclusive")) return false;
    const std::string base = Line("APLPAGESIZE", "LETTER") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") +
                             Line("TRAY", "TRAY1") + Line("MEDIATYPE", "PLAIN") + Line("COLORSELECT", "MONO") +
                             Line("STAPLE", "OFF");
    bool ok = Check(base.size() == 199, "a base of 199 bytes");
    std::int32_t needed = -5;
    ok &= Check(x.base(h, base.c_str(), &needed) == 0 && x.Base(h) == base, "the base stands");
    std::string buffer(256, 'Z');
    ok &= Check(x.showBase(h, 0, buffer.data(), &needed) == 1 && needed == 200, "size 0: 1 and needed 200");
    ok &= Check(x.showBase(h, 199, buffer.data(), &needed) == 1 && buffer == std::string(256, 'Z'), "nothing written");
    ok &= Check(x.showBase(h, 200, buffer.data(), &needed) == 0 && buffer.substr(0, 200) == base + std::string(1, '\0') &&
                    buffer[200] == 'Z',
                "the base with its NUL");
    x.excFree(h);
    return ok;
  }));
}

// The value lists: an option's values with their NULs and the final one,
// the buffer rule of a list, names without a row, and PUNCH, whose values
// need a finisher the model supports, never listing the alternates.
TEST_F(ExcDllTest, ValueLists) {
  AddPrinter("Finisher", {{"*DefaultKPD_OutputOptionTypeFin2000EU: False",
                           "*DefaultKPD_OutputOptionTypeFin2000EU: True\n*CloseUI\n"
                           "*OpenUI *KPD_OutOptionSupportFin2000EU: Boolean\n"
                           "*DefaultKPD_OutOptionSupportFin2000EU: True"}});
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    ExcHandle* office = x.excGet("Office");
    ExcHandle* finisher = x.excGet("Finisher");
    if (!Check(office != nullptr && finisher != nullptr, "ExcGetExclusive")) return false;
    bool ok = true;
    const std::string layout("PORTRAIT\0LANDSCAPE\0\0", 20);
    ok &= Check(x.Values(office, "APLPAGELAYOUT", 0) == layout, "APLPAGELAYOUT");
    std::string buffer(32, 'Z');
    std::int32_t needed = -5;
    ok &= Check(x.values(office, "APLPAGELAYOUT", 0, 19, buffer.data(), &needed) == 1 && needed == 20 &&
                    buffer == std::string(32, 'Z'),
                "a short buffer gets 1 and nothing");
    ok &= Check(x.values(office, "NOSUCHOPTION", 0, 32, buffer.data(), &needed) == 0 && needed == 0, "no row");
    ok &= Check(x.values(office, "MEMORYSIZE", 0, 32, buffer.data(), &needed) == 0 && needed == 0,
                "a printer value is no job option");
    ok &= Check(x.Values(office, "PUNCH", 0) == std::string("OFF\0\0", 5), "PUNCH without a finisher");
    ok &= Check(x.Values(finisher, "PUNCH", 0) == std::string("TOP\0RIGHT\0LEFT\0OFF\0\0", 20),
                "PUNCH with the finisher: " + x.Values(finisher, "PUNCH", 0));
    // Offered-only needs the option in the base.
    ok &= Check(x.Values(office, "APLPAGELAYOUT", 1).empty(), "offered-only without a base");
    ok &= Check(x.base(office, kBaseItems.c_str(), &needed) == 0 && x.Values(office, "APLPAGELAYOUT", 1) == layout,
                "offered-only with the base");
    x.excFree(office);
    x.excFree(finisher);
    return ok;
  }));
}

// Lines that carry a control byte or an inner quote apply nothing, and no
// such byte reaches a change text or the base.
TEST_F(ExcDllTest, LinesWithControlBytesApplyNothing) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    ExcHandle* h = x.excGet("Office");
    if (!Check(h != nullptr, "ExcGetExclusive")) return false;
    auto clean = [](const std::string& s) {
      for (char c : s)
        if (c == '\x1b' || c == '\x07') return false;
      return s.find("\"") == std::string::npos;
    };
    bool ok = true;
    std::int32_t needed = -5;
    // A base item with an ESC is not set: the base lacks it.
    ok &= Check(x.base(h, (Line("APLPAGESIZE", "A4\x1b" "E") + Line("APLPAGELAYOUT", "PORTRAIT") + Line("PAPER", "SAME") +
                           Line("TRAY", "ALL")).c_str(),
                       &needed) == -2,
                "a base item with ESC is not applied");
    // Other lines with such bytes are left out of the base.
    const std::string base = kBaseItems + Line("STAPLE", "OFF\x1b") + Line("DUPLEX", "O\"F\"F") + Line("NUP", "\x07");
    ok &= Check(x.base(h, base.c_str(), &needed) == 0 && x.Base(h) == kBaseItems, "the base without them: " + x.Base(h));
    const char* updates[] = {"LAND\x1bSCAPE", "\"LAND\"SCAPE\"", "LANDSCAPE\x1b"};
    for (const char* value : updates) {
      ok &= Check(x.update(h, Line("APLPAGELAYOUT", value).c_str(), &needed) == 0 && needed == 0 && x.Base(h) == kBaseItems,
                  "an update with a control byte or inner quote applies nothing");
    }
    ok &= Check(x.update(h, Line("APLPAGELAYOUT", "LANDSCAPE").c_str(), &needed) == 0 && clean(x.Base(h)),
                "a clean update: " + x.Base(h));
    ok &= Check(x.base(h, (kBaseItems + Line("STAPLE", "OFF") + Line("FORCEFEED", "\x1b" "E")).c_str(), &needed) >= 0,
                "a feed line with ESC");
    std::string change(256, '\0');
    std::int32_t got = 0;
    x.change(h, 256, change.data(), &got);
    ok &= Check(clean(change) && clean(x.Base(h)), "the feed's ESC reaches neither the change nor the base");
    ok &= Check(x.update(h, Line("FORCEFEED", "S\x1b" "F").c_str(), &needed) == 0 && clean(x.Base(h)),
                "an update of the feed with ESC");
    x.excFree(h);
    return ok;
  }));
}

// A freed, a stale and a made-up handle answer -1 from every export; freeing
// twice is harmless; a name longer than the conversion gives no handle.
TEST_F(ExcDllTest, DeadHandlesAndLongNames) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    ExcHandle* freed = x.excGet("Office");
    if (!Check(freed != nullptr, "ExcGetExclusive")) return false;
    x.excFree(freed);
    x.excFree(freed);
    ExcHandle* live = x.excGet("Office");
    int local = 0;
    bool ok = Check(live != nullptr && live != freed, "a new handle is not the freed one");
    char buffer[64];
    std::int32_t needed = 0;
    for (ExcHandle* dead : {freed, reinterpret_cast<ExcHandle*>(&local), static_cast<ExcHandle*>(nullptr)}) {
      ok &= Check(x.base(dead, kBaseItems.c_str(), &needed) == -1 && x.update(dead, Line("TRAY", "ALL").c_str(), &needed) == -1 &&
                      x.change(dead, 64, buffer, &needed) == -1 && x.showBase(dead, 64, buffer, &needed) == -1 &&
                      x.values(dead, "TRAY", 0, 64, buffer, &needed) == -1 &&
                      x.printerOption(dead, "TRAY", 64, buffer, &needed) == -1 &&
                      x.printerValue(dead, "TRAYPAPER1", 64, buffer, &needed) == -1 &&
                      x.watermarks(dead, 0, 64, buffer, &needed) == -1,
                  "a dead handle answers -1");
      x.excFree(dead);
    }
    ok &= Check(x.base(live, kBaseItems.c_str(), &needed) == 0, "the live handle still works");
    x.excFree(live);
    const std::string longName(300, 'O');
    ok &= Check(x.excGet(longName.c_str()) == nullptr && x.excGet("NoSuchPrinter") == nullptr, "no handle");
    ok &= Check(x.iniName(longName.c_str(), 64, buffer, &needed) == -1, "ini name of a long name");
    std::vector<BYTE> dm(kAnsiSize);
    ok &= Check(x.driverDevmode(longName.c_str(), 1, kAnsiSize, dm.data(), &needed) == -1, "devmode of a long name");
    return ok;
  }));
}

// The ANSI DEVMODE: its size answered first, the size and then the flags
// checked, the device name cut to 31 bytes, and the fields and the private
// part equal to the DEVMODEW of KVDLDrvGetDevmode for the same printer.
TEST_F(ExcDllTest, DriverDevmode) {
  const std::string name = "Office printer in room 21 (second floor)";
  ASSERT_EQ(name.size(), 40u);
  AddPrinter(name, {});
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    Exc x;
    if (!x.Load()) return false;
    bool ok = true;
    std::vector<BYTE> dm(kAnsiSize + 16, 0xAB);
    std::int32_t needed = 0;
    ok &= Check(x.driverDevmode(name.c_str(), 2, kAnsiSize, dm.data(), &needed) == -1 && needed == kAnsiSize, "flags 2");
    ok &= Check(x.driverDevmode(name.c_str(), 2, kAnsiSize - 1, dm.data(), &needed) == 1 && needed == kAnsiSize,
                "the size before the flags");
    ok &= Check(x.driverDevmode(name.c_str(), 1, kAnsiSize, nullptr, &needed) == 1, "no buffer");
    ok &= Check(x.driverDevmode("NoSuchPrinter", 1, kAnsiSize, dm.data(), &needed) == -1, "no printer");
    ok &= Check(x.driverDevmode(name.c_str(), 1, kAnsiSize, dm.data(), &needed) == 0 && needed == kAnsiSize, "flags 1");
    ok &= Check(dm[kAnsiSize] == 0xAB, "nothing past the DEVMODE");
    ok &= Check(std::memcmp(dm.data(), name.data(), 31) == 0 && dm[31] == 0, "the name's first 31 bytes and a NUL");
    const KvdlApiHandle api = x.enable(name.c_str());
    std::vector<BYTE> wide(kWideSize);
    ok &= Check(api != 0 && x.devmode(api, 1, reinterpret_cast<DEVMODEW*>(wide.data())) == kWideSize, "KVDLDrvGetDevmode");
    const auto* w = reinterpret_cast<const DEVMODEW*>(wide.data());
    std::vector<BYTE> fields(wide.begin() + 64, wide.begin() + 102);
    const WORD size = static_cast<WORD>(w->dmSize - 64);
    std::memcpy(fields.data() + 4, &size, sizeof size);
    ok &= Check(std::memcmp(dm.data() + 32, fields.data(), 38) == 0, "dmSpecVersion to dmCollate:\n" +
                    kvdltest::HexDump(dm.data() + 32, 38) + "\n" + kvdltest::HexDump(fields.data(), 38));
    ok &= Check(size == 156, "dmSize 156");
    std::string form = plat::Narrow(std::u16string_view(w->dmFormName, plat::WLenMax(w->dmFormName, 32)));
    form.resize(32, '\0');
    ok &= Check(std::memcmp(dm.data() + 70, form.data(), 32) == 0, "dmFormName");
    ok &= Check(std::memcmp(dm.data() + 102, wide.data() + 166, kAnsiSize - 102) == 0, "the rest and the private part");
    x.disable(api);
    return ok;
  }));
}

}  // namespace

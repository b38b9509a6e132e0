// The plug-in registry: the registry and the list file merged into one list,
// the ZulmoUI tests, the UI-control claims, and the install-path check.
#include "code64/settings/context/plugins.h"

#include <gtest/gtest.h>

#include <string>

#include "code64/settings/outside_fixture.h"

namespace {

using kvdltest::AsUser;

// Sets up the sources the plug-in code reads, then checks the lists, paths and item values that
// come out. RegisterPlugin writes keys in HKLM and WriteListFile puts KVDLPLUG.ini in the driver
// directory; a test does this before the call that should see the entries. Registry rows appear
// only to an administrator, so tests that expect them hold an AsUser while they enumerate. A list
// from PlugEnumerate belongs to the test, which hands it back through PlugFreeList.
class PluginsTest : public kvdltest::OutsideTest {
 protected:
  // Registers a plug-in of a kind in HKLM (as an administrator).
  static void RegisterPlugin(const std::u16string& kind, const std::u16string& id, const std::u16string& name,
                             const std::u16string& installPath, DWORD forceRaw = 0) {
    // Lasts only until this helper returns, so the calling test goes on as its own user.
    AsUser admin(u"admin");
    HKEY key = nullptr;
    std::u16string path = std::u16string(kPluginRegKey) + u"\\" + kind + u"\\" + id;
    // A failed ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    // Registry sizes are in bytes and include the terminator: "Alpha" is (5 + 1) * 2 = 12.
    RegSetValueExW(key, u"Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                   static_cast<DWORD>((name.size() + 1) * 2));
    // An empty path leaves the value out altogether, which is how a test gets a plug-in without an
    // install path.
    if (!installPath.empty())
      RegSetValueExW(key, u"InstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(installPath.c_str()),
                     static_cast<DWORD>((installPath.size() + 1) * 2));
    RegSetValueExW(key, u"ForceRAW", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&forceRaw), sizeof forceRaw);
    RegCloseKey(key);
  }
  // A second call replaces the earlier file, which the tests that write it twice depend on.
  void WriteListFile(const std::string& text) { machine_.WriteFile(DriverDir() + u"\\KVDLPLUG.ini", text); }
  static std::string NarrowDriverDir() { return plat::ToUtf8(DriverDir()); }

  PluginList* Enumerate(const char* kind) { return PlugEnumerate(kind, NarrowDriverDir().c_str()); }
  // Building a std::string from a null pointer is undefined, so null gets a visible text of its
  // own.
  static std::string Str(const char* s) { return s ? s : "(null)"; }
};

TEST_F(PluginsTest, RegistryRowsComeFirstAndAnIdInBothSourcesIsTheRegistrys) {
  // Beta is registered before Alpha but is expected after it, so the order of registration does
  // not decide the order of the rows.
  RegisterPlugin(u"iKVDLFilter", u"Beta", u"Beta from registry", u"C:\\Filters\\beta.dll", 1);
  RegisterPlugin(u"iKVDLFilter", u"Alpha", u"Alpha", u"");
  WriteListFile(
      "[iKVDLFilter]\r\nCount=3\r\nPluginID0=gamma\r\nPluginID1=BETA\r\nPluginID2=\r\n"
      "[gamma]\r\nName=Gamma\r\nInstallPath=filters\\gamma.dll\r\nPerPrinter=1\r\n"
      "[BETA]\r\nName=Beta from ini\r\nInstallPath=beta.dll\r\n");
  AsUser admin(u"admin");
  PluginList* list = Enumerate(kPluginKindFilter);
  ASSERT_NE(list, nullptr);
  // Two registry rows and gamma. BETA matches the registry's Beta without regard to case and is
  // dropped, and the empty PluginID2 adds no row.
  ASSERT_EQ(list->count, 3u);
  EXPECT_EQ(Str(list->rows[0]->id), "Alpha");
  EXPECT_EQ(list->rows[0]->installPath, nullptr);
  EXPECT_EQ(Str(list->rows[1]->id), "Beta");
  EXPECT_EQ(Str(list->rows[1]->name), "Beta from registry");
  EXPECT_EQ(Str(list->rows[1]->installPath), "C:\\Filters\\beta.dll");
  EXPECT_EQ(list->rows[1]->forceRaw, 1u);
  EXPECT_EQ(Str(list->rows[2]->id), "gamma");
  // A relative path from the list file is taken from the driver directory.
  EXPECT_EQ(Str(list->rows[2]->installPath), NarrowDriverDir() + "\\filters\\gamma.dll");
  EXPECT_EQ(list->rows[2]->perPrinter, 1u);
  EXPECT_EQ(PlugFreeList(list), 1);
}

TEST_F(PluginsTest, AUserWhoIsNotAnAdministratorSeesOnlyTheListFile) {
  RegisterPlugin(u"UIControl", u"reg", u"Registered", u"C:\\p\\reg.dll");
  WriteListFile("[UIControl]\r\nCount=1\r\nPluginID0=ini\r\n[ini]\r\nInstallPath=ini.dll\r\n");
  // Runs without AsUser, so the "reg" key exists but adds no row, and the list file still does.
  PluginList* list = Enumerate(kPluginKindUiControl);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(Str(list->rows[0]->id), "ini");
  PlugFreeList(list);
}

TEST_F(PluginsTest, NoSourceGivesNoList) {
  EXPECT_EQ(Enumerate(kPluginKindZulmo), nullptr);
  // A section with a count of zero gives null too, not an empty list, so callers have to test the
  // pointer before reading count.
  WriteListFile("[ZulmoUI]\r\nCount=0\r\n");
  EXPECT_EQ(Enumerate(kPluginKindZulmo), nullptr);
  // Null is accepted by both free functions, so a caller can release a result without testing it.
  EXPECT_EQ(PlugFreeList(nullptr), 1);
  EXPECT_EQ(PlugFreeIdList(nullptr), 1);
}

TEST_F(PluginsTest, OverlongIdsAndPathsAreLeftOut) {
  std::string longId(251, 'i');
  std::string longPath(251, 'p');
  WriteListFile("[UIControl]\r\nCount=2\r\nPluginID0=" + longId + "\r\nPluginID1=ok\r\n[ok]\r\nInstallPath=" +
                longPath + "\r\n");
  PluginList* list = Enumerate(kPluginKindUiControl);
  ASSERT_NE(list, nullptr);
  // An overlong ID loses the whole row, while an overlong path loses only the path and its row
  // stays.
  ASSERT_EQ(list->count, 1u);
  EXPECT_EQ(Str(list->rows[0]->id), "ok");
  EXPECT_EQ(list->rows[0]->installPath, nullptr);
  PlugFreeList(list);
}

TEST_F(PluginsTest, UnsafeInstallPathsAreNotKept) {
  RegisterPlugin(u"UIControl", u"unc", u"", u"\\\\server\\share\\p.dll");
  // A relative path is refused when it comes from the registry, although the list file may use
  // one.
  RegisterPlugin(u"UIControl", u"rel", u"", u"p.dll");
  WriteListFile("[UIControl]\r\nCount=1\r\nPluginID0=up\r\n[up]\r\nInstallPath=..\\..\\evil.dll\r\n");
  AsUser admin(u"admin");
  PluginList* list = Enumerate(kPluginKindUiControl);
  ASSERT_NE(list, nullptr);
  // A refused path does not remove the plug-in: all three rows are present, each with a null
  // installPath.
  ASSERT_EQ(list->count, 3u);
  for (std::uint32_t i = 0; i < list->count; ++i)
    EXPECT_EQ(list->rows[i]->installPath, nullptr) << list->rows[i]->id;
  PlugFreeList(list);
}

TEST_F(PluginsTest, InstallPathCheck) {
  struct Case {
    const char* path;
    // True needs a drive letter, a colon and a slash of either kind. A ".." component fails even
    // at the end, as does a second colon, while "..." counts as an ordinary name.
    bool safe;
  } cases[] = {
      {"C:\\Program Files\\p.dll", true}, {"d:/plugins/p.dll", true},   {"C:\\a\\..\\p.dll", false},
      {"C:\\a\\..", false},               {"\\\\srv\\share\\p.dll", false}, {"p.dll", false},
      {"C:p.dll", false},                 {"C:\\a\\p.dll:stream", false}, {"", false},
      {"C:\\a\\...\\p.dll", true},
  };
  for (const Case& c : cases) EXPECT_EQ(PlugIsSafeInstallPath(c.path), c.safe) << c.path;
  EXPECT_FALSE(PlugIsSafeInstallPath(nullptr));
  // The form is acceptable, so only the length of 303 characters can cause the refusal.
  EXPECT_FALSE(PlugIsSafeInstallPath(("C:\\" + std::string(300, 'a')).c_str()));
}

TEST_F(PluginsTest, ZulmoIsFoundWhenNotFirstAndNeedsAnInstallPath) {
  // The wanted plug-in is second, so a lookup that took the first row would return other.dll.
  WriteListFile(std::string("[ZulmoUI]\r\nCount=2\r\nPluginID0=other\r\nPluginID1=") + kZulmoPluginId +
                "\r\n[other]\r\nInstallPath=other.dll\r\n[" + kZulmoPluginId + "]\r\nInstallPath=zulmo\\z.dll\r\n");
  char path[260] = {};
  EXPECT_EQ(PlugGetZulmoPath(ctx(), path), 1);
  EXPECT_EQ(std::string(path), NarrowDriverDir() + "\\zulmo\\z.dll");
  // The path buffer is optional; with null the call only tells whether the plug-in is there.
  EXPECT_EQ(PlugGetZulmoPath(ctx(), nullptr), 1);

  // The ID is still listed but has no section and so no InstallPath, which counts as not found.
  WriteListFile(std::string("[ZulmoUI]\r\nCount=1\r\nPluginID0=") + kZulmoPluginId + "\r\n");
  EXPECT_EQ(PlugGetZulmoPath(ctx(), path), 0);
}

TEST_F(PluginsTest, ZulmoListedInPrinterData) {
  EXPECT_EQ(PlugIsZulmoListed(ctx()), 0);
  HANDLE admin;
  {
    // Access is settled when the handle is opened, so the writes below still work after this scope
    // ends, while PlugIsZulmoListed runs as the ordinary user.
    AsUser a(u"admin");
    admin = Open(kPrinter, PRINTER_ALL_ACCESS);
    ASSERT_NE(admin, nullptr);
  }
  auto set = [&](const std::u16string& name, const std::u16string& text) {
    SetPrinterDataW(admin, const_cast<LPWSTR>(name.c_str()), REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<WCHAR*>(text.c_str())),
                    static_cast<DWORD>((text.size() + 1) * 2));
  };
  // Announces two IDs before either is stored, so the check can be made with the list only half
  // filled.
  DWORD count = 2;
  SetPrinterDataW(admin, const_cast<LPWSTR>(kPluginIdCountValue), REG_DWORD, reinterpret_cast<BYTE*>(&count), 4);
  set(u"PluginID0", u"other");
  EXPECT_EQ(PlugIsZulmoListed(ctx()), 0);  // PluginID1 missing
  set(u"PluginID1", plat::Widen(kZulmoPluginId));
  EXPECT_EQ(PlugIsZulmoListed(ctx()), 1);
  ClosePrinter(admin);
}

TEST_F(PluginsTest, TheSecondPluginClaimsTheWatermark) {
  // One library is installed under two names, and each copy gets an ini of the same base name, so
  // the two can make different claims.
  Install("KVDLUICT.DLL", DriverDir(), u"PlugA.dll");
  Install("KVDLUICT.DLL", DriverDir(), u"PlugB.dll");
  machine_.WriteFile(DriverDir() + u"\\PlugA.ini", "[Claims]\r\nCopyGuard=0\r\nWaterMark=0\r\n");
  machine_.WriteFile(DriverDir() + u"\\PlugB.ini", "[Claims]\r\nWaterMark=1\r\n");
  // The first entry names a DLL that does not exist; it must not stop the later plug-ins from
  // being asked.
  WriteListFile(
      "[UIControl]\r\nCount=3\r\nPluginID0=missing\r\nPluginID1=a\r\nPluginID2=b\r\n"
      "[missing]\r\nInstallPath=none.dll\r\n[a]\r\nInstallPath=PlugA.dll\r\n[b]\r\nInstallPath=PlugB.dll\r\n");
  // Start at 1 so that a reset to 0 can be told from a value that was never touched.
  CtxSetItemValue(ctx(), 60, 1);
  CtxSetItemValue(ctx(), 79, 1);
  CtxSetItemValue(ctx(), 541, 1);
  PlugApplyUiControlFlags(ctx());
  // WaterMark=1 in the second plug-in sets 542 and clears 60. Neither ini has CopyGuard=1, so 541
  // falls back to 0 and 79 keeps its 1.
  EXPECT_EQ(Value(542), 1u);
  EXPECT_EQ(Value(60), 0u);
  EXPECT_EQ(Value(541), 0u);
  EXPECT_EQ(Value(79), 1u);
}

TEST_F(PluginsTest, WithoutPluginsNothingIsClaimed) {
  // Left-over flags: both must be cleared even when there is no plug-in to ask, while 60 stays as
  // set because nothing claims it.
  CtxSetItemValue(ctx(), 541, 1);
  CtxSetItemValue(ctx(), 542, 1);
  CtxSetItemValue(ctx(), 60, 1);
  PlugApplyUiControlFlags(ctx());
  EXPECT_EQ(Value(541), 0u);
  EXPECT_EQ(Value(542), 0u);
  EXPECT_EQ(Value(60), 1u);
}

}  // namespace

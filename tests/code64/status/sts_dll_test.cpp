// The built DLL: the query and reply exports reached by name, as the status
// monitor reaches them, for one whole exchange.
#include <cstring>
#include <string>

#include "status/sts_records.h"
#include "sts_test_support.h"

namespace {

using CreateQuery = StsNode*(WINAPI*)(StsPrnInfoEx*, DWORD, DWORD);
using CreateEmulQuery = StsNode*(WINAPI*)(StsPrnInfoEx*, DWORD, DWORD, DWORD);
using SetCentroData = BOOL(WINAPI*)(StsNode*, DWORD, StsPrnInfoEx*, DWORD);

// One exchange runs through function pointers taken from the loaded DLL: a query is created,
// joined with reply text and a device ID under one root, and handed back for parsing into a
// record. The nodes and the record come from the test's own build of the code, so both sides must
// agree on the structure layouts and calling convention in the pointer types above.
TEST(StsDll, QueryAndReplyExportsByName) {
  HMODULE dll = LoadLibraryW(u"stsdat64.dll");
  ASSERT_NE(dll, nullptr);
  auto createQuery = reinterpret_cast<CreateQuery>(GetProcAddress(dll, "PatCreateQueryInfo"));
  auto createEmul = reinterpret_cast<CreateEmulQuery>(GetProcAddress(dll, "PatCreateEmulUniqQueryInfo"));
  auto setCentro = reinterpret_cast<SetCentroData>(GetProcAddress(dll, "PatSetCentroDataTo"));
  ASSERT_TRUE(createQuery && createEmul && setCentro);

  ststest::Record r;
  StsNode* emulQuery = createEmul(r.get(), 2, 15, 0);
  ASSERT_TRUE(emulQuery);
  ststest::FreeTree(emulQuery);

  StsNode* root = StsNodeCreate(nullptr, kStsTagReplyRoot, nullptr, 0);
  StsNodeAppend(root, createQuery(r.get(), 2, 0x10 | 0x2));
  std::string reply = ststest::ReadReply("outbinstatus.txt");
  std::string id = "MFG:Kv;STS:40100,1,Paper end;";
  StsNodeCreate(root, kStsTagPjlText, reply.c_str(), static_cast<DWORD>(reply.size() + 1));
  StsNodeCreate(root, kStsTagDeviceId, id.c_str(), static_cast<DWORD>(id.size() + 1));
  EXPECT_TRUE(setCentro(root, 0, r.get(), 2));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_EQ(ststest::Ids(r.get(), "pOutBinInfo"), (std::vector<int>{1, 34, 8}));
  // Status 40100 in the device ID is what raises the operator call.
  EXPECT_EQ(r->bOperatorCall, 1);
  // The tree contains the query nodes made by the DLL, so it is freed while the DLL is still
  // loaded.
  ststest::FreeTree(root);
  FreeLibrary(dll);
}

}  // namespace

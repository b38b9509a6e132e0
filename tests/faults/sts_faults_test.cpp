// Allocation failures inside the device-status data DLL's exports, reached
// by name as a status monitor reaches them: the queries, the status texts
// and names, the printer picture and its bitmaps, the version and the
// language. Each answers its failure value or its clean answer, the process
// lives and nothing leaks.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "export_sweep.h"
#include "platform/win32.h"
#include "status/sts_flat.h"
#include "status/sts_picture.h"
#include "status/sts_records.h"
#include "code64/status/sts_record_release.h"

namespace kvdltest {
namespace {

// A status tree over one printer record with engine statuses, in global
// memory as a monitor hands it over; freed on destruction.
class StatusTree {
 public:
  // Chains one engine status per code, in the order given: for {40370, 10001} the record points at
  // the 40370 item, that item at the 10001 one, and the count ends at 2.
  explicit StatusTree(std::initializer_list<LONG> codes) {
    record_.dwVersion = kStsMinVersion;
    // Holds the address of the link to fill next: first the record's own head pointer, then the
    // next field of the item just added. So the first item needs no case of its own, and an empty
    // list leaves the head null.
    void** next = reinterpret_cast<void**>(&record_.pEngineStatus);
    for (LONG code : codes) {
      // GPTR hands out zeroed memory, so the last item's next is already null and ends the chain.
      auto* s = static_cast<StsEngineStatus*>(GlobalAlloc(GPTR, sizeof(StsEngineStatus)));
      s->size = sizeof(StsEngineStatus);
      // The 16-bit field takes the low word only; 40370 still fits there because WORD is unsigned.
      s->code16 = static_cast<WORD>(code);
      s->code = code;
      *next = s;
      next = &s->next;
      ++record_.dwEngineStatusCount;
      items_.push_back(s);
    }
    // The root has no data. Its two children carry the address of record_, not a copy of it, so
    // the tree is valid only while this object lives and stays where it is.
    root_ = Node(kStsTagStatusRoot, nullptr);
    StsPrnInfoEx* address = &record_;
    StsNode* general = Node(kStsTagGeneralRecord, &address);
    StsNode* kind = Node(kStsTagKindRecord, &address);
    root_->firstChild = general;
    general->nextSibling = kind;
    root_->lastChild = kind;
    general->parent = kind->parent = root_;
  }
  // Frees from the two lists and not by following links, so each block goes exactly once. The
  // record is a member and is not freed here.
  ~StatusTree() {
    for (void* item : items_) GlobalFree(item);
    for (StsNode* node : nodes_) GlobalFree(node);
  }
  // A copy would free the same global blocks a second time, and its nodes would still point at the
  // first object's record.
  StatusTree(const StatusTree&) = delete;
  StatusTree& operator=(const StatusTree&) = delete;
  StsNode* root() const { return root_; }
  StsPrnInfoEx* record() { return &record_; }

 private:
  // Puts the header and its data in one block, so one GlobalFree releases both. A null address
  // makes a node with length 0; otherwise the length is the size of a pointer, as sizeof *address
  // measures what address points at, which is itself a pointer.
  StsNode* Node(DWORD tag, StsPrnInfoEx* const* address) {
    const DWORD length = address != nullptr ? sizeof *address : 0;
    auto* node = static_cast<StsNode*>(GlobalAlloc(GPTR, sizeof(StsNode) + length));
    node->tag = tag;
    node->dataLength = length;
    // Copies the pointer's own bytes; the record it leads to is not touched.
    if (address != nullptr) std::memcpy(StsNodeBytes(node), address, length);
    nodes_.push_back(node);
    return node;
  }
  // Zeroed at the start, which the constructor relies on when it counts the statuses up from 0.
  StsPrnInfoEx record_{};
  std::vector<void*> items_;
  std::vector<StsNode*> nodes_;
  StsNode* root_ = nullptr;
};

using ststest::FreeTree;

// A node of a reply tree with a copy of its text, NUL included (none for an
// empty text).
StsNode* TextNode(DWORD tag, const std::string& text) {
  // "ab" gives 3, two characters and the NUL; an empty text gives 0, and the copy below then moves
  // nothing.
  const DWORD length = text.empty() ? 0 : static_cast<DWORD>(text.size() + 1);
  auto* node = static_cast<StsNode*>(GlobalAlloc(GPTR, sizeof(StsNode) + length));
  node->tag = tag;
  node->dataLength = length;
  std::memcpy(StsNodeBytes(node), text.c_str(), length);
  return node;
}
// Links the child in as the last one, using lastChild so that no walk over the siblings is needed.
// The child's own nextSibling is left alone, so it must arrive without siblings, as a fresh
// TextNode does. The test then releases the whole tree through its root.
void Append(StsNode* parent, StsNode* child) {
  child->parent = parent;
  if (parent->lastChild != nullptr)
    parent->lastChild->nextSibling = child;
  else
    parent->firstChild = child;
  parent->lastChild = child;
}

class StsFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dll_ = LoadLibraryW(u"stsdat64.dll");
    ASSERT_NE(dll_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when SetUp stopped at an assertion, so the handle may still be null.
    if (dll_ != nullptr) FreeLibrary(dll_);
  }
  template <typename F>
  F Find(const char* name) {
    auto f = reinterpret_cast<F>(GetProcAddress(dll_, name));
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot stand in
    // a function that returns one. The caller gets the null pointer and has to stop the test
    // itself.
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  HMODULE dll_ = nullptr;
};

TEST_F(StsFaultTest, TheStatusExportsAnswerFailureWhenMemoryRunsOut) {
  // The types written out here must match the DLL's exports exactly, since GetProcAddress checks
  // nothing. Those taken with decltype follow the header and do not link against the function.
  auto query = Find<StsNode*(WINAPI*)(StsPrnInfoEx*, DWORD, DWORD)>("PatCreateQueryInfo");
  auto emulQuery = Find<StsNode*(WINAPI*)(StsPrnInfoEx*, DWORD, DWORD, DWORD)>("PatCreateEmulUniqQueryInfo");
  auto statusString =
      Find<BOOL(WINAPI*)(DWORD, const StsNode*, DWORD, DWORD, LPSTR, LPDWORD)>("PatGetStatusString");
  auto helpFile = Find<BOOL(WINAPI*)(DWORD, StsPrnInfoEx*, LPVOID, LPSTR, LPDWORD)>("PatGetStatusHelpFileName");
  auto deviceName = Find<BOOL(WINAPI*)(DWORD, const void*, DWORD, LPSTR, LPDWORD)>("PatGetDeviceName");
  auto createPicture = Find<decltype(&PatCreateBitmapInfo)>("PatCreateBitmapInfo");
  auto disposePicture = Find<decltype(&PatDisposeBitmapInfo)>("PatDisposeBitmapInfo");
  auto loadBitmap = Find<decltype(&PatLoadBitmap)>("PatLoadBitmap");
  auto loadDib = Find<decltype(&PatLoadDIBitmap)>("PatLoadDIBitmap");
  auto version = Find<decltype(&PatGetDllVersion)>("PatGetDllVersion");
  auto flat = Find<decltype(&PatPrnInfoExToPrnInfo)>("PatPrnInfoExToPrnInfo");
  auto locale = Find<BOOL(WINAPI*)(LPCSTR)>("PatSetLocale");
  auto centro = Find<BOOL(WINAPI*)(StsNode*, DWORD, StsPrnInfoEx*, DWORD)>("PatSetCentroDataTo");
  // Ends the test if Find missed an export; the sweeps would otherwise call through a null
  // pointer.
  ASSERT_FALSE(HasFailure());

  StatusTree tree({40370, 10001});
  // Carries the result from the call step to the after step, which frees it. The exchange leaves
  // null behind, so a tree is never freed twice.
  StsNode* made = nullptr;
  SweepExport("PatCreateQueryInfo",
              {.call = [&] { return (made = query(tree.record(), kStsCallStatus - 1, 0x12)) ? Outcome::Succeeded
                                                                                             : Outcome::Failed; },
               .after = [&] { FreeTree(std::exchange(made, nullptr)); }});
  SweepExport("PatCreateEmulUniqQueryInfo",
              {.call = [&] { return (made = emulQuery(tree.record(), 2, 15, 0)) ? Outcome::Succeeded
                                                                                : Outcome::Failed; },
               .after = [&] { FreeTree(std::exchange(made, nullptr)); }});

  // A reply to a query, read into a record of its own each run.
  std::ifstream replyFile(std::string(STS_REPLY_DIR) + "/outbinstatus.txt", std::ios::binary);
  std::ostringstream replyText;
  replyText << replyFile.rdbuf();
  const std::string reply = replyText.str(), deviceId = "MFG:Kv;STS:40100,1,Paper end;";
  // A reply file that cannot be opened reads as an empty text, and TextNode would turn that into a
  // node without data. The test stops here instead of sweeping a reply with no content.
  ASSERT_FALSE(reply.empty());
  StsNode* replyRoot = nullptr;
  StsPrnInfoEx replyRecord{};
  // The tree and the record are built anew before the call, because the call fills the record and
  // a second run must not start from the first one's result. The root gets three children in this
  // order: the query made for this record, the reply text and the device id. Afterwards the tree
  // is freed from its root and the record, which is no node of it, is released on its own.
  SweepExport("PatSetCentroDataTo", {.before = [&] {
                                        replyRecord = StsPrnInfoEx{};
                                        replyRecord.dwVersion = kStsMinVersion;
                                        replyRoot = TextNode(kStsTagReplyRoot, "");
                                        Append(replyRoot, query(&replyRecord, 2, 0x12));
                                        Append(replyRoot, TextNode(kStsTagPjlText, reply));
                                        Append(replyRoot, TextNode(kStsTagDeviceId, deviceId));
                                      },
                                      .call = [&] { return centro(replyRoot, 0, &replyRecord, 2) ? Outcome::Succeeded
                                                                                                 : Outcome::Failed; },
                                      .after = [&] {
                                        FreeTree(std::exchange(replyRoot, nullptr));
                                        ststest::ReleaseRecord(&replyRecord);
                                      }});

  char text[1024];
  DWORD size = 0;
  struct Read {
    const char* name;
    std::function<BOOL()> call;
  };
  const DWORD tray = 1;
  // The assignment inside each argument resets size to 1024 before the call. The parameter goes in
  // as the buffer's size and may come back changed, so without the reset one call's result would
  // become the next call's capacity.
  const Read reads[] = {
      {"PatGetStatusString",
       [&] { return statusString(kStsKindGeneral, tree.root(), kStsCallStatus, 0, text, &(size = sizeof text)); }},
      {"PatGetStatusHelpFileName",
       [&] { return helpFile(kStsKindGeneral, tree.record(), nullptr, text, &(size = sizeof text)); }},
      {"PatGetDeviceName", [&] { return deviceName(3, &tray, kStsCallOptionName, text, &(size = sizeof text)); }},
  };
  char clean[sizeof text];
  // Takes a reference answer and text from one call outside the sweep, then holds every swept call
  // against them.
  for (const Read& r : reads) {
    // The comparison covers all 1024 bytes, also those behind the NUL, so leftovers of an earlier
    // text would count as a difference.
    std::memset(text, 0, sizeof text);
    const BOOL answer = r.call();
    std::memcpy(clean, text, sizeof text);
    SweepExport(r.name, {.call = [&] {
                  std::memset(text, 0, sizeof text);
                  const BOOL got = r.call();
                  // FALSE is a failure only if the reference call answered TRUE; if it answered
                  // FALSE as well, that is the clean answer. A TRUE with a text that differs is
                  // Wrong, which catches a text cut short but reported as good.
                  if (!got) return answer ? Outcome::Failed : Outcome::Succeeded;
                  return std::memcmp(text, clean, sizeof text) == 0 ? Outcome::Succeeded : Outcome::Wrong;
                }});
  }

  StsBitmapInfo* picture = nullptr;
  SweepExport("PatCreateBitmapInfo",
              {.call = [&] { return (picture = createPicture(kStsKindGeneral, tree.root(), kStsCallStatus))
                                        ? Outcome::Succeeded
                                        : Outcome::Failed; },
               .after = [&] {
                 if (picture != nullptr) disposePicture(std::exchange(picture, nullptr));
               }});
  // The picture is made in the before step, so the call step holds the disposal alone. The
  // exchange clears the pointer as it is handed over.
  SweepExport("PatDisposeBitmapInfo",
              {.before = [&] { picture = createPicture(kStsKindGeneral, tree.root(), kStsCallStatus); },
               .call = [&] { return disposePicture(std::exchange(picture, nullptr)) ? Outcome::Succeeded
                                                                                     : Outcome::Failed; }});
  HBITMAP bitmap = nullptr;
  SweepExport("PatLoadBitmap", {.call = [&] { return (bitmap = loadBitmap("BM_POINT_21")) ? Outcome::Succeeded
                                                                                          : Outcome::Failed; },
                                .after = [&] {
                                  // The bitmap is a GDI handle and goes back through DeleteObject,
                                  // not GlobalFree.
                                  if (bitmap != nullptr) DeleteObject(std::exchange(bitmap, nullptr));
                                }});
  SweepExport("PatLoadDIBitmap", {.call = [&] { return loadDib("BM_BASE") ? Outcome::Succeeded : Outcome::Failed; }});
  SweepExport("PatGetDllVersion", {.call = [&] {
                // The structure's first field tells the callee its size, so it is filled before
                // the call.
                StsDllVersion v{sizeof v, 0, 0, 0, {}};
                return version(&v) ? Outcome::Succeeded : Outcome::Failed;
              }});
  SweepExport("PatPrnInfoExToPrnInfo", {.call = [&] {
                StsPrnInfo out{};
                return flat(tree.record(), &out, 0) ? Outcome::Succeeded : Outcome::Failed;
              }});
  // The after step goes back to "en", so that the next call has a language to change again and
  // later code does not inherit "de".
  SweepExport("PatSetLocale", {.call = [&] { return locale("de") ? Outcome::Succeeded : Outcome::Failed; },
                               .after = [&] { locale("en"); }});
}

}  // namespace
}  // namespace kvdltest

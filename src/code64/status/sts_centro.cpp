// The reply tree of the parallel port: validation against the query it
// answers, then the PJL reply and the device ID into the record.
#include "status/sts_centro.h"

#include <cstring>
#include <map>
#include <new>
#include <string>

#include "code64/export_guard.h"
#include "status/sts_reply.h"
#include "status/sts_tokenizer.h"

namespace {

// Query categories and replies are compared on up to 99 characters.
constexpr DWORD kCompareCapacity = 100;

StsNode* Child(const StsNode* node, DWORD tag) { return StsNodeFindSibling(StsNodeFirstChild(node), tag); }

bool HasData(const StsNode* node) { return node && node->dataLength > 0; }

// Where each category of the reply first stands (the position after its
// token), read in one pass up to the reply's end or its first tokenizer
// error: every category of the query is then looked up, instead of the
// reply being read again for each.
using ReplyCategories = std::map<std::string, const char*>;

ReplyCategories IndexReply(const char* reply) {
  ReplyCategories first;
  StsTokenizer tokenizer;
  StsTokenizerInit(&tokenizer, reply);
  char token[kCompareCapacity];
  for (;;) {
    DWORD kind = kStsTokEnd;
    if (StsReadToken(&tokenizer, token, sizeof token, &kind) != kStsOk || kind == kStsTokEnd) return first;
    if (kind == kStsTokCategory) first.emplace(token, tokenizer.cursor);
  }
}

}  // namespace

DWORD StsCheckReplyComplete(const char* query, const char* reply) {
  // A category is answered when a form feed follows its first place in the
  // reply, that is when the reply's last form feed lies after it.
  const char* lastFormFeed = std::strrchr(reply, '\f');
  StsTokenizer tokenizer;
  StsTokenizerInit(&tokenizer, query);
  char token[kCompareCapacity];
  try {
    ReplyCategories categories;
    bool indexed = false;
    for (;;) {
      DWORD kind = kStsTokEnd;
      if (DWORD rc = StsReadToken(&tokenizer, token, sizeof token, &kind)) return rc;
      if (kind == kStsTokEnd) return kStsOk;
      if (kind != kStsTokCategory) continue;
      if (!indexed) {
        categories = IndexReply(reply);
        indexed = true;
      }
      auto found = categories.find(token);
      if (found == categories.end() || !lastFormFeed || lastFormFeed < found->second) return kStsReplyIncomplete;
    }
  } catch (const std::bad_alloc&) {
    return kStsNoMemory;
  }
}

DWORD StsValidateReplyTree(const StsNode* root) {
  if (!root || (root->tag != kStsTagReplyRoot && root->tag != kStsTagEmulUniqRoot)) return kStsInvalidArg;
  const StsNode* query = Child(root, kStsTagQueryRoot);
  if (!query) return kStsOk;
  if (Child(query, kStsTagDeviceId) && !HasData(Child(root, kStsTagDeviceId))) return kStsReplyIncomplete;
  const StsNode* queryText = Child(query, kStsTagPjlText);
  if (!queryText) return kStsOk;
  const StsNode* replyText = Child(root, kStsTagPjlText);
  if (!HasData(replyText)) return kStsReplyIncomplete;
  // Texts from outside must end within their nodes.
  const char* q = StsNodeText(queryText);
  const char* r = StsNodeText(replyText);
  if (!q || !r) return kStsInvalidArg;
  return StsCheckReplyComplete(q, r);
}

DWORD StsApplyReplyTree(const StsNode* root, StsPrnInfoEx* record) {
  if (root->tag == kStsTagEmulUniqRoot) {
    DWORD emulation = 0;
    if (!StsNodeCopyData(root, &emulation, sizeof emulation, kStsCopyExact) || emulation != kStsEmulKvdl)
      return kStsInvalidArg;
  }
  for (const StsNode* child = StsNodeFirstChild(root); child; child = StsNodeNextSibling(child)) {
    if (child->tag != kStsTagPjlText && child->tag != kStsTagDeviceId) continue;
    const char* text = StsNodeText(child);
    if (!text) return kStsInvalidArg;
    if (child->tag == kStsTagPjlText) {
      // Syntax errors stop the parse; what was read before them stays.
      StsParseReply(record, kStsPortTable, text);
    } else if (DWORD rc = StsParseDeviceId(text, record)) {
      return rc;
    }
  }
  // Trays 3 and 4 as one paper bank include tray 3.
  if (StsPrnInfoHasDevice(record, kStsDevTray34Bank))
    while (StsPrnInfoRemoveItem(record, "pDeviceInfo", kStsDevTray3Bank)) {
    }
  return kStsOk;
}

KVDL_EXPORT BOOL WINAPI PatSetCentroDataTo(StsNode* root, DWORD, StsPrnInfoEx* record, DWORD callTag) {
  return KvdlGuardExport(BOOL{FALSE}, [&]() -> BOOL {
    if (!root || !record || LOBYTE(callTag) != kStsCallQuery ||
        (root->tag != kStsTagReplyRoot && root->tag != kStsTagEmulUniqRoot) || record->dwVersion < kStsMinVersion)
      return StsFinish(kStsInvalidArg);
    if (DWORD rc = StsValidateReplyTree(root)) return StsFinish(rc);
    return StsFinish(StsApplyReplyTree(root, record));
  });
}

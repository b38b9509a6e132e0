// PJL status queries: the device-ID marker and the PJL text, built from the
// query flags and the record's tray list.
#include "status/sts_query.h"

#include "code64/export_guard.h"
#include "status/sts_buffer.h"

namespace {

// Inquiry lines of one input tray; unused line slots are null.
struct TrayInquiryRow {
  // Matched against the id of the record's tray items; an id without a row here, such as
  // kStsTrayUnknown, adds no line.
  WORD trayId;
  bool byDefault;  // asked when the record lists no trays
  const char* lines[4];
};

// Each tray id has one row, so a list item writes one row at most. Row order decides the order of
// the text just for the default trays; otherwise the record's list does.
const TrayInquiryRow kTrayInquiries[] = {
    {kStsTray1, true,
     {"@PJL INQUIRE INTRAY1SIZE\r\n", "@PJL INQUIRE INTRAY1QUANT\r\n", "@PJL INQUIRE INTRAY1MEDIA\r\n",
      "@PJL INQUIRE INTRAY1\r\n"}},
    {kStsTray2, true,
     {"@PJL INQUIRE INTRAY2SIZE\r\n", "@PJL INQUIRE INTRAY2QUANT\r\n", "@PJL INQUIRE INTRAY2MEDIA\r\n",
      "@PJL INQUIRE INTRAY2\r\n"}},
    {kStsTray3, false,
     {"@PJL INQUIRE INTRAY3SIZE\r\n", "@PJL INQUIRE INTRAY3QUANT\r\n", "@PJL INQUIRE INTRAY3MEDIA\r\n",
      "@PJL INQUIRE INTRAY3\r\n"}},
    {kStsTray4, false,
     {"@PJL INQUIRE INTRAY4SIZE\r\n", "@PJL INQUIRE INTRAY4QUANT\r\n", "@PJL INQUIRE INTRAY4MEDIA\r\n",
      "@PJL INQUIRE INTRAY4\r\n"}},
    {kStsTray3Lct, false,
     {"@PJL INQUIRE INTRAYLCTSIZE\r\n", "@PJL INQUIRE INTRAYLCTQUANT\r\n", "@PJL INQUIRE INTRAYLCTMEDIA\r\n",
      "@PJL INQUIRE INTRAYLCT\r\n"}},
    {kStsTrayBypass, false,
     {"@PJL INQUIRE INTRAYMSIZE\r\n", "@PJL INQUIRE INTRAYMMEDIA\r\n", "@PJL INQUIRE INTRAYMULTI\r\n", nullptr}},
};

// Stops at the first failed write and hands its code up; lines already written stay in the buffer,
// which StsBuildQueryText then drops.
DWORD WriteRow(StsBuffer* text, const TrayInquiryRow& row) {
  for (const char* line : row.lines)
    if (line)
      if (DWORD rc = StsBufferWriteText(text, line)) return rc;
  return kStsOk;
}

// The default trays depend on a null head, not on the count: a null head asks for trays 1 and 2
// (eight lines), while a list with count 0 asks for none. A list with ids 3 and 1 gives four lines
// for tray 1, then three for the bypass tray.
DWORD WriteTrayLines(StsBuffer* text, const StsPrnInfoEx* record) {
  if (!record->pTrayInfo) {
    for (const TrayInquiryRow& row : kTrayInquiries)
      if (row.byDefault)
        if (DWORD rc = WriteRow(text, row)) return rc;
    return kStsOk;
  }
  // The record's trays in list order, never beyond the list's count (the
  // record is the caller's); a tray repeated in the list repeats its lines
  // (the buffer grows as needed).
  const StsItemHeader* item = reinterpret_cast<const StsItemHeader*>(record->pTrayInfo);
  // The null test ends a list that is shorter than its count.
  for (DWORD i = 0; item && i < record->dwTrayInfoCount; ++i, item = StsNextItem(item))
    for (const TrayInquiryRow& row : kTrayInquiries)
      if (row.trayId == item->id)
        if (DWORD rc = WriteRow(text, row)) return rc;
  return kStsOk;
}

// Frames the inquiry lines between two exit sequences. The frame is written whatever the flags
// are, so asked tells the caller whether it holds a question at all.
DWORD BuildText(const StsPrnInfoEx* record, DWORD flags, StsBuffer* text, bool* asked) {
  *asked = false;
  if (DWORD rc = StsBufferWriteText(text, kStsUel)) return rc;
  if (DWORD rc = StsBufferWriteText(text, "@PJL\r\n")) return rc;
  // One CONFIG line serves all three flags, so 0x104 still writes it once.
  if (flags & (kStsQueryConfig | kStsQueryEmulations | kStsQueryDuplex)) {
    *asked = true;
    if (DWORD rc = StsBufferWriteText(text, "@PJL INFO CONFIG\r\n")) return rc;
  }
  if (flags & kStsQueryTrays) {
    *asked = true;
    if (DWORD rc = WriteTrayLines(text, record)) return rc;
  }
  if (flags & kStsQueryOutBins) {
    *asked = true;
    if (DWORD rc = StsBufferWriteText(text, "@PJL INFO OUTBINSTATUS\r\n")) return rc;
  }
  if (DWORD rc = StsBufferWriteText(text, kStsUel)) return rc;
  // Adds the NUL of the empty literal as a data byte, because a kStsTagPjlText node carries its
  // terminator within its length.
  return StsBufferWrite(text, "", 1);
}

// The tree's owner frees it; nodes and the tree itself are plain global blocks.
void FreeTree(StsNode* node) {
  // Siblings are walked in the loop and children by recursion, so the stack grows with the depth
  // of the tree, not its width.
  while (node) {
    // The sibling link lies inside the block, so it must be read before the block is freed.
    StsNode* next = node->nextSibling;
    FreeTree(node->firstChild);
    GlobalFree(node);
    node = next;
  }
}

}  // namespace

// The online, engine-status and model flags add just the marker: flags 0x2 lead to no PJL text
// node, 0xA to both marker and text. The root stays the caller's, also on failure.
DWORD StsBuildQueryText(const StsPrnInfoEx* record, DWORD flags, StsNode* root) {
  if (flags & (kStsQueryOnline | kStsQueryEngineStatus | kStsQueryModel))
    StsNodeCreate(root, kStsTagDeviceId, nullptr, 0);
  // Room for 1023 characters to start with; more lines grow it.
  StsBuffer text;
  DWORD rc = StsBufferInit(&text, 1024, 1);
  bool asked = false;
  if (rc == kStsOk) rc = BuildText(record, flags, &text, &asked);
  // The node takes its own copy of the bytes, so the buffer can be freed right after.
  if (rc == kStsOk && asked) StsNodeCreate(root, kStsTagPjlText, text.data, text.length);
  StsBufferFree(&text);
  return rc;
}

// Returns a tree that passes to the caller, or null with the reason in the last error. As just the
// low byte of callTag counts, 0x1202 is accepted like 2.
KVDL_EXPORT StsNode* WINAPI PatCreateQueryInfo(StsPrnInfoEx* record, DWORD callTag, DWORD flags) {
  return KvdlGuardExport(static_cast<StsNode*>(nullptr), [&]() -> StsNode* {
    // The null test must stay first, since the last condition reads the record.
    if (!record || LOBYTE(callTag) != kStsCallQuery || record->dwVersion < kStsMinVersion) {
      SetLastError(kStsInvalidArg);
      return nullptr;
    }
    StsNode* root = StsNodeCreate(nullptr, kStsTagQueryRoot, nullptr, 0);
    if (!root) {
      SetLastError(kStsNoMemory);
      return nullptr;
    }
    if (DWORD rc = StsBuildQueryText(record, flags, root)) {
      // Freed before the error is set, as GlobalFree may itself change the last error.
      FreeTree(root);
      SetLastError(rc);
      return nullptr;
    }
    SetLastError(kStsOk);
    return root;
  });
}

// The emulation is compared by its low word, so 0x1000F passes as 15. The text is fixed, and the
// record is tested for null but not read.
KVDL_EXPORT StsNode* WINAPI PatCreateEmulUniqQueryInfo(StsPrnInfoEx* record, DWORD callTag, DWORD emulation,
                                                      DWORD) {
  return KvdlGuardExport(static_cast<StsNode*>(nullptr), [&]() -> StsNode* {
    if (!record || LOBYTE(callTag) != kStsCallQuery || LOWORD(emulation) != kStsEmulKvdl) {
      SetLastError(kStsInvalidArg);
      return nullptr;
    }
    // The frame is spelled out because kStsUel is an array and cannot be joined to a literal;
    // sizeof counts the closing NUL.
    static constexpr char kText[] = "\x1b%-12345X@PJL\r\n@PJL INFO KVDL\r\n\x1b%-12345X";
    StsNode* root = StsNodeCreate(nullptr, kStsTagQueryRoot, nullptr, 0);
    // Without a root the second call must not run: a null parent would create a node attached to
    // nothing.
    if (!root || !StsNodeCreate(root, kStsTagPjlText, kText, sizeof kText)) {
      // The root has no child here, so freeing its one block is enough.
      if (root) GlobalFree(root);
      SetLastError(kStsNoMemory);
      return nullptr;
    }
    SetLastError(kStsOk);
    return root;
  });
}

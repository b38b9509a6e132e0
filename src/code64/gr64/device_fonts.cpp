// The device-font hooks and the text conversion of the DLL. No device font
// is offered (DEVINFO counts none and the table is never built), so the
// hooks only answer the queries that can still arrive.
#include "code64/gr64/gr_pdev.h"
#include "platform/gdi/services.h"

namespace {

// The empty kerning-pair list: one all-zero terminating pair.
const FD_KERNINGPAIR kNoKerningPairs[1] = {};

}  // namespace

// The device-font table: a count and the entries' description blocks. No
// code builds one; a table that stays null has no entry to find.
struct GrDeviceFontTable {
  ULONG count;
  void** entries;
};

void* GrGetDeviceFont(GrDeviceFontTable* table, ULONG index) {
  if (!table || index == 0 || index > table->count) return nullptr;
  return table->entries[index - 1];
}

FD_GLYPHSET* GrGetGlyphSet(GrPdev*, GrDeviceFontTable*, ULONG) { return nullptr; }

void GrFreeDeviceFontTable(GrPdev* pdev, GrDeviceFontTable* table) {
  if (pdev && table) GrPoolFree(pdev->pool, table);
}

PIFIMETRICS DrvQueryFont(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return nullptr;
  if (!GrGetDeviceFont(pdev->fontTable, face)) SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id) *id = 0;
  GrPdev* pdev = GrAcceptPdev(dhpdev);
  if (!pdev) return nullptr;
  if (mode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(kNoKerningPairs);
  if (mode == QFT_GLYPHSET) return GrGetGlyphSet(pdev, pdev->fontTable, face);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Every font's face index misses the empty table.
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  if (GrAcceptPdev(dhpdev)) SetLastError(ERROR_INVALID_PARAMETER);
  return GDI_ERROR;
}

BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ*, ULONG mode, HGLYPH*, PVOID, ULONG count) {
  if (!GrAcceptPdev(dhpdev)) return FALSE;
  if ((mode == QAW_GETWIDTHS || mode == QAW_GETEASYWIDTHS) && count == 0) return TRUE;
  SetLastError(ERROR_INVALID_PARAMETER);  // no font is in the table
  return FALSE;
}

ULONG GrUnicodeToAnsi(char* output, ULONG capacity, const WCHAR* input, ULONG inputBytes, int) {
  if (!output || !input) return 0;
  ULONG written = 0;
  for (ULONG i = 0; i < inputBytes / sizeof(WCHAR); ++i) {
    WCHAR u = input[i];
    // One character's bytes, then only when they fit whole.
    CHAR bytes[2];
    ULONG n = 0;
    if (u <= 0x80) {
      bytes[0] = static_cast<CHAR>(u);
      n = 1;
    } else {
      EngUnicodeToMultiByteN(bytes, sizeof bytes, &n, &u, sizeof u);
    }
    if (n > capacity - written) break;
    for (ULONG k = 0; k < n; ++k) output[written++] = bytes[k];
  }
  return written;
}

ULONG GrWideLength(const WCHAR* text) {
  ULONG n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

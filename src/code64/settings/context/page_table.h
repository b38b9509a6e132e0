// Rows of the property sheets' page table as the settings library reads them:
// it copies them into every context and finds pages and controls by id, name
// and symbol. The property-sheet engine fills the run-time fields.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct SettingsItem;

// One control of a page.
struct ControlEntry {
  std::uint16_t symbol;  // symbol number; its symbol row names the bound item
  std::uint16_t controlId;
  std::uint16_t controlType;
  std::uint16_t helpId;
  std::uint16_t tipStringId;
  std::uint16_t infoMessageId;
  std::uint16_t buddyId;
  std::uint16_t eventCode;
  const void* node;     // run time: the model node of the bound item
  SettingsItem* item;   // run time: the bound item of the context
  void* savedWndProc;   // run time
  const void* extra;    // type-specific extra data
  std::uint32_t flags;
  std::uint16_t state;  // run time
  HWND hwnd;            // run time
  std::uint32_t lockFlags;  // run time
  std::uint16_t adminLockMessageId;
  std::uint16_t adminLockItem;
};

// One page or dialog.
struct PageDescriptor {
  std::uint16_t pageId;
  std::uint16_t symbol;  // KPD_IDD_ symbol number
  std::uint32_t flags;   // page kind bits
  const char* name;
  std::uint32_t helpId;
  ControlEntry* controls;
  std::int16_t controlCount;
  HWND hwnd;             // run time
  std::uint32_t modal;   // run time
};

// Page kind bits of PageDescriptor::flags.
enum PageKind : std::uint32_t {
  kPageDocumentSheet = 0x1,
  kPageDeviceSheet = 0x2,
  kPageSubDialog = 0x4,
  kPageDetail = 0x10,
  kPageUserSettings = 0x20,
};

struct PageTable {
  std::int16_t count;
  PageDescriptor* rows;
};

inline constexpr std::int16_t kPageCount = 79;

// The template's page table, generated from the property sheets' page
// sources. Its rows are read-only; a context that shows pages gets writable
// copies (CtxCreate).
PageTable* CtxGetTemplatePages();

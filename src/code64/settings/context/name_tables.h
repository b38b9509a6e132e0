// The name tables of the settings library: symbols, value names, display
// strings and messages, shared read-only by every context.
//
// Naming scheme (the model description files name items and values with it):
// - Item symbols: "KPD_" + the field name without its "dm", "kdm" or "wdm"
//   prefix ("KPD_PaperSize" for dmPaperSize, "KPD_Tray1Paper"). When a
//   lower item id already has that name, the item keeps its whole field name
//   ("KPD_kdmMediaType" beside "KPD_MediaType" of dmMediaType). Items 704 to
//   722 are "KPD_" + their kdm name ("KPD_kdmRidIzedir"). The 41 computed items
//   that rules can name carry their fixed names and numbers ("KPD_SameSizeTray1",
//   143). Items marked without symbol, the other computed items and the
//   control-value items 1544 to 1560 have none (symbol number 0).
// - Symbol numbers: computed items their fixed numbers; messages their message
//   id (372 to 412); pages 413 to 491 in page-table order; message-box buttons
//   their answer (IDOKBUTTON 1 ... IDHELPBUTTON 9); every other item, in id
//   order, the next free number from 10 on, skipping the numbers above and
//   372 to 491 (so they run 10 to 371, then from 492). Two rule symbols that
//   name no item follow the last item symbol: KPD_ConditionOption (642), whose
//   rules answer the conditions of settings files, and KPD_ConvertDevmode
//   (643), whose consequences convert old settings one version step.
// - Control symbols: one row per control of the page sources (radio buttons
//   of one setting share a KPD_RADIOLIST_ row), naming the item the control
//   shows or none; numbered from 644 on, the rows 644 to 657 keeping their
//   earlier numbers. The generator adds them and the by-name index.
// - Value names: "KDM" + the item's symbol name without "KPD_", in capitals,
//   + "_" + the stored value in decimal ("KDMPAPERSIZE_9" is dmPaperSize 9);
//   a pair of a second value list that differs from the first list adds
//   "_ALT" ("KDMNUPTYPE_33_ALT"). Pairs that are not offered have no name.
//   Named values of the driver's own take precedence: KDMRIDIZEDIR_OFF
//   (kdmRidIzedir 0), KDMCALLSRC_APPL (kdmCallSrc 0), KDMLANG_CZECH
//   (kdmLanguageID 2).
// - Display strings: the value name with "IDS_" in place of "KDM"
//   ("IDS_PAPERSIZE_9"); one row per named value-map pair, value id = string id.
//   Before them, the pictures a model's picture nodes list: "IDB_" rows with
//   item id 0, the picture id as value id and no stored value (isValue 0).
// - Messages: "KPD_Msg" + message id + "Message" ("KPD_Msg372Message"). A
//   message's text string comes from a block of its own (17000 + message id
//   - 372), apart from the nine messages that carry the string ids the pages
//   and the settings API test (name_table_data.cpp lists them); strings 372
//   to 377 are captions and filter names, never message texts.
#pragma once
#include <cstdint>

#include "code64/settings/context/page_table.h"

struct SymbolRow {
  std::uint16_t itemId;  // 0 for pages, messages and buttons
  std::uint16_t number;  // unique
  std::uint32_t zero;
  const char* name;
};

struct ValueNameRow {
  std::int16_t itemId;
  std::uint16_t symbol;   // the item's symbol number
  std::uint16_t valueId;  // or resource id when itemId is 0
  std::uint16_t zero;
  std::uint32_t isValue;  // 1: names a value of an item
  std::uint32_t zero2;
  const char* name;
  std::uint64_t value;  // the stored value the name stands for
};

struct MessageRow {
  std::uint16_t id;        // 372 to 412
  std::uint16_t stringId;  // text string id
  std::uint16_t captionId;  // 0: the printer name
  std::uint16_t zero;
  const char* name;
  std::uint64_t zero2;
};

// Table headers. Rows of SymbolTable are sorted by number, rows of
// ValueNameTable by item id; byName lists row indexes in bytewise name order.
struct SymbolTable {
  std::uint64_t count;
  const SymbolRow* rows;
  const std::uint16_t* byName;
};
struct ValueNameTable {
  std::uint64_t count;
  const ValueNameRow* rows;
  const std::uint16_t* byName;
};
struct MessageTable {
  std::uint64_t count;
  const MessageRow* rows;
};

inline constexpr std::uint64_t kMessageCount = 41;

const SymbolTable* TblGetSymbols();
const ValueNameTable* TblGetValueNames();
const ValueNameTable* TblGetDisplayStrings();
const MessageTable* TblGetMessages();

// Lookups in the symbol, value-name, display-string, page, control and message
// tables. Symbol, value and message lookups always search the template's
// shared tables; page and control lookups search the context's page table.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "code64/settings/context/settings_context.h"

SettingsItem* CtxFindItemBySymbol(SettingsContext* ctx, std::uint16_t symbol);
const SymbolRow* CtxFindSymbol(std::uint16_t symbol);
const SymbolRow* CtxFindSymbolByName(const char* name);

// First value-name row with both ids equal, else the first display-string row.
const ValueNameRow* CtxFindValueSymbol(std::int16_t itemId, std::uint16_t valueId);
// Value-name table first, then the display-string table; exact names.
const ValueNameRow* CtxFindValueSymbolByName(const char* name);

PageDescriptor* CtxFindPage(SettingsContext* ctx, std::int16_t pageId);
// A null context searches the template's page table.
PageDescriptor* CtxFindPageByName(SettingsContext* ctx, const char* name);
ControlEntry* CtxGetPageControl(PageDescriptor* page, int index);
// With a null page every page of the context is searched in page order.
ControlEntry* CtxFindControlById(SettingsContext* ctx, PageDescriptor* page, std::int16_t controlId);
ControlEntry* CtxFindControlBySymbol(SettingsContext* ctx, PageDescriptor* page, std::int16_t symbol);
// A fixed set of control ids with the places the template's pages hold them
// at (page row and control row, each id's places in page order): found once
// for a set asked about on every value change.
struct CtxControlPlace {
  std::int16_t page;
  std::int16_t index;
  std::uint16_t controlId;
};
struct CtxControlSet {
  std::vector<std::uint16_t> ids;
  std::vector<CtxControlPlace> places;
  std::int16_t pageCount = 0;  // the template's page count
};
CtxControlSet CtxPlaceControls(std::span<const std::uint16_t> controlIds);
// Whether a control with one of the set's ids, on any page, is one that
// CtxFindControlBySymbol matches for the symbol: a quick test before a
// search of every page for the symbol's first control. Pages laid out as
// the template's are asked at the set's places only.
bool CtxControlWithIdShowsSymbol(SettingsContext* ctx, const CtxControlSet& set, std::int16_t symbol);
ControlEntry* CtxFindControlByName(SettingsContext* ctx, PageDescriptor* page, const char* name);

int CtxCountMessages(SettingsContext* ctx);
const MessageRow* CtxGetMessage(SettingsContext* ctx, int index);
const MessageRow* CtxFindMessage(SettingsContext* ctx, std::uint16_t messageId);
const MessageRow* CtxFindMessageByName(SettingsContext* ctx, const char* name);

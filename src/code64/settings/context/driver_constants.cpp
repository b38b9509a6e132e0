// The driver constants of this build, the model list, and the template
// context every settings context is copied from.
#include <iterator>
#include <mutex>

#include "code64/settings/context/item_tables.h"
#include "code64/settings/context/name_tables.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_context.h"

namespace {

// The printer-driver names that share this build; none carries model flags.
constexpr ModelEntry kModelRows[] = {
    {u"TARVO KVDL P5200", 0, 0},  {u"TARVO KVDL P5200N", 0, 0}, {u"TARVO KVDL P6200", 0, 0},
    {u"TARVO KVDL P6200N", 0, 0}, {u"TARVO KVDL P7200", 0, 0},  {u"TARVO KVDL P7200N", 0, 0},
};
constexpr ModelList kModelList{6, kModelRows};

// Each slot with what it holds: a number, a wide text or the model list.
// Text reads answer only for text slots, so a number is never handed out as
// an address.
enum class SlotKind : std::uint8_t { Number, Text, Models };
struct SlotDef {
  SlotKind kind;
  DriverConstantSlot value;
};
constexpr SlotDef N(std::uint64_t v) { return {SlotKind::Number, DriverConstantSlot{.number = v}}; }
constexpr SlotDef T(const WCHAR* t) { return {SlotKind::Text, DriverConstantSlot{.text = t}}; }

constexpr SlotDef kSlotDefs[] = {
    N(0x401), N(0x400), T(u"QX36M754.ini"), T(u"QX36L790.DLL"), N(0x7F03),  // 0-4
    N(999), N(1), N(4), N(90), N(600), N(0),                                // 5-10
    N(1), N(9), N(0), N(0), N(100), N(1), N(7), N(600), N(2), N(1), N(600), N(3), N(0),  // 11-23
    T(u"A4"), N(1), N(1), N(1), N(1),                                       // 24-28
    N(1), N(1000), N(1), N(999),                                            // 29-32
    N(0x76697270), N(0), N(322), N(157), N(1), N(600), N(600),              // 33-39
    N(1), N(1), N(1), N(1), N(0), N(16), N(32),                             // 40-46
    T(u"01.00"), T(u"01.00"), T(u"US"), T(u""), T(u"QX36M759.ini"),         // 47-51
    T(u"QX44L704.dll"), T(u"kvdlexc.DLL"), N(0), T(u"stsdat64.dll"), T(u""),  // 52-56
    T(u"7.62"), N(322), N(4250), N(14412), N(6992), N(59526),               // 57-62
    T(u"QXINST.INI"), {SlotKind::Models, DriverConstantSlot{.models = &kModelList}},  // 63-64
};
static_assert(std::size(kSlotDefs) == kDriverConstantCount);

constexpr DriverConstants MakeConstants() {
  DriverConstants c{};
  for (int i = 0; i < kDriverConstantCount; ++i) c.slot[i] = kSlotDefs[i].value;
  return c;
}
constexpr DriverConstants kDriverConstants = MakeConstants();

// The template's all-zero block and work-area image: a copy reads zero for
// every item until its own block is installed.
alignas(8) const BYTE kZeroBlock[kSettingsBlockSize] = {};
const SettingsWorkArea kZeroWorkArea = {};

const DriverConstants* ConstantsOf(const SettingsContext* ctx) {
  return ctx != nullptr && ctx->constants != nullptr ? ctx->constants : &kDriverConstants;
}

}  // namespace

const DriverConstants* CtxGetTemplateConstants() { return &kDriverConstants; }

namespace {

// The template context: its item rows are the definitions copied once for
// the process (lookups on the template need per-row side records). The copy
// goes with the module: a DLL that is unloaded frees it, so loading and
// unloading a driver DLL leaves nothing behind.
struct TemplateContext {
  SettingsContext t{};
  TemplateContext() {
    t.items = CtxCopyItemTable(CtxGetItemDefs());
    t.pages = CtxGetTemplatePages();
    t.symbols = TblGetSymbols();
    t.valueNames = TblGetValueNames();
    t.displayStrings = TblGetDisplayStrings();
    t.messages = TblGetMessages();
    t.constants = const_cast<DriverConstants*>(&kDriverConstants);
    t.block = const_cast<BYTE*>(kZeroBlock);
    t.work = const_cast<SettingsWorkArea*>(&kZeroWorkArea);
  }
  ~TemplateContext() { CtxFreeItemTable(t.items); }
  TemplateContext(const TemplateContext&) = delete;
  TemplateContext& operator=(const TemplateContext&) = delete;
};

}  // namespace

const SettingsContext* CtxGetTemplate() {
  static const TemplateContext tmpl;
  return &tmpl.t;
}

std::uint64_t CtxGetConstNumber(const SettingsContext* ctx, int slot) {
  if (slot < 0 || slot >= kDriverConstantCount) return 0;
  return ConstantsOf(ctx)->slot[slot].number;
}

const WCHAR* CtxGetConstText(const SettingsContext* ctx, int slot) {
  if (slot < 0 || slot >= kDriverConstantCount || kSlotDefs[slot].kind != SlotKind::Text) return nullptr;
  return ConstantsOf(ctx)->slot[slot].text;
}

namespace {
const ModelList* ModelsOf(const SettingsContext* ctx) { return ConstantsOf(ctx)->slot[DrvConstModelList].models; }
}  // namespace

const ModelEntry* CtxFindModelEntry(const SettingsContext* ctx, const WCHAR* driverName) {
  const ModelList* list = ModelsOf(ctx);
  if (list == nullptr || driverName == nullptr) return nullptr;
  for (int i = 0; i < list->count; ++i) {
    const WCHAR* a = list->rows[i].driverName;
    const WCHAR* b = driverName;
    while (*a != 0 && *a == *b) ++a, ++b;
    if (*a == *b) return &list->rows[i];
  }
  return nullptr;
}

int CtxCountModels(const SettingsContext* ctx) {
  const ModelList* list = ModelsOf(ctx);
  return list != nullptr ? list->count : 0;
}

const ModelEntry* CtxGetModelEntry(const SettingsContext* ctx, int index) {
  const ModelList* list = ModelsOf(ctx);
  if (list == nullptr || index < 0 || index >= list->count) return nullptr;
  return &list->rows[index];
}

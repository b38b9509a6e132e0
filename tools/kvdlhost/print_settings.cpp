// Driver items set by field name for kvdlhost print (see print_settings.h).
#include "print_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "code64/settings/context/secret_items.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/jobsettings/devmode_merge.h"
#include "code64/settings/jobsettings/lock_data.h"
#include "code64/settings/jobsettings/value_checks.h"
#include "code64/settings/model/model_readers.h"
#include "code64/settings/model/rule_evaluator.h"
#include "host.h"
#include "printer_context.h"
#include "platform/player/script.h"
#include "platform/win32.h"

namespace kvdlhost {
namespace {

// The graphics DLL's document start merges the job's DEVMODE whole with
// the image-form step, which also runs the lock and rule steps: the values
// the job is printed with are read back the same way.
constexpr std::uint32_t kReadBackFlags = DmMergeTake | DmMergeImageForm;

// The lock bits of the device record, each named as kvdlhost locks names it.
constexpr std::uint16_t kLockBitFirst = 10419, kLockBitLast = 10426;

// The value id that ends a value map.
constexpr std::uint16_t kValueIdEnd = 0;
// At most this many of a value map's values are named in a message.
constexpr int kMaxNamedValues = 24;

// The item of a field name: ids 1-1560 and 10001-10434.
SettingsItem* FindItemByName(SettingsContext* ctx, const std::u16string& name) {
  for (std::uint32_t id = 1; id <= 10434; id = id == 1560 ? 10001 : id + 1) {
    const WCHAR* n = CtxGetItemName(ctx, static_cast<std::uint16_t>(id));
    if (n && name == n) return CtxFindItem(ctx, static_cast<std::uint16_t>(id));
  }
  return nullptr;
}

std::string ItemName(const SettingsItem* item) { return plat::ToUtf8(item->side->name); }

// A decimal or 0x hex number; false for anything else or above 64 bits.
bool ParseNumber(const std::string& text, long long& out) {
  if (text.empty() || text.size() > 24) return false;
  errno = 0;
  char* end = nullptr;
  out = std::strtoll(text.c_str(), &end, 0);
  return errno == 0 && end && *end == '\0';
}

// The range a number kind holds.
bool KindRange(ValueKind kind, long long& lo, long long& hi) {
  switch (kind) {
    case ValueKind::Signed8: lo = INT8_MIN, hi = INT8_MAX; return true;
    case ValueKind::Signed16: lo = INT16_MIN, hi = INT16_MAX; return true;
    case ValueKind::Word32: lo = INT32_MIN, hi = UINT32_MAX; return true;
    case ValueKind::Unsigned8: lo = 0, hi = UINT8_MAX; return true;
    case ValueKind::Unsigned16: lo = 0, hi = UINT16_MAX; return true;
    case ValueKind::Unsigned32: lo = 0, hi = UINT32_MAX; return true;
    default:
      if (!IsBitKind(kind)) return false;
      lo = 0, hi = 1;
      return true;
  }
}

// Whether a setting can give the item a value: a text or a number of the
// DEVMODE, not secret.
bool Settable(const SettingsItem* item) {
  if (CtxIsSecretItem(item->id) || ItemTypePart(item->type) != ItemPart::Devmode) return false;
  long long lo = 0, hi = 0;
  ValueKind kind = ItemTypeKind(item->type);
  return IsTextKind(kind) || KindRange(kind, lo, hi);
}

// The values the item's value map offers (its first list), for a message.
std::string OfferedValues(const SettingsItem* item) {
  std::string values;
  int named = 0;
  for (const ValueMapPair* p = item->side->valueMap; p->id != kValueIdEnd; ++p) {
    if (p->id == kValueNotOffered) continue;
    if (++named > kMaxNamedValues) return values + " ...";
    values += (values.empty() ? "" : " ") + std::to_string(p->value);
  }
  return values;
}

// How a person finds the names a setting takes.
std::string NamesHint(const std::string& printer) {
  return "kvdlhost print " + printer + " --set list shows the names";
}

// Sets one item; an empty result on success, else why not.
std::string SetItem(SettingsContext* ctx, const std::string& printer, const plat::player::SettingValue& s) {
  SettingsItem* item = FindItemByName(ctx, plat::FromUtf8(s.name));
  if (!item) {
    // A model symbol names the item a setting takes.
    std::string why = "no item is named " + s.name;
    const SymbolRow* symbol = CtxFindSymbolByName(s.name.c_str());
    const SettingsItem* named = symbol && symbol->itemId ? CtxFindItem(ctx, symbol->itemId) : nullptr;
    if (named && named->side && named->side->name)
      why += " (" + s.name + " is the model's symbol of item " + ItemName(named) + ")";
    return why + "; " + NamesHint(printer);
  }
  if (CtxIsSecretItem(item->id)) return "item " + s.name + " is secret and cannot be set here";
  if (ItemTypePart(item->type) != ItemPart::Devmode) return "item " + s.name + " is not kept in the DEVMODE";
  ValueKind kind = ItemTypeKind(item->type);
  if (IsTextKind(kind)) {
    std::u16string text = plat::FromUtf8(s.value);
    if ((text.size() + 1) * (IsNarrowTextKind(kind) ? 1 : 2) > ItemTypeSize(item->type))
      return "value '" + s.value + "' is too long for item " + s.name;
    if (!CtxSetItemText(ctx, item, text.c_str())) return "item " + s.name + " has no storage";
    return "";
  }
  long long lo = 0, hi = 0, value = 0;
  if (!KindRange(kind, lo, hi)) return "item " + s.name + " does not take a value";
  if (!ParseNumber(s.value, value)) return "value '" + s.value + "' of item " + s.name + " is not a number";
  if (value < lo || value > hi)
    return "value " + s.value + " is outside the range of item " + s.name + " (" + std::to_string(lo) + " to " +
           std::to_string(hi) + ")";
  std::uint64_t stored = static_cast<std::uint64_t>(value) & (hi > INT32_MAX ? 0xFFFFFFFFu : ~std::uint64_t{0});
  if (item->side && item->side->valueMap && !CtxIsValueMapped(ctx, item, stored))
    return "value " + s.value + " is outside the value map of item " + s.name + " (its values: " +
           OfferedValues(item) + ")";
  if (!CtxGetItemAddress(ctx, item)) return "item " + s.name + " has no storage in the DEVMODE";
  CtxWriteItemValue(ctx, item, stored);
  return "";
}

// An item's value as it compares: the text of a text item, else the number.
std::string Compared(SettingsContext* ctx, const SettingsItem* item) {
  if (IsTextKind(ItemTypeKind(item->type))) return ItemValueText(ctx, item);
  return std::to_string(CtxReadItemValue(ctx, item));
}

// The whole settings block (DEVMODE, device and work records): every trial
// below starts from the same state.
using Snapshot = std::vector<BYTE>;
Snapshot Take(SettingsContext* ctx) { return Snapshot(ctx->block, ctx->block + kSettingsBlockSize); }
void Put(SettingsContext* ctx, const Snapshot& s) { std::memcpy(ctx->block, s.data(), s.size()); }
// The DEVMODE a context hands out: its own, secret items cleared.
std::vector<BYTE> HandedOut(SettingsContext* ctx) {
  std::vector<BYTE> dm(ctx->block, ctx->block + kDmTotalSize);
  CtxClearSecretItems(ctx, dm.data(), dm.size());
  return dm;
}
bool Merge(SettingsContext* ctx, const std::vector<BYTE>& dm, std::uint32_t flags) {
  return DmMergePrivateSized(ctx, dm.data(), dm.size(), flags) != 0;
}

// Why the read-back replaced an item's value, found by trials from the
// settings as set (own) with the DEVMODE handed out (out): the model's
// verdict on the value, the administrator's locks, the public fields the
// merge applies, the rules' consequences.
class Replacement {
 public:
  Replacement(SettingsContext* ctx, const Snapshot& own, const std::vector<BYTE>& out)
      : ctx_(ctx), own_(own), out_(out) {}

  std::string Why(SettingsItem* item, const std::string& asked) {
    Put(ctx_, own_);
    const std::string want = Compared(ctx_, item);  // as set, before the merge
    auto holds = [&](const std::function<void()>& step) {
      Put(ctx_, own_);
      step();
      return Compared(ctx_, item) == want;
    };
    const auto id = static_cast<std::uint16_t>(item->id);
    // The model's verdict where the merge judged the value.
    Merge(ctx_, out_, kReadBackFlags);
    if (!IsTextKind(ItemTypeKind(item->type))) {
      const auto value = static_cast<std::uint32_t>(std::stoull(want));
      const int verdict = DmCheckValue(item, id, value, ctx_);
      if (verdict == DmVerdictNotAllowed) return "the printer's model does not offer " + asked + " for it";
      if (verdict == DmVerdictDisabled)
        return "a rule of the printer's model disables " + asked + " with these settings";
    }
    auto enforce = [&] { LockEnforceLockedValues(ctx_->printer, ctx_); };
    if (!holds(enforce)) return LockWhy(item, want, enforce);
    if (std::string field = FieldWhy(item, holds); !field.empty()) return field;
    if (holds([&] { Merge(ctx_, out_, DmMergeTake); })) return RuleWhy(item, want);
    return "the DEVMODE merge sets it";
  }

 private:
  // The lock that holds the item: each set lock alone.
  std::string LockWhy(SettingsItem* item, const std::string& want, const std::function<void()>& enforce) {
    for (std::uint16_t bit = kLockBitFirst; bit <= kLockBitLast; ++bit) {
      const char* name = LockName(bit);
      Put(ctx_, own_);
      if (!name || CtxGetItemValue(ctx_, bit) == 0) continue;
      for (std::uint16_t other = kLockBitFirst; other <= kLockBitLast; ++other)
        if (other != bit) CtxSetItemValue(ctx_, other, 0);
      enforce();
      if (Compared(ctx_, item) != want) return std::string("the administrator's ") + name + " lock holds it";
    }
    return "an administrator's lock holds it";
  }

  // The public field whose value the merge applies over the item: the
  // merge without that field keeps the item.
  std::string FieldWhy(SettingsItem* item, const std::function<bool(const std::function<void()>&)>& holds) {
    DWORD fields = 0;
    std::memcpy(&fields, out_.data() + offsetof(DEVMODEW, dmFields), sizeof fields);
    for (DWORD bit = 1; bit != 0; bit <<= 1) {
      const char* name = plat::player::DevmodeFieldName(bit);
      if (!(fields & bit) || !name || ItemName(item) == name) continue;
      std::vector<BYTE> without = out_;
      const DWORD rest = fields & ~bit;
      std::memcpy(without.data() + offsetof(DEVMODEW, dmFields), &rest, sizeof rest);
      if (!holds([&] { Merge(ctx_, without, kReadBackFlags); })) continue;
      Put(ctx_, own_);
      SettingsItem* field = FindItemByName(ctx_, plat::FromUtf8(name));
      std::string value = field ? " " + ItemValueText(ctx_, field) : "";
      return std::string("the DEVMODE's ") + name + value + " sets it (the merge applies the public field over it)";
    }
    return "";
  }

  // The rule whose consequences replace the item, each model node's alone
  // after the merge without the rule steps.
  std::string RuleWhy(SettingsItem* item, const std::string& want) {
    Put(ctx_, own_);
    Merge(ctx_, out_, DmMergeTake);
    const Snapshot merged = Take(ctx_);
    for (const ItemNode* node = MdlFirstNode(ctx_); node; node = MdlNodeNext(node)) {
      if (!MdlNodeRule(node)) continue;
      Put(ctx_, merged);
      RuleApply(node, ctx_);
      if (Compared(ctx_, item) == want) continue;
      const SymbolRow* symbol = CtxFindSymbol(static_cast<std::uint16_t>(MdlNodeSymbol(node)));
      return std::string("a rule of the printer's model sets it (the consequences of ") +
             (symbol ? symbol->name : "an item") + ")";
    }
    return "the rules of the printer's model set it";
  }

  SettingsContext* ctx_;
  const Snapshot& own_;
  const std::vector<BYTE>& out_;
};

// The items whose commands the printer model's command groups send (the
// job's PJL) with the context's values, each as "NAME VALUE", in order:
// a conditional block sends its entries when its condition holds, else its
// else entries.
void SentItems(SettingsContext* ctx, const CommandEntry* entry, std::vector<std::string>& sent) {
  for (MdlCommandEntryView v{}; entry && MdlReadCommandEntry(entry, &v); entry = v.next) {
    const SettingsItem* item = v.kind == CommandEntryKind::Item ? CtxFindItemBySymbol(ctx, v.symbol) : nullptr;
    if (item && item->side && item->side->name && !CtxIsSecretItem(item->id))
      sent.push_back(ItemName(item) + " " + ItemValueText(ctx, item));
    MdlCommandBlockView block{};
    if (v.kind == CommandEntryKind::Nested && MdlReadCommandBlock(v.block, &block))
      SentItems(ctx, !block.condition || RuleEvaluate(block.condition, ctx) ? block.entries : block.elseEntries, sent);
  }
}
std::vector<std::string> SentItems(SettingsContext* ctx) {
  std::vector<std::string> sent;
  for (int slot = 0; slot < kCommandGroupSlots; ++slot) {
    MdlCommandBlockView group{};
    if (MdlReadCommandBlock(MdlGetCommandGroup(ctx, static_cast<CommandGroupSlot>(slot)), &group))
      SentItems(ctx, group.entries, sent);
  }
  return sent;
}

// What differs between two lists of sent items: "NAME VALUE" entries one
// list has and the other lacks, as "NAME OLD -> NEW" ("not sent" where an
// item has no entry).
std::vector<std::string> SentChanges(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  auto name = [](const std::string& e) { return e.substr(0, e.find(' ')); };
  auto value = [&](const std::vector<std::string>& list, const std::string& n) {
    std::string values;
    std::vector<std::string> seen;
    for (const std::string& e : list) {
      if (name(e) != n || std::find(seen.begin(), seen.end(), e) != seen.end()) continue;
      seen.push_back(e);
      values += (values.empty() ? "" : ",") + e.substr(n.size() + 1);
    }
    return values.empty() ? std::string("(not sent)") : values;
  };
  std::vector<std::string> changes, seen;
  for (const auto* list : {&before, &after}) {
    for (const std::string& e : *list) {
      const std::string n = name(e);
      if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
      seen.push_back(n);
      const std::string old = value(before, n), now = value(after, n);
      if (old != now) changes.push_back(n + " " + old + " -> " + now);
    }
  }
  return changes;
}

}  // namespace

bool ApplyPrintSettings(const std::string& printer, std::vector<BYTE>& devmode,
                        const std::vector<plat::player::SettingValue>& settings, SettingsApplied& applied,
                        std::string& error) {
  std::vector<BYTE> result;
  int rc = WithSettings(printer, PRINTER_ACCESS_USE, CallerKindDocNoUi, [&](SettingsContext* ctx, HANDLE) {
    if (!devmode.empty() && !DmMergePrivateSized(ctx, devmode.data(), devmode.size(), DmMergeTake)) {
      error = "the DEVMODE cannot be merged into the settings of " + printer;
      return kFailed;
    }
    // The items the commands send without the settings, as the driver
    // reads them.
    const Snapshot before = Take(ctx);
    if (!Merge(ctx, HandedOut(ctx), kReadBackFlags)) {
      error = "the DEVMODE cannot be read back";
      return kFailed;
    }
    const std::vector<std::string> plain = SentItems(ctx);
    Put(ctx, before);

    for (const auto& s : settings) {
      error = SetItem(ctx, printer, s);
      if (!error.empty()) return kFailed;
    }
    // The DEVMODE as it leaves the library: secret items cleared.
    const Snapshot own = Take(ctx);
    result = HandedOut(ctx);
    // Each item once, at its last setting, with the value it then holds.
    std::vector<std::pair<SettingsItem*, std::size_t>> set;
    for (std::size_t i = 0; i < settings.size(); ++i) {
      bool later = false;
      for (std::size_t j = i + 1; j < settings.size(); ++j) later = later || settings[j].name == settings[i].name;
      if (!later) set.push_back({FindItemByName(ctx, plat::FromUtf8(settings[i].name)), i});
    }
    std::vector<std::string> asked;
    for (const auto& [item, i] : set) asked.push_back(Compared(ctx, item));
    // Read back from that DEVMODE, as the graphics DLL reads it.
    if (!Merge(ctx, result, kReadBackFlags)) {
      error = "the DEVMODE cannot be read back";
      return kFailed;
    }
    applied = {};
    applied.commandChanges = SentChanges(plain, SentItems(ctx));
    std::vector<std::size_t> replaced;
    for (std::size_t k = 0; k < set.size(); ++k) {
      const auto& [item, i] = set[k];
      applied.items.push_back({settings[i].name, settings[i].value, ItemValueText(ctx, item), ""});
      if (Compared(ctx, item) != asked[k]) replaced.push_back(k);
    }
    // Why each replaced value was replaced; the trials change the context,
    // which is released after.
    Replacement replacement(ctx, own, result);
    for (std::size_t k : replaced) applied.items[k].why = replacement.Why(set[k].first, settings[set[k].second].value);
    return kOk;
  });
  if (rc != kOk) {
    if (error.empty()) error = "the settings of " + printer + " cannot be opened";
    return false;
  }
  devmode = std::move(result);
  return true;
}

int ListSettingNames(const std::string& printer) {
  return WithSettings(printer, PRINTER_ACCESS_USE, CallerKindDocNoUi, [&](SettingsContext* ctx, HANDLE) {
    int listed = 0;
    for (int row = 0; row < ctx->items->count; ++row) {
      SettingsItem* item = &ctx->items->rows[row];
      if (!item->side || !item->side->name || !Settable(item)) continue;
      const SymbolRow* symbol = item->symbol ? CtxFindSymbol(static_cast<std::uint16_t>(item->symbol)) : nullptr;
      std::string model = "(no model item)";
      if (symbol) {
        model = symbol->name;
        if (!MdlFindItemNode(static_cast<std::uint16_t>(item->id), ctx)) model += " (not in this printer's model)";
      }
      std::printf("%-32s %s\n", ItemName(item).c_str(), model.c_str());
      ++listed;
    }
    std::printf("%d items a setting takes, by field name, with the model item each belongs to\n", listed);
    return kOk;
  });
}

}  // namespace kvdlhost

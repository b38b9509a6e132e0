// The secret items kept out of a copy of the settings block: every field of
// a secret item within the copy's size is zeroed and no other byte, both for
// a context's copy of the static item table and for a table made from other
// rows.
#include "code64/settings/context/secret_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "code64/settings/context/item_tables.h"
#include "item_context.h"

namespace kvdltest {
namespace {

constexpr BYTE kFill = 0xA5;
constexpr std::uint64_t kSecretIds[] = {207, 208, 610, 682, 1113, 1114, 1115, 1116};

// The bytes of the copy that the secret items of the table own, each field
// cut at the copy's size.
std::vector<bool> SecretBytes(SettingsContext* ctx, std::size_t size) {
  std::vector<bool> secret(size, false);
  for (int row = 0; row < ctx->items->count; ++row) {
    const SettingsItem* item = &ctx->items->rows[row];
    bool listed = false;
    for (std::uint64_t id : kSecretIds) listed = listed || item->id == id;
    if (!listed) continue;
    const BYTE* live = CtxGetItemAddress(ctx, item);
    if (live == nullptr) continue;
    const auto at = static_cast<std::size_t>(live - ctx->block);
    for (std::size_t i = at; i < at + ItemTypeSize(item->type) && i < size; ++i) secret[i] = true;
  }
  return secret;
}

// Each byte of the copy after the clearing: zero where a secret item lies,
// the fill everywhere else. The first wrong bytes are named.
void ExpectOnlySecretsCleared(SettingsContext* ctx, std::size_t size, const char* what) {
  std::vector<BYTE> copy(kSettingsBlockSize, kFill);
  CtxClearSecretItems(ctx, copy.data(), size);
  const std::vector<bool> secret = SecretBytes(ctx, size);
  std::string wrong;
  int cleared = 0;
  for (std::size_t i = 0; i < copy.size(); ++i) {
    const BYTE want = i < size && secret[i] ? 0 : kFill;
    cleared += want == 0 ? 1 : 0;
    if (copy[i] != want && wrong.size() < 200) {
      char line[48];
      std::snprintf(line, sizeof line, " [%zu]=%02X want %02X", i, copy[i], want);
      wrong += line;
    }
  }
  EXPECT_TRUE(wrong.empty()) << what << ":" << wrong;
  EXPECT_GT(cleared, 0) << what << ": no secret field lies in the copy";
}

TEST(SecretItems, EverySecretFieldOfTheCopyIsZeroedAndNothingElse) {
  ItemContext item;
  SettingsContext* ctx = item.get();
  // Every id of the list is a secret item and has a row in the table.
  for (std::uint64_t id : kSecretIds) {
    EXPECT_TRUE(CtxIsSecretItem(id)) << id;
    EXPECT_NE(CtxFindItem(ctx, static_cast<std::uint16_t>(id)), nullptr) << id;
  }
  // Whole copies, the DEVMODE, and copies cut one byte into each secret
  // field.
  std::vector<std::size_t> sizes = {kSettingsBlockSize, kDmTotalSize};
  for (std::uint64_t id : kSecretIds) {
    const SettingsItem* secret = CtxFindItem(ctx, static_cast<std::uint16_t>(id));
    const BYTE* live = secret != nullptr ? CtxGetItemAddress(ctx, secret) : nullptr;
    if (live != nullptr) sizes.push_back(static_cast<std::size_t>(live - ctx->block) + 1);
  }
  for (std::size_t size : sizes) {
    ExpectOnlySecretsCleared(ctx, size, ("the context's table, size " + std::to_string(size)).c_str());
  }
}

// A table made from other rows than the static table's (here its rows with
// every second row left out, so the secret items sit at other rows) is
// cleared by its own rows.
TEST(SecretItems, ATableOfOtherRowsIsClearedByItsOwnRows) {
  const ItemDefTable* defs = CtxGetItemDefs();
  for (int skip : {0, 1}) {
    std::vector<SettingsItemDef> rows;
    for (int row = 0; row < defs->count; ++row) {
      const bool secret = CtxIsSecretItem(defs->rows[row].id);
      if (secret || row % 2 == skip) rows.push_back(defs->rows[row]);
    }
    const ItemDefTable own{static_cast<std::int16_t>(rows.size()), rows.data()};
    ItemContext item;
    SettingsContext* ctx = item.get();
    ItemTable* staticCopy = ctx->items;
    ctx->items = CtxCopyItemTable(&own);
    ASSERT_NE(ctx->items, nullptr);
    ExpectOnlySecretsCleared(ctx, kDmTotalSize, ("other rows, skip " + std::to_string(skip)).c_str());
    // The same rows with the static table as their claimed source, but
    // fewer of them: still cleared by its own rows.
    ctx->items->defs = defs;
    ExpectOnlySecretsCleared(ctx, kDmTotalSize, ("fewer rows, skip " + std::to_string(skip)).c_str());
    CtxFreeItemTable(ctx->items);
    ctx->items = staticCopy;
  }
}

// A buffer that held a secret is zeroed when its scope ends, on an early
// return and when an exception leaves the scope; a vector as far as it grew.
TEST(SecretWipe, ZeroesTheBufferOnEveryRoadOut) {
  char text[16];
  std::vector<BYTE> grown;
  const BYTE* grownBytes = nullptr;
  std::size_t grownSize = 0;
  auto fill = [&](bool fail) {
    CtxSecretWipe wipeText(text), wipeGrown(grown);
    std::memset(text, 'p', sizeof text);
    grown.assign(8, 0x5A);
    grown.reserve(64);
    grown.resize(4);
    grownBytes = grown.data();
    grownSize = grown.capacity();
    if (fail) throw std::runtime_error("out");
  };
  for (const bool fail : {false, true}) {
    try {
      fill(fail);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '\0')) << fail;
    ASSERT_EQ(grown.data(), grownBytes);
    ASSERT_EQ(grown.size(), grownSize);
    EXPECT_EQ(std::count(grown.begin(), grown.end(), BYTE{0}), static_cast<long>(grownSize)) << fail;
  }
}

}  // namespace
}  // namespace kvdltest

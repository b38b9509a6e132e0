// The authentication mode (status 60) through KVDLDrvSetStatus on a handle
// of the sample printer, with capability 82 answering the modes a case sets
// (the sample cannot describe the authentication settings, which have no
// symbol): only an administrator changes it; a plain user is refused with
// code 14 and nothing changes.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "api_printer_fixture.h"
#include "code64/exclude/api_tables.h"
#include "code64/settings/context/item_ids.h"
#include "code64/settings/context/settings_block.h"
#include "code64/settings/context/settings_items.h"
#include "platform/text/facts.h"

namespace kvdltest {
namespace {

constexpr std::uint32_t kStatusAuthMode = 60, kCapsAuthentication = 82;
constexpr std::uint16_t kAuthMode = 10354, kAuthSecureMode = 10355;

// How many modes capability 82 answers; the tests set it.
std::int32_t g_modes = 2;
std::int32_t Modes(SettingsContext*, std::uint32_t, void*) { return g_modes; }

class ApiSetAccessTest : public ApiPrinterTest {
 protected:
  void SetUp() override {
    Open("Office");
    // Capability 82 answers g_modes modes (two unless a case says);
    // every item is supported at level 16.
    g_modes = 2;
    const ApiTables* shipped = ApiShippedTables();
    caps_.assign(shipped->capabilityLow, shipped->capabilityLow + shipped->capabilityLowCount);
    for (CapabilityItemRow& r : caps_)
      if (r.id == kCapsAuthentication) r = {kCapsAuthentication, 1, 1, 0, Modes};
    tables_ = *shipped;
    tables_.capabilityLow = caps_.data();
    ApiSetTables(&tables_);
    ApiSetRequestedLevel(kApiMaxLevel);
    ApiBuildSupportedBitmaps(kApiMaxLevel);
    ApiSetCurrentLevel(kApiMaxLevel);
  }
  void TearDown() override {
    plat::SetThreadIdentity(u"");
    ApiSetTables(nullptr);
    ApiPrinterTest::TearDown();
  }
  // A version-1 authentication-mode record with the mode and the network key.
  static std::array<BYTE, 44> Record(std::uint32_t mode, const char* key = "") {
    std::array<BYTE, 44> r{};
    const std::uint32_t version = 1;
    std::memcpy(r.data(), &version, 4);
    std::memcpy(r.data() + 4, &mode, 4);
    std::memcpy(r.data() + 8, key, std::strlen(key) + 1);
    return r;
  }
  std::vector<BYTE> Block() const { return std::vector<BYTE>(ctx_->block, ctx_->block + kSettingsBlockSize); }

  std::vector<CapabilityItemRow> caps_;
  ApiTables tables_{};
};

// The rights are the calling thread's: the same record is refused for the
// plain user with code 14, the settings block left as it was, and taken
// from the administrator, both modes stored. The DEVMODE's administrator
// byte set does not make a plain user one; mode 2 needs capability 82 to
// answer two modes.
TEST_F(ApiSetAccessTest, OnlyAnAdministratorChangesTheMode) {
  ASSERT_EQ(KVDLDrvGetCaps(handle_, kCapsAuthentication, nullptr), 2);
  struct Case {
    const char* user;
    std::uint32_t mode;
    std::int32_t result;
    std::int32_t error;  // the last error after a refusal
    std::uint64_t authMode, secureMode;
    std::int32_t modes = 2;   // what capability 82 answers
    bool adminByte = false;   // the DEVMODE's administrator byte set
  };
  const Case cases[] = {
      {"user", 1, -1, KvdlErrNeedsAdmin, 0, 0},
      {"user", 2, -1, KvdlErrNeedsAdmin, 0, 0},
      {"user", 1, -1, KvdlErrNeedsAdmin, 0, 0, 2, true},
      {"admin", 2, -1, KvdlErrNone, 0, 0, 1},
      {"admin", 1, 0, KvdlErrNone, 1, 0},
      {"user", 0, -1, KvdlErrNeedsAdmin, 1, 0},
      {"user", 0, -1, KvdlErrNeedsAdmin, 1, 0, 2, true},
      {"admin", 2, 0, KvdlErrNone, 1, 1},
      {"admin", 0, 0, KvdlErrNone, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " mode " + std::to_string(c.mode) + ", " + std::to_string(c.modes) +
                 " modes" + (c.adminByte ? ", administrator byte set" : ""));
    plat::SetThreadIdentity(plat::FromUtf8(c.user));
    g_modes = c.modes;
    CtxSetItemValue(ctx_, item::kdmAdmin, c.adminByte ? 1 : 0);
    const std::vector<BYTE> before = Block();
    std::array<BYTE, 44> r = Record(c.mode, "key");
    ChangedItemsBitmap bits{};
    EXPECT_EQ(KVDLDrvSetStatus(handle_, kStatusAuthMode, r.data(), bits.bits, 0), c.result);
    if (c.result == -1) {
      if (c.error != KvdlErrNone) {
        EXPECT_EQ(KVDLDrvGetLastError(handle_), c.error);
      }
      EXPECT_TRUE(Block() == before) << "a refused set changed the settings";
    }
    EXPECT_EQ(CtxGetItemValue(ctx_, kAuthMode), c.authMode);
    EXPECT_EQ(CtxGetItemValue(ctx_, kAuthSecureMode), c.secureMode);
  }
}

}  // namespace
}  // namespace kvdltest

// Reading status items through the built kvdlexc.dll, reached by name as an
// application reaches it: every status id and record version at three
// levels, the version negotiation, the last-error discipline, records that
// keep every byte their handler does not name, and the driver-information
// selectors. Each case runs in a fresh process, since the levels are
// process-wide.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "code64/exclude/kvdlexc.h"
#include "platform/win32.h"
#include "support/exc_api.h"
#include "support/set_up_host.h"
#include "support/test_machine.h"

namespace {

using StatusApi = kvdltest::ExcExports;

// The record sizes of each status item by version (index 0: versions it
// does not have are 0); a single size for unversioned items.
struct SizeRow {
  std::uint32_t id;
  std::int32_t sizes[3];
  std::int32_t levels[3];
};
constexpr SizeRow kVersioned[] = {
    {7, {32, 32, 0}, {1, 12, 0}},    {8, {32, 32, 32}, {1, 10, 12}},    {10, {392, 408, 484}, {1, 10, 14}},
    {11, {32, 32, 0}, {1, 1, 0}},    {14, {32, 32, 0}, {1, 10, 0}},     {16, {372, 412, 420}, {1, 3, 10}},
    {19, {32, 32, 0}, {1, 10, 0}},   {28, {32, 32, 32}, {1, 12, 14}},   {47, {104, 108, 0}, {8, 10, 0}},
    {56, {824, 824, 0}, {0, 11, 0}}, {67, {36, 40, 0}, {13, 15, 0}},
};
struct FixedSize {
  std::uint32_t id;
  std::int32_t size;
};
constexpr FixedSize kFixed[] = {{1, 824}, {26, 392}, {50, 300}, {55, 172}, {59, 524}, {60, 44}, {63, 56}};

const SizeRow* Versioned(std::uint32_t id) {
  for (const SizeRow& r : kVersioned)
    if (r.id == id) return &r;
  return nullptr;
}
std::int32_t RowVersion(std::uint32_t id) {
  const SizeRow* r = Versioned(id);
  if (r == nullptr) return 1;
  return r->sizes[2] != 0 ? 3 : 2;
}
// The size of the asked version at level, or -1 when the level is too low.
std::int32_t ExpectedSize(std::uint32_t id, std::uint32_t version, std::int32_t level) {
  if (const SizeRow* r = Versioned(id)) {
    const std::uint32_t v = version == 0 ? static_cast<std::uint32_t>(RowVersion(id)) : version;
    return level >= r->levels[v - 1] ? r->sizes[v - 1] : -1;
  }
  for (const FixedSize& f : kFixed)
    if (f.id == id) return f.size;
  return 32;
}

constexpr std::uint8_t kPattern = 0xA5;
constexpr std::size_t kRecordBytes = 1024;

class ApiStatusDllTest : public kvdltest::MachineTest {
 protected:
  void SetUp() override {
    std::ifstream in(std::string(KVDL_SOURCE_DIR) + "/models/KX5500AA.KPD", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    const std::string file = machine_.root() + "/Office.kpd";
    std::ofstream(file, std::ios::binary) << s.str();
    std::string out;
    ASSERT_EQ(kvdltest::SetUpHost(machine_, "--user admin printer add Office --model '" + file + "'", out), 0) << out;
    machine_.WriteFile(u"C:\\Windows\\System32\\spool\\drivers\\x64\\3\\QX36M759.ini",
                       std::string("[KVDLAPI]\r\nKVDLAPIVer=16\r\n"));
  }
};

// Every status id and version 0 to 3 at levels 5, 10 and 16: the size of the
// version, or a named failure; no byte past the size is written, and a
// record without its own version keeps the caller's 0 nowhere but offset 0.
TEST_F(ApiStatusDllTest, EveryItemAndVersionAtThreeLevels) {
  for (const std::int32_t level : {5, 10, 16}) {
    std::string failures;
    EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
      StatusApi api;
      if (!api.Load()) return false;
      const KvdlApiHandle h = api.Enable("Office", level);
      if (h == 0) return false;
      std::vector<std::uint32_t> ids;
      for (std::uint32_t id = 1; id <= 80; ++id) ids.push_back(id);
      for (std::uint32_t id = 257; id <= 270; ++id) ids.push_back(id);
      bool ok = true;
      for (const std::uint32_t id : ids) {
        for (std::uint32_t version = 0; version <= 3; ++version) {
          std::vector<std::uint8_t> record(kRecordBytes, kPattern);
          const std::int32_t before = api.lastError(h);
          const std::int32_t result = api.get(h, id, record.data(), version);
          const std::int32_t code = api.lastError(h);
          const std::int32_t sizeOnly = api.get(h, id, nullptr, version);
          const char* why = nullptr;
          std::uint32_t written = 0;
          std::memcpy(&written, record.data(), 4);
          const std::uint32_t expect = version == 0 ? static_cast<std::uint32_t>(RowVersion(id)) : version;
          if (result == -1) {
            // Below level 9 no code is kept; otherwise a named code, or the
            // code unchanged for a row without a read side.
            if (level >= 9 && code != 2 && code != 6 && code != 100 && code != 7 && code != 9 && code != 10 &&
                code != before)
              why = "unnamed failure";
          } else if (result != sizeOnly) {
            why = "the size without a record differs";
          } else if (version > static_cast<std::uint32_t>(RowVersion(id))) {
            why = "a version above the row's was read";
          } else if (result != ExpectedSize(id, version, level)) {
            why = "not the size of the version";
          } else if (written != expect) {
            why = "wrong version field";
          } else {
            for (std::size_t i = static_cast<std::size_t>(result); i < kRecordBytes; ++i)
              if (record[i] != kPattern) why = "a byte past the record written";
          }
          if (why != nullptr) {
            std::fprintf(stderr, "level %d id %u version %u: %d (code %d): %s\n", level, id, version, result, code,
                         why);
            ok = false;
          }
        }
      }
      return ok && api.disable(h) == 1;
    })) << "level " << level;
  }
}

TEST_F(ApiStatusDllTest, VersionsAndTheLastError) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    StatusApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    if (h == 0) return false;
    std::vector<std::uint8_t> record(kRecordBytes, kPattern);
    // Handle 0 answers -1.
    if (api.get(0, 2, record.data(), 0) != -1) return false;
    // Item 7's row version is 2: version 3 is too new.
    if (api.get(h, 7, record.data(), 3) != -1 || api.lastError(h) != KvdlErrVersion) return false;
    // A successful read keeps the failed call's code.
    if (api.get(h, 2, record.data(), 0) != 32 || api.lastError(h) != KvdlErrVersion) return false;
    // Version 1 of item 28 is answered in its own layout.
    if (api.get(h, 28, record.data(), 1) != 32) return false;
    std::uint32_t version = 0;
    std::memcpy(&version, record.data(), 4);
    if (version != 1) return false;
    // A plain record writes offset 4 only.
    std::vector<std::uint8_t> plain(32, kPattern);
    if (api.get(h, 9, plain.data(), 0) != 32) return false;
    for (std::size_t i = 8; i < 32; ++i)
      if (plain[i] != kPattern) return false;
    std::uint32_t copies = 0;
    std::memcpy(&copies, plain.data() + 4, 4);
    return copies == 1 && api.disable(h) == 1;
  }));
}

TEST_F(ApiStatusDllTest, PrintMethodAtLevelEleven) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    StatusApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 11);
    if (h == 0) return false;
    KvdlPrintMethodRecordV3 r{};
    if (api.get(h, 10, &r, 3) != -1 || api.lastError(h) != KvdlErrVersion) return false;
    if (api.get(h, 10, &r, 2) != 408) return false;
    // The password fields stay empty and their bits clear.
    return r.v2.jobPassword[0] == 0 && r.v2.storedPassword[0] == 0 && r.v2.jobPassword8[0] == 0 &&
           r.v2.storedPassword8[0] == 0 && (r.v2.fields & 0x2986u) == 0 && api.disable(h) == 1;
  }));
}

TEST_F(ApiStatusDllTest, DriverInformationSelectors) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    StatusApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    if (h == 0) return false;
    // Selector 255 answers the size and writes nothing past the version.
    std::vector<std::uint8_t> record(300, kPattern);
    const std::uint32_t selector = 255;
    std::memcpy(record.data() + 4, &selector, 4);
    if (api.get(h, 50, record.data(), 0) != 300) return false;
    for (std::size_t i = 8; i < 300; ++i)
      if (record[i] != kPattern) return false;
    // Selector 0: the core version text.
    KvdlDriverInfoRecord info{};
    if (api.get(h, 50, &info, 0) != 300 || std::string(info.text) != "6.649") return false;
    // Selector 247 is refused with its own code.
    info.selector = 247;
    if (api.get(h, 50, &info, 0) != -1 || api.lastError(h) != KvdlErrCannotReadAtLevel) return false;
    // Selector 248: the needed size, then the list into the record.
    info = KvdlDriverInfoRecord{};
    info.selector = 248;
    if (api.get(h, 50, &info, 0) != 300) return false;
    const std::uint32_t needed = info.value;
    info.mode = 1;
    info.value = 0;
    if (api.get(h, 50, &info, 0) != -1 || api.lastError(h) != KvdlErrInvalidValue) return false;
    info.value = 1;
    if (api.get(h, 50, &info, 0) != 300) return false;
    // The list: texts with their NULs and a final NUL, as the size said.
    std::size_t length = 0;
    while (length + 1 < sizeof info.text && (info.text[length] != 0 || info.text[length + 1] != 0)) ++length;
    if (needed > 1 && length + 2 != needed) return false;
    info.mode = 2;
    if (api.get(h, 50, &info, 0) != -1 || api.lastError(h) != KvdlErrInvalidValue) return false;
    return api.disable(h) == 1;
  }));
}

TEST_F(ApiStatusDllTest, ChapterAboveTheCountIsRefused) {
  EXPECT_TRUE(kvdltest::RunInChildren(1, [&](int) {
    StatusApi api;
    if (!api.Load()) return false;
    const KvdlApiHandle h = api.Enable("Office", 16);
    if (h == 0) return false;
    KvdlChapterRecordV2 r{};
    if (api.get(h, 67, &r, 0) != 40) return false;
    r.v1.number = r.v1.count + 1;
    if (api.get(h, 67, &r, 0) != -1 || api.lastError(h) != KvdlErrInvalidValue) return false;
    return api.disable(h) == 1;
  }));
}

}  // namespace

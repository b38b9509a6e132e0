// The per-module resource index: a lookup through it chooses the same entry,
// and fails with the same error, as the walk over every entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/lasterror.h"
#include "platform/modules/resource_blob.h"
#include "platform/modules/resource_table.h"
#include "resource_fixture.h"

namespace {

struct Outcome {
  const BYTE* self;
  DWORD error;
  bool operator==(const Outcome&) const = default;
};

Outcome Ask(const plat::ResourceBlob& blob, const plat::ResKey& type, const plat::ResKey& name, LANGID language) {
  plat::ResEntry e;
  SetLastError(0);
  const bool found = blob.Find(type, name, language, e);
  return {found ? e.self : nullptr, found ? 0 : GetLastError()};
}

plat::ResKey Id(WORD id) { return plat::ResKey{id, {}}; }

// Every integer type and name up to the given bounds, in every language the
// fixtures use plus some they lack, asked of the walk and of the index.
void ExpectSameAnswers(const std::vector<char>& bytes, WORD lastType, WORD lastName) {
  const plat::ResourceBlob walk(bytes.data(), bytes.size());
  const plat::ResourceIndex index(walk);
  const plat::ResourceBlob indexed(bytes.data(), bytes.size(), &index);
  const LANGID languages[] = {0x0000, 0x0409, 0x0809, 0x0407, 0x0807, 0x0411, 0x040C, 0x0400, 0x0C00};
  for (WORD type = 0; type <= lastType; ++type) {
    for (WORD name = 0; name <= lastName; ++name) {
      for (LANGID language : languages) {
        ASSERT_TRUE(Ask(walk, Id(type), Id(name), language) == Ask(indexed, Id(type), Id(name), language))
            << "type " << type << " name " << name << " language " << std::hex << language;
      }
    }
  }
}

// A blob of the given entries (type, name, language), each with 8 bytes of
// data holding its position.
struct Row {
  std::uint32_t type, name;
  WORD language;
};
std::vector<char> MakeBlob(const std::vector<Row>& rows) {
  const std::size_t entries = sizeof(kvdlres::BlobHeader), data = entries + rows.size() * sizeof(kvdlres::BlobEntry);
  std::vector<char> out(data + 8 * rows.size(), 0);
  kvdlres::BlobHeader header{{'K', 'V', 'R', 'S'}, kvdlres::kVersion, static_cast<std::uint32_t>(rows.size()),
                             static_cast<std::uint32_t>(entries)};
  std::memcpy(out.data(), &header, sizeof header);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    kvdlres::BlobEntry e{rows[i].type, rows[i].name, rows[i].language, 0,
                         static_cast<std::uint32_t>(data + 8 * i), 8, 0};
    std::memcpy(out.data() + entries + i * sizeof e, &e, sizeof e);
    out[data + 8 * i] = static_cast<char>(i);
  }
  return out;
}

TEST(ResourceIndex, SameAnswersAsTheWalkOnTheTestResources) {
  ExpectSameAnswers(kvdltest::TestBlob(), 24, 260);
}

// Several entries of one type, name and language (the first wins), several
// languages of one id, ids above 16 bits, named types and names beside
// integer ones, and an entry whose data lies outside the blob.
TEST(ResourceIndex, SameAnswersOnDuplicatesAndOddEntries) {
  std::vector<char> blob = MakeBlob({
      {6, 1, 0x0409}, {6, 1, 0x0409}, {6, 1, 0x0407}, {6, 1, 0x0000}, {6, 2, 0x0411},
      {6, 0x10001, 0x0409}, {0x10006, 1, 0x0409}, {10, 3, 0x0809}, {10, 3, 0x0409},
      {2, 5, 0x0407}, {2, 5, 0x0407}, {16, 1, 0x0409}, {6, 4, 0x0409}, {6, 4, 0x0407},
  });
  // The first 6/1 English entry's data lies past the end of the blob.
  const std::size_t bad = sizeof(kvdlres::BlobHeader) + 12;
  const std::uint32_t past = 0x7FFFFFF8;
  std::memcpy(blob.data() + bad, &past, sizeof past);
  ExpectSameAnswers(blob, 17, 6);

  // The damaged entry is passed over for its twin; of two equal entries the
  // first is chosen; a regional language takes its primary language's.
  const plat::ResourceBlob walk(blob.data(), blob.size());
  const plat::ResourceIndex index(walk);
  const plat::ResourceBlob indexed(blob.data(), blob.size(), &index);
  struct Case {
    WORD type, name;
    LANGID language;
    int entry;
  };
  for (const Case& c : {Case{6, 1, 0x0409, 1}, Case{2, 5, 0x0407, 9}, Case{6, 4, 0x0C07, 13}}) {
    plat::ResEntry e;
    ASSERT_TRUE(indexed.Find(Id(c.type), Id(c.name), c.language, e)) << c.type << "/" << c.name;
    EXPECT_EQ(e.data[0], c.entry) << c.type << "/" << c.name;
  }
}

// Every byte of the test blob's entry table damaged in turn: the index still
// answers as the walk does.
TEST(ResourceIndex, SameAnswersOnADamagedEntryTable) {
  const std::vector<char>& full = kvdltest::TestBlob();
  ASSERT_GE(full.size(), sizeof(kvdlres::BlobHeader));
  kvdlres::BlobHeader header{};
  std::memcpy(&header, full.data(), sizeof header);
  const std::size_t end = std::min(full.size(), header.entryOffset + header.entryCount * sizeof(kvdlres::BlobEntry));
  for (std::size_t at = header.entryOffset; at < end; ++at) {
    SCOPED_TRACE(at);
    std::vector<char> damaged = full;
    damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
    ExpectSameAnswers(damaged, 16, 20);
    if (HasFatalFailure()) return;
  }
}

}  // namespace

// Writes the resource blob (layout in platform/resource_blob.h) and the
// version resource in the VS_VERSIONINFO layout.
#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#include "platform/modules/resource_blob.h"
#include "rct.h"

namespace kvdlrc {
namespace {

// Serialises a ResourceSet by appending little-endian words to one growing byte vector. BuildBlob
// turns strings, version data and binaries into one list of items, sorts it, reserves a zeroed
// entry table, then appends names and data and patches their offsets back into the entries.
// BuildVersionBlock builds a tree of nodes that WriteNode flattens recursively, and the result
// becomes an ordinary item of the blob. The Put helpers append while the Set helpers overwrite, so
// the bytes Set touches must already exist.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, static_cast<std::uint16_t>(v));
  Put16(out, static_cast<std::uint16_t>(v >> 16));
}
void Set16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void Set32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  Set16(out, at, static_cast<std::uint16_t>(v));
  Set16(out, at + 2, static_cast<std::uint16_t>(v >> 16));
}
// Alignment is counted from the start of out, so it holds in the finished data only where out
// itself is placed on such a boundary.
void PadTo(std::vector<std::uint8_t>& out, std::size_t align) {
  while (out.size() % align) out.push_back(0);
}
void PutText(std::vector<std::uint8_t>& out, const std::u16string& s) {
  for (char16_t c : s) Put16(out, c);
}

// One node of a version resource: wLength, wValueLength, wType, the key with
// its terminator, padding to 4 bytes, the value, then the children, each
// starting on a 4-byte boundary.
struct VersionNode {
  std::u16string key;
  std::vector<std::uint8_t> value;
  std::uint16_t valueLength = 0;  // bytes for binary values, characters for text
  std::uint16_t type = 0;         // 0 binary, 1 text
  std::vector<VersionNode> children;
};

// The length word goes out as 0 and is patched once the children are written, since it covers the
// whole subtree. Padding before a node lies outside its own length but inside its parent's. The
// Translation node has 6 bytes of header and 24 of key with terminator, is padded from 30 to 32
// and gains 4 bytes of value, so its wLength is 36.
void WriteNode(std::vector<std::uint8_t>& out, const VersionNode& n) {
  PadTo(out, 4);
  std::size_t start = out.size();
  Put16(out, 0);
  Put16(out, n.valueLength);
  Put16(out, n.type);
  PutText(out, n.key);
  Put16(out, 0);
  PadTo(out, 4);
  out.insert(out.end(), n.value.begin(), n.value.end());
  for (const auto& c : n.children) WriteNode(out, c);
  // wLength has only 16 bits; main refuses a version block above 65535 bytes before it calls
  // BuildBlob.
  Set16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

VersionNode TextNode(const std::u16string& key, const std::u16string& value) {
  VersionNode n;
  n.key = key;
  n.type = 1;
  PutText(n.value, value);
  Put16(n.value, 0);
  // Counts characters with the terminator, not bytes: "1.0" gives 4 although the value holds 8
  // bytes.
  n.valueLength = static_cast<std::uint16_t>(value.size() + 1);
  return n;
}

struct Item {
  ResName type;
  ResName name;
  std::uint16_t language;
  std::vector<std::uint8_t> data;
};

ResName IdName(std::uint16_t id) {
  ResName n;
  n.id = id;
  return n;
}

}  // namespace

std::vector<std::uint8_t> BuildVersionBlock(const VersionInfo& info) {
  auto ms = [](const std::uint16_t (&v)[4]) { return (std::uint32_t{v[0]} << 16) | v[1]; };
  auto ls = [](const std::uint16_t (&v)[4]) { return (std::uint32_t{v[2]} << 16) | v[3]; };
  VersionNode root;
  root.key = u"VS_VERSION_INFO";
  // VS_FIXEDFILEINFO: signature, structure version, file and product
  // versions, flags mask and flags, OS (VOS_NT_WINDOWS32), type (VFT_DLL),
  // subtype, date.
  const std::uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000u, ms(info.fileVersion), ls(info.fileVersion),
                                   ms(info.productVersion), ls(info.productVersion), 0x3Fu, 0u,
                                   0x00040004u, 2u, 0u, 0u, 0u};
  for (std::uint32_t v : fixed) Put32(root.value, v);
  root.valueLength = static_cast<std::uint16_t>(root.value.size());

  VersionNode table;
  // Language 0409 and code page 04B0 (1200) in hex. It must agree with the Translation pair below,
  // from which readers form the path to these strings.
  table.key = u"040904B0";
  table.type = 1;
  for (const auto& kv : info.strings) table.children.push_back(TextNode(kv.first, kv.second));
  VersionNode sfi;
  sfi.key = u"StringFileInfo";
  sfi.type = 1;
  sfi.children.push_back(std::move(table));

  VersionNode translation;
  translation.key = u"Translation";
  Put16(translation.value, 0x0409);
  Put16(translation.value, 1200);
  translation.valueLength = 4;
  VersionNode vfi;
  vfi.key = u"VarFileInfo";
  vfi.type = 1;
  vfi.children.push_back(std::move(translation));

  root.children.push_back(std::move(sfi));
  root.children.push_back(std::move(vfi));
  std::vector<std::uint8_t> out;
  WriteNode(out, root);
  return out;
}

std::vector<std::uint8_t> BuildBlob(const ResourceSet& set) {
  std::vector<Item> items;

  // String tables: block id/16 + 1 holds 16 length-prefixed UTF-16 strings.
  std::map<std::pair<std::uint16_t, std::uint16_t>, std::array<std::u16string, 16>> blocks;
  for (const auto& [key, text] : set.strings) {
    // String 100 lands in block 7, slot 4. Slots without a string stay empty and are written as a
    // zero length, which keeps the later strings at their positions.
    std::uint16_t block = static_cast<std::uint16_t>(key.second / 16 + 1);
    blocks[{key.first, block}][key.second % 16] = text;
  }
  for (const auto& [key, strings] : blocks) {
    Item it{IdName(static_cast<std::uint16_t>(kvdlres::ResType::String)), IdName(key.second), key.first, {}};
    for (const auto& s : strings) {
      // The length prefix has 16 bits, so a longer text is cut to 65535 units, and prefix and text
      // are cut alike.
      Put16(it.data, static_cast<std::uint16_t>(std::min<std::size_t>(s.size(), 0xFFFF)));
      PutText(it.data, s.substr(0, 0xFFFF));
    }
    items.push_back(std::move(it));
  }
  if (set.version.present)
    items.push_back({IdName(static_cast<std::uint16_t>(kvdlres::ResType::Version)), IdName(1),
                     set.version.language, BuildVersionBlock(set.version)});
  for (const auto& b : set.binaries) items.push_back({IdName(b.type), b.name, b.language, b.data});
  std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
    if (!(a.type == b.type)) return a.type < b.type;
    if (!(a.name == b.name)) return a.name < b.name;
    return a.language < b.language;
  });

  std::vector<std::uint8_t> out(sizeof(kvdlres::BlobHeader), 0);
  std::memcpy(out.data(), kvdlres::kMagic, sizeof kvdlres::kMagic);
  Set32(out, 4, kvdlres::kVersion);
  Set32(out, 8, static_cast<std::uint32_t>(items.size()));
  Set32(out, 12, sizeof(kvdlres::BlobHeader));
  std::size_t table = out.size();
  // Reserving the table now lets names and data follow it. Entries are addressed by index, which
  // stays valid when the vector reallocates.
  out.resize(table + items.size() * sizeof(kvdlres::BlobEntry), 0);

  // Names once each, then the data items on 8-byte boundaries.
  std::map<std::u16string, std::uint32_t> nameOffsets;
  // Gives the 32-bit form of a type or name in an entry: the id itself, or kNameFlag combined with
  // the offset of a length-prefixed name. A name met again reuses the first offset.
  auto field = [&](const ResName& n) -> std::uint32_t {
    if (n.name.empty()) return n.id;
    auto found = nameOffsets.find(n.name);
    if (found != nameOffsets.end()) return found->second;
    PadTo(out, 2);
    std::uint32_t v = kvdlres::kNameFlag | static_cast<std::uint32_t>(out.size());
    Put16(out, static_cast<std::uint16_t>(n.name.size()));
    PutText(out, n.name);
    nameOffsets.emplace(n.name, v);
    return v;
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    std::size_t e = table + i * sizeof(kvdlres::BlobEntry);
    Set32(out, e + 0, field(items[i].type));
    Set32(out, e + 4, field(items[i].name));
    Set16(out, e + 8, items[i].language);
  }
  for (std::size_t i = 0; i < items.size(); ++i) {
    PadTo(out, kvdlres::kDataAlign);
    std::size_t e = table + i * sizeof(kvdlres::BlobEntry);
    Set32(out, e + 12, static_cast<std::uint32_t>(out.size()));
    // The size leaves out the padding, which is added before an item and not after it.
    Set32(out, e + 16, static_cast<std::uint32_t>(items[i].data.size()));
    out.insert(out.end(), items[i].data.begin(), items[i].data.end());
  }
  return out;
}

}  // namespace kvdlrc

// kvdlhost status-picture CODES... --out FILE.png: composes the printer
// picture for a list of status codes, as a status monitor does: it loads
// stsdat64.dll, hands it a status tree over a printer record, and draws the
// returned bitmap list with the DLL's bitmaps into a PNG file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dib_image.h"
#include "host.h"
#include "platform/files/file_replace.h"
#include "platform/win32.h"
#include "png_writer.h"
#include "status/sts_picture.h"

namespace kvdlhost {
namespace {

// The exports as the DLL declares them, called through their own types.
using CreateBitmapInfoFn = decltype(&PatCreateBitmapInfo);
using DisposeBitmapInfoFn = decltype(&PatDisposeBitmapInfo);
using LoadDIBitmapFn = decltype(&PatLoadDIBitmap);

constexpr std::uint32_t kWindowColour = 0xFFFFFF;

struct Options {
  std::vector<LONG> codes;
  std::vector<WORD> devices;
  bool alternate = false;
  std::string out;
};

bool ParseNumber(const std::string& text, long min, long max, long* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(text.c_str(), &end, 10);
  if (errno || !end || *end || v < min || v > max) return false;
  *value = v;
  return true;
}

// A status code is written signed (-254) or as its unsigned text (4294967042).
bool ParseCode(const std::string& text, LONG* code) {
  long v;
  if (!ParseNumber(text, -2147483648L, 4294967295L, &v)) return false;
  *code = static_cast<LONG>(static_cast<DWORD>(v));
  return true;
}

int ParseOptions(const Args& a, Options* o) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto value = [&]() -> const std::string* { return i + 1 < a.size() ? &a[++i] : nullptr; };
    if (a[i] == "--out" || a[i] == "--devices") {
      const std::string& opt = a[i];
      const std::string* v = value();
      if (!v) return Usage(opt + " needs a value");
      if (opt == "--out") o->out = *v;
      if (opt == "--devices") {
        std::size_t start = 0;
        while (start <= v->size()) {
          std::size_t comma = v->find(',', start);
          std::string part = v->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
          long d;
          if (!ParseNumber(part, 0, 0xFFFF, &d)) return Usage("bad device code '" + part + "'");
          o->devices.push_back(static_cast<WORD>(d));
          if (comma == std::string::npos) break;
          start = comma + 1;
        }
      }
    } else if (a[i] == "--alternate") {
      o->alternate = true;
    } else {
      LONG code;
      if (!ParseCode(a[i], &code)) return Usage("bad status code '" + a[i] + "'");
      o->codes.push_back(code);
    }
  }
  if (o->codes.empty()) return Usage("status-picture needs at least one status code");
  if (o->out.empty()) return Usage("status-picture needs --out FILE.png");
  return kOk;
}

// The printer record and the status tree that points at it, in global
// memory as the monitor hands them over; freed on destruction.
class StatusInput {
 public:
  StatusInput(const Options& o) {
    record_.dwVersion = kStsMinVersion;
    for (LONG code : o.codes) {
      auto* s = static_cast<StsEngineStatus*>(NewItem(sizeof(StsEngineStatus), static_cast<WORD>(code)));
      if (!s) continue;
      s->code = code;
      Append(reinterpret_cast<void**>(&record_.pEngineStatus), &record_.dwEngineStatusCount, s);
    }
    for (WORD d : o.devices)
      Append(reinterpret_cast<void**>(&record_.pDeviceInfo), &record_.dwDeviceInfoCount,
             NewItem(sizeof(StsDeviceInfo), d));
    root_ = NewNode(kStsTagStatusRoot, nullptr);
    StsPrnInfoEx* address = &record_;
    nodes_ = {NewNode(kStsTagGeneralRecord, &address), NewNode(kStsTagKindRecord, &address)};
    if (root_ && nodes_[0] && nodes_[1]) {
      root_->firstChild = nodes_[0];
      nodes_[0]->nextSibling = nodes_[1];
      root_->lastChild = nodes_[1];
      nodes_[0]->parent = nodes_[1]->parent = root_;
    }
  }
  ~StatusInput() {
    for (void* item : items_) GlobalFree(item);
    for (StsNode* node : nodes_) GlobalFree(node);
    GlobalFree(root_);
  }
  StatusInput(const StatusInput&) = delete;
  StatusInput& operator=(const StatusInput&) = delete;

  StsNode* root() const { return root_ && nodes_[0] && nodes_[1] ? root_ : nullptr; }

 private:
  void* NewItem(DWORD size, WORD id) {
    auto* item = static_cast<StsItemHeader*>(GlobalAlloc(GPTR, size));
    if (!item) return nullptr;
    item->size = size;
    item->id = id;
    items_.push_back(item);
    return item;
  }
  static void Append(void** head, DWORD* count, void* item) {
    if (!item) return;
    while (*head) head = &static_cast<StsItemHeader*>(*head)->next;
    *head = item;
    ++*count;
  }
  // A node with no data, or with the 8 bytes of a record address.
  static StsNode* NewNode(DWORD tag, StsPrnInfoEx* const* address) {
    DWORD length = address ? sizeof *address : 0;
    auto* node = static_cast<StsNode*>(GlobalAlloc(GPTR, sizeof(StsNode) + length));
    if (!node) return nullptr;
    node->tag = tag;
    node->dataLength = length;
    if (address) std::memcpy(StsNodeBytes(node), address, length);
    return node;
  }

  StsPrnInfoEx record_{};
  std::vector<void*> items_;
  StsNode* root_ = nullptr;
  std::vector<StsNode*> nodes_;
};

// A bitmap of the picture from the DLL's resources.
bool LoadPictureBitmap(LoadDIBitmapFn load, const std::string& name, kvdlhost::RgbImage* image) {
  const BYTE* dib = load(name.c_str());
  return dib && kvdlhost::DecodeDib(dib, kvdlhost::PackedDibSize(dib), image);
}

// The items of the picture the DLL composes for the codes given (with the
// options' devices and kind); -1 when it composes none.
long PictureItems(CreateBitmapInfoFn create, DisposeBitmapInfoFn dispose, const Options& o,
                  const std::vector<LONG>& codes) {
  Options asked = o;
  asked.codes = codes;
  StatusInput input(asked);
  DWORD kind = o.alternate ? DWORD{kStsKindGeneral | kStsKindAlternate} : DWORD{kStsKindGeneral};
  StsBitmapInfo* list = input.root() ? create(kind, input.root(), kStsCallStatus) : nullptr;
  if (!list) return -1;
  long items = 0;
  for (DWORD l = 0; l < list->layerCount; ++l) items += static_cast<long>(list->layers[l].itemCount);
  dispose(list);
  return items;
}

// The codes whose picture has no more than the printer alone (the picture
// of status 0): no part of the printer stands for them, so the picture
// cannot show them.
std::vector<LONG> UnshownCodes(CreateBitmapInfoFn create, DisposeBitmapInfoFn dispose, const Options& o) {
  std::vector<LONG> unshown;
  const long bare = PictureItems(create, dispose, o, {0});
  for (LONG code : o.codes)
    if (PictureItems(create, dispose, o, {code}) <= bare) unshown.push_back(code);
  return unshown;
}

}  // namespace

int StatusPicture(const Args& a) {
  Options o;
  if (int rc = ParseOptions(a, &o)) return rc;
  if (int rc = RequireRegularFile(o.out, "output file " + o.out, true)) return rc;

  HMODULE dll = LoadLibraryW(u"stsdat64.dll");
  if (!dll) return Fail("cannot load stsdat64.dll", GetLastError());
  auto create = reinterpret_cast<CreateBitmapInfoFn>(GetProcAddress(dll, "PatCreateBitmapInfo"));
  auto dispose = reinterpret_cast<DisposeBitmapInfoFn>(GetProcAddress(dll, "PatDisposeBitmapInfo"));
  auto load = reinterpret_cast<LoadDIBitmapFn>(GetProcAddress(dll, "PatLoadDIBitmap"));
  int rc = 0;
  if (!create || !dispose || !load) {
    rc = Fail("stsdat64.dll lacks the picture exports");
  } else {
    // The picture is still the one asked for, but it is said which codes it
    // cannot show, rather than passing the bare printer off as their picture.
    for (LONG code : UnshownCodes(create, dispose, o))
      std::printf("status %d: no part of the printer picture shows it\n", static_cast<int>(code));
    StatusInput input(o);
    DWORD kind = o.alternate ? DWORD{kStsKindGeneral | kStsKindAlternate} : DWORD{kStsKindGeneral};
    StsBitmapInfo* list = input.root() ? create(kind, input.root(), kStsCallStatus) : nullptr;
    if (!list) {
      rc = Fail("PatCreateBitmapInfo failed", GetLastError());
    } else {
      // Load every item's bitmap, then size the picture to hold them all.
      struct Drawn {
        const StsBitmapItem* item;
        kvdlhost::RgbImage image;
      };
      std::vector<Drawn> drawn;
      kvdlhost::RgbImage picture;
      std::string listing;  // printed once the picture is written
      for (DWORD l = 0; l < list->layerCount && rc == 0; ++l) {
        const StsBitmapLayer& layer = list->layers[l];
        for (DWORD i = 0; i < layer.itemCount && rc == 0; ++i) {
          const StsBitmapItem& item = layer.items[i];
          std::string name(item.name, strnlen(item.name, sizeof item.name));
          Drawn d{&item, {}};
          if (!LoadPictureBitmap(load, name, &d.image)) {
            rc = Fail("cannot load bitmap " + name, GetLastError());
            break;
          }
          picture.width = std::max(picture.width, item.x + d.image.width);
          picture.height = std::max(picture.height, item.y + d.image.height);
          char line[96];
          std::snprintf(line, sizeof line, "%-14s %4d,%-4d %s\n", name.c_str(), item.x, item.y,
                        item.rop == kStsRopCopy ? "copy" : item.rop == kStsRopMask ? "mask" : "paint");
          listing += line;
          drawn.push_back(std::move(d));
        }
      }
      if (rc == 0) {
        // An empty picture is one white pixel.
        picture.width = std::max(picture.width, 1);
        picture.height = std::max(picture.height, 1);
        picture.pixels.assign(static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height),
                              kWindowColour);
        for (const Drawn& d : drawn) {
          kvdlhost::Rop rop = kvdlhost::Rop::kCopy;
          if (d.item->rop == kStsRopMask) rop = kvdlhost::Rop::kAnd;
          if (d.item->rop == kStsRopPaint) rop = kvdlhost::Rop::kOr;
          kvdlhost::Blit(&picture, d.image, d.item->x, d.item->y, rop);
        }
        std::vector<std::uint8_t> png = kvdlhost::EncodePng(picture);
        DWORD err = 0;
        if (!plat::ReplaceHostFile(o.out, std::string(png.begin(), png.end()), err)) {
          rc = Fail("cannot write " + o.out, err);
        } else {
          std::printf("%s%s: %d x %d\n", listing.c_str(), o.out.c_str(), picture.width, picture.height);
        }
      }
      dispose(list);
    }
  }
  FreeLibrary(dll);
  return rc;
}

}  // namespace kvdlhost

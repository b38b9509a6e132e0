// The model cache: cache file names, when a cache file is used, replaced or
// deleted, the process cache, two processes loading one model, and the
// stored bytes of the sample model's image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <chrono>
#include <thread>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "code64/settings/jobsettings/jobsettings_seams.h"
#include "code64/settings/context/printer_access.h"
#include "code64/settings/context/settings_lookup.h"
#include "code64/settings/model/model_cache.h"
#include "code64/settings/model/model_compiler.h"
#include "code64/settings/context_fixture.h"
#include "image_text.h"
#include "platform/files/files.h"
#include "platform/gdi/fault_plan.h"
#include "platform/handles.h"
#include "platform/text/text.h"
#include "platform/files/file_replace.h"

namespace {

using kvdltest::ReadSourceFile;

TEST(ModelCacheName, LastComponentDecides) {
  struct Case {
    const char16_t* path;
    const char* name;  // "" when there is none
  } cases[] = {
      {u"C:\\m\\KX5500AA.KPD", "C:\\m\\KX5500AA.BCS"},
      {u"C:\\x.d\\model", "C:\\x.d\\model.BCS"},
      {u"C:\\x.d\\model.kpd", "C:\\x.d\\model.BCS"},
      {u"a.b.c", "a.b.BCS"},
      {u"model.", "model.BCS"},
      {u"C:/x.d/m", "C:/x.d/m.BCS"},
  };
  for (const Case& c : cases) {
    WCHAR name[kCacheNameChars];
    EXPECT_TRUE(MdlMakeCacheFileName(name, c.path));
    EXPECT_EQ(plat::ToUtf8(name), c.name);
  }
  // A name that does not fit gives none.
  std::u16string longPath(kCacheNameChars - 4, u'a');
  WCHAR name[kCacheNameChars];
  EXPECT_FALSE(MdlMakeCacheFileName(name, longPath.c_str()));
  EXPECT_EQ(name[0], 0);
  longPath.resize(kCacheNameChars - 5);
  EXPECT_TRUE(MdlMakeCacheFileName(name, longPath.c_str()));
}

class ModelCacheTest : public kvdltest::ContextTest {
 protected:
  void SetUp() override {
    ContextTest::SetUp();
    WCHAR* path = MdlGetDataFilePath(printer_);
    ASSERT_NE(path, nullptr);
    path_ = path;
    MemFree(path);
    WCHAR name[kCacheNameChars];
    ASSERT_TRUE(MdlMakeCacheFileName(name, path_.c_str()));
    cacheName_ = name;
    Describe(ReadSourceFile("models/KX5500AA.KPD"));
    ctx_.printer = printer_;
    ctx_.constants = const_cast<DriverConstants*>(CtxGetTemplateConstants());
  }
  void TearDown() override {
    MdlFreeModelCache();
    ContextTest::TearDown();
  }

  void Describe(const std::string& text) { machine_.WriteFile(path_, text); }
  std::string CacheBytes() {
    std::string bytes;
    DWORD error = 0;
    return plat::ReadHostFile(machine_.Host(cacheName_), bytes, error) ? bytes : std::string();
  }
  void WriteCache(const std::string& bytes) { machine_.WriteFile(cacheName_, bytes); }
  bool CacheExists() { return GetFileAttributesW(cacheName_.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Sets a file's last-write time to the description's plus the seconds.
  void StampCache(std::int64_t seconds) {
    HANDLE d = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(d, INVALID_HANDLE_VALUE);
    FILETIME t{};
    ASSERT_TRUE(GetFileTime(d, nullptr, nullptr, &t));
    CloseHandle(d);
    std::uint64_t v = ((std::uint64_t{t.dwHighDateTime} << 32) | t.dwLowDateTime) + seconds * 10000000;
    t = FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
    HANDLE c = CreateFileW(cacheName_.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(c, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(c, nullptr, nullptr, &t));
    CloseHandle(c);
  }
  // A fresh process: the process cache forgotten.
  const void* LoadAfresh() {
    MdlFreeModelCache();
    return MdlLoadModel(&ctx_);
  }
  static std::string NodeText(const void* image, const char* symbol) {
    const std::uint16_t id = CtxFindSymbolByName(symbol)->itemId;
    const std::uint8_t* node = ImgPtr(image, kImgLowSlots + 8 * (id - 1));
    const std::uint8_t* choice = ImgPtr(node, kNodeData);
    return reinterpret_cast<const char*>(ImgPtr(choice, kChoiceText));
  }

  std::u16string path_;
  std::u16string cacheName_;
  SettingsContext ctx_{};
};

TEST_F(ModelCacheTest, CompileWritesTheCacheFileAndTheProcessKeepsTheImage) {
  EXPECT_FALSE(CacheExists());
  const void* image = MdlLoadModel(&ctx_);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(MdlLoadModel(&ctx_), image);
  const std::string bytes = CacheBytes();
  ASSERT_GT(bytes.size(), kImgHeaderSize);
  EXPECT_EQ(ImgRead<std::uint32_t>(bytes.data(), kImgSize), bytes.size());
  EXPECT_TRUE(MdlValidateImage(bytes.data(), bytes.size()));
  EXPECT_EQ(NodeText(image, "KPD_PaperSize"), "@PJL SET PAPER=A4\r\n");
}

TEST_F(ModelCacheTest, CacheFileOfEqualTimeIsUsedOneSecondOlderReplaced) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  // Mark the cache file so that a load from it shows.
  std::string bytes = CacheBytes();
  const std::size_t at = bytes.find("@PJL SET PAPER=A4\r\n");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 16] = '5';
  WriteCache(bytes);
  StampCache(0);
  EXPECT_EQ(NodeText(LoadAfresh(), "KPD_PaperSize"), "@PJL SET PAPER=A5\r\n");
  StampCache(-1);
  EXPECT_EQ(NodeText(LoadAfresh(), "KPD_PaperSize"), "@PJL SET PAPER=A4\r\n");
  EXPECT_NE(CacheBytes(), bytes);
  EXPECT_TRUE(MdlValidateImage(CacheBytes().data(), CacheBytes().size()));
}

TEST_F(ModelCacheTest, CacheFileSizeMustBeItsHeadersAndAboveTheHeader) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  const std::string good = CacheBytes();
  std::string header(kImgHeaderSize, '\0');
  ImgWrite<std::uint32_t>(header.data(), kImgSize, kImgHeaderSize);
  const std::string cases[] = {header, good.substr(0, good.size() - 1), good + '\0'};
  for (const std::string& bytes : cases) {
    WriteCache(bytes);
    StampCache(0);
    void* read = MdlReadCacheFile(path_.c_str());
    EXPECT_EQ(read, nullptr) << bytes.size();
    MemFree(read);
    // The load compiles and writes the file again.
    EXPECT_NE(LoadAfresh(), nullptr);
    EXPECT_EQ(CacheBytes(), good);
  }
  void* read = MdlReadCacheFile(path_.c_str());
  EXPECT_NE(read, nullptr);
  MemFree(read);
}

TEST_F(ModelCacheTest, BrokenCacheFileIsDeletedAndReplaced) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  const std::string good = CacheBytes();
  std::string bad = good;
  ImgWrite<std::uint64_t>(bad.data(), kImgFirstNode, 100);  // into the header
  WriteCache(bad);
  StampCache(0);
  const void* image = LoadAfresh();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(NodeText(image, "KPD_PaperSize"), "@PJL SET PAPER=A4\r\n");
  EXPECT_EQ(CacheBytes(), good);
}

TEST_F(ModelCacheTest, ForeignFileVersionDeletesTheCacheFileAndWritesNone) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  std::string text = ReadSourceFile("models/KX5500AA.KPD");
  text.replace(text.find("*FileVersion: 7.62"), 18, "*FileVersion: 7.63");
  Describe(text);
  StampCache(0);
  const void* image = LoadAfresh();
  ASSERT_NE(image, nullptr);
  EXPECT_FALSE(CacheExists());
  // The process still keeps the compiled image.
  EXPECT_EQ(MdlLoadModel(&ctx_), image);
  EXPECT_FALSE(CacheExists());
}

// Another process changes one of the two files after a load had both at
// hand (their paths, times and the description's version): rewritten in
// place, replaced by a new file of the same size and time, or removed. The
// next load of a fresh process sees the files as they are now.
TEST_F(ModelCacheTest, LoadSeesFilesAnotherProcessChanged) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  const std::string good = CacheBytes();
  ASSERT_FALSE(good.empty());
  // A cache file whose use shows in the model.
  std::string marked = good;
  const std::size_t at = marked.find("@PJL SET PAPER=A4\r\n");
  ASSERT_NE(at, std::string::npos);
  marked[at + 16] = '5';
  const std::string text = ReadSourceFile("models/KX5500AA.KPD");
  // The same size with a FileVersion that allows no cache file.
  std::string foreign = text;
  foreign.replace(foreign.find("*FileVersion: 7.62"), 18, "*FileVersion: 7.63");

  enum class Change { Rewrite, Replace, Remove };
  const struct Case {
    const char* what;
    bool description;  // else the cache file changes
    Change change;
    const std::string* bytes;  // the changed file's new bytes
    int seconds;  // added to the changed file's time
    const char* paper;  // the model's paper command, null for no model
    const std::string* cacheAfter;  // null when no cache file is left
  } cases[] = {
      {"cache file rewritten", false, Change::Rewrite, &marked, 0, "@PJL SET PAPER=A5\r\n", &marked},
      {"cache file replaced", false, Change::Replace, &marked, 0, "@PJL SET PAPER=A5\r\n", &marked},
      {"cache file replaced by an older one", false, Change::Replace, &marked, -1, "@PJL SET PAPER=A4\r\n", &good},
      {"cache file removed", false, Change::Remove, nullptr, 0, "@PJL SET PAPER=A4\r\n", &good},
      {"description rewritten", true, Change::Rewrite, &foreign, 0, "@PJL SET PAPER=A4\r\n", nullptr},
      {"description replaced", true, Change::Replace, &foreign, 0, "@PJL SET PAPER=A4\r\n", nullptr},
      {"description replaced by a newer one", true, Change::Replace, &text, 1, "@PJL SET PAPER=A4\r\n", &good},
      {"description removed", true, Change::Remove, nullptr, 0, nullptr, &marked},
  };
  for (const Case& c : cases) {
    // Before: a load from the cache file, whose bytes are those the
    // description's cases must see it replace (marked) or not.
    Describe(text);
    WriteCache(c.description ? marked : good);
    StampCache(0);
    const void* before = LoadAfresh();
    ASSERT_NE(before, nullptr) << c.what;
    ASSERT_EQ(NodeText(before, "KPD_PaperSize"), c.description ? "@PJL SET PAPER=A5\r\n" : "@PJL SET PAPER=A4\r\n") << c.what;

    const std::filesystem::path host = machine_.Host(c.description ? path_ : cacheName_);
    const auto time = std::filesystem::last_write_time(host) + std::chrono::seconds(c.seconds);
    if (c.change == Change::Remove) {
      ASSERT_TRUE(std::filesystem::remove(host)) << c.what;
    } else {
      // In place, or as a new file renamed over it.
      const std::filesystem::path target = c.change == Change::Rewrite ? host : std::filesystem::path(host.string() + ".new");
      std::ofstream(target, std::ios::binary | std::ios::trunc) << *c.bytes;
      std::filesystem::last_write_time(target, time);
      if (c.change == Change::Replace) std::filesystem::rename(target, host);
    }

    const void* after = LoadAfresh();
    if (c.paper == nullptr) {
      EXPECT_EQ(after, nullptr) << c.what;
    } else {
      ASSERT_NE(after, nullptr) << c.what;
      EXPECT_EQ(NodeText(after, "KPD_PaperSize"), c.paper) << c.what;
    }
    if (c.cacheAfter == nullptr) EXPECT_FALSE(CacheExists()) << c.what;
    else EXPECT_TRUE(CacheBytes() == *c.cacheAfter) << c.what;
  }
}

// A read of the cache file answers the description's version from what the
// last read of this process found while the description keeps its identity.
// Another process changes the description behind the platform's back after
// such a read: rewritten in place or replaced by a file of the same size and
// time, touched, removed, made a folder or a pipe, or changed right after
// the read (within the time a change time may not tell it apart). The next
// read answers as a fresh process would: the version the file holds now, or
// no cache file at all.
TEST_F(ModelCacheTest, KeptDescriptionVersionFollowsChangesBehindThePlatform) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  const std::string good = CacheBytes();
  ASSERT_FALSE(good.empty());
  const std::string text = ReadSourceFile("models/KX5500AA.KPD");
  const std::size_t at = text.find("*FileVersion: 7.62");
  ASSERT_NE(at, std::string::npos);
  const std::size_t versionAt = at + 17;  // the version's last character
  std::string other = text;
  other[versionAt] = '3';
  namespace fs = std::filesystem;

  enum class Change { Rewrite, Replace, Link, Touch, Remove, Folder, Pipe, Mapped };
  const struct Case {
    const char* what;
    Change change;
    bool settled;  // the first read comes well after the description was written
    const char* version;  // what the next read answers, null: no cache file
  } cases[] = {
      {"rewritten in place, same size and time", Change::Rewrite, true, "7.63"},
      {"replaced by rename, same size and time", Change::Replace, true, "7.63"},
      {"replaced by a link to a file of the same size and time", Change::Link, true, "7.63"},
      {"touched", Change::Touch, true, nullptr},
      {"removed", Change::Remove, true, nullptr},
      {"made a folder", Change::Folder, true, nullptr},
      {"made a pipe", Change::Pipe, true, nullptr},
      {"rewritten right after a read of a new file", Change::Rewrite, false, "7.63"},
      {"written again through a shared mapping", Change::Mapped, false, "7.63"},
  };
  for (const Case& c : cases) {
    const std::string host = machine_.Host(path_);
    std::error_code ec;
    fs::remove_all(host, ec);
    Describe(text);
    // A mapping written once before the first read, as a writer that goes
    // on writing through it.
    char* view = nullptr;
    if (c.change == Change::Mapped) {
      const int fd = open(host.c_str(), O_RDWR);
      ASSERT_GE(fd, 0) << c.what;
      void* v = mmap(nullptr, text.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
      close(fd);
      ASSERT_NE(v, MAP_FAILED) << c.what;
      view = static_cast<char*>(v);
      view[versionAt] = '2';
    }
    WriteCache(good);
    StampCache(0);
    if (c.settled) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const fs::file_time_type time = fs::last_write_time(host);

    WCHAR version[kFileVersionChars] = u"unchanged";
    void* read = MdlReadCacheFile(path_.c_str(), version);
    EXPECT_NE(read, nullptr) << c.what;
    MemFree(read);
    EXPECT_EQ(plat::ToUtf8(version), "7.62") << c.what;

    switch (c.change) {
      case Change::Rewrite:
        std::ofstream(host, std::ios::binary | std::ios::in | std::ios::out) << other;
        fs::last_write_time(host, time);
        break;
      case Change::Replace:
        std::ofstream(host + ".new", std::ios::binary) << other;
        fs::last_write_time(host + ".new", time);
        fs::rename(host + ".new", host);
        break;
      case Change::Link:
        std::ofstream(host + ".target", std::ios::binary) << other;
        fs::last_write_time(host + ".target", time);
        ASSERT_TRUE(fs::remove(host)) << c.what;
        fs::create_symlink(fs::path(host).filename().string() + ".target", host);
        break;
      case Change::Touch:
        fs::last_write_time(host, time + std::chrono::seconds(1));
        break;
      case Change::Remove:
        ASSERT_TRUE(fs::remove(host)) << c.what;
        break;
      case Change::Folder:
        ASSERT_TRUE(fs::remove(host)) << c.what;
        ASSERT_TRUE(fs::create_directory(host)) << c.what;
        break;
      case Change::Pipe:
        ASSERT_TRUE(fs::remove(host)) << c.what;
        ASSERT_EQ(mkfifo(host.c_str(), 0600), 0) << c.what;
        break;
      case Change::Mapped:
        view[versionAt] = '3';
        munmap(view, text.size());
        break;
    }

    WCHAR after[kFileVersionChars] = u"unchanged";
    read = MdlReadCacheFile(path_.c_str(), after);
    MemFree(read);
    if (c.version == nullptr) {
      EXPECT_EQ(read, nullptr) << c.what;
    } else {
      EXPECT_NE(read, nullptr) << c.what;
      EXPECT_EQ(plat::ToUtf8(after), c.version) << c.what;
    }
    fs::remove_all(host, ec);
    fs::remove_all(host + ".target", ec);
  }
}

TEST_F(ModelCacheTest, CacheWriteCutShortOrFailedLeavesNoFile) {
  const std::filesystem::path folder = std::filesystem::path(machine_.Host(cacheName_)).parent_path();
  const struct {
    const char* what;
    plat::FaultRule rule;
  } cases[] = {
      {"short", {0, 0, 1}},
      {"short by all but one byte", {0, 0, kImgHeaderSize}},
      {"failed", {1, 0, 0}},
  };
  for (const auto& c : cases) {
    {
      plat::ScopedFault fault(plat::FaultPoint::WriteFile, c.rule);
      // The load still gives the compiled model.
      const void* image = LoadAfresh();
      ASSERT_NE(image, nullptr) << c.what;
      EXPECT_EQ(NodeText(image, "KPD_PaperSize"), "@PJL SET PAPER=A4\r\n") << c.what;
    }
    EXPECT_FALSE(CacheExists()) << c.what;
    // Nor is the temporary file left behind.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << c.what << ": " << entry.path();
  }
  // A whole write afterwards gives the cache file.
  ASSERT_NE(LoadAfresh(), nullptr);
  EXPECT_TRUE(MdlValidateImage(CacheBytes().data(), CacheBytes().size()));
}

TEST_F(ModelCacheTest, ProcessCacheKeyIsTheWholePathWithoutCase) {
  void* a = MemAllocZero(16);
  void* b = MemAllocZero(16);
  MdlCacheInsert(a, u"C:\\one\\KX5500AA.KPD");
  MdlCacheInsert(b, u"C:\\two\\KX5500AA.KPD");
  EXPECT_EQ(MdlCacheLookup(u"c:\\ONE\\kx5500aa.kpd"), a);
  EXPECT_EQ(MdlCacheLookup(u"C:\\two\\KX5500AA.KPD"), b);
  EXPECT_EQ(MdlCacheLookup(u"C:\\three\\KX5500AA.KPD"), nullptr);
  EXPECT_EQ(MdlCacheLookup(u"x.K"), nullptr);
}

TEST_F(ModelCacheTest, ContextsOfModelBuildTypesGetTheModel) {
  // The library's own record carries the model load.
  CtxSetBuildSeams(nullptr);
  ASSERT_EQ(CtxGetBuildSeams()->loadModel, &MdlLoadModel);
  CtxBuildSeams seams = *kvdltest::FakeSteps::Seams();
  seams.loadModel = CtxGetBuildSeams()->loadModel;
  CtxSetBuildSeams(&seams);
  for (std::uint16_t type : {0, 1, 2, 3}) {
    SettingsContext* ctx = Create(static_cast<std::uint16_t>(type | CtxFlagNoMutex), CallerKindUi);
    ASSERT_NE(ctx, nullptr) << type;
    EXPECT_EQ(ctx->model, MdlCacheLookup(path_.c_str()));
    EXPECT_NE(ctx->model, nullptr);
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  EXPECT_TRUE(CacheExists());
  CtxSetBuildSeams(kvdltest::FakeSteps::Seams());
}

TEST_F(ModelCacheTest, LibraryStepsBuildWholeContexts) {
  // The library's own record: model, settings block, items and modules (the
  // job settings' steps installed as at process attach).
  JobInstallSeams();
  CtxSetBuildSeams(nullptr);
  for (std::uint16_t type : {0, 1, 2, 3}) {
    SettingsContext* ctx = Create(static_cast<std::uint16_t>(type | CtxFlagNoMutex), CallerKindUi);
    ASSERT_NE(ctx, nullptr) << type;
    EXPECT_NE(ctx->model, nullptr) << type;
    ASSERT_NE(ctx->block, nullptr) << type;
    EXPECT_EQ(DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(ctx->block)), 1) << type;
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(ctx->block)->dmPaperSize, 9) << type;
    EXPECT_EQ(ctx->work->hookList.count, 10) << type;
    EXPECT_EQ(std::memcmp(ctx->work->openSnapshot, ctx->block, kSettingsBlockSize), 0) << type;
    CtxRelease(ctx, CtxReleaseDestroy);
  }
  // A parked full context comes back whole.
  SettingsContext* first = Create(CtxFlagReuse | 2, CallerKindUi);
  ASSERT_NE(first, nullptr);
  CtxRelease(first, CtxReleaseNormal);
  SettingsContext* again = Create(CtxFlagReuse | 2, CallerKindUi);
  EXPECT_EQ(again, first);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DmIsCurrentVersion(reinterpret_cast<const DEVMODEW*>(again->block)), 1);
  CtxRelease(again, CtxReleaseDestroy);
  CtxSetBuildSeams(kvdltest::FakeSteps::Seams());
}

TEST_F(ModelCacheTest, TwoProcessesLoadingAtOnceLeaveOneValidCacheFile) {
  for (std::uint16_t flags : {std::uint16_t{0}, std::uint16_t{CtxFlagNoMutex}}) {
    DeleteFileW(cacheName_.c_str());
    SettingsWorkArea* work = static_cast<SettingsWorkArea*>(MemAllocZero(sizeof(SettingsWorkArea)));
    work->useMutex = flags == 0 ? 1 : 0;
    ctx_.work = work;
    const bool ok = kvdltest::RunInChildren(2, [&](int) {
      const void* image = MdlLoadModel(&ctx_);
      return image != nullptr && MdlWalkImage(image).nodes > 30;
    });
    ctx_.work = nullptr;
    MemFree(work);
    EXPECT_TRUE(ok) << flags;
    const std::string bytes = CacheBytes();
    EXPECT_TRUE(MdlValidateImage(bytes.data(), bytes.size())) << flags;
    // No temporary file is left beside it.
    WIN32_FIND_DATAW found{};
    std::u16string pattern = cacheName_ + u"*";
    HANDLE find = FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(FindNextFileW(find, &found)) << plat::ToUtf8(found.cFileName);
    FindClose(find);
  }
}

// The stored bytes of the sample's image, shared by every DLL that reads
// the cache file.
TEST(ModelImageGolden, SampleImageBytes) {
  kvdltest::FlatImage img = kvdltest::FlattenSample();
  ASSERT_NE(img.end, 0u);
  const std::string bytes = img.Bytes();
  const std::string golden = ReadSourceFile("tests/code64/settings/models/KX5500AA.BCS");
  ASSERT_EQ(bytes.size(), golden.size());
  std::size_t diff = 0;
  while (diff < bytes.size() && bytes[diff] == golden[diff]) ++diff;
  if (diff < bytes.size()) {
    const std::size_t from = diff & ~std::size_t{15};
    const std::size_t count = std::min<std::size_t>(64, bytes.size() - from);
    ADD_FAILURE() << "first difference at " << diff << "\nbuilt from " << from << ":"
                  << kvdltest::HexDump(bytes.data() + from, count) << "\nstored:"
                  << kvdltest::HexDump(golden.data() + from, count);
  }
}

}  // namespace

namespace {

// Reading the cache file also probes the description through the handle
// opened for its time, also when the version lies past the head the probe
// reads first (the file is then read again from its start).
TEST_F(ModelCacheTest, CacheFileReadProbesTheDescriptionsVersion) {
  ASSERT_NE(MdlLoadModel(&ctx_), nullptr);
  const std::string good = CacheBytes();
  ASSERT_FALSE(good.empty());
  struct Case {
    std::string text;
    const char* version;
  } cases[] = {
      {ReadSourceFile("models/KX5500AA.KPD"), "7.62"},
      {"*% " + std::string(20000, 'x') + "\r\n*FileVersion: 7.64\r\n", "7.64"},
      {"*% " + std::string(4080, 'x') + "\r\n*FileVersion: \"a version\r\nover lines\"\r\n", "\"a version\r\nov"},
      {"*CloseUI\r\n", "unchanged"},
  };
  for (const Case& c : cases) {
    Describe(c.text);
    WriteCache(good);
    StampCache(1);
    WCHAR version[kFileVersionChars] = u"unchanged";
    void* read = MdlReadCacheFile(path_.c_str(), version);
    EXPECT_NE(read, nullptr) << c.version;
    MemFree(read);
    EXPECT_EQ(plat::ToUtf8(version), c.version);
  }
}

}  // namespace

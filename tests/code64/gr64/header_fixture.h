// A record enabled on the sample printer whose context runs the job-header
// fixture description (tests/code64/gr64/models/HEADER.KPD) in place of the
// sample model, with a fixed clock; and the producers run as the job stream
// runs them: measured, then filled.
#pragma once
#include <string>
#include <vector>

#include "code64/gr64/gr_stream.h"
#include "code64/gr64/job_header.h"
#include "code64/settings/model/image_text.h"
#include "code64/settings/context/font_buffers.h"
#include "code64/settings/context/settings_lookup.h"
#include "gr_fixture.h"
#include "pjl_text.h"
#include "platform/sync/clock.h"

namespace kvdltest {

inline FlatImage FlattenHeaderFixture() {
  const std::string text = ReadSourceFile("tests/code64/gr64/models/HEADER.KPD");
  return Flatten(ParsedModel(MdlParseBuffer(text.data(), text.size())));
}

// What a producer gave in its two passes.
struct Produced {
  int measured = 0;
  int filled = 0;
  std::uint32_t measuredLength = 0;
  std::uint32_t filledLength = 0;
  std::string text;
};

inline Produced RunProducer(GrTextProducer producer, SettingsContext* ctx) {
  Produced p;
  p.measured = producer(ctx, 0, nullptr, &p.measuredLength);
  if (p.measured < 0) return p;
  std::vector<char> buffer(p.measuredLength + 1, '\xCD');
  p.filled = producer(ctx, p.measuredLength, buffer.data(), &p.filledLength);
  p.text.assign(buffer.data(), p.filledLength);
  return p;
}

// The problems kvdldump's PJL checks find in a text.
inline std::vector<std::string> PjlProblems(const std::string& text) {
  std::vector<std::string> problems;
  for (const kvdldump::PjlLine& line : kvdldump::SplitPjlLines(text)) kvdldump::CheckPjlLine(line, &problems);
  return problems;
}

class HeaderTest : public GrTest {
 protected:
  void SetUp() override {
    GrTest::SetUp();
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 7;
    now.wHour = 9;
    now.wMinute = 5;
    now.wSecond = 42;
    ASSERT_TRUE(plat::SetTestClock(now));
    GrResetEscapeTextTable();
    ASSERT_NE(Enable(), nullptr);
    image_ = FlattenHeaderFixture();
    ASSERT_NE(image_.end, 0u);
    MdlRelocateImage(image_.data());
    ctx_ = pdev_->settings;
    sampleModel_ = ctx_->model;
    ctx_->model = image_.data();
  }
  void TearDown() override {
    if (ctx_) ctx_->model = sampleModel_;
    GrResetEscapeTextTable();
    GrTest::TearDown();
  }

  void Set(std::uint16_t id, std::uint64_t value) { CtxSetItemValue(ctx_, id, value); }
  void SetNarrow(std::uint16_t id, const char* text) { CtxSetItemValue(ctx_, id, reinterpret_cast<std::uintptr_t>(text)); }
  // A printer-data text value, written as an administrator.
  void SetPrinterText(const std::u16string& name, const std::u16string& value) {
    std::u16string saved = plat::ThreadIdentity();
    plat::SetThreadIdentity(u"admin");
    HANDLE admin = nullptr;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    std::u16string p = u"P";
    ASSERT_TRUE(OpenPrinterW(p.data(), &admin, &all));
    SetPrinterDataW(admin, const_cast<LPWSTR>(name.c_str()), REG_SZ,
                    reinterpret_cast<BYTE*>(const_cast<WCHAR*>(value.c_str())),
                    static_cast<DWORD>((value.size() + 1) * 2));
    ClosePrinter(admin);
    plat::SetThreadIdentity(saved);
  }

  // The model node the list would use for an item, and the item.
  JobCommandNode Node(const char* symbolName, std::int16_t variant = 0) {
    JobCommandNode node{};
    const SymbolRow* symbol = CtxFindSymbolByName(symbolName);
    EXPECT_NE(symbol, nullptr) << symbolName;
    if (symbol) {
      EXPECT_TRUE(GrFindCommandNode(symbol->number, variant, ctx_, &node)) << symbolName;
    }
    return node;
  }
  // One formatter run into a text in its fill pass, as a record of its own.
  template <typename Fn>
  std::string Format(Fn fn) {
    JobForgetRecordFacts();
    char buffer[4096];
    JobText text{};
    text.buffer = buffer;
    text.capacity = sizeof buffer;
    fn(&text);
    EXPECT_FALSE(text.overflow);
    return std::string(buffer, text.length);
  }

  FlatImage image_;
  SettingsContext* ctx_ = nullptr;
  const void* sampleModel_ = nullptr;
};

}  // namespace kvdltest

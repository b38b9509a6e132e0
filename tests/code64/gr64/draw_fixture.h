// A stream test's record made valid for the drawing hooks: its magic, a clip
// cache, an engine device (temporary bitmaps are associated with it) and a
// vector surface whose device handle is the record.
#pragma once
#include <memory>

#include "code64/gr64/gr_draw.h"
#include "platform/gdi/engine.h"
#include "stream_fixture.h"

namespace kvdltest {

class DrawTest : public StreamTest {
 protected:
  void SetUp() override {
    StreamTest::SetUp();
    pdev_->headMagic = pdev_->tailMagic = kGrPdevMagic;
    pdev_->clipCache = GrClipCacheCreate(pdev_);
    ASSERT_NE(pdev_->clipCache, nullptr);
    DRVENABLEDATA data{};
    ASSERT_TRUE(GrFillDriverEnableData(DDI_DRIVER_VERSION_NT5_01, sizeof data, &data));
    engine_ = std::make_unique<plat::EngineDevice>(pdev_, data);
    pdev_->engineDevice = engine_->Handle();
    surface_.dhpdev = pdev_;
    surface_.iType = STYPE_DEVICE;
  }
  void TearDown() override {
    engine_.reset();
    StreamTest::TearDown();
  }

  std::unique_ptr<plat::EngineDevice> engine_;
  SURFOBJ surface_{};
};

// Little-endian 32-bit values as bytes, for golden records.
inline std::vector<std::uint8_t> Le32(std::initializer_list<std::int64_t> values) {
  std::vector<std::uint8_t> out;
  for (std::int64_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i)));
  return out;
}

}  // namespace kvdltest

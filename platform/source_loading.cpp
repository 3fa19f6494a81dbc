#include "platform/image_codec.h"

namespace rectiq::platform {

namespace {

class Loaded final : public SourceLoading {
 public:
  explicit Loaded(engine::Raster picture) : picture_(std::move(picture)) {}
  engine::Raster& Picture() override { return picture_; }
  void AwaitRows(int) override {}
  void Finish() override {}

 private:
  engine::Raster picture_;
};

}  // namespace

std::unique_ptr<SourceLoading> LoadedSource(engine::Raster picture) {
  return std::make_unique<Loaded>(std::move(picture));
}

}  // namespace rectiq::platform

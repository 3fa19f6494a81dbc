#include <gtest/gtest.h>

#include <string>

#include "platform/image_codec.h"

namespace rectiq::platform {
namespace {

TEST(SourceFormat, ChoosesTheDecoderByTheLowerCasedExtension) {
  const struct {
    std::string path;
    SourceFormat format;
  } cases[] = {
      {"photo.png", SourceFormat::kPng},
      {"PHOTO.PNG", SourceFormat::kPng},
      {"C:\\Drawings\\site\\Photo.Png", SourceFormat::kPng},
      {"photo.jpg", SourceFormat::kJpeg},
      {"photo.JPG", SourceFormat::kJpeg},
      {"photo.jpeg", SourceFormat::kJpeg},
      {"photo.JpEg", SourceFormat::kJpeg},
      {"/srv/a.b/photo.jpeg", SourceFormat::kJpeg},
      {"photo.bmp", SourceFormat::kBitmap},
      {"photo.dib", SourceFormat::kBitmap},
      {"photo.xyz", SourceFormat::kBitmap},
      {"photo.tif", SourceFormat::kBitmap},
      {"photo.jpe", SourceFormat::kBitmap},
      {"photo.png.bak", SourceFormat::kBitmap},
      {"photo", SourceFormat::kBitmap},
      {"C:\\shots.png\\photo", SourceFormat::kBitmap},
      {"/shots.jpg/photo", SourceFormat::kBitmap},
      {"写真.PNG", SourceFormat::kPng},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SourceFormatOf(c.path), c.format) << c.path;
  }
}

}  // namespace
}  // namespace rectiq::platform

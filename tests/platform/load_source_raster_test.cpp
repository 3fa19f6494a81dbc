#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "tests/platform/jpeg_writer.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

// A 2 x 1 bitmap, 24 bits: a blue pixel and a red one.
std::string TinyBitmap() {
  std::string bmp = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
                     40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0, 1, 0, 24, 0};
  bmp.resize(54, 0);
  bmp += std::string{'\xFF', 0, 0, 0, 0, '\xFF', 0, 0};  // blue, red, padding
  return bmp;
}

engine::Raster TinyRaster() {
  engine::Raster raster(2, 1);
  raster.SetPixel(0, 0, 255, 0, 0);
  raster.SetPixel(1, 0, 0, 0, 255);
  return raster;
}

// A flat grey JPEG, which decodes exactly.
std::string GreyJpeg() {
  JpegRecipe recipe{.width = 16, .height = 8, .input = JCS_GRAYSCALE, .components = 1};
  recipe.samples.assign(16 * 8, 90);
  const Bytes bytes = EncodeJpeg(recipe);
  return std::string(bytes.begin(), bytes.end());
}

engine::Raster GreyRaster() {
  engine::Raster raster(16, 8);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 16; ++x) raster.SetPixel(x, y, 90, 90, 90);
  }
  return raster;
}

std::string TinyPng(const TempFolder& folder) {
  SaveCorrectedPng(TinyRaster(), folder.File("made.png"));
  return ReadBytes(folder.File("made.png"));
}

TEST(LoadSourceRaster, DecodesByTheExtensionInAnyLetterCase) {
  TempFolder folder;
  const std::string png = TinyPng(folder);
  const std::string jpeg = GreyJpeg();
  const std::string bitmap = TinyBitmap();
  for (const char* name : {"a.PNG", "b.Png", "c.png"}) {
    WriteBytes(folder.File(name), png);
    EXPECT_EQ(LoadSourceRaster(folder.File(name)), TinyRaster()) << name;
  }
  for (const char* name : {"a.JPG", "b.jpg", "c.Jpeg"}) {
    WriteBytes(folder.File(name), jpeg);
    EXPECT_EQ(LoadSourceRaster(folder.File(name)), GreyRaster()) << name;
  }
  for (const char* name : {"a.bmp", "b.BMP", "c.dib", "d.xyz", "e"}) {
    WriteBytes(folder.File(name), bitmap);
    EXPECT_EQ(LoadSourceRaster(folder.File(name)), TinyRaster()) << name;
  }
}

// Each decoder names its format in its messages, so a wrongly chosen decoder shows.
TEST(LoadSourceRaster, WrongContentForTheExtensionIsACodecError) {
  TempFolder folder;
  const std::string png = TinyPng(folder);
  const std::string jpeg = GreyJpeg();
  const struct {
    const char* name;
    std::string bytes;
    const char* messagePart;
  } cases[] = {
      {"jpeg.png", jpeg, "PNG"},
      {"bitmap.png", TinyBitmap(), "PNG"},
      {"bitmap.jpg", TinyBitmap(), "JPEG"},
      {"png.JPG", png, "JPEG"},
      {"png.jpeg", png, "JPEG"},
      {"png.bmp", png, "bitmap"},
      {"png.dib", png, "bitmap"},
      {"jpeg.bmp", jpeg, "bitmap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(folder.File(c.name), c.bytes);
    try {
      LoadSourceRaster(folder.File(c.name));
      ADD_FAILURE() << "decoded without complaint";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
    }
  }
}

TEST(LoadSourceRaster, MissingFileOrFolderIsAFileError) {
  TempFolder folder;
  for (const char* name : {"missing.png", "missing.jpg", "missing.JPEG", "missing.bmp"}) {
    try {
      LoadSourceRaster(folder.File(name));
      ADD_FAILURE() << name << " decoded";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find("cannot open"), std::string::npos) << e.what();
    }
  }
  std::filesystem::create_directory(folder.Path() / "folder.png");
  EXPECT_THROW(LoadSourceRaster(folder.File("folder.png")), FileError);
  // A FIFO without a writer: opening it plainly would wait forever.
  for (const char* name : {"pipe.png", "pipe.jpg", "pipe.bmp"}) {
    const std::string fifo = folder.File(name);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(LoadSourceRaster(fifo), FileError) << name;
  }
}

}  // namespace
}  // namespace rectiq::platform

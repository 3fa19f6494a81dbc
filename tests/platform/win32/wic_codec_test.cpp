// What only the Windows codecs (WIC) do; the contract every backend keeps is in
// image_codec_contract_test.cpp.

#include <windows.h>
// After windows.h, which it needs.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/raster.h"
#include "platform/image_codec.h"
#include "tests/support/jpeg_file.h"
#include "tests/support/noise_raster.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using testing::NoiseRaster;

// The system's code for what went wrong is in the message, for a support request to name.
TEST(WicCodec, ARefusedFileNamesTheSystemsCode) {
  TempFolder folder;
  SaveCorrectedPng(NoiseRaster(4, 4, 7), folder.File("good.png"));
  const std::string png = ReadBytes(folder.File("good.png"));
  const struct {
    const char* what;
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a JPEG named .png", "jpeg.png", testing::JpegBytes(NoiseRaster(16, 8, 7))},
      {"truncated in the pixel data", "half.png", png.substr(0, png.size() - 30)},
      {"signature only", "signature.png", png.substr(0, 8)},
      {"empty file", "empty.png", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(folder.File(c.name), c.bytes);
    try {
      LoadSourceRaster(folder.File(c.name));
      ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find("HRESULT 0x"), std::string::npos) << e.what();
    }
  }
}

// The codec joins COM only for its own duration on a thread that had not joined it, and works on
// a thread that is in the multithreaded apartment already.
TEST(WicCodec, LeavesTheThreadsComStateAsItFoundIt) {
  TempFolder folder;
  const std::string path = folder.File("com.png");
  const engine::Raster raster = NoiseRaster(3, 3, 7);

  HRESULT afterwards = E_FAIL;
  std::thread fresh([&] {
    SaveCorrectedPng(raster, path);
    EXPECT_EQ(LoadSourceRaster(path), raster);
    afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(afterwards)) CoUninitialize();
  });
  fresh.join();
  EXPECT_EQ(afterwards, S_OK) << "a single-threaded apartment was left behind";

  std::thread multithreaded([&] {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(LoadSourceRaster(path), raster);
    SaveCorrectedPng(raster, path);
    CoUninitialize();
  });
  multithreaded.join();
}

}  // namespace
}  // namespace rectiq::platform

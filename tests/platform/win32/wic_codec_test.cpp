// The Windows codecs: PNG and JPEG through WIC. The PNG files that the decoder is tested on are
// written byte by byte here (stored deflate blocks), so they do not depend on the encoder under
// test; the JPEG files come from WIC's own encoder, as nothing else here writes JPEG.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/raster.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/utf8_path.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/com_ptr.h"
#include "tests/support/temp_folder.h"

namespace rectiq::platform {
namespace {

using Names = std::vector<std::string>;
using win32::ComPtr;

// --- PNG files written by hand -------------------------------------------------------------

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= std::uint8_t(c);
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PutU32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += char(value >> shift & 0xFF);
}

void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, std::uint32_t(data.size()));
  const std::string body = type + data;
  out += body;
  PutU32(out, Crc32(body));
}

// zlib stream of stored (uncompressed) deflate blocks.
std::string StoredZlib(const std::string& data) {
  std::string out = "\x78\x01";
  std::size_t pos = 0;
  do {
    const std::size_t length = std::min<std::size_t>(data.size() - pos, 65535);
    const bool last = pos + length == data.size();
    out += char(last ? 1 : 0);
    out += char(length & 0xFF);
    out += char(length >> 8);
    out += char(~length & 0xFF);
    out += char(~length >> 8 & 0xFF);
    out.append(data, pos, length);
    pos += length;
  } while (pos < data.size());
  std::uint32_t a = 1, b = 0;
  for (const char c : data) {
    a = (a + std::uint8_t(c)) % 65521;
    b = (b + a) % 65521;
  }
  PutU32(out, b << 16 | a);
  return out;
}

struct PngRecipe {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  int bitDepth = 8;
  int colourType = 2;          // 0 grey, 2 RGB, 3 palette, 4 grey + alpha, 6 RGBA
  std::string rows{};          // packed samples of each row, without the filter byte
  std::string palette{};       // PLTE: red, green, blue per entry
  std::string transparency{};  // tRNS
};

std::string PngBytes(const PngRecipe& recipe) {
  std::string out = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutU32(header, recipe.width);
  PutU32(header, recipe.height);
  header += char(recipe.bitDepth);
  header += char(recipe.colourType);
  header += std::string(3, '\0');  // deflate, adaptive filtering, not interlaced
  PutChunk(out, "IHDR", header);
  if (!recipe.palette.empty()) PutChunk(out, "PLTE", recipe.palette);
  if (!recipe.transparency.empty()) PutChunk(out, "tRNS", recipe.transparency);
  // Without rows (a header that only has to be read) each row is just its filter byte.
  const std::size_t rowBytes = recipe.rows.size() / recipe.height;
  std::string filtered;
  for (std::uint32_t y = 0; y < recipe.height; ++y) {
    filtered += '\0';  // filter type None
    filtered.append(recipe.rows, y * rowBytes, rowBytes);
  }
  PutChunk(out, "IDAT", StoredZlib(filtered));
  PutChunk(out, "IEND", "");
  return out;
}

// A black 1-bit grey picture of any size in a small file: its zlib data is one zero byte and then
// copies of the byte before, 258 at a time (deflate with the fixed Huffman codes).
std::string BlackPngBytes(std::uint32_t width, std::uint32_t height) {
  const std::uint64_t total = std::uint64_t(height) * (1 + (width + 7) / 8);  // filter byte + row
  std::string deflate;
  std::uint32_t bits = 0;
  int count = 0;
  auto put = [&](std::uint32_t value, int length) {  // LSB first
    bits |= value << count;
    count += length;
    for (; count >= 8; count -= 8, bits >>= 8) deflate += char(bits & 0xFF);
  };
  auto putCode = [&](std::uint32_t code, int length) {  // Huffman codes go MSB first
    for (int i = length - 1; i >= 0; --i) put(code >> i & 1, 1);
  };
  put(1, 1);         // last block
  put(1, 2);         // fixed Huffman codes
  putCode(0x30, 8);  // literal 0
  std::uint64_t written = 1;
  for (; total - written >= 258; written += 258) {
    putCode(0xC5, 8);  // length 258
    putCode(0, 5);     // distance 1
  }
  for (; written < total; ++written) putCode(0x30, 8);
  putCode(0, 7);  // end of block
  if (count > 0) deflate += char(bits & 0xFF);

  std::string zlib = "\x78\x01" + deflate;
  PutU32(zlib, std::uint32_t(total % 65521) << 16 | 1);  // Adler-32 of zeros
  std::string out = "\x89PNG\r\n\x1A\n";
  std::string header;
  PutU32(header, width);
  PutU32(header, height);
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit, grey, not interlaced
  PutChunk(out, "IHDR", header);
  PutChunk(out, "IDAT", zlib);
  PutChunk(out, "IEND", "");
  return out;
}

// --- Rasters -----------------------------------------------------------------------------------

// Every pixel different and every channel different, so a swapped channel, a row stride that is
// off or a shifted column shows.
engine::Raster Pattern(int width, int height) {
  engine::Raster raster(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      raster.SetPixel(x, y, std::uint8_t(x * 37 + y * 11), std::uint8_t(200 - x * 13 + y * 3),
                      std::uint8_t(y * 53 + x * 5 + 7));
    }
  }
  return raster;
}

// Largest difference of one channel between two rasters of the same size.
int MaxDifference(const engine::Raster& a, const engine::Raster& b) {
  int worst = 0;
  for (std::size_t i = 0; i < a.Bytes().size(); ++i) {
    worst = std::max(worst, std::abs(int(a.Bytes()[i]) - int(b.Bytes()[i])));
  }
  return worst;
}

engine::Raster FromRgb(int width, int height, const std::vector<std::uint32_t>& rgb) {
  engine::Raster raster(width, height);
  for (int i = 0; i < width * height; ++i) {
    raster.SetPixel(i % width, i / width, std::uint8_t(rgb[i]), std::uint8_t(rgb[i] >> 8),
                    std::uint8_t(rgb[i] >> 16));
  }
  return raster;
}

// A JPEG file from WIC's encoder of the picture `pixels` (blue, green, red).
std::string WicJpeg(int width, int height, const std::vector<BYTE>& pixels,
                    const TempFolder& folder) {
  const std::string path = folder.File("made-by-wic.jpeg-bytes");
  const win32::ComApartment apartment;
  EXPECT_TRUE(SUCCEEDED(apartment.Result()));
  {
    ComPtr<IWICImagingFactory> factory;
    EXPECT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                              CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                              factory.put_void()));
    ComPtr<IWICStream> stream;
    EXPECT_HRESULT_SUCCEEDED(factory->CreateStream(stream.put()));
    EXPECT_HRESULT_SUCCEEDED(
        stream->InitializeFromFilename(PathFromUtf8(path).c_str(), GENERIC_WRITE));
    ComPtr<IWICBitmapEncoder> encoder;
    EXPECT_HRESULT_SUCCEEDED(
        factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put()));
    EXPECT_HRESULT_SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    EXPECT_HRESULT_SUCCEEDED(encoder->CreateNewFrame(frame.put(), options.put()));
    EXPECT_HRESULT_SUCCEEDED(frame->Initialize(options.get()));
    EXPECT_HRESULT_SUCCEEDED(frame->SetSize(UINT(width), UINT(height)));
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    EXPECT_HRESULT_SUCCEEDED(frame->SetPixelFormat(&format));
    EXPECT_HRESULT_SUCCEEDED(frame->WritePixels(UINT(height), UINT(width * 3), UINT(pixels.size()),
                                                const_cast<BYTE*>(pixels.data())));
    EXPECT_HRESULT_SUCCEEDED(frame->Commit());
    EXPECT_HRESULT_SUCCEEDED(encoder->Commit());
  }
  return ReadBytes(path);
}

// A JPEG file of one flat colour from WIC's encoder: flat areas survive JPEG almost exactly.
std::string FlatJpeg(int width, int height, std::uint8_t b, std::uint8_t g, std::uint8_t r,
                     const TempFolder& folder) {
  std::vector<BYTE> pixels;
  for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), {b, g, r});
  return WicJpeg(width, height, pixels, folder);
}

// A noisy picture: its scan is long and every block codes many coefficients.
std::string NoisyJpeg(const TempFolder& folder) {
  std::vector<BYTE> pixels;
  std::uint32_t state = 12345;
  for (int i = 0; i < 96 * 64 * 3; ++i) {
    state = state * 1103515245u + 12345u;
    pixels.push_back(BYTE(state >> 24));
  }
  return WicJpeg(96, 64, pixels, folder);
}

// --- Tests -------------------------------------------------------------------------------------

TEST(WicCodec, CorruptJpegScanDataIsACodecError) {
  TempFolder folder;
  const std::string good = NoisyJpeg(folder);
  const std::size_t sos = good.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const std::size_t scan =
      sos + 2 + (std::uint8_t(good[sos + 2]) << 8 | std::uint8_t(good[sos + 3]));
  const std::size_t middle = scan + (good.size() - scan) / 2;
  std::string damaged = good;
  for (std::size_t i = scan + 20; i < scan + 60; ++i) damaged[i] = '\xFF';
  damaged[scan + 60] = '\xC4';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"cut in the scan, end marker appended", good.substr(0, middle) + "\xFF\xD9"},
               {"damaged scan data", damaged},
               {"cut in the scan", good.substr(0, middle)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.File("damaged.jpg");
    WriteBytes(path, c.bytes);
    EXPECT_THROW(LoadSourceRaster(path), CodecError);
  }
  // Stray bytes before the end marker, as some cameras write them, lose nothing.
  const std::string path = folder.File("padded.jpg");
  WriteBytes(path, good.substr(0, good.size() - 2) + std::string(3, '\0') + "\xFF\xD9");
  const engine::Raster padded = LoadSourceRaster(path);
  WriteBytes(path, good);
  EXPECT_EQ(padded, LoadSourceRaster(path));
}

TEST(WicCodec, SavedPngDecodesToTheSamePixels) {
  TempFolder folder;
  struct Case {
    int width, height;
    const char* name;
  };
  // Odd widths: 3 bytes per pixel leave rows of a length that is no multiple of 4.
  for (const Case& c : {Case{7, 5, "seven.png"}, Case{1, 1, "one.PNG"}, Case{13, 3, "写真 1.png"},
                        Case{301, 2, "wide.Png"}}) {
    SCOPED_TRACE(c.name);
    const engine::Raster raster = Pattern(c.width, c.height);
    const std::string path = folder.File(c.name);
    SaveCorrectedPng(raster, path);
    EXPECT_EQ(ReadBytes(path).substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_EQ(LoadSourceRaster(path), raster);
  }
  // Saving again replaces the file and leaves nothing else beside it.
  const engine::Raster second = Pattern(4, 9);
  SaveCorrectedPng(second, folder.File("seven.png"));
  EXPECT_EQ(LoadSourceRaster(folder.File("seven.png")), second);
  EXPECT_EQ(folder.Names(), (Names{"one.PNG", "seven.png", "wide.Png", "写真 1.png"}));
}

TEST(WicCodec, DecodesGreyPaletteAlphaAndSixteenBitPngs) {
  struct Case {
    const char* what;
    PngRecipe recipe;
    std::vector<std::uint32_t> rgb;  // expected pixels, 0xRRGGBB, rows top to bottom
    int tolerance;
  };
  const std::string palette = std::string("\xFF\x00\x00", 3) + std::string("\x12\x34\x56", 3) +
                              std::string("\x00\xFF\x80", 3) + std::string("\xC8\xC8\x0A", 3);
  const Case cases[] = {
      {"grey 8 bits",
       {3, 2, 8, 0, std::string("\x00\x40\xFF\x11\x80\xFE", 6)},
       {0x000000, 0x404040, 0xFFFFFF, 0x111111, 0x808080, 0xFEFEFE},
       0},
      // 1-bit grey, 5 pixels in one byte of each row: 10110 and 01001.
      {"grey 1 bit",
       {5, 2, 1, 0, std::string("\xB0\x48", 2)},
       {0xFFFFFF, 0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF, 0x000000, 0x000000,
        0xFFFFFF},
       0},
      {"palette 8 bits",
       {2, 2, 8, 3, std::string("\x00\x01\x02\x03", 4), palette},
       {0xFF0000, 0x123456, 0x00FF80, 0xC8C80A},
       0},
      // 4-bit palette with an odd width: 3 pixels take one and a half bytes per row.
      {"palette 4 bits",
       {3, 2, 4, 3, std::string("\x01\x20\x33\x10", 4), palette},
       {0xFF0000, 0x123456, 0x00FF80, 0xC8C80A, 0xC8C80A, 0x123456},
       0},
      // Transparent palette entries keep their stored colour.
      {"palette with tRNS",
       {2, 1, 8, 3, std::string("\x01\x02", 2), palette, std::string("\x00\x80\xFF", 3)},
       {0x123456, 0x00FF80},
       0},
      // Alpha is dropped, not composed: a fully transparent pixel keeps its colour.
      {"RGBA 8 bits",
       {2, 1, 8, 6, std::string("\x10\x20\x30\x00\xF0\xE0\xD0\x80", 8)},
       {0x102030, 0xF0E0D0},
       0},
      {"grey and alpha", {2, 1, 8, 4, std::string("\x33\x00\xCC\xFF", 4)}, {0x333333, 0xCCCCCC}, 0},
      // 16-bit samples: the 8-bit value is the high byte, give or take the converter's rounding.
      {"RGB 16 bits",
       {2, 1, 16, 2, std::string("\x12\x34\xAB\xCD\xFF\xFF\x00\x00\x7F\x80\x80\x7F", 12)},
       {0x12ABFF, 0x007F80},
       1},
      {"grey 16 bits", {1, 2, 16, 0, std::string("\xC0\x00\x03\x00", 4)}, {0xC0C0C0, 0x030303}, 1},
  };
  TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("variant.png");
    WriteBytes(path, PngBytes(c.recipe));
    const int width = int(c.recipe.width), height = int(c.recipe.height);
    const engine::Raster expected = FromRgb(width, height, c.rgb);
    const engine::Raster decoded = LoadSourceRaster(path);
    ASSERT_EQ(decoded.Width(), width);
    ASSERT_EQ(decoded.Height(), height);
    EXPECT_LE(MaxDifference(decoded, expected), c.tolerance);
  }
}

TEST(WicCodec, TheExtensionChoosesTheDecoderNotTheContents) {
  TempFolder folder;
  const std::string jpeg = FlatJpeg(16, 8, 40, 120, 200, folder);
  const std::string png = PngBytes({2, 1, 8, 2, "\x01\x02\x03\x04\x05\x06"});

  for (const char* name : {"photo.jpg", "photo.JPEG"}) {
    WriteBytes(folder.File(name), jpeg);
    const engine::Raster decoded = LoadSourceRaster(folder.File(name));
    engine::Raster flat(16, 8);
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) flat.SetPixel(x, y, 40, 120, 200);
    }
    ASSERT_EQ(decoded.Width(), 16);
    EXPECT_LE(MaxDifference(decoded, flat), 3) << name;
  }
  struct Case {
    const char* name;
    const std::string& bytes;
  };
  for (const Case& c : {Case{"jpeg.png", jpeg}, Case{"png.jpg", png}, Case{"png.bmp", png},
                        Case{"png", png}, Case{"jpeg.tif", jpeg}}) {
    WriteBytes(folder.File(c.name), c.bytes);
    EXPECT_THROW(LoadSourceRaster(folder.File(c.name)), CodecError) << c.name;
  }
  // The system's code for what went wrong is in the message.
  try {
    LoadSourceRaster(folder.File("jpeg.png"));
  } catch (const CodecError& e) {
    EXPECT_NE(std::string(e.what()).find("HRESULT 0x"), std::string::npos) << e.what();
  }
}

TEST(WicCodec, DamagedOrOversizedPngIsACodecError) {
  TempFolder folder;
  const std::string whole = PngBytes({4, 4, 8, 2, std::string(4 * 4 * 3, '\x50')});
  struct Case {
    const char* what;
    std::string bytes;
    const char* inMessage;
  };
  const Case cases[] = {
      {"truncated in the pixel data", whole.substr(0, whole.size() - 30), "HRESULT 0x"},
      {"signature only", whole.substr(0, 8), "HRESULT 0x"},
      {"empty file", "", "HRESULT 0x"},
      // A header that asks for 10^10 pixels must be refused before the raster is allocated
      // (Windows' decoder reads the header only; Wine's decodes the pixels up front and fails).
      {"gigapixel header", PngBytes({100000, 100000, 8, 2, ""}), ""},
      // A valid picture just over the raster limit of 2^28 pixels.
      {"16385 x 16385 pixels", BlackPngBytes(16385, 16385), "too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = folder.File("damaged.png");
    WriteBytes(path, c.bytes);
    try {
      LoadSourceRaster(path);
      ADD_FAILURE() << "decoded";
    } catch (const CodecError& e) {
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
    }
  }
}

TEST(WicCodec, AFileThatCannotBeOpenedIsAFileError) {
  TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "folder.png");
  for (const char* name :
       {"missing.png", "missing.jpg", "missing.bmp", "folder.png", "no folder/x.jpeg"}) {
    EXPECT_THROW(LoadSourceRaster(folder.File(name)), FileError) << name;
  }
}

TEST(WicCodec, AFailedSaveLeavesNoFileAndTheOldOneWhole) {
  TempFolder folder;
  const engine::Raster raster = Pattern(5, 4);
  EXPECT_THROW(SaveCorrectedPng(raster, folder.File("missing folder/out.png")), FileError);

  // A folder stands where the file should go: the rename fails after the data was written.
  std::filesystem::create_directory(folder.Path() / "taken.png");
  EXPECT_THROW(SaveCorrectedPng(raster, folder.File("taken.png")), FileError);

  SaveCorrectedPng(raster, folder.File("old.png"));
  const std::string old = ReadBytes(folder.File("old.png"));
  EXPECT_THROW(SaveCorrectedPng(engine::Raster(), folder.File("old.png")), CodecError);
  EXPECT_EQ(ReadBytes(folder.File("old.png")), old);

  EXPECT_EQ(folder.Names(), (Names{"old.png", "taken.png"}));
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path() / "taken.png"));
}

// The codec joins COM only for its own duration on a thread that had not joined it, and works on
// a thread that is in the multithreaded apartment already.
TEST(WicCodec, LeavesTheThreadsComStateAsItFoundIt) {
  TempFolder folder;
  const std::string path = folder.File("com.png");
  const engine::Raster raster = Pattern(3, 3);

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

// Writes the fuzz targets' seed corpora (fuzz/corpus/<target>/): small valid inputs of each
// kind, from which the fuzzers start. Run it after changing what a parser accepts:
//
//   build/fuzz/fuzz/rectiq-fuzz-seeds fuzz/corpus

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/raster.h"
#include "platform/png_encoder.h"
#include "simcad/bitmap_writer.h"
#include "simcad/scene.h"
#include "simcad/scene_json.h"
#include "tests/support/posix/jpeg_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Set once by main before the first seed is written; both Seed overloads build their paths on it.
fs::path root;

// Creates the target's folder when missing and replaces a file of the same name; seeds left there
// under other names stay. Binary mode keeps the CR, LF and NUL bytes exactly as given.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  const fs::path folder = root / target;
  fs::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary) << bytes;
}
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  Seed(target, name, std::string(bytes.begin(), bytes.end()));
}

// A pattern in which neighbouring pixels differ: at (4, 2) the samples are 160, 100 and 4 ^ 2 = 6.
rectiq::engine::Raster Picture(int width, int height) {
  rectiq::engine::Raster picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.SetPixel(x, y, std::uint8_t(x * 40), std::uint8_t(y * 50), std::uint8_t(x ^ y));
    }
  }
  return picture;
}

// A literal's bytes, NULs included.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  // N counts the literal's closing NUL, hence N - 1. Without the length, the string would end at
  // the first NUL, which in UTF-16 text comes early.
  return std::string(text, N - 1);
}

// Appends the low `bytes` bytes, lowest first, whatever the host's byte order: Put(out, 40, 4)
// gives 28 00 00 00 in hex. `bytes` must not exceed 4, the width of the value.
void Put(Bytes& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(std::uint8_t(value >> (8 * i)));
}

// A bitmap file with a 40-byte header; `extra` goes between header and pixels (palette, masks).
Bytes Bitmap(int width, int height, int bits, std::uint32_t compression, const Bytes& extra,
             const Bytes& pixels, std::uint32_t coloursUsed = 0) {
  Bytes out{'B', 'M'};
  // Where the pixels start: with a 16-byte palette 14 + 40 + 16 = 70, so 8 bytes of pixels make a
  // file of 78.
  const std::uint32_t offset = 14 + 40 + std::uint32_t(extra.size());
  Put(out, offset + std::uint32_t(pixels.size()), 4);
  Put(out, 0, 4);
  Put(out, offset, 4);
  Put(out, 40, 4);
  Put(out, std::uint32_t(width), 4);
  // A negative height marks rows stored top-down; the cast keeps its two's complement form, so -2
  // is written as 0xFFFFFFFE.
  Put(out, std::uint32_t(height), 4);
  Put(out, 1, 2);
  Put(out, std::uint32_t(bits), 2);
  Put(out, compression, 4);
  Put(out, std::uint32_t(pixels.size()), 4);
  Put(out, 2835, 4);
  Put(out, 2835, 4);
  Put(out, coloursUsed, 4);
  Put(out, 0, 4);
  out.insert(out.end(), extra.begin(), extra.end());
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

void BitmapSeeds() {
  Seed("bmp", "rgb24.bmp", simcad::EncodeBitmap(Picture(5, 3)));
  Seed("bmp", "one-pixel.bmp", simcad::EncodeBitmap(Picture(1, 1)));
  // 8-bit palette of 4 colours, 3 x 2, rows padded to 4 bytes.
  const Bytes palette{0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0};
  // Indices 0 1 2 and a padding byte form the bottom row, as a positive height stores rows
  // bottom-up; 3 2 1 is the top row.
  Seed("bmp", "palette8.bmp", Bitmap(3, 2, 8, 0, palette, {0, 1, 2, 0, 3, 2, 1, 0}, 4));
  // Two pixels share a byte, high half first: 0x01 0x20 is 0 1 2 and an unused half, then two
  // bytes of padding. The height of -2 makes this the top row.
  Seed("bmp", "palette4.bmp",
       Bitmap(3, -2, 4, 0, palette, {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}, 4));
  // Run-length pairs of count and index: four 1s, end of line (0 0), two 2s, two 3s, end of bitmap
  // (0 1).
  Seed("bmp", "rle8.bmp", Bitmap(4, 2, 8, 1, palette, {4, 1, 0, 0, 2, 2, 2, 3, 0, 1}, 4));
  // 32-bit with bit-field masks (BI_BITFIELDS): red, green, blue.
  Bytes masks;
  Put(masks, 0x00FF0000, 4);
  Put(masks, 0x0000FF00, 4);
  Put(masks, 0x000000FF, 4);
  Bytes pixels;
  // Multiplying by up to 4 carries nothing from one channel into the next: the last pixel is
  // 0x004080C0.
  for (int i = 0; i < 4; ++i) Put(pixels, 0x00102030u * std::uint32_t(i + 1), 4);
  Seed("bmp", "bitfields32.bmp", Bitmap(2, 2, 32, 3, masks, pixels));
  Bytes rgb555;
  // One five-bit channel at full strength per pixel: 0x7C00 red, 0x03E0 green, 0x001F blue, then
  // red again. Two such pixels fill a 4-byte row, so no padding is needed.
  for (int i = 0; i < 4; ++i) Put(rgb555, 0x7C00u >> (5 * (i % 3)), 2);
  Seed("bmp", "rgb555.bmp", Bitmap(2, 2, 16, 0, {}, rgb555));
}

// libpng's write callback: the pointer handed to png_set_write_fn comes back through
// png_get_io_ptr, and each piece is appended to that buffer.
void WriteRows(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// A PNG of `width` x `height` of the colour type and depth given, samples from a pattern.
Bytes Png(int width, int height, int colourType, int depth, bool interlaced) {
  Bytes out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, WriteRows, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), depth, colourType,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // Four entries cover every index a 2-bit sample can hold, so a palette picture of that depth may
  // use arbitrary sample bytes.
  png_color palette[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, 4);
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<char*>("Comment");
  text.text = const_cast<char*>("seed");
  // Set before png_write_info, which writes the text chunk ahead of the pixels.
  png_set_text(png, info, &text, 1);
  png_write_info(png, info);
  // With Adam7, libpng asks for seven passes over the whole picture and picks the pixels of each
  // pass itself.
  const int passes = interlaced ? png_set_interlace_handling(png) : 1;
  const std::size_t rowBytes = png_get_rowbytes(png, info);
  std::vector<png_byte> row(rowBytes);
  for (int pass = 0; pass < passes; ++pass) {
    for (int y = 0; y < height; ++y) {
      // Depends on the position alone, not on the pass, so every pass of an interlaced picture is
      // given the same rows.
      for (std::size_t i = 0; i < rowBytes; ++i) row[i] = png_byte((i * 37 + std::size_t(y) * 11));
      png_write_row(png, row.data());
    }
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

void PngSeeds() {
  Seed("png", "rgb8.png", rectiq::platform::EncodeRgbPng(Picture(5, 3)));
  Seed("png", "rgba8.png", Png(3, 2, PNG_COLOR_TYPE_RGBA, 8, false));
  Seed("png", "gray8.png", Png(4, 3, PNG_COLOR_TYPE_GRAY, 8, false));
  Seed("png", "gray-alpha16.png", Png(2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false));
  Seed("png", "palette2.png", Png(5, 2, PNG_COLOR_TYPE_PALETTE, 2, false));
  Seed("png", "rgb16-interlaced.png", Png(9, 9, PNG_COLOR_TYPE_RGB, 16, true));
}

void JpegSeeds() {
  using rectiq::platform::EncodeJpeg;
  using rectiq::platform::JpegRecipe;
  // Interleaved samples, exactly width * height * components of them; the values wrap at 256, so
  // the tenth is 9 * 29 = 261, stored as 5.
  const auto samples = [](int width, int height, int components) {
    Bytes bytes(std::size_t(width * height * components));
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = std::uint8_t(i * 29);
    return bytes;
  };
  Seed("jpeg", "rgb.jpg",
       EncodeJpeg({.width = 8, .height = 8, .quality = 50, .samples = samples(8, 8, 3)}));
  Seed("jpeg", "gray.jpg",
       EncodeJpeg({.width = 9,
                   .height = 3,
                   .input = JCS_GRAYSCALE,
                   .components = 1,
                   .quality = 50,
                   .samples = samples(9, 3, 1)}));
  Seed("jpeg", "progressive.jpg",
       EncodeJpeg({.width = 16,
                   .height = 8,
                   .progressive = true,
                   .quality = 30,
                   .samples = samples(16, 8, 3)}));
  Seed("jpeg", "cmyk-adobe.jpg",
       EncodeJpeg({.width = 8,
                   .height = 8,
                   .input = JCS_CMYK,
                   .components = 4,
                   .quality = 30,
                   .samples = samples(8, 8, 4)}));
  // The Exif block is the smallest walkable one: the identifier, a big-endian TIFF header (MM,
  // 42), the first directory at offset 8 and an entry count of zero.
  Seed("jpeg", "exif.jpg",
       EncodeJpeg({.width = 8,
                   .height = 8,
                   .quality = 30,
                   .samples = samples(8, 8, 3),
                   .exif = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 0}}));
}

void TextSeeds() {
  Seed("settings", "default.ini",
       "[Form]\r\nLeft=635\r\nTop=300\r\n[TargetCAD]\r\nProgID=BricscadApp.AcadApplication\r\n"
       "Name=BricsCAD\r\n[Rectiq]\r\nDrawLine=1\r\nUseBicubic=0\r\nUseCapture=1\r\n");
  // Section names in another case, a repeated section and key, a hexadecimal and a quoted number,
  // and spaces around a key.
  Seed("settings", "odd.ini",
       "; comment\n[form]\n left = 0x10 \nTop=\"-5\"\n[Rectiq]\nDrawLine=yes\n[Form]\nLeft=1\n");
  Seed("settings", "utf16.ini",
       Raw("\xFF\xFE[\0F\0o\0r\0m\0]\0\r\0\n\0L\0e\0f\0t\0=\0"
           "9\0"));

  Seed("text", "utf8-bom.txt", "\xEF\xBB\xBFname\tProg.ID\r\n\xE5\x90\x8D\r");
  // The literal is split because \xFE followed by A would be read as one longer hex escape. The
  // text holds a surrogate pair, D83D DE00, for U+1F600.
  Seed("text", "utf16le.txt",
       Raw("\xFF\xFE"
           "A\0\t\0\x3D\xD8\x00\xDE\n\0"));
  // A high surrogate with no partner, followed by a line feed.
  Seed("text", "utf16be.txt", Raw("\xFE\xFF\0A\xD8\x3D\0\n"));
  // In order: an overlong slash, an encoded surrogate, a code point above U+10FFFF, a three-byte
  // sequence cut short and a lone continuation byte.
  Seed("text", "malformed.txt", "\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80\xE3\x81\r\n\x82");

  // Relative to the working folder, which is why the usage asks for a run from the repository
  // root.
  std::ifstream list("dist/TargetCAD_APIVersion.txt", std::ios::binary);
  const std::string shipped((std::istreambuf_iterator<char>(list)), {});
  Seed("target_list", "shipped.txt", shipped);
  // The target list fuzzer takes what follows the first NUL as the name typed by the user, so this
  // seed adds an entry to the shipped list.
  Seed("target_list", "add-entry.txt", shipped + std::string(1, '\0') + "New CAD");
  Seed("target_list", "no-mark.txt",
       std::string("GstarCAD\tGcad.Application\r\nno tab\n") + std::string(1, '\0') +
           "\xE6\x96\xB0");
}

void SceneSeeds() {
  Seed("scene", "example.json", R"({
  "progId": "BricscadApp.AcadApplication",
  "personality": {"product": "BricsCAD", "GetAcadState": "works", "GetGcadState": "absent",
                  "GetZcadState": "fails"},
  "windowState": 1,
  "view": {"center": [128, 96], "size": 192, "screen": [1024, 768]},
  "entities": [
    {"type": "IMAGE", "file": "photo.png", "insertion": [0, 0], "rotation": 0.5,
     "imageWidth": 640, "imageHeight": 480, "width": 640, "height": 480},
    {"type": "LWPOLYLINE", "vertices": [[1, 2], [3, 4], [5, 1], [0, 0]], "closed": true},
    {"type": "POLYLINE", "vertices": [[1, 2, 0], [3, 4, 0]], "closed": false}],
  "picks": [{"entities": [0, 1]}, {"outcome": "cancel"}, {"outcome": "empty"}],
  "insertionPoints": [[10, 20], null],
  "imageSizeAnswers": [{"image": 0, "width": 200}, null],
  "busy": {"polls": 1, "attachPolls": 3, "imageSizePolls": 2},
  "faults": [{"member": "GetAcadState", "code": "0x80010001", "text": "Rejected", "times": 2}]
})");
  Seed("scene", "minimal.json", R"({"progId": "Gcad.Application.24"})");
}

void LispSeeds() {
  // Escaped twice, for C++ and for AutoLISP: four backslashes here are two in the seed and one in
  // the path the reader yields.
  Seed("autolisp", "attach.lsp",
       "(vl-cmdf \"-IMAGEATTACH\" \"C:\\\\rectiq\\\\IMAGE\\\\240315142530.png\" PAUSE 1 0)"
       "(princ)\r");
  Seed("autolisp", "load.lsp", "(load \"C:\\\\rectiq\\\\imageSize.lsp\")(princ)\rimgSize\r");
  Seed("autolisp", "forms.lsp",
       "(defun c:x (/ a) (setq a '(1 2.5 -3e2 \"\\e\\101\\n\" nil)) (princ a)) ; comment\n");
  std::ifstream lisp("dist/imageSize.lsp", std::ios::binary);
  Seed("autolisp", "imageSize.lsp", std::string((std::istreambuf_iterator<char>(lisp)), {}));
}

// NULs go only between arguments: the fuzzer would read a trailing one as a further, empty
// argument.
std::string Args(const std::vector<std::string>& args) {
  std::string joined;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (i) joined += '\0';
    joined += args[i];
  }
  return joined;
}

// The input names are the pictures the fuzzer's sandbox writes. The corners span at most 7 pixels
// and the extent 20,10 counts as 21 * 11 = 231, so neither correction is skipped as too large.
void CliSeeds() {
  Seed("cli", "correct.args", Args({"correct", "in.png", "out.png", "--quad", "1,1,6,0,7,5,0,4"}));
  Seed("cli", "options.args",
       Args({"correct", "in.bmp", "out.png", "--quad", "0,0,7,0,7,5,0,5", "--extent", "20,10",
             "--bicubic", "--outline"}));
  Seed("cli", "help.args", Args({"--help"}));
  Seed("cli", "version.args", Args({"--version"}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS-FOLDER (run from the repository root)\n", argv[0]);
    return 2;
  }
  root = argv[1];
  BitmapSeeds();
  PngSeeds();
  JpegSeeds();
  TextSeeds();
  SceneSeeds();
  LispSeeds();
  CliSeeds();
  return 0;
}

#include "platform/picture_budget.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "platform/jpeg_segments.h"
#include "platform/read_file.h"

namespace rectiq::platform {

namespace {

std::uint32_t BigEndian32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

int SamplesPerPixel(int colourType) {
  switch (colourType) {
    case 2:
      return 3;  // RGB
    case 4:
      return 2;  // grey and alpha
    case 6:
      return 4;  // RGBA
    default:
      return 1;  // grey, palette
  }
}

std::optional<PngHeader> ReadPngHeader(std::FILE* file) {
  static constexpr std::uint8_t kStart[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                              0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  std::array<std::uint8_t, 26> bytes{};
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return std::nullopt;
  if (std::memcmp(bytes.data(), kStart, sizeof kStart) != 0) return std::nullopt;
  return PngHeader{BigEndian32(&bytes[16]), BigEndian32(&bytes[20]), bytes[24], bytes[25]};
}

bool IsStartOfFrame(int marker) {
  // SOF0..SOF15 without DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b) {
  return (a + b - 1) / b;
}

// The bytes of an open file from where it stands.
class FileBytes final : public JpegByteSource {
 public:
  explicit FileBytes(std::FILE* file) : file_(file) {}
  std::optional<std::uint8_t> Next() override {
    const int c = std::fgetc(file_);
    if (c == EOF) return std::nullopt;
    return std::uint8_t(c);
  }

 private:
  std::FILE* file_;
};

// Walks the marker segments up to the first frame header, as the decoder will. Gives up (nullopt)
// at a header it cannot read, leaving the fault to the decoder's own message.
std::optional<JpegFrame> ReadJpegFrame(std::FILE* file) {
  FileBytes bytes(file);
  if (!ReadJpegStart(bytes)) return std::nullopt;
  while (const std::optional<JpegSegment> segment = NextJpegSegment(bytes)) {
    const std::size_t length = segment->payloadLength;
    if (!IsStartOfFrame(segment->marker)) {
      if (std::fseek(file, long(length), SEEK_CUR) != 0) return std::nullopt;
      continue;
    }
    std::array<std::uint8_t, 6 + 3 * 255> body{};
    if (length < 6 || length > body.size()) return std::nullopt;
    if (std::fread(body.data(), 1, length, file) != length) return std::nullopt;
    JpegFrame frame;
    frame.height = unsigned(body[1]) << 8 | body[2];
    frame.width = unsigned(body[3]) << 8 | body[4];
    const unsigned components = body[5];
    if (components == 0 || 6 + 3 * components > length) return std::nullopt;
    unsigned hMax = 1, vMax = 1;
    for (unsigned i = 0; i < components; ++i) {
      const std::uint8_t sampling = body[6 + 3 * i + 1];
      hMax = std::max(hMax, unsigned(sampling >> 4));
      vMax = std::max(vMax, unsigned(sampling & 15));
    }
    for (unsigned i = 0; i < components; ++i) {
      const std::uint8_t sampling = body[6 + 3 * i + 1];
      const unsigned h = std::max(1u, unsigned(sampling >> 4));
      const unsigned v = std::max(1u, unsigned(sampling & 15));
      const std::uint64_t columns = CeilDiv(CeilDiv(std::uint64_t(frame.width) * h, hMax), 8);
      const std::uint64_t rows = CeilDiv(CeilDiv(std::uint64_t(frame.height) * v, vMax), 8);
      frame.blocks += columns * rows;
    }
    frame.arithmetic = segment->marker >= 0xC9;
    return frame;
  }
  return std::nullopt;
}

}  // namespace

void CheckPngDataSize(const PngHeader& header, std::uint64_t fileBytes) {
  // The pixels alone, without the filter byte of each row: a lower bound of the inflated data.
  const std::uint64_t bits = std::uint64_t(header.width) * header.height *
                             std::uint64_t(header.bitDepth) *
                             std::uint64_t(SamplesPerPixel(header.colourType));
  const std::uint64_t inflated = CeilDiv(bits, 8);
  if (fileBytes * kMaxDeflateExpansion < inflated) {
    throw CodecError("the PNG header declares " + std::to_string(header.width) + " x " +
                     std::to_string(header.height) + " pixels (" + std::to_string(inflated) +
                     " bytes of image data), more than a file of " + std::to_string(fileBytes) +
                     " bytes can hold");
  }
}

void CheckJpegDataSize(const JpegFrame& frame, std::uint64_t fileBytes) {
  if (frame.arithmetic) return;
  if (fileBytes * 8 < frame.blocks) {
    throw CodecError("the JPEG header declares " + std::to_string(frame.width) + " x " +
                     std::to_string(frame.height) + " pixels (" + std::to_string(frame.blocks) +
                     " blocks of at least one bit), more than a file of " +
                     std::to_string(fileBytes) + " bytes can hold");
  }
}

void CheckFileCanHoldPicture(const std::string& path, SourceFormat format) {
  if (format == SourceFormat::kBitmap) return;
  const UniqueFile file = OpenForReading(path);
  const std::uint64_t fileBytes = SizeOfOpenFile(file.get(), path);
  try {
    if (format == SourceFormat::kPng) {
      if (const auto header = ReadPngHeader(file.get())) CheckPngDataSize(*header, fileBytes);
    } else if (const auto frame = ReadJpegFrame(file.get())) {
      CheckJpegDataSize(*frame, fileBytes);
    }
  } catch (const CodecError& e) {
    throw CodecError(path + ": " + e.what());
  }
}

}  // namespace rectiq::platform

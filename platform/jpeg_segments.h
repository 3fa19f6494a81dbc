#pragma once
// The marker segments at the start of a JPEG file, walked as libjpeg's decoder walks them, so
// that what reads the header ahead of the decoder (the frame's size, the Exif block) finds the
// segments the decoder will find. Between two segments the decoder skips whatever is no marker
// with a warning that platform/jpeg_decoder.cpp takes for harmless: bytes some cameras pad with,
// and a 0xFF 0x00 pair, which starts no segment. The 0xFF fill bytes before a marker are skipped
// as well.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace rectiq::platform {

// The bytes of a file in order.
class JpegByteSource {
 public:
  // The next byte; nothing at the end.
  virtual std::optional<std::uint8_t> Next() = 0;

 protected:
  ~JpegByteSource() = default;
};

// The bytes of a file in memory; Position says where the next one is.
class JpegSpanBytes final : public JpegByteSource {
 public:
  explicit JpegSpanBytes(std::span<const std::uint8_t> file) : file_(file) {}
  std::optional<std::uint8_t> Next() override {
    if (at_ >= file_.size()) return std::nullopt;
    return file_[at_++];
  }
  std::size_t Position() const { return at_; }
  // Passes over `count` bytes; false when fewer are left.
  bool Skip(std::size_t count) {
    if (count > file_.size() - at_) return false;
    at_ += count;
    return true;
  }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t at_ = 0;
};

// A marker segment: its marker and the length of what follows the two bytes of its length field.
struct JpegSegment {
  std::uint8_t marker = 0;
  std::size_t payloadLength = 0;
};

// Reads the start-of-image marker; false when the bytes do not start with one.
bool ReadJpegStart(JpegByteSource& bytes);

// Reads up to the next segment and its length field; the caller reads or skips its payload before
// asking for the next one. Nothing at the picture data (SOS), the end of the image (EOI), the end
// of the bytes or a length field below 2. TEM and RSTn, which have no length, are passed over.
std::optional<JpegSegment> NextJpegSegment(JpegByteSource& bytes);

}  // namespace rectiq::platform

#pragma once
// JPEG through libjpeg-turbo: decoding source pictures.

#include <functional>
#include <memory>
#include <string>

#include "engine/raster.h"

namespace rectiq::platform {

// A JPEG file being decoded: the constructor reads and checks the header and allocates the
// raster (throws FileError or CodecError as DecodeJpegFile); ReadRows decodes the pixels into
// it, top row first, calling rowsDone(n) whenever the first n rows are final, and throws
// CodecError for corrupt data. One ReadRows per object.
class JpegDecoding {
 public:
  explicit JpegDecoding(const std::string& path);
  ~JpegDecoding();
  JpegDecoding(const JpegDecoding&) = delete;
  JpegDecoding& operator=(const JpegDecoding&) = delete;

  engine::Raster& Raster();
  void ReadRows(const std::function<void(int rows)>& rowsDone);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Throws FileError when the file cannot be opened, CodecError when it cannot be decoded.
engine::Raster DecodeJpegFile(const std::string& path);

}  // namespace rectiq::platform

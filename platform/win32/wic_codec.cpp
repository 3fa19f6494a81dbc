// PNG source pictures on Windows, through the Windows Imaging Component. JPEG files decode through
// libjpeg-turbo as on Linux (jpeg_decoder.cpp): the same pixels on both systems, a file's rows
// handed to the warp as they come, and under Wine less than half the time WIC took, which also
// kept a second copy of the whole picture. Corrected pictures are written by our own PNG writer
// (png_encoder.cpp), as on every system.
//
// Supports:
// - PNG in every colour type and bit depth WIC's decoder reads (grey, palette, RGB, with or
//   without alpha or tRNS, 1 to 16 bits, interlaced);
// - the decoder is the one the extension selects, never the one WIC would guess from the bytes,
//   so a JPEG named ".png" fails to decode as it does on Linux;
// - Windows bitmaps (every other extension) through our own reader, as on every system, so that
//   a bitmap decodes alike everywhere;
// - 8-bit colour decodes as stored; other formats (grey, palette, 16-bit) are converted to 8-bit
//   BGRA first and the alpha is dropped: straight to 24-bit BGR, Wine's converter fails, and
//   going through BGRA gives the same pixels on Windows;
// - a header that declares more pixels than the file's bytes can hold is refused before WIC sees
//   the file (CheckFileCanHoldPicture), as on Linux;
// Does not: apply EXIF orientation (the CAD application reports the stored pixel size), colour
// profiles or gamma (pixels as stored), or read frames after the first.
//
// COM: the calling thread normally lives in the application's single-threaded apartment. When it
// has not joined one, each call joins one for its own duration and leaves it again.

#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/errors.h"
#include "platform/bmp_reader.h"
#include "platform/file_error.h"
#include "platform/image_codec.h"
#include "platform/jpeg_decoder.h"
#include "platform/picture_budget.h"
#include "platform/read_file.h"
#include "platform/utf8_path.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/com_ptr.h"
#include "platform/win32/system_error_text.h"

namespace rectiq::platform {

namespace {

using win32::ComPtr;

// COM for the imaging component: a thread in the multithreaded apartment serves WIC just as well.
class ImagingApartment {
 public:
  ImagingApartment() {
    const HRESULT result = apartment_.Result();
    if (FAILED(result) && result != RPC_E_CHANGED_MODE) {
      throw CodecError("cannot start COM for the imaging component: " + win32::HresultText(result));
    }
  }

 private:
  win32::ComApartment apartment_;
};

ComPtr<IWICImagingFactory> CreateFactory() {
  ComPtr<IWICImagingFactory> factory;
  const HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                          IID_IWICImagingFactory, factory.put_void());
  if (FAILED(result)) {
    throw CodecError("the Windows Imaging Component is not available: " +
                     win32::HresultText(result));
  }
  return factory;
}

// Decodes one file with the decoder of one container format.
class WicDecoding {
 public:
  WicDecoding(const std::string& path, const GUID& container, const char* formatName)
      : path_(path), formatName_(formatName), container_(container) {}

  engine::Raster Run() {
    ImagingApartment apartment;
    const ComPtr<IWICImagingFactory> factory = CreateFactory();
    const ComPtr<IWICStream> stream = Open(*factory.get());

    ComPtr<IWICBitmapDecoder> decoder;
    Check(factory->CreateDecoder(container_, nullptr, decoder.put()), "no decoder for the");
    Check(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand), "not a readable");
    ComPtr<IWICBitmapFrameDecode> frame;
    Check(decoder->GetFrame(0, frame.put()), "no picture in the");

    UINT width = 0;
    UINT height = 0;
    Check(frame->GetSize(&width, &height), "no picture size in the");
    if (width == 0 || height == 0) {
      throw CodecError(path_ + ": the " + formatName_ + " file holds a picture without pixels");
    }
    try {
      engine::CheckRasterSize(width, height);
    } catch (const engine::SizeError& e) {
      throw CodecError(path_ + ": " + formatName_ +
                       " header asks for too large a picture: " + e.what());
    }
    engine::Raster raster{int(width), int(height)};

    WICPixelFormatGUID format{};
    Check(frame->GetPixelFormat(&format), "no pixel format in the");
    if (IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
      CopyStraight(*frame.get(), raster);
    } else {
      ComPtr<IWICFormatConverter> converter;
      Check(factory->CreateFormatConverter(converter.put()), "no format converter for the");
      Check(
          converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom),
          "cannot convert the pixels of the");
      CopyWithoutAlpha(*converter.get(), raster);
    }
    return raster;
  }

 private:
  // The file is opened by us, not by the decoder, so that a file that cannot be opened is told
  // apart (FileError) from one that cannot be decoded (CodecError).
  ComPtr<IWICStream> Open(IWICImagingFactory& factory) {
    const std::filesystem::path osPath = PathFromUtf8(path_);
    OpenForReading(path_);  // a missing file, a folder or a device is a FileError
    ComPtr<IWICStream> stream;
    Check(factory.CreateStream(stream.put()), "no stream for the");
    const HRESULT result = stream->InitializeFromFilename(osPath.c_str(), GENERIC_READ);
    if (FAILED(result)) throw FileError("cannot open " + path_ + ": " + win32::HresultText(result));
    return stream;
  }

  void Check(HRESULT result, const char* what) const {
    if (FAILED(result)) {
      throw CodecError(path_ + ": " + what + " " + formatName_ +
                       " file: " + win32::HresultText(result));
    }
  }

  // The raster's rows are contiguous and unpadded, which is exactly WIC's layout for the stride
  // width * 3.
  void CopyStraight(IWICBitmapSource& source, engine::Raster& raster) const {
    const UINT stride = UINT(raster.Stride());
    Check(source.CopyPixels(nullptr, stride, stride * UINT(raster.Height()), raster.Row(0)),
          "cannot read the pixels of the");
  }

  // A band of rows at a time, so that the 32-bit copy never needs the whole picture's memory.
  void CopyWithoutAlpha(IWICBitmapSource& source, engine::Raster& raster) const {
    const int width = raster.Width();
    const UINT stride = UINT(width) * 4;
    const int bandRows = std::max(1, int((std::size_t{1} << 22) / stride));
    std::vector<std::uint8_t> band(std::size_t(stride) * std::size_t(bandRows));
    for (int top = 0; top < raster.Height(); top += bandRows) {
      const int rows = std::min(bandRows, raster.Height() - top);
      const WICRect rect{0, top, width, rows};
      Check(source.CopyPixels(&rect, stride, stride * UINT(rows), band.data()),
            "cannot read the pixels of the");
      for (int y = 0; y < rows; ++y) {
        const std::uint8_t* in = band.data() + std::size_t(stride) * std::size_t(y);
        std::uint8_t* out = raster.Row(top + y);
        for (int x = 0; x < width; ++x, in += 4, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      }
    }
  }

  const std::string& path_;
  const char* formatName_;
  const GUID& container_;
};

}  // namespace

engine::Raster LoadSourceRaster(const std::string& path) {
  const SourceFormat format = SourceFormatOf(path);
  if (format == SourceFormat::kJpeg) return DecodeJpegFile(path);
  CheckFileCanHoldPicture(path, format);
  if (format == SourceFormat::kPng) return WicDecoding(path, GUID_ContainerFormatPng, "PNG").Run();
  return ReadBitmapFile(path);
}

}  // namespace rectiq::platform

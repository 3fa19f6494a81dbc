/*
 * Encodes a raster as JPEG with the Windows Imaging Component and returns the file's bytes. The
 * encoder writes into a temporary folder, and the file is read back once the encoder's objects are
 * gone. Each COM result passes through Check, so the first failure ends the work with an exception
 * that names the step.
 */
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

#include <stdexcept>

#include "platform/utf8_path.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/com_ptr.h"
#include "tests/support/jpeg_file.h"

namespace rectiq::testing {

namespace {

void Check(HRESULT result, const char* step) {
  if (FAILED(result)) {
    throw std::runtime_error(std::string("WIC cannot write the JPEG file: ") + step + " failed");
  }
}

}  // namespace

std::string JpegBytes(const engine::Raster& picture, int quality) {
  using platform::win32::ComPtr;
  // Declared first, so it is destroyed last: the file can be removed only when no stream holds it
  // open.
  const platform::TempFolder folder;
  const std::string path = folder.File("made-by-wic.jpg");
  const platform::win32::ComApartment apartment;
  Check(apartment.Result(), "CoInitializeEx");
  {
    // The inner block ends the lives of the interface pointers before the file is read and before
    // the apartment is left.
    ComPtr<IWICImagingFactory> factory;
    Check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                           IID_IWICImagingFactory, factory.put_void()),
          "CoCreateInstance");
    ComPtr<IWICStream> stream;
    Check(factory->CreateStream(stream.put()), "CreateStream");
    Check(stream->InitializeFromFilename(platform::PathFromUtf8(path).c_str(), GENERIC_WRITE),
          "InitializeFromFilename");
    ComPtr<IWICBitmapEncoder> encoder;
    Check(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put()),
          "CreateEncoder");
    Check(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "Initialize");
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    Check(encoder->CreateNewFrame(frame.put(), options.put()), "CreateNewFrame");
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // WIC takes the quality as a float from 0 to 1, so 95 becomes 0.95. The option must be written
    // before the frame's Initialize, which reads the bag.
    value.fltVal = float(quality) / 100;
    Check(options->Write(1, &name, &value), "ImageQuality");
    Check(frame->Initialize(options.get()), "the frame's Initialize");
    Check(frame->SetSize(UINT(picture.Width()), UINT(picture.Height())), "SetSize");
    // The raster's layout (blue, green, red; rows unpadded) is WIC's 24-bit BGR as it is.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    Check(frame->SetPixelFormat(&format), "SetPixelFormat");
    // SetPixelFormat may put the nearest format it supports into `format` and still succeed, so
    // the answer has to be compared.
    if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
      throw std::runtime_error("WIC's JPEG encoder does not take 24-bit BGR pixels");
    }
    Check(
        frame->WritePixels(UINT(picture.Height()), UINT(picture.Stride()),
                           UINT(picture.Bytes().size()), const_cast<BYTE*>(picture.Bytes().data())),
        "WritePixels");
    // The frame is committed before the encoder; the file is complete only after both.
    Check(frame->Commit(), "the frame's Commit");
    Check(encoder->Commit(), "Commit");
  }
  return platform::ReadBytes(path);
}

}  // namespace rectiq::testing

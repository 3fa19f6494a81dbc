/*
 * Encodes a raster as a one-frame JPEG through WIC: the factory makes the stream and the encoder,
 * the encoder makes the frame, and the pixels pass through it to the file. Each HRESULT meets a
 * fatal assertion, which marks the running test as failed and returns to the caller at once.
 */
#include <windows.h>
// After windows.h, which they need.
#include <objbase.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include "platform/utf8_path.h"
#include "platform/win32/com_apartment.h"
#include "platform/win32/com_ptr.h"
#include "tests/cli/jpeg_file.h"

namespace rectiq::testing {

void WriteJpeg(const engine::Raster& picture, const std::string& path, int quality) {
  using platform::win32::ComPtr;
  const platform::win32::ComApartment apartment;
  ASSERT_TRUE(SUCCEEDED(apartment.Result()));
  {
    // The pointers live in this inner block so that they let go of their objects before the
    // apartment ends.
    ComPtr<IWICImagingFactory> factory;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                              CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                              factory.put_void()));
    ComPtr<IWICStream> stream;
    ASSERT_HRESULT_SUCCEEDED(factory->CreateStream(stream.put()));
    ASSERT_HRESULT_SUCCEEDED(
        stream->InitializeFromFilename(platform::PathFromUtf8(path).c_str(), GENERIC_WRITE));
    ComPtr<IWICBitmapEncoder> encoder;
    ASSERT_HRESULT_SUCCEEDED(
        factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, encoder.put()));
    ASSERT_HRESULT_SUCCEEDED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache));
    ComPtr<IWICBitmapFrameEncode> frame;
    ComPtr<IPropertyBag2> options;
    ASSERT_HRESULT_SUCCEEDED(encoder->CreateNewFrame(frame.put(), options.put()));
    PROPBAG2 name{};
    name.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    // WIC takes the quality as a float from 0 to 1, so 85 becomes 0.85.
    value.fltVal = float(quality) / 100;
    ASSERT_HRESULT_SUCCEEDED(options->Write(1, &name, &value));
    // Initialize reads the option bag, so the quality has to be written before it.
    ASSERT_HRESULT_SUCCEEDED(frame->Initialize(options.get()));
    ASSERT_HRESULT_SUCCEEDED(frame->SetSize(UINT(picture.Width()), UINT(picture.Height())));
    // This is the raster's own byte order, so its rows go in without a swap.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    ASSERT_HRESULT_SUCCEEDED(frame->SetPixelFormat(&format));
    ASSERT_HRESULT_SUCCEEDED(frame->WritePixels(UINT(picture.Height()), UINT(picture.Stride()),
                                                UINT(picture.Bytes().size()),
                                                const_cast<BYTE*>(picture.Bytes().data())));
    // The frame is committed before the encoder; the file is complete only after both.
    ASSERT_HRESULT_SUCCEEDED(frame->Commit());
    ASSERT_HRESULT_SUCCEEDED(encoder->Commit());
  }
}

}  // namespace rectiq::testing

#pragma once
// PNG and JPEG files as the image-file route loads them: the input written to a file whose
// extension selects the decoder, then LoadSourceRaster.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rectiq::fuzz {

int LoadImageFile(std::string_view fileName, const std::uint8_t* data, std::size_t size);

}  // namespace rectiq::fuzz

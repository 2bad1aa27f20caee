#pragma once

#include "web/bytes.h"

#include <vector>

// The JPEG encoder behind the JPEG maker: libjpeg (jpeg_encoder_libjpeg.cpp),
// or on Windows the system's imaging component (jpeg_encoder_windows.cpp),
// as Debian has no libjpeg built for it.
namespace pagora::testing {

// Baseline JPEG of RGB pixels (three bytes a pixel, rows top to bottom) at a
// quality of 1 to 100.
Bytes encode_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb);

} // namespace pagora::testing

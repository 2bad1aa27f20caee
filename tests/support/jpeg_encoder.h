#pragma once

#include "web/bytes.h"

#include <vector>

// The JPEG encoder behind the JPEG maker: libjpeg, on Windows the build's own
// (jpeg_encoder_libjpeg.cpp).
namespace pagora::testing {

// Baseline JPEG of RGB pixels (three bytes a pixel, rows top to bottom) at a
// quality of 1 to 100.
Bytes encode_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb);

} // namespace pagora::testing

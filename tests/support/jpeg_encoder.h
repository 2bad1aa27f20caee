#pragma once

#include "text/bytes.h"

#include <vector>

// The JPEG encoder behind the JPEG maker: libjpeg, on Windows the build's own
// (jpeg_encoder_libjpeg.cpp).
namespace pagora::testing {

// Baseline JPEG of RGB pixels (three bytes a pixel, rows top to bottom) at a
// quality of 1 to 100.
Bytes encode_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb);

// The same as a progressive JPEG, colour at full resolution (4:4:4): a
// decoder keeps the whole picture's coefficients in memory until the last
// scan, two bytes a sample.
Bytes encode_progressive_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb);

// Baseline CMYK JPEG of ink samples (C, M, Y, K a pixel, rows top to bottom),
// stored as given. With the Adobe marker it is the kind that programs writing
// it store with inverted inks: the caller gives the inks inverted then.
Bytes encode_cmyk_jpeg(int width, int height, int quality, const std::vector<unsigned char>& inks,
                       bool adobe_marker);

} // namespace pagora::testing

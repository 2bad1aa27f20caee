#pragma once

#include "images/page_image.h"
#include "text/bytes.h"

// Picture bodies made by the libraries themselves (libpng, libwebp), so that
// tests of the decoders need no command-line tool and run on Windows too.
namespace pagora::testing {

// A smooth picture of 1 (grey) or 3 (RGB) channels: the colours of a page,
// more of them than a palette holds; with_alpha adds a left-to-right fade.
Pixels picture(int width, int height, int channels, bool with_alpha);

// Pixels of fine noise, the same for the same seed: what compresses worst,
// so that an encoded picture is nearly as large as its samples.
Pixels noise(int width, int height, int channels, unsigned seed = 1);

Bytes png_of(const Pixels& pixels);

// Lossless, or lossy at quality 90; with the alpha, if the pixels have one.
// Colour pixels only: empty for grey ones, which WebP does not store.
Bytes webp_of(const Pixels& pixels, bool lossless);

} // namespace pagora::testing

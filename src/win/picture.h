#pragma once

#include "text/bytes.h"
#include "win/gdi_object.h"

#include <windows.h>

namespace pagora {

// Decodes a picture in any format a page may have (JPEG of every colour kind,
// PNG, WebP) with the same decoders that make the pages, into a 32-bit
// bitmap, on the calling thread; transparent parts show the window's face
// colour. Null for bytes that are no picture, and for a picture of more than
// `most_pixels` pixels, so a small file cannot make the program take gigabytes.
inline constexpr unsigned long long most_picture_pixels = 64ull * 1024 * 1024;
GdiObject<HBITMAP> decode_picture(const Bytes& image, unsigned long long most_pixels = most_picture_pixels);

} // namespace pagora

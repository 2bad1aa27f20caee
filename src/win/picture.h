#pragma once

#include "web/bytes.h"

#include <windows.h>

namespace pagora {

// Decodes an image (JPEG, and the other formats the system's imaging
// component knows) into a 32-bit bitmap, on the calling thread. Null for
// bytes that are no image, and for an image whose decoded size would exceed
// `most_pixels`, so a small file cannot make the program take gigabytes.
inline constexpr unsigned long long most_picture_pixels = 64ull * 1024 * 1024;
HBITMAP decode_picture(const Bytes& image, unsigned long long most_pixels = most_picture_pixels);

} // namespace pagora

#include "win/picture.h"

#include "images/page_image.h"

#include <climits>
#include <cstdint>

namespace pagora {

GdiObject<HBITMAP> decode_picture(const Bytes& image, unsigned long long most_pixels)
{
    // The system's imaging component has no WebP decoder on a Windows without
    // the store's extension: the core's decoders cover every format alike.
    Pixels pixels;
    if (decode_pixels(image, pixels, most_pixels) != ImageProblem::none) return nullptr;
    if (pixels.width <= 0 || pixels.height <= 0 || pixels.width > INT_MAX / 4) return nullptr;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = pixels.width;
    info.bmiHeader.biHeight = -pixels.height; // top-down rows, as decoded
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return nullptr;

    const COLORREF face = GetSysColor(COLOR_3DFACE);
    const int background[3] = {GetRValue(face), GetGValue(face), GetBValue(face)};
    const std::size_t count = static_cast<std::size_t>(pixels.width) * pixels.height;
    auto* out = static_cast<std::uint8_t*>(bits);
    for (std::size_t i = 0; i < count; ++i) {
        int rgb[3];
        for (int c = 0; c < 3; ++c) rgb[c] = pixels.samples[i * pixels.channels + (pixels.channels == 3 ? c : 0)];
        if (!pixels.alpha.empty()) {
            const int a = pixels.alpha[i];
            for (int c = 0; c < 3; ++c) rgb[c] = (rgb[c] * a + background[c] * (255 - a) + 127) / 255;
        }
        out[i * 4 + 0] = static_cast<std::uint8_t>(rgb[2]); // a DIB's pixels are blue, green, red
        out[i * 4 + 1] = static_cast<std::uint8_t>(rgb[1]);
        out[i * 4 + 2] = static_cast<std::uint8_t>(rgb[0]);
        out[i * 4 + 3] = 0;
    }
    return bitmap;
}

} // namespace pagora

/*
 * Builds test pictures as Pixels and encodes them to PNG with libpng's simplified API or to WebP
 * with libwebp. picture produces smooth gradients, and noise produces repeatable pseudo-random
 * samples. Both encoders go through interleaved, which merges the separate colour and alpha arrays
 * into one buffer with the channels of each pixel side by side.
 */
#include "picture_bodies.h"

#include <cstdint>
#include <png.h>
#include <vector>
#include <webp/encode.h>

namespace pagora::testing {

Pixels picture(int width, int height, int channels, bool with_alpha)
{
    Pixels p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Red rises across the picture and green rises down it, each from 0 to just under 200.
            // For example, x = 50 in a width of 100 gives r = 100.
            const int r = x * 200 / width;
            const int g = y * 200 / height;
            // Blue grows from 50 toward 200 along the diagonal, so all three channels differ from
            // pixel to pixel.
            const int b = 50 + (x + y) * 150 / (width + height);
            // A grey sample is the mean of the three colour values; for example, r = 100, g = 40,
            // b = 110 gives 83.
            if (channels == 1)
                p.samples.push_back(static_cast<std::uint8_t>((r + g + b) / 3));
            else
                p.samples.insert(p.samples.end(), {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                                   static_cast<std::uint8_t>(b)});
            // Alpha goes from 255 at x = 0 down toward 0 at the right edge; for example, x = 50 in
            // a width of 100 gives 128.
            if (with_alpha) p.alpha.push_back(static_cast<std::uint8_t>(255 - x * 255 / width));
        }
    return p;
}

Pixels noise(int width, int height, int channels, unsigned seed)
{
    Pixels p;
    p.width = width;
    p.height = height;
    p.channels = channels;
    // Allocates one sample per channel per pixel; width × height × channels is computed in size_t.
    p.samples.resize(static_cast<std::size_t>(width) * height * channels);
    // Mixes the seed into the starting state, so the same seed always yields the same samples.
    std::uint32_t state = seed * 2654435761u + 1;
    for (auto& sample : p.samples) {
        state = state * 1664525u + 1013904223u; // a linear congruential generator: no library's sequence to depend on
        // Takes the top 8 bits of the state, since those vary the most from one step to the next.
        sample = static_cast<std::uint8_t>(state >> 24);
    }
    return p;
}

namespace {

// Colour and alpha interleaved, as the encoders take them.
std::vector<std::uint8_t> interleaved(const Pixels& p)
{
    // With 3 channels and alpha, each pixel becomes 4 bytes (RGBA); two such pixels give 8 bytes.
    std::vector<std::uint8_t> out;
    const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    for (std::size_t i = 0; i < count; ++i) {
        out.insert(out.end(), p.samples.begin() + static_cast<std::ptrdiff_t>(i * p.channels),
                   p.samples.begin() + static_cast<std::ptrdiff_t>((i + 1) * p.channels));
        // Alpha is indexed per pixel, not per sample.
        if (!p.alpha.empty()) out.push_back(p.alpha[i]);
    }
    return out;
}

} // namespace

Bytes png_of(const Pixels& p)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    // The format must match interleaved's layout: one or three colour bytes, followed by an alpha
    // byte when there is one.
    image.format = p.channels == 1 ? (p.alpha.empty() ? PNG_FORMAT_GRAY : PNG_FORMAT_GA)
                                   : (p.alpha.empty() ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA);
    const auto samples = interleaved(p);
    png_alloc_size_t size = 0;
    // The first call, with a null buffer, only reports the size needed; a row stride of 0 lets
    // libpng derive the stride from the width and format.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, samples.data(), 0, nullptr)) return {};
    Bytes out(size);
    // The second call writes into a buffer of that size, and size is updated to the bytes actually
    // written.
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, samples.data(), 0, nullptr)) return {};
    out.resize(size);
    return out;
}

Bytes webp_of(const Pixels& p, bool lossless)
{
    const auto samples = interleaved(p);
    std::uint8_t* encoded = nullptr;
    std::size_t size = 0;
    // Grey input returns empty bytes before anything is encoded.
    if (p.channels != 3) return {}; // WebP has no grey pictures
    const bool alpha = !p.alpha.empty();
    // Stride is bytes per row; for example, width 10 with alpha gives 40.
    const int stride = p.width * (alpha ? 4 : 3);
    if (lossless)
        size = alpha ? WebPEncodeLosslessRGBA(samples.data(), p.width, p.height, stride, &encoded)
                     : WebPEncodeLosslessRGB(samples.data(), p.width, p.height, stride, &encoded);
    else
        size = alpha ? WebPEncodeRGBA(samples.data(), p.width, p.height, stride, 90, &encoded)
                     : WebPEncodeRGB(samples.data(), p.width, p.height, stride, 90, &encoded);
    // A failed encode returns size 0, which gives empty bytes.
    Bytes out(encoded, encoded + size);
    // The buffer was allocated by libwebp, so it is released with WebPFree after being copied.
    WebPFree(encoded);
    return out;
}

} // namespace pagora::testing

/*
 * Makes test JPEGs with libjpeg from rows generated on the fly. The template encode calls a
 * callback to fill one reusable RGB row for each scanline, so no whole picture is built in memory.
 * make_jpeg draws a gradient: red rises left to right, green rises top to bottom, and blue is a
 * tint set by the seed. It can add per-pixel noise, and noise changes the quality used.
 * make_plain_jpeg fills every row with one colour at quality 90.
 */
#include "jpeg_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <random>
#include <stdexcept>
#include <vector>

namespace pagora::testing {

namespace {

// Encodes the rows that `row_at` fills in (RGB, three bytes a pixel).
template <typename Rows>
Bytes encode(int width, int height, int quality, Rows row_at)
{
    // Empty or negative sizes are refused before libjpeg is touched.
    if (width <= 0 || height <= 0) throw std::invalid_argument("make_jpeg: empty size");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);

    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    // The same row buffer is reused for every scanline, so a callback must write all width x 3
    // bytes; any bytes it skips keep the previous row's values.
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (info.next_scanline < info.image_height) {
        row_at(static_cast<int>(info.next_scanline), row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

} // namespace

Bytes make_jpeg(int width, int height, int seed, int grain)
{
    // With a fixed seed, the same arguments give the same noise and the same bytes on each run
    // within one build.
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-grain, grain);
    auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
    // For example, seed 1 gives 37 and seed 7 gives 259 % 256 = 3. A negative seed gives a
    // negative tint, which clamp turns into 0 when there is no grain.
    const int tint = seed * 37 % 256;
    // Grainy pages are the benchmark's, which wants a scanner's usual quality.
    return encode(width, height, grain > 0 ? 75 : 60, [&](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < width; ++x) {
            // One draw per pixel is added to all three channels, so the grain moves brightness
            // rather than hue.
            const int g = grain > 0 ? noise(random) : 0;
            // For example, at width 1000, x = 999 gives 254, so the top value is just under 255.
            row[x * 3 + 0] = clamp(x * 255 / width + g);
            row[x * 3 + 1] = clamp(y * 255 / height + g);
            row[x * 3 + 2] = clamp(tint + g);
        }
    });
}

Bytes make_plain_jpeg(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    return encode(width, height, 90, [&](int, std::vector<unsigned char>& row) {
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = red;
            row[x * 3 + 1] = green;
            row[x * 3 + 2] = blue;
        }
    });
}

} // namespace pagora::testing

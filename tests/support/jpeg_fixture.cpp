#include "jpeg_fixture.h"

#include "jpeg_encoder.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <vector>

namespace pagora::testing {
namespace {

// Fills the rows that `row_at` gives (RGB, three bytes a pixel) and encodes
// them with the platform's encoder.
template <typename Rows>
Bytes encode(int width, int height, int quality, Rows row_at)
{
    if (width <= 0 || height <= 0) throw std::invalid_argument("make_jpeg: empty size");
    const std::size_t stride = static_cast<std::size_t>(width) * 3;
    std::vector<unsigned char> pixels(stride * static_cast<std::size_t>(height));
    std::vector<unsigned char> row(stride);
    for (int y = 0; y < height; ++y) {
        row_at(y, row);
        std::copy(row.begin(), row.end(), pixels.begin() + static_cast<std::ptrdiff_t>(stride * y));
    }
    return encode_jpeg(width, height, quality, pixels);
}

} // namespace

Bytes make_jpeg(int width, int height, int seed, int grain)
{
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_int_distribution<int> noise(-grain, grain);
    auto clamp = [](int v) { return static_cast<unsigned char>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const int tint = seed * 37 % 256;
    // Grainy pages are the benchmark's, which wants a scanner's usual quality.
    return encode(width, height, grain > 0 ? 75 : 60, [&](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < width; ++x) {
            const int g = grain > 0 ? noise(random) : 0;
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

#pragma once

#include "images/image_memory.h"
#include "images/image_problem.h"
#include "text/bytes.h"

#include <cstdint>
#include <span>
#include <variant>
#include <vector>

namespace pagora {

// What a page image's body holds, told by its first bytes; never by the
// address it came from or the type the server gave it.
enum class ImageFormat { jpeg, png, webp, unknown };
ImageFormat detect_image_format(const Bytes& body);

// The most pixels a page may have: a small body may claim an enormous picture.
inline constexpr std::uint64_t max_page_pixels = 200'000'000;

// The most bytes a picture decoded whole in memory may take, a byte a sample,
// alpha included: a PNG or WebP page, and a cover. Enough for 64 megapixels
// with alpha, 89 in colour and every page of 200 in grey, while three workers
// decoding at once stay within a small machine's memory. A JPEG page is
// embedded as received and never decoded.
inline constexpr std::uint64_t max_decoded_bytes = 256ull * 1024 * 1024;

// A JPEG's frame header, read by libjpeg.
struct JpegHeader {
    int width = 0;
    int height = 0;
    int components = 0; // 1 grey, 3 colour, 4 CMYK or YCCK
    // The Adobe marker: four-component data from the programs that write it
    // is stored inverted, and a viewer shows it right only when told so.
    bool adobe_marker = false;
};

// Decoded pixels, 8 bits a sample, rows top to bottom without padding.
struct Pixels {
    int width = 0;
    int height = 0;
    int channels = 0;                  // 1 grey or 3 colour
    ImageBuffer samples; // width * height * channels
    ImageBuffer alpha;   // width * height, or empty when every pixel is opaque
};

// The received JPEG, to be embedded unchanged.
struct JpegPage {
    JpegHeader header;
};

// Pixels to be embedded without loss (PNG, lossless WebP).
struct LosslessPage {
    Pixels pixels;
};

// A lossy WebP, re-encoded once as a JPEG; its alpha, if any, stays lossless.
struct ReencodedPage {
    ImageBuffer jpeg;
    JpegHeader header;
    ImageBuffer alpha; // header.width * header.height, or empty
};

using PageImage = std::variant<ImageProblem, JpegPage, LosslessPage, ReencodedPage>;

// Turns a received body into what the page embeds, or the reason it cannot.
// Memory running out while it decodes or re-encodes is the reason too_large.
PageImage decode_page_image(const Bytes& body);

// The decoders behind it, each on its own. None of them trusts the body; a
// picture of more than `most_pixels` pixels, or of more than max_decoded_bytes
// decoded, is refused before it is decoded, and one that memory does not
// suffice for fails as too_large.
ImageProblem read_jpeg_header(std::span<const std::uint8_t> body, JpegHeader& header);
ImageProblem decode_png(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels = max_page_pixels);
// lossy is set to whether the picture's colours were stored lossily.
ImageProblem decode_webp(const Bytes& body, Pixels& pixels, bool& lossy,
                         std::uint64_t most_pixels = max_page_pixels);
// Grey stays grey; CMYK and YCCK become RGB, the inverted Adobe kind too.
ImageProblem decode_jpeg(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels = max_page_pixels);

// Any body the program takes as pixels, for a window that shows it (the
// cover box where the toolkit has no decoder of its own for every format).
ImageProblem decode_pixels(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels = max_page_pixels);

// Encodes colour or grey pixels as a baseline JPEG (4:4:4, no subsampling);
// the alpha is ignored. Empty bytes when it fails.
Bytes encode_jpeg(const Pixels& pixels, int quality);
// The same into `jpeg`, saying why it failed: damaged for pixels that are no
// picture, too_large when memory runs out. `jpeg` is empty then.
ImageProblem encode_jpeg(const Pixels& pixels, int quality, ImageBuffer& jpeg);

// The quality a lossy WebP is re-encoded with.
inline constexpr int reencode_quality = 90;

} // namespace pagora

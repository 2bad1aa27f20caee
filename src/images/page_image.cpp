#include "images/page_image.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
// clang-format off: jerror.h needs jpeglib.h first
#include <jpeglib.h>
#include <jerror.h>
// clang-format on
#include <png.h>
#include <webp/decode.h>

namespace pagora {

namespace {

bool starts_with(const Bytes& body, std::string_view prefix, std::size_t at = 0)
{
    return body.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), body.begin() + at,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A web page or other text the server sent in place of the picture: no
// control bytes but white space in its first bytes.
bool looks_like_text(const Bytes& body)
{
    const std::size_t n = std::min<std::size_t>(body.size(), 1024);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = body[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
        if (c == 0x7F) return false;
    }
    return true;
}

// Refused before decoding: more pixels than allowed, or more bytes decoded
// (`samples` a pixel) than a picture may take in memory.
bool too_large_to_decode(std::uint64_t width, std::uint64_t height, int samples, std::uint64_t most_pixels)
{
    const std::uint64_t pixels = width * height; // each side below 2^32, so no overflow
    return pixels > most_pixels || pixels > max_decoded_bytes / static_cast<std::uint64_t>(samples);
}

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the one place that called setjmp. Everything that place
// works on lives in the caller's frame (the context), never in the frame of
// setjmp's caller, so no value is lost by the jump and no destructor skipped.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1); }

void jpeg_quiet(j_common_ptr) {}

void set_up_errors(JpegErrorJump& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_error_exit;
    errors.manager.output_message = jpeg_quiet;
}

// What a libjpeg error says about the picture: memory ran out (the library's
// own, or more than it may use, for which it would want a temporary file), or
// the data is at fault.
ImageProblem problem_of(const JpegErrorJump& errors)
{
    const int code = errors.manager.msg_code;
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? ImageProblem::too_large
                                                                        : ImageProblem::damaged;
}

// The memory libjpeg may take for a decoder's whole-picture buffers (a
// progressive picture's coefficients); 0 is none but the system's.
long libjpeg_memory_limit()
{
    const std::size_t limit = image_allocation_limit();
    if (limit == std::numeric_limits<std::size_t>::max()) return 0;
    return static_cast<long>(std::min<std::size_t>(std::max<std::size_t>(limit, 1), LONG_MAX));
}

// Owners of libjpeg's objects: destroyed on every path, the jump back from an
// error included. Destroying one that was never created, or twice, is safe.
struct Decompressor {
    JpegErrorJump errors{};
    jpeg_decompress_struct info{};
    Decompressor() = default;
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
    JpegErrorJump errors{};
    jpeg_compress_struct info{};
    Compressor() = default;
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;
    ~Compressor() { jpeg_destroy_compress(&info); }
};

struct HeaderRead {
    Decompressor jpeg;
    std::span<const std::uint8_t> body;
    JpegHeader header;
    ImageProblem problem = ImageProblem::damaged;
};

bool read_header_into(HeaderRead& read)
{
    read.jpeg.info.err = &read.jpeg.errors.manager;
    set_up_errors(read.jpeg.errors);
    if (setjmp(read.jpeg.errors.jump)) {
        read.problem = problem_of(read.jpeg.errors);
        return false;
    }
    jpeg_create_decompress(&read.jpeg.info);
    jpeg_mem_src(&read.jpeg.info, read.body.data(), static_cast<unsigned long>(read.body.size()));
    jpeg_read_header(&read.jpeg.info, TRUE);
    read.header.width = static_cast<int>(read.jpeg.info.image_width);
    read.header.height = static_cast<int>(read.jpeg.info.image_height);
    read.header.components = read.jpeg.info.num_components;
    read.header.adobe_marker = read.jpeg.info.saw_Adobe_marker != 0;
    // A PDF viewer decodes 8-bit JPEGs only.
    return read.jpeg.info.data_precision == 8;
}

struct JpegRead {
    Decompressor jpeg;
    const Bytes* body;
    std::uint64_t most_pixels;
    ImageProblem problem = ImageProblem::damaged;
    ImageBuffer samples;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool adobe_marker = false;
};

// Throws std::bad_alloc when the samples find no memory.
bool read_jpeg_into(JpegRead& read)
{
    jpeg_decompress_struct& info = read.jpeg.info;
    info.err = &read.jpeg.errors.manager;
    set_up_errors(read.jpeg.errors);
    if (setjmp(read.jpeg.errors.jump)) {
        read.problem = problem_of(read.jpeg.errors);
        return false;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = libjpeg_memory_limit();
    jpeg_mem_src(&info, read.body->data(), static_cast<unsigned long>(read.body->size()));
    jpeg_read_header(&info, TRUE);
    if (too_large_to_decode(info.image_width, info.image_height, info.num_components, read.most_pixels)) {
        read.problem = ImageProblem::too_large;
        return false;
    }
    // libjpeg turns YCCK into CMYK but CMYK into nothing else: that step is ours.
    info.out_color_space = info.num_components == 4 ? JCS_CMYK : info.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    read.adobe_marker = info.saw_Adobe_marker != 0;
    jpeg_start_decompress(&info);
    read.width = static_cast<int>(info.output_width);
    read.height = static_cast<int>(info.output_height);
    read.channels = info.output_components;
    const std::size_t stride = static_cast<std::size_t>(read.width) * read.channels;
    read.samples.resize(stride * static_cast<std::size_t>(read.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = read.samples.data() + info.output_scanline * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// The encoder writes into a buffer of ours, grown by doubling; the library
// never allocates or frees it, so whichever way the encoding ends the buffer
// is freed once, by its owner.
struct JpegDestination {
    jpeg_destination_mgr manager; // first: the library's pointer to it is a pointer to this
    ImageBuffer* out;
};

constexpr std::size_t first_destination_size = 64 * 1024;

void start_destination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    destination.manager.next_output_byte = destination.out->data();
    destination.manager.free_in_buffer = destination.out->size();
}

bool grow(ImageBuffer& buffer) noexcept
{
    try {
        buffer.resize(buffer.size() * 2);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Called when the buffer is full. The error jumps out of the library from
// here, so nothing in this frame may need its destructor.
boolean grow_destination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    const std::size_t full = destination.out->size();
    if (!grow(*destination.out)) {
        info->err->msg_code = JERR_OUT_OF_MEMORY;
        info->err->error_exit(reinterpret_cast<j_common_ptr>(info));
    }
    destination.manager.next_output_byte = destination.out->data() + full;
    destination.manager.free_in_buffer = destination.out->size() - full;
    return TRUE;
}

void end_destination(j_compress_ptr info)
{
    auto& destination = *reinterpret_cast<JpegDestination*>(info->dest);
    destination.out->resize(destination.out->size() - destination.manager.free_in_buffer);
}

// Optimised Huffman tables take a second pass over the whole picture's
// coefficients, which libjpeg keeps in memory (two bytes a sample); a larger
// picture is written in one pass with the standard tables, a few per cent
// larger.
constexpr std::uint64_t most_optimised_pixels = 16'000'000;

struct JpegWrite {
    Compressor jpeg;
    JpegDestination destination{};
    const Pixels* pixels;
    int quality;
    ImageBuffer* out;
    ImageProblem problem = ImageProblem::damaged;
};

// Throws std::bad_alloc when the first buffer finds no memory.
bool write_jpeg_into(JpegWrite& write)
{
    jpeg_compress_struct& info = write.jpeg.info;
    info.err = &write.jpeg.errors.manager;
    set_up_errors(write.jpeg.errors);
    if (setjmp(write.jpeg.errors.jump)) {
        write.problem = problem_of(write.jpeg.errors);
        return false;
    }
    jpeg_create_compress(&info);
    write.out->resize(first_destination_size);
    write.destination.out = write.out;
    write.destination.manager.init_destination = start_destination;
    write.destination.manager.empty_output_buffer = grow_destination;
    write.destination.manager.term_destination = end_destination;
    info.dest = &write.destination.manager;
    const Pixels& pixels = *write.pixels;
    info.image_width = static_cast<JDIMENSION>(pixels.width);
    info.image_height = static_cast<JDIMENSION>(pixels.height);
    info.input_components = pixels.channels;
    info.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, write.quality, TRUE);
    // 4:4:4: the colour keeps the full resolution the page was delivered in.
    for (int c = 0; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    info.optimize_coding =
        static_cast<std::uint64_t>(pixels.width) * static_cast<std::uint64_t>(pixels.height) <= most_optimised_pixels
            ? TRUE
            : FALSE;
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(pixels.width) * pixels.channels;
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPROW>(pixels.samples.data() + info.next_scanline * stride);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    return true;
}

// Splits interleaved colour and alpha: the colour samples stay in the
// buffer, moved to its front, and the alpha goes to a plane of its own. The
// buffer keeps its allocation, so the picture is never held twice.
void split_alpha(ImageBuffer& interleaved, int colour_channels, Pixels& pixels)
{
    const std::size_t count = static_cast<std::size_t>(pixels.width) * pixels.height;
    const std::size_t step = static_cast<std::size_t>(colour_channels) + 1;
    ImageBuffer alpha(count);
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* from = &interleaved[i * step];
        alpha[i] = from[colour_channels];
        opaque = opaque && from[colour_channels] == 0xFF;
        // Each sample goes to a place at or before its own, and after every
        // sample already read.
        for (int c = 0; c < colour_channels; ++c) interleaved[i * colour_channels + c] = from[c];
    }
    interleaved.resize(count * colour_channels);
    pixels.samples = std::move(interleaved);
    // A picture whose every pixel is opaque needs no mask.
    if (opaque)
        pixels.alpha.clear();
    else
        pixels.alpha = std::move(alpha);
}

// libpng's simplified reader says in words when its memory ran out.
bool says_out_of_memory(const char* message)
{
    const std::string_view text(message);
    const std::string_view words = "out of memory";
    return std::search(text.begin(), text.end(), words.begin(), words.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           }) != text.end();
}

// Owns libpng's state of a simplified read: freed on every path.
struct PngRead {
    png_image image{};
    PngRead() { image.version = PNG_IMAGE_VERSION; }
    PngRead(const PngRead&) = delete;
    PngRead& operator=(const PngRead&) = delete;
    ~PngRead() { png_image_free(&image); }
    ImageProblem failure() const
    {
        return says_out_of_memory(image.message) ? ImageProblem::too_large : ImageProblem::damaged;
    }
};

// Throws std::bad_alloc when the pixels find no memory.
ImageProblem read_png(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    PngRead read;
    png_image& image = read.image;
    // libpng's simplified reader catches every error of the data itself.
    if (!png_image_begin_read_from_memory(&image, body.data(), body.size())) return read.failure();
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0; // an alpha channel or a tRNS chunk
    const int samples = (colour ? 3 : 1) + (alpha ? 1 : 0);
    if (too_large_to_decode(image.width, image.height, samples, most_pixels)) return ImageProblem::too_large;
    image.format = colour ? (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) : (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY);
    // 16-bit samples are taken as sRGB, as a browser takes them, and not as
    // linear light (libpng's default), which would show them too bright.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    ImageBuffer buffer(static_cast<std::size_t>(image.width) * image.height * static_cast<std::size_t>(samples));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) return read.failure();
    pixels.width = static_cast<int>(image.width);
    pixels.height = static_cast<int>(image.height);
    pixels.channels = colour ? 3 : 1;
    pixels.alpha.clear();
    if (alpha)
        split_alpha(buffer, pixels.channels, pixels);
    else
        pixels.samples = std::move(buffer);
    return ImageProblem::none;
}

// Owns libwebp's decoding state; the output goes into a buffer of ours, which
// the library only writes.
struct WebPRead {
    WebPDecoderConfig config{};
    bool ready = WebPInitDecoderConfig(&config) != 0;
    WebPRead() = default;
    WebPRead(const WebPRead&) = delete;
    WebPRead& operator=(const WebPRead&) = delete;
    ~WebPRead() { WebPFreeDecBuffer(&config.output); }
};

ImageProblem problem_of(VP8StatusCode status)
{
    return status == VP8_STATUS_OUT_OF_MEMORY ? ImageProblem::too_large : ImageProblem::damaged;
}

// Throws std::bad_alloc when the pixels find no memory.
ImageProblem read_webp(const Bytes& body, Pixels& pixels, bool& lossy, std::uint64_t most_pixels)
{
    WebPRead read;
    if (!read.ready) return ImageProblem::damaged;
    const WebPBitstreamFeatures& features = read.config.input;
    if (const auto status = WebPGetFeatures(body.data(), body.size(), &read.config.input); status != VP8_STATUS_OK)
        return problem_of(status);
    if (features.has_animation) return ImageProblem::damaged; // the still decoder takes no animation
    if (features.width <= 0 || features.height <= 0) return ImageProblem::damaged;
    const int channels = features.has_alpha ? 4 : 3;
    if (too_large_to_decode(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height),
                            channels, most_pixels))
        return ImageProblem::too_large;
    const std::size_t stride = static_cast<std::size_t>(features.width) * channels;
    ImageBuffer buffer(stride * static_cast<std::size_t>(features.height));
    WebPDecBuffer& output = read.config.output;
    output.colorspace = features.has_alpha ? MODE_RGBA : MODE_RGB;
    output.is_external_memory = 1;
    output.u.RGBA.rgba = buffer.data();
    output.u.RGBA.stride = static_cast<int>(stride);
    output.u.RGBA.size = buffer.size();
    if (const auto status = WebPDecode(body.data(), body.size(), &read.config); status != VP8_STATUS_OK)
        return problem_of(status);
    pixels.width = features.width;
    pixels.height = features.height;
    pixels.channels = 3;
    pixels.alpha.clear();
    if (features.has_alpha)
        split_alpha(buffer, 3, pixels);
    else
        pixels.samples = std::move(buffer);
    // 1 is the lossy kind (VP8); its alpha plane, if any, is lossless.
    lossy = features.format == 1;
    return ImageProblem::none;
}

// Throws std::bad_alloc when the pixels find no memory.
ImageProblem read_jpeg(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    JpegRead read{};
    read.body = &body;
    read.most_pixels = most_pixels;
    if (!read_jpeg_into(read)) return read.problem;
    pixels.width = read.width;
    pixels.height = read.height;
    pixels.alpha.clear();
    if (read.channels != 4) {
        pixels.channels = read.channels;
        pixels.samples = std::move(read.samples);
        return ImageProblem::none;
    }
    // Ink to light: each colour is what its ink and the black leave of it.
    // The Adobe kind stores the inks inverted, that is as the light left.
    const std::size_t count = static_cast<std::size_t>(read.width) * read.height;
    pixels.channels = 3;
    pixels.samples.resize(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* ink = &read.samples[i * 4];
        const auto light = [&](int k) { return read.adobe_marker ? ink[k] : 255 - ink[k]; };
        for (int c = 0; c < 3; ++c)
            pixels.samples[i * 3 + c] = static_cast<std::uint8_t>((light(c) * light(3) + 127) / 255);
    }
    return ImageProblem::none;
}

// Runs a decoder; memory running out anywhere in it is the reason too_large.
template <class Decode>
ImageProblem within_memory(Decode&& decode) noexcept
{
    try {
        return decode();
    } catch (const std::bad_alloc&) {
        return ImageProblem::too_large;
    }
}

PageImage page_image_of(const Bytes& body)
{
    switch (detect_image_format(body)) {
    case ImageFormat::jpeg: {
        JpegPage page;
        if (const auto problem = read_jpeg_header(body, page.header); problem != ImageProblem::none) return problem;
        return page;
    }
    case ImageFormat::png: {
        LosslessPage page;
        if (const auto problem = read_png(body, page.pixels, max_page_pixels); problem != ImageProblem::none)
            return problem;
        return page;
    }
    case ImageFormat::webp: {
        Pixels pixels;
        bool lossy = false;
        if (const auto problem = read_webp(body, pixels, lossy, max_page_pixels); problem != ImageProblem::none)
            return problem;
        if (!lossy) return LosslessPage{std::move(pixels)};
        // Stored without loss, the decoded colours would take several times
        // the bytes received; one JPEG of high quality stays near their size.
        ReencodedPage page;
        if (const auto problem = encode_jpeg(pixels, reencode_quality, page.jpeg); problem != ImageProblem::none)
            return problem;
        page.header = {pixels.width, pixels.height, pixels.channels, false};
        page.alpha = std::move(pixels.alpha);
        return page;
    }
    case ImageFormat::unknown:
        break;
    }
    return looks_like_text(body) ? ImageProblem::not_an_image : ImageProblem::unknown_format;
}

} // namespace

ImageFormat detect_image_format(const Bytes& body)
{
    if (starts_with(body, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
    if (starts_with(body, "\x89PNG\r\n\x1A\n")) return ImageFormat::png;
    if (starts_with(body, "RIFF") && starts_with(body, "WEBP", 8)) return ImageFormat::webp;
    return ImageFormat::unknown;
}

ImageProblem read_jpeg_header(std::span<const std::uint8_t> body, JpegHeader& header)
{
    if (body.empty()) return ImageProblem::no_data;
    HeaderRead read{};
    read.body = body;
    if (!read_header_into(read)) return read.problem;
    header = read.header;
    return ImageProblem::none;
}

ImageProblem decode_png(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    return within_memory([&] { return read_png(body, pixels, most_pixels); });
}

ImageProblem decode_webp(const Bytes& body, Pixels& pixels, bool& lossy, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    return within_memory([&] { return read_webp(body, pixels, lossy, most_pixels); });
}

ImageProblem decode_jpeg(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    return within_memory([&] { return read_jpeg(body, pixels, most_pixels); });
}

ImageProblem decode_pixels(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    bool lossy = false;
    switch (detect_image_format(body)) {
    case ImageFormat::jpeg:
        return decode_jpeg(body, pixels, most_pixels);
    case ImageFormat::png:
        return decode_png(body, pixels, most_pixels);
    case ImageFormat::webp:
        return decode_webp(body, pixels, lossy, most_pixels);
    case ImageFormat::unknown:
        break;
    }
    return looks_like_text(body) ? ImageProblem::not_an_image : ImageProblem::unknown_format;
}

ImageProblem encode_jpeg(const Pixels& pixels, int quality, ImageBuffer& jpeg)
{
    jpeg.clear();
    if (pixels.width <= 0 || pixels.height <= 0 || (pixels.channels != 1 && pixels.channels != 3) ||
        pixels.samples.size() != static_cast<std::size_t>(pixels.width) * pixels.height * pixels.channels)
        return ImageProblem::damaged;
    const ImageProblem problem = within_memory([&] {
        JpegWrite write{};
        write.pixels = &pixels;
        write.quality = quality;
        write.out = &jpeg;
        return write_jpeg_into(write) ? ImageProblem::none : write.problem;
    });
    if (problem != ImageProblem::none) ImageBuffer().swap(jpeg);
    return problem;
}

Bytes encode_jpeg(const Pixels& pixels, int quality)
{
    ImageBuffer jpeg;
    if (encode_jpeg(pixels, quality, jpeg) != ImageProblem::none) return {};
    return Bytes(jpeg.begin(), jpeg.end());
}

PageImage decode_page_image(const Bytes& body)
{
    if (body.empty()) return ImageProblem::no_data;
    try {
        return page_image_of(body);
    } catch (const std::bad_alloc&) {
        return ImageProblem::too_large;
    }
}

} // namespace pagora

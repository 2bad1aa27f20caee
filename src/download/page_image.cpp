/*
 * Turns a page body from a server into something a PDF page can be built from. It tells JPEG, PNG
 * and WebP apart by their leading bytes, and tells text from other unknown bytes. JPEG is only
 * probed for its header, with no pixels decoded. PNG and lossless WebP are decoded to 8-bit pixels
 * with any alpha split into a plane of its own, and lossy WebP is decoded and encoded again as one
 * JPEG. Each libjpeg call runs inside a context struct that setjmp/longjmp return to, and every
 * decoder refuses a picture above a pixel limit before it allocates samples.
 */
#include "download/page_image.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>
#include <string_view>
#include <webp/decode.h>

namespace pagora {

namespace {

bool starts_with(const Bytes& body, std::string_view prefix, std::size_t at = 0)
{
    // The length test makes a body shorter than `at` plus the prefix never match, so a 10-byte
    // body is never taken for WebP, whose tag needs 12. The lambda compares as unsigned so that
    // "\xFF" matches the byte 0xFF.
    return body.size() >= at + prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), body.begin() + at,
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// A web page or other text the server sent in place of the picture: no
// control bytes but white space in its first bytes.
bool looks_like_text(const Bytes& body)
{
    // Only the first 1024 bytes are looked at, and bytes of 0x80 and above pass, so text in a
    // multi-byte encoding still counts as text.
    const std::size_t n = std::min<std::size_t>(body.size(), 1024);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t c = body[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
        if (c == 0x7F) return false;
    }
    return true;
}

bool too_many_pixels(std::uint64_t width, std::uint64_t height, std::uint64_t most_pixels = max_page_pixels)
{
    // Both sides come from 32-bit sizes, so their product cannot overflow 64 bits: 10000 × 10000
    // gives 100,000,000, compared as is.
    return width * height > most_pixels;
}

// libjpeg reports a fatal error by calling error_exit, which must not return:
// it jumps back to the one place that called setjmp. Everything that place
// works on lives in the caller's frame (the context), never in the frame of
// setjmp's caller, so no value is lost by the jump and no destructor skipped.
struct JpegErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// The cast holds because `manager` is the first member of JpegErrorJump and `info->err` points at
// it.
void jpeg_error_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrorJump*>(info->err)->jump, 1); }

// Warnings and traces print nothing.
void jpeg_quiet(j_common_ptr) {}

void set_up_errors(JpegErrorJump& errors)
{
    jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpeg_error_exit;
    errors.manager.output_message = jpeg_quiet;
}

// Everything the header read touches, in the caller's frame, so the longjmp loses none of it.
struct HeaderRead {
    JpegErrorJump errors;
    jpeg_decompress_struct info;
    const Bytes* body;
    JpegHeader header;
};

bool read_header_into(HeaderRead& read)
{
    // `err` is set before jpeg_create_decompress, which uses it.
    read.info.err = &read.errors.manager;
    set_up_errors(read.errors);
    // setjmp returns 0 on the first pass. A nonzero return means error_exit fired somewhere below,
    // and the object is destroyed before failing.
    if (setjmp(read.errors.jump)) {
        jpeg_destroy_decompress(&read.info);
        return false;
    }
    jpeg_create_decompress(&read.info);
    jpeg_mem_src(&read.info, read.body->data(), static_cast<unsigned long>(read.body->size()));
    // With TRUE, a stream that holds tables but no image also ends in error_exit.
    jpeg_read_header(&read.info, TRUE);
    read.header.width = static_cast<int>(read.info.image_width);
    read.header.height = static_cast<int>(read.info.image_height);
    read.header.components = read.info.num_components;
    read.header.adobe_marker = read.info.saw_Adobe_marker != 0;
    // A PDF viewer decodes 8-bit JPEGs only.
    const bool eight_bit = read.info.data_precision == 8;
    // The object is destroyed on success too. A 12-bit JPEG reads its header fully but still
    // returns false, which becomes `damaged`.
    jpeg_destroy_decompress(&read.info);
    return eight_bit;
}

struct JpegRead {
    JpegErrorJump errors;
    jpeg_decompress_struct info;
    const Bytes* body;
    std::uint64_t most_pixels;
    ImageProblem problem = ImageProblem::damaged;
    std::vector<std::uint8_t> samples;
    int width = 0;
    int height = 0;
    int channels = 0;
    bool adobe_marker = false;
};

bool read_jpeg_into(JpegRead& read)
{
    read.info.err = &read.errors.manager;
    set_up_errors(read.errors);
    if (setjmp(read.errors.jump)) {
        jpeg_destroy_decompress(&read.info);
        return false;
    }
    jpeg_create_decompress(&read.info);
    jpeg_mem_src(&read.info, read.body->data(), static_cast<unsigned long>(read.body->size()));
    jpeg_read_header(&read.info, TRUE);
    // The size is checked before jpeg_start_decompress and before any sample buffer exists. Only
    // this path sets too_large; every other failure leaves the default `damaged`.
    if (too_many_pixels(read.info.image_width, read.info.image_height, read.most_pixels)) {
        read.problem = ImageProblem::too_large;
        jpeg_destroy_decompress(&read.info);
        return false;
    }
    // libjpeg turns YCCK into CMYK but CMYK into nothing else: that step is ours.
    read.info.out_color_space = read.info.num_components == 4   ? JCS_CMYK
                                : read.info.num_components == 1 ? JCS_GRAYSCALE
                                                                : JCS_RGB;
    read.adobe_marker = read.info.saw_Adobe_marker != 0;
    jpeg_start_decompress(&read.info);
    read.width = static_cast<int>(read.info.output_width);
    read.height = static_cast<int>(read.info.output_height);
    read.channels = read.info.output_components;
    const std::size_t stride = static_cast<std::size_t>(read.width) * read.channels;
    read.samples.resize(stride * static_cast<std::size_t>(read.height));
    // output_scanline counts the rows done, so each row lands in its own place: at width 100 with
    // 3 channels the stride is 300, and row 5 starts at byte 1500.
    while (read.info.output_scanline < read.info.output_height) {
        JSAMPROW row = read.samples.data() + read.info.output_scanline * stride;
        jpeg_read_scanlines(&read.info, &row, 1);
    }
    jpeg_finish_decompress(&read.info);
    jpeg_destroy_decompress(&read.info);
    return true;
}

// jpeg_mem_dest fills `out` and `out_size` with a buffer that libjpeg allocates; the caller frees
// it with std::free.
struct JpegWrite {
    JpegErrorJump errors;
    jpeg_compress_struct info;
    const Pixels* pixels;
    int quality;
    unsigned char* out = nullptr;
    unsigned long out_size = 0;
};

bool write_jpeg_into(JpegWrite& write)
{
    write.info.err = &write.errors.manager;
    set_up_errors(write.errors);
    if (setjmp(write.errors.jump)) {
        jpeg_destroy_compress(&write.info);
        return false;
    }
    jpeg_create_compress(&write.info);
    jpeg_mem_dest(&write.info, &write.out, &write.out_size);
    const Pixels& pixels = *write.pixels;
    write.info.image_width = static_cast<JDIMENSION>(pixels.width);
    write.info.image_height = static_cast<JDIMENSION>(pixels.height);
    write.info.input_components = pixels.channels;
    // Only 1 or 3 channels reach here, because encode_jpeg checks them first.
    write.info.in_color_space = pixels.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&write.info);
    jpeg_set_quality(&write.info, write.quality, TRUE);
    // 4:4:4: the colour keeps the full resolution the page was delivered in.
    for (int c = 0; c < write.info.num_components; ++c) {
        write.info.comp_info[c].h_samp_factor = 1;
        write.info.comp_info[c].v_samp_factor = 1;
    }
    // Huffman tables are made for this picture: a smaller file, at the cost of a second pass.
    write.info.optimize_coding = TRUE;
    jpeg_start_compress(&write.info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(pixels.width) * pixels.channels;
    while (write.info.next_scanline < write.info.image_height) {
        // The const_cast only satisfies libjpeg's row type, since writing reads the rows.
        auto* row = const_cast<JSAMPROW>(pixels.samples.data() + write.info.next_scanline * stride);
        jpeg_write_scanlines(&write.info, &row, 1);
    }
    jpeg_finish_compress(&write.info);
    jpeg_destroy_compress(&write.info);
    return true;
}

// Moves the last of `channels` samples of each pixel into its own plane.
void split_alpha(std::vector<std::uint8_t>& interleaved, int colour_channels, Pixels& pixels)
{
    // `interleaved` must hold count × (colour_channels + 1) bytes. For RGBA, step is 4, pixel i
    // starts at 4i, and its alpha sits at 4i + 3.
    const std::size_t count = static_cast<std::size_t>(pixels.width) * pixels.height;
    const int step = colour_channels + 1;
    pixels.samples.resize(count * colour_channels);
    pixels.alpha.resize(count);
    bool opaque = true;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* from = &interleaved[i * step];
        std::memcpy(&pixels.samples[i * colour_channels], from, static_cast<std::size_t>(colour_channels));
        pixels.alpha[i] = from[colour_channels];
        opaque = opaque && from[colour_channels] == 0xFF;
    }
    // A picture whose every pixel is opaque needs no mask.
    if (opaque) pixels.alpha.clear();
}

} // namespace

ImageFormat detect_image_format(const Bytes& body)
{
    if (starts_with(body, "\xFF\xD8\xFF")) return ImageFormat::jpeg;
    if (starts_with(body, "\x89PNG\r\n\x1A\n")) return ImageFormat::png;
    // The four bytes between the tags are not checked.
    if (starts_with(body, "RIFF") && starts_with(body, "WEBP", 8)) return ImageFormat::webp;
    return ImageFormat::unknown;
}

ImageProblem read_jpeg_header(const Bytes& body, JpegHeader& header)
{
    // An empty body never reaches libjpeg.
    if (body.empty()) return ImageProblem::no_data;
    HeaderRead read{};
    read.body = &body;
    if (!read_header_into(read)) return ImageProblem::damaged;
    // On failure the caller's header stays as it was.
    header = read.header;
    return ImageProblem::none;
}

ImageProblem decode_png(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // libpng's simplified reader catches every error of the data itself.
    if (!png_image_begin_read_from_memory(&image, body.data(), body.size())) return ImageProblem::damaged;
    if (too_many_pixels(image.width, image.height, most_pixels)) {
        png_image_free(&image);
        return ImageProblem::too_large;
    }
    const bool colour = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    const bool alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0; // an alpha channel or a tRNS chunk
    // Asking for one of these 8-bit formats makes libpng expand palettes and bring 16-bit samples
    // down to 8 bits, so the buffer holds 1 to 4 bytes per pixel.
    image.format = colour ? (alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB) : (alpha ? PNG_FORMAT_GA : PNG_FORMAT_GRAY);
    // 16-bit samples are taken as sRGB, as a browser takes them, and not as
    // linear light (libpng's default), which would show them too bright.
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // The buffer is sized for the format chosen above, and the stride of 0 below packs the rows at
    // their minimum width.
    std::vector<std::uint8_t> buffer(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&image);
        return ImageProblem::damaged;
    }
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

ImageProblem decode_webp(const Bytes& body, Pixels& pixels, bool& lossy, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    WebPBitstreamFeatures features;
    // Only the headers are read here, before any buffer exists.
    if (WebPGetFeatures(body.data(), body.size(), &features) != VP8_STATUS_OK) return ImageProblem::damaged;
    if (features.has_animation) return ImageProblem::damaged; // the still decoder takes no animation
    if (features.width <= 0 || features.height <= 0) return ImageProblem::damaged;
    if (too_many_pixels(static_cast<std::uint64_t>(features.width), static_cast<std::uint64_t>(features.height),
                        most_pixels))
        return ImageProblem::too_large;
    // Grey WebP is decoded to RGB too, so pixels.channels is always 3.
    const int channels = features.has_alpha ? 4 : 3;
    const std::size_t stride = static_cast<std::size_t>(features.width) * channels;
    std::vector<std::uint8_t> buffer(stride * static_cast<std::size_t>(features.height));
    const std::uint8_t* decoded =
        features.has_alpha
            ? WebPDecodeRGBAInto(body.data(), body.size(), buffer.data(), buffer.size(), static_cast<int>(stride))
            : WebPDecodeRGBInto(body.data(), body.size(), buffer.data(), buffer.size(), static_cast<int>(stride));
    if (decoded == nullptr) return ImageProblem::damaged;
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

ImageProblem decode_jpeg(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    JpegRead read{};
    read.body = &body;
    read.most_pixels = most_pixels;
    if (!read_jpeg_into(read)) return read.problem;
    pixels.width = read.width;
    pixels.height = read.height;
    pixels.alpha.clear();
    // Only CMYK needs converting; grey and RGB samples move over as they are.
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

ImageProblem decode_pixels(const Bytes& body, Pixels& pixels, std::uint64_t most_pixels)
{
    if (body.empty()) return ImageProblem::no_data;
    // decode_pixels wants pixels from any format, so WebP's kind is read and dropped.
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
    // A body that is neither a known picture nor text is unknown_format.
    return looks_like_text(body) ? ImageProblem::not_an_image : ImageProblem::unknown_format;
}

Bytes encode_jpeg(const Pixels& pixels, int quality)
{
    // Malformed pixels give an empty result, which decode_page_image turns into `damaged`.
    if (pixels.width <= 0 || pixels.height <= 0 || (pixels.channels != 1 && pixels.channels != 3) ||
        pixels.samples.size() != static_cast<std::size_t>(pixels.width) * pixels.height * pixels.channels)
        return {};
    JpegWrite write{};
    write.pixels = &pixels;
    write.quality = quality;
    const bool written = write_jpeg_into(write);
    Bytes out;
    // libjpeg's buffer is copied into Bytes and then freed, whether or not the write succeeded.
    if (written && write.out) out.assign(write.out, write.out + write.out_size);
    std::free(write.out);
    return out;
}

PageImage decode_page_image(const Bytes& body)
{
    // The result is either a problem or one of three page kinds.
    if (body.empty()) return ImageProblem::no_data;
    switch (detect_image_format(body)) {
    case ImageFormat::jpeg: {
        JpegPage page;
        // The JPEG itself is not decoded. A 12-bit one comes back as `damaged`.
        if (const auto problem = read_jpeg_header(body, page.header); problem != ImageProblem::none) return problem;
        return page;
    }
    case ImageFormat::png: {
        LosslessPage page;
        if (const auto problem = decode_png(body, page.pixels); problem != ImageProblem::none) return problem;
        return page;
    }
    case ImageFormat::webp: {
        Pixels pixels;
        bool lossy = false;
        if (const auto problem = decode_webp(body, pixels, lossy); problem != ImageProblem::none) return problem;
        // Lossless WebP goes in as pixels, as a PNG does.
        if (!lossy) return LosslessPage{std::move(pixels)};
        // Stored without loss, the decoded colours would take several times
        // the bytes received; one JPEG of high quality stays near their size.
        ReencodedPage page;
        page.jpeg = encode_jpeg(pixels, reencode_quality);
        if (page.jpeg.empty()) return ImageProblem::damaged;
        // The new JPEG is RGB written here, so it carries no Adobe marker.
        page.header = {pixels.width, pixels.height, pixels.channels, false};
        page.alpha = std::move(pixels.alpha);
        return page;
    }
    case ImageFormat::unknown:
        break;
    }
    return looks_like_text(body) ? ImageProblem::not_an_image : ImageProblem::unknown_format;
}

} // namespace pagora

/*
 * Encodes caller-given samples to JPEG in memory with libjpeg. All three public functions call one
 * helper. It sets up a compressor writing to a buffer that libjpeg allocates, sets the colour
 * space, defaults, quality, the Adobe marker and, when asked, progression. It then writes the
 * samples one row at a time and copies the finished buffer into Bytes.
 */
#include "jpeg_encoder.h"

#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace pagora::testing {
namespace {

Bytes encode(int width, int height, int quality, const std::vector<unsigned char>& samples, int components,
             J_COLOR_SPACE space, bool adobe_marker, bool progressive = false)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);

    // jpeg_mem_dest allocates the buffer and sets size when compression finishes. The helper
    // copies it out and then releases it with std::free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = components;
    info.in_color_space = space;
    // The defaults depend on in_color_space, so that must be set first. Quality and the Adobe
    // marker come after the defaults, which would otherwise overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.write_Adobe_marker = adobe_marker ? TRUE : FALSE;
    if (progressive) {
        jpeg_simple_progression(&info);
        // The defaults halve the colour components; setting every factor to 1 keeps all of them at
        // full resolution.
        for (int c = 0; c < info.num_components; ++c) { // 4:4:4, the colour at full resolution
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&info, TRUE);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(components);
    while (info.next_scanline < info.image_height) {
        // Each row starts at stride times the row number, so samples must hold width x height x
        // components bytes. The const_cast is needed because libjpeg takes non-const rows.
        JSAMPROW rows[] = {const_cast<unsigned char*>(samples.data()) + stride * info.next_scanline};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    Bytes jpeg(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return jpeg;
}

} // namespace

Bytes encode_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb)
{
    // libjpeg writes no Adobe marker for RGB input unless told to.
    return encode(width, height, quality, rgb, 3, JCS_RGB, false);
}

Bytes encode_progressive_jpeg(int width, int height, int quality, const std::vector<unsigned char>& rgb)
{
    return encode(width, height, quality, rgb, 3, JCS_RGB, false, true);
}

Bytes encode_cmyk_jpeg(int width, int height, int quality, const std::vector<unsigned char>& inks,
                       bool adobe_marker)
{
    return encode(width, height, quality, inks, 4, JCS_CMYK, adobe_marker);
}

} // namespace pagora::testing

// A page body as the server sends it: the format detection, each decoder on
// its own (the cover's full decoding too), the whole decoding and the
// placement on a PDF page never crash,
// and what they hand back is consistent with itself.
#include "images/page_image.h"
#include "images/pdf_pages.h"
#include "fuzz_checks.h"

#include <hpdf.h>

#include <cstdint>
#include <cstdlib>
#include <variant>

using namespace pagora;
using pagora::fuzz::require;

namespace {

void check_pixels(const Pixels& p)
{
    require(p.width > 0 && p.height > 0);
    require(static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height) <= max_page_pixels);
    require(p.channels == 1 || p.channels == 3);
    const std::size_t count = static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    require(p.samples.size() == count * static_cast<std::size_t>(p.channels));
    require(p.alpha.empty() || p.alpha.size() == count);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Bytes body(data, data + size);
    const ImageFormat format = detect_image_format(body);

    JpegHeader header;
    if (read_jpeg_header(body, header) == ImageProblem::none) require(header.width > 0 && header.height > 0);
    Pixels pixels;
    if (decode_png(body, pixels) == ImageProblem::none) check_pixels(pixels);
    bool lossy = false;
    Pixels webp;
    if (decode_webp(body, webp, lossy) == ImageProblem::none) check_pixels(webp);
    // The full decoding a window shows a cover with.
    Pixels jpeg_pixels;
    if (decode_jpeg(body, jpeg_pixels) == ImageProblem::none) {
        check_pixels(jpeg_pixels);
        require(jpeg_pixels.alpha.empty());
    }
    Pixels shown;
    const ImageProblem shown_problem = decode_pixels(body, shown);
    if (shown_problem == ImageProblem::none) check_pixels(shown);
    if (body.empty()) require(shown_problem == ImageProblem::no_data);

    const PageImage page = decode_page_image(body);
    if (const auto* problem = std::get_if<ImageProblem>(&page)) {
        require(*problem != ImageProblem::none);
        if (body.empty()) require(*problem == ImageProblem::no_data);
        if (format == ImageFormat::unknown && !body.empty())
            require(*problem == ImageProblem::not_an_image || *problem == ImageProblem::unknown_format);
    } else if (const auto* jpeg = std::get_if<JpegPage>(&page)) {
        require(format == ImageFormat::jpeg);
        require(jpeg->header.width > 0 && jpeg->header.height > 0);
    } else if (const auto* lossless = std::get_if<LosslessPage>(&page)) {
        require(format == ImageFormat::png || format == ImageFormat::webp);
        check_pixels(lossless->pixels);
    } else if (const auto* reencoded = std::get_if<ReencodedPage>(&page)) {
        require(format == ImageFormat::webp);
        // The JPEG made from it reads back at the picture's size.
        JpegHeader again;
        require(read_jpeg_header(reencoded->jpeg, again) == ImageProblem::none);
        require(again.width == reencoded->header.width && again.height == reencoded->header.height);
        require(reencoded->alpha.empty() || reencoded->alpha.size() == static_cast<std::size_t>(again.width) *
                                                                           static_cast<std::size_t>(again.height));
    }

    // The library's own loaders see what the decoders accepted.
    HPDF_Doc document = HPDF_New(pdf_error_handler, nullptr);
    if (document) {
        HPDF_AddPage(document);
        ImageProblem problem = ImageProblem::none;
        const bool placed = add_image_page(document, body, 0, 0, &problem);
        require(placed == (problem == ImageProblem::none));
        if (std::holds_alternative<ImageProblem>(page)) require(!placed);
        HPDF_Free(document);
    }
    return 0;
}

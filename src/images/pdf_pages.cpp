#include "images/pdf_pages.h"

#include <algorithm>
#include <cstdlib>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <zlib.h>

namespace pagora {

void HPDF_STDCALL pdf_error_handler(HPDF_STATUS, HPDF_STATUS, void*) {}

PageSize page_size_for(int width, int height)
{
    const double longest = std::max(width, height);
    const double scale = longest > HPDF_MAX_PAGE_SIZE ? HPDF_MAX_PAGE_SIZE / longest : 1.0;
    const auto side = [scale](int pixels) {
        return static_cast<HPDF_REAL>(
            std::clamp(pixels * scale, double(HPDF_MIN_PAGE_SIZE), double(HPDF_MAX_PAGE_SIZE)));
    };
    return {side(width), side(height)};
}

std::uint64_t predicted_row_cost(std::span<const std::uint8_t> filtered)
{
    // 64 bits: a row the pixel cap allows sums to more than 32 bits hold.
    std::uint64_t sum = 0;
    for (const std::uint8_t value : filtered) sum += value < 128 ? value : 256 - value;
    return sum;
}

namespace {

// Owns zlib's deflate state: ended on every path.
class Deflater {
public:
    // Z_FILTERED, as PNG encoders use it: predictor output is mostly small
    // values, for which long string matches cost much and gain little.
    // Throws std::bad_alloc when zlib finds no memory for its state.
    Deflater()
    {
        const int result = deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_FILTERED);
        if (result == Z_MEM_ERROR) throw std::bad_alloc();
        ready_ = result == Z_OK;
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater()
    {
        if (ready_) deflateEnd(&stream_);
    }
    bool ready() const { return ready_; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool ready_ = false;
};

// Deflates the rows with a PNG predictor chosen per row (the one whose output
// has the smallest sum of magnitudes, as PNG encoders do): photographs shrink
// to about the size their PNG or lossless WebP had.
ImageBuffer deflate_rows(std::span<const std::uint8_t> samples, int width, int height, int channels)
{
    const std::size_t stride = static_cast<std::size_t>(width) * channels;
    Deflater deflater;
    if (!deflater.ready()) return {};
    z_stream& stream = deflater.stream();
    ImageBuffer out(64 * 1024);
    std::size_t used = 0;
    ImageBuffer candidates[5];
    for (auto& c : candidates) c.resize(stride + 1);
    const ImageBuffer zero_row(stride, 0);

    const auto feed = [&](const std::uint8_t* data, std::size_t size, int flush) {
        stream.next_in = const_cast<Bytef*>(data);
        stream.avail_in = static_cast<uInt>(size);
        for (;;) {
            if (out.size() - used < 32 * 1024) out.resize(out.size() * 2);
            stream.next_out = out.data() + used;
            stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
            const int result = deflate(&stream, flush);
            used = static_cast<std::size_t>(stream.next_out - out.data());
            if (result == Z_STREAM_END) return true;
            if (result != Z_OK && result != Z_BUF_ERROR) return false;
            if (flush == Z_NO_FLUSH && stream.avail_in == 0) return true;
        }
    };

    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        const std::uint8_t* row = samples.data() + y * stride;
        const std::uint8_t* up = y > 0 ? row - stride : zero_row.data();
        std::uint64_t best_cost = 0;
        int best = -1;
        // One plain loop per predictor, so that each is vectorised.
        const std::size_t left = std::min(stride, static_cast<std::size_t>(channels));
        const auto predict = [&](int filter, auto predicted) {
            std::uint8_t* to = candidates[filter].data() + 1;
            candidates[filter][0] = static_cast<std::uint8_t>(filter);
            for (std::size_t i = 0; i < left; ++i) to[i] = static_cast<std::uint8_t>(row[i] - predicted(0, up[i], 0));
            for (std::size_t i = left; i < stride; ++i)
                to[i] = static_cast<std::uint8_t>(row[i] - predicted(row[i - channels], up[i], up[i - channels]));
            const std::uint64_t cost = predicted_row_cost({to, stride});
            if (best < 0 || cost < best_cost) {
                best_cost = cost;
                best = filter;
            }
        };
        predict(0, [](int, int, int) { return 0; });
        predict(1, [](int a, int, int) { return a; });
        predict(2, [](int, int b, int) { return b; });
        predict(3, [](int a, int b, int) { return (a + b) / 2; });
        predict(4, [](int a, int b, int c) {
            const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
            return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        });
        ok = feed(candidates[best].data(), stride + 1, Z_NO_FLUSH);
    }
    ok = ok && feed(nullptr, 0, Z_FINISH);
    if (!ok) return {};
    out.resize(used);
    return out;
}

// The library removes a /Filter it did not apply itself, and applies none but
// its own deflate, which would compress the data a second time. Written by
// this hook, the entries go into the image's dictionary as they are; the
// stream carries the data deflated above, with its predictor.
// Samples a pixel of the images deflated here, which the hook finds through
// the image's free attribute field (pointing at one of these constants, never
// freed by the library).
constexpr int one_sample = 1;
constexpr int three_samples = 3;

HPDF_STATUS write_flate_entries(HPDF_Dict image, HPDF_Stream out)
{
    const auto* width = static_cast<HPDF_Number>(HPDF_Dict_GetItem(image, "Width", HPDF_OCLASS_NUMBER));
    if (!width || !image->attr) return HPDF_INVALID_OBJECT;
    const int colours = *static_cast<const int*>(image->attr);
    const std::string entries = "/Filter /FlateDecode /DecodeParms << /Predictor 15 /Colors " +
                                std::to_string(colours) + " /BitsPerComponent 8 /Columns " +
                                std::to_string(width->value) + " >>\012";
    return HPDF_Stream_WriteStr(out, entries.c_str());
}

// An image XObject of 8-bit grey or colour samples, or of indices into the
// palette (RGB triples) when one is given, kept deflated in memory until the
// document is saved.
HPDF_Image load_lossless_image(HPDF_Doc document, std::span<const std::uint8_t> samples, int width, int height,
                               int channels, const std::vector<std::uint8_t>& palette = {})
{
    const ImageBuffer deflated = deflate_rows(samples, width, height, channels);
    if (deflated.empty() || deflated.size() > 0xFFFFFFFFu) return nullptr;
    HPDF_Dict image = HPDF_DictStream_New(document->mmgr, document->xref);
    if (!image) return nullptr;
    image->header.obj_class |= HPDF_OSUBCLASS_XOBJECT;
    image->write_fn = write_flate_entries;
    image->attr = const_cast<int*>(channels == 1 ? &one_sample : &three_samples);
    HPDF_STATUS status = HPDF_Dict_AddName(image, "Type", "XObject");
    status += HPDF_Dict_AddName(image, "Subtype", "Image");
    status += HPDF_Dict_AddNumber(image, "Width", width);
    status += HPDF_Dict_AddNumber(image, "Height", height);
    if (palette.empty()) {
        status += HPDF_Dict_AddName(image, "ColorSpace", channels == 1 ? "DeviceGray" : "DeviceRGB");
    } else {
        HPDF_Array space = HPDF_Array_New(document->mmgr);
        if (!space) return nullptr;
        status += HPDF_Dict_Add(image, "ColorSpace", space);
        status += HPDF_Array_AddName(space, "Indexed");
        status += HPDF_Array_AddName(space, "DeviceRGB");
        status += HPDF_Array_AddNumber(space, static_cast<HPDF_INT32>(palette.size() / 3 - 1));
        HPDF_Binary table = HPDF_Binary_New(document->mmgr, const_cast<HPDF_BYTE*>(palette.data()),
                                            static_cast<HPDF_UINT>(palette.size()));
        status += table ? HPDF_Array_Add(space, table) : HPDF_FAILD_TO_ALLOC_MEM; // the library's spelling
    }
    status += HPDF_Dict_AddNumber(image, "BitsPerComponent", 8);
    status += HPDF_Stream_Write(image->stream, deflated.data(), static_cast<HPDF_UINT>(deflated.size()));
    return status == HPDF_OK ? image : nullptr;
}

// The same pixels in fewer bytes: a colour picture whose every pixel is grey
// as grey samples, one of at most 256 colours as indices into a palette
// (line art, text, a palette PNG). Nothing when neither applies.
struct Compact {
    ImageBuffer samples;
    int channels = 1;
    std::vector<std::uint8_t> palette;
};

std::optional<Compact> compact(const Pixels& p)
{
    if (p.channels != 3) return std::nullopt;
    const std::size_t count = static_cast<std::size_t>(p.width) * p.height;
    const std::uint8_t* rgb = p.samples.data();
    bool grey = true;
    for (std::size_t i = 0; i < count && grey; ++i) grey = rgb[3 * i] == rgb[3 * i + 1] && rgb[3 * i] == rgb[3 * i + 2];
    Compact out;
    out.samples.resize(count);
    if (grey) {
        for (std::size_t i = 0; i < count; ++i) out.samples[i] = rgb[3 * i];
        return out;
    }
    std::unordered_map<std::uint32_t, std::uint8_t> index;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour =
            std::uint32_t(rgb[3 * i]) << 16 | std::uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
        auto [at, added] = index.try_emplace(colour, static_cast<std::uint8_t>(index.size()));
        if (added) {
            if (index.size() > 256) return std::nullopt;
            out.palette.insert(out.palette.end(), {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]});
        }
        out.samples[i] = at->second;
    }
    return out;
}

// Adds the alpha plane as the image's soft mask; true when there is none.
bool add_soft_mask(HPDF_Doc document, HPDF_Image image, const ImageBuffer& alpha, int width, int height)
{
    if (alpha.empty()) return true;
    HPDF_Image mask = load_lossless_image(document, alpha, width, height, 1);
    return mask && HPDF_Image_AddSMask(image, mask) == HPDF_OK;
}

HPDF_Image load_jpeg(HPDF_Doc document, std::span<const std::uint8_t> jpeg, const JpegHeader& header)
{
    HPDF_Image image = HPDF_LoadJpegImageFromMem(document, jpeg.data(), static_cast<HPDF_UINT>(jpeg.size()));
    if (!image) return nullptr;
    // The library marks every four-component JPEG as inverted, which is right
    // only for those that carry the Adobe marker; the others would show as
    // a negative.
    if (header.components == 4 && !header.adobe_marker && HPDF_Dict_GetItem(image, "Decode", HPDF_OCLASS_ARRAY))
        HPDF_Dict_RemoveElement(image, "Decode");
    return image;
}

struct Loaded {
    HPDF_Image image = nullptr;
    int width = 0;
    int height = 0;
};

Loaded load_image(HPDF_Doc document, const Bytes& body, const PageImage& decoded)
{
    if (const auto* jpeg = std::get_if<JpegPage>(&decoded))
        return {load_jpeg(document, body, jpeg->header), jpeg->header.width, jpeg->header.height};
    if (const auto* lossless = std::get_if<LosslessPage>(&decoded)) {
        const Pixels& p = lossless->pixels;
        const std::optional<Compact> smaller = compact(p);
        HPDF_Image image = smaller ? load_lossless_image(document, smaller->samples, p.width, p.height,
                                                         smaller->channels, smaller->palette)
                                   : load_lossless_image(document, p.samples, p.width, p.height, p.channels);
        if (image && !add_soft_mask(document, image, p.alpha, p.width, p.height)) image = nullptr;
        return {image, p.width, p.height};
    }
    if (const auto* reencoded = std::get_if<ReencodedPage>(&decoded)) {
        const JpegHeader& h = reencoded->header;
        HPDF_Image image = load_jpeg(document, reencoded->jpeg, h);
        if (image && !add_soft_mask(document, image, reencoded->alpha, h.width, h.height)) image = nullptr;
        return {image, h.width, h.height};
    }
    return {};
}

} // namespace

bool add_image_page(HPDF_Doc document, const Bytes& image_bytes, HPDF_REAL x, HPDF_REAL y, ImageProblem* problem)
{
    ImageProblem ignored = ImageProblem::none;
    ImageProblem& why = problem ? *problem : ignored;
    why = ImageProblem::none;
    if (!document || HPDF_GetError(document) != HPDF_OK) return false;
    HPDF_Page page = HPDF_GetCurrentPage(document);
    if (!page) return false;

    Loaded loaded;
    try {
        const PageImage decoded = decode_page_image(image_bytes);
        if (const auto* refused = std::get_if<ImageProblem>(&decoded)) why = *refused;
        if (why == ImageProblem::none) loaded = load_image(document, image_bytes, decoded);
    } catch (const std::bad_alloc&) {
        // Memory ran out for this page's pixels, its deflated data or the
        // library's copy of them: the page fails, the program goes on.
        why = ImageProblem::too_large;
        loaded = {};
    }
    if (!loaded.image || HPDF_GetError(document) != HPDF_OK) {
        if (why == ImageProblem::none)
            why = HPDF_GetError(document) == HPDF_FAILD_TO_ALLOC_MEM // the library's spelling
                      ? ImageProblem::too_large
                      : ImageProblem::damaged; // the library refused what the decoder took
        // A size of 0 is refused by the library, which puts the document into
        // its error state just as any other page it cannot take.
        HPDF_Page_SetWidth(page, 0);
        return false;
    }
    const PageSize size = page_size_for(loaded.width, loaded.height);
    HPDF_Page_SetWidth(page, size.width);
    HPDF_Page_SetHeight(page, size.height);
    HPDF_Page_DrawImage(page, loaded.image, x, y, size.width, size.height);
    if (HPDF_GetError(document) == HPDF_OK) return true;
    why = ImageProblem::damaged;
    return false;
}

} // namespace pagora

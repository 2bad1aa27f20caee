// Every kind of page body a browser shows, served as N.jpg by the loopback
// book site, becomes one page of the PDF: the page count and sizes and the
// image streams read back with qpdf, each page rendered with pdftoppm and
// compared with the body decoded by another tool (ImageMagick, which decodes
// WebP with libwebp and JPEG with libjpeg).
#include "download/download_book.h"
#include "images/page_image.h"
#include "images/pdf_pages.h"

#include "download_fixture.h"
#include "jpeg_encoder.h"
#include "jpeg_fixture.h"
#include "pdf_inspect.h"
#include "shell_command.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <jpeglib.h>
#include <optional>
#include <regex>
#include <sstream>
#include <zlib.h>

namespace pagora {
namespace {

using testing::inspect_pdf;
using testing::shell::output_of;

std::string shell_quoted(const std::filesystem::path& text) { return testing::shell::quoted(text); }
using namespace download_texts;

Bytes file_bytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// An 8-bit RGB picture read from a binary PPM.
struct Rgb {
    int width = 0;
    int height = 0;
    Bytes samples;
};

std::optional<Rgb> parse_ppm(const std::string& data)
{
    std::istringstream in(data);
    std::string magic;
    int max_value = 0;
    Rgb image;
    if (!(in >> magic >> image.width >> image.height >> max_value) || magic != "P6" || max_value != 255)
        return std::nullopt;
    in.get();
    image.samples.resize(static_cast<std::size_t>(image.width) * image.height * 3);
    if (!in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size())))
        return std::nullopt;
    return image;
}

// Every factor-th pixel in both directions, from the centre of each block.
std::optional<Rgb> block_centres(const std::optional<Rgb>& image, int factor)
{
    if (!image) return std::nullopt;
    Rgb out;
    out.width = image->width / factor;
    out.height = image->height / factor;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const std::size_t at = (static_cast<std::size_t>(y * factor + factor / 2) * image->width +
                                    static_cast<std::size_t>(x * factor + factor / 2)) *
                                   3;
            out.samples.insert(out.samples.end(), image->samples.begin() + static_cast<std::ptrdiff_t>(at),
                               image->samples.begin() + static_cast<std::ptrdiff_t>(at + 3));
        }
    return out;
}

int largest_difference(const Rgb& a, const Rgb& b)
{
    int largest = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        largest = std::max(largest, std::abs(a.samples[i] - b.samples[i]));
    return largest;
}

// Peak signal-to-noise ratio in dB; infinity for identical pictures.
double psnr(const Rgb& a, const Rgb& b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.samples.size(); ++i) {
        const double d = double(a.samples[i]) - double(b.samples[i]);
        sum += d * d;
    }
    if (sum == 0) return INFINITY;
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.samples.size())));
}

// A colour JPEG decoded by libjpeg, as a PPM.
std::optional<std::string> decode_with_libjpeg(const Bytes& jpeg)
{
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    std::string ppm = "P6\n" + std::to_string(info.output_width) + " " + std::to_string(info.output_height) + "\n255\n";
    std::string row(static_cast<std::size_t>(info.output_width) * 3, '\0');
    while (info.output_scanline < info.output_height) {
        auto* line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_read_scanlines(&info, &line, 1);
        ppm += row;
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return ppm;
}

enum class Stream { dct_unchanged, dct_reencoded, flate };

struct Row {
    const char* kind;
    int width;
    int height;
    // Shell command that writes the body to $OUT from the pictures $SRC
    // (opaque colour) and $RGBA (with an alpha gradient); empty for the
    // CMYK JPEG without the Adobe marker, which libjpeg makes here, and
    // `libjpeg` for a colour JPEG libjpeg makes.
    const char* make;
    Stream stream;
    bool soft_mask;
    // Shell command that writes the reference picture as PPM to standard
    // output, from $OUT (the body) or the sources; over white where
    // transparent, as the page shows it. `libjpeg`: the body decoded by
    // libjpeg.
    const char* reference;
    double min_psnr; // INFINITY: the rendered page must be identical
};

constexpr const char* libjpeg = "libjpeg";
constexpr const char* flatten = "convert \"$OUT\" -background white -alpha remove -alpha off -depth 8 ppm:-";
constexpr const char* from_cmyk = "convert -size ${W}x${H} -depth 8 cmyk:\"$CMYK\" -colorspace sRGB -depth 8 ppm:-";

// A JPEG page is the received bytes, which pdftoppm and ImageMagick decode
// alike (both with libjpeg). A CMYK page is turned into RGB by the renderer's own formula, not by
// ImageMagick's, hence 18 dB (23 to 26 measured); shown as a negative it
// would be about 6 dB.
// A lossy WebP is re-encoded at quality 90, 4:4:4: at least 32 dB against
// what libwebp decodes from the body.
const Row rows[] = {
    {"JPEG, baseline colour 4:2:0", 120, 90, "convert \"$SRC\" -quality 85 -sampling-factor 2x2 JPEG:\"$OUT\"",
     Stream::dct_unchanged, false, flatten, INFINITY},
    {"JPEG, progressive", 120, 90, "convert \"$SRC\" -quality 85 -interlace JPEG JPEG:\"$OUT\"", Stream::dct_unchanged,
     false, flatten, INFINITY},
    {"JPEG, grey", 120, 90, "convert \"$SRC\" -colorspace Gray -quality 85 JPEG:\"$OUT\"", Stream::dct_unchanged, false,
     flatten, INFINITY},
    {"JPEG, CMYK with the Adobe marker (inverted)", 120, 90,
     "convert \"$SRC\" -colorspace CMYK -quality 95 JPEG:\"$OUT\"", Stream::dct_unchanged, false, from_cmyk, 18},
    {"JPEG, CMYK without the Adobe marker", 120, 90, "", Stream::dct_unchanged, false, from_cmyk, 18},
    {"PNG, grey", 120, 90,
     "convert \"$SRC\" -colorspace Gray -define png:color-type=0 -define png:bit-depth=8 PNG:\"$OUT\"", Stream::flate,
     false, flatten, INFINITY},
    {"PNG, grey 2-bit", 120, 90,
     "convert \"$SRC\" -colorspace Gray -depth 2 -define png:color-type=0 -define png:bit-depth=2 PNG:\"$OUT\"",
     Stream::flate, false, flatten, INFINITY},
    {"PNG, palette", 120, 90, "convert \"$SRC\" -colors 200 PNG8:\"$OUT\"", Stream::flate, false, flatten, INFINITY},
    {"PNG, palette of 16 with transparency (4-bit)", 120, 90,
     "convert \"$RGBA\" -channel A -threshold 50% +channel -colors 15 -define png:bit-depth=4 PNG8:\"$OUT\"",
     Stream::flate, true, flatten, INFINITY},
    {"PNG, colour", 120, 90, "convert \"$SRC\" PNG24:\"$OUT\"", Stream::flate, false, flatten, INFINITY},
    {"PNG, colour with alpha", 120, 90, "convert \"$RGBA\" PNG32:\"$OUT\"", Stream::flate, true, flatten, INFINITY},
    {"PNG, grey with alpha", 120, 90, "convert \"$RGBA\" -colorspace Gray -define png:color-type=4 PNG:\"$OUT\"",
     Stream::flate, true, flatten, INFINITY},
    // 16-bit samples come to the page as 8 bits, as a browser shows them.
    {"PNG, colour 16-bit", 120, 90, "convert \"$SRC\" -depth 16 PNG48:\"$OUT\"", Stream::flate, false, flatten,
     INFINITY},
    {"PNG, interlaced", 120, 90, "convert \"$SRC\" -interlace PNG PNG24:\"$OUT\"", Stream::flate, false, flatten,
     INFINITY},
    {"WebP, lossless", 120, 90, "cwebp -quiet -lossless \"$SRC\" -o \"$OUT\"", Stream::flate, false, flatten, INFINITY},
    {"WebP, lossless with alpha", 120, 90, "cwebp -quiet -lossless -exact \"$RGBA\" -o \"$OUT\"", Stream::flate, true,
     flatten, INFINITY},
    {"WebP, lossy", 120, 90, "cwebp -quiet -q 80 \"$SRC\" -o \"$OUT\"", Stream::dct_reencoded, false, flatten, 32},
    {"WebP, lossy with alpha", 120, 90, "cwebp -quiet -q 80 \"$RGBA\" -o \"$OUT\"", Stream::dct_reencoded, true,
     flatten, 32},
    // ImageMagick here takes no picture wider than 16384 pixels: libjpeg
    // makes this one and decodes the reference.
    {"JPEG, 20000 x 8 (longer than a page may be)", 20000, 8, libjpeg, Stream::dct_unchanged, false, libjpeg, INFINITY},
    {"PNG, 2 x 2 (smaller than a page may be)", 2, 2, "convert \"$SRC\" PNG24:\"$OUT\"", Stream::flate, false, flatten,
     INFINITY},
    {"JPEG, 2 x 2", 2, 2, "convert \"$SRC\" -quality 95 JPEG:\"$OUT\"", Stream::dct_unchanged, false, flatten,
     INFINITY},
};

class PageFormats : public testing::DownloadFixture {
protected:
    // Runs a command with the row's files in its environment.
    std::optional<std::string> run_for(const std::string& command, int index, int width, int height) const
    {
        const std::string prefix = sources_.path().string() + "/" + std::to_string(index);
        return output_of("W=" + std::to_string(width) + " H=" + std::to_string(height) +
                         " SRC=" + shell_quoted(prefix + "-src.png") + " RGBA=" + shell_quoted(prefix + "-rgba.png") +
                         " CMYK=" + shell_quoted(prefix + ".cmyk") + " OUT=" + shell_quoted(prefix + "-body") +
                         " sh -c " + shell_quoted(command) + " 2>/dev/null");
    }

    // The body of one row, made from a plasma picture of the row's size.
    Bytes make_body(const Row& row, int index) const
    {
        const std::string prefix = sources_.path().string() + "/" + std::to_string(index);
        if (row.make == libjpeg) return testing::make_jpeg(row.width, row.height, index, 8);
        const bool sources_made =
            run_for("convert -size ${W}x${H} -seed " + std::to_string(index + 1) +
                        " plasma:fractal -blur 0x1 -depth 8 \"$SRC\""
                        " && convert \"$SRC\" \\( -size ${W}x${H} gradient:white-black \\) -alpha off"
                        " -compose copy_opacity -composite \"$RGBA\""
                        " && convert \"$SRC\" -colorspace CMYK -depth 8 cmyk:\"$CMYK\"",
                    index, row.width, row.height)
                .has_value();
        EXPECT_TRUE(sources_made);
        if (!*row.make) {
            const Bytes body = testing::encode_cmyk_jpeg(row.width, row.height, 95, file_bytes(prefix + ".cmyk"), false);
            std::ofstream(prefix + "-body", std::ios::binary)
                .write(reinterpret_cast<const char*>(body.data()), static_cast<std::streamsize>(body.size()));
            return body;
        }
        EXPECT_TRUE(run_for(row.make, index, row.width, row.height).has_value()) << row.make;
        return file_bytes(prefix + "-body");
    }

    testing::TemporaryFolder sources_{"page-sources"}; // the pictures the bodies are made from
};

TEST_F(PageFormats, EveryKindOfPageBecomesAPageOfItsOwnSize)
{
    const int count = static_cast<int>(std::size(rows));
    std::vector<Bytes> bodies;
    for (int i = 0; i < count; ++i) {
        bodies.push_back(make_body(rows[i], i));
        ASSERT_FALSE(bodies.back().empty()) << rows[i].kind;
        site_.set_image(i + 1, bodies.back());
    }
    set_page_count(std::to_string(count));

    download_book(window_, save_directory_);

    ASSERT_FALSE(window_.messages().empty());
    ASSERT_EQ(window_.messages().back().text, done) << window_.messages().back().text.bytes();
    const auto pdf = inspect_pdf(pdf_path());
    ASSERT_TRUE(pdf.valid);
    ASSERT_EQ(pdf.pages.size(), std::size(rows));

    for (int i = 0; i < count; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.kind);
        const auto& page = pdf.pages[static_cast<std::size_t>(i)];
        const PageSize expected = page_size_for(row.width, row.height);
        ASSERT_EQ(page.media_box.size(), 4u);
        EXPECT_NEAR(page.media_box[2], expected.width, 0.01);
        EXPECT_NEAR(page.media_box[3], expected.height, 0.01);
        EXPECT_GE(page.media_box[2], 3);
        EXPECT_LE(page.media_box[2], 14400);
        EXPECT_GE(page.media_box[3], 3);
        EXPECT_LE(page.media_box[3], 14400);
        EXPECT_NE(page.image_dictionary.find("/Width " + std::to_string(row.width) + " "), std::string::npos)
            << "the image keeps its pixels: " << page.image_dictionary;
        EXPECT_NE(page.image_dictionary.find("/Height " + std::to_string(row.height) + " "), std::string::npos);

        switch (row.stream) {
        case Stream::dct_unchanged:
            EXPECT_NE(page.image_dictionary.find("/DCTDecode"), std::string::npos) << page.image_dictionary;
            EXPECT_TRUE(page.image_data == bodies[static_cast<std::size_t>(i)]) << "the JPEG is embedded unchanged";
            break;
        case Stream::dct_reencoded:
            EXPECT_NE(page.image_dictionary.find("/DCTDecode"), std::string::npos) << page.image_dictionary;
            EXPECT_LT(page.image_data.size(), 3 * bodies[static_cast<std::size_t>(i)].size() + 2000);
            break;
        case Stream::flate:
            EXPECT_NE(page.image_dictionary.find("/FlateDecode"), std::string::npos) << page.image_dictionary;
            break;
        }
        EXPECT_EQ(page.image_dictionary.find("/SMask") != std::string::npos, row.soft_mask) << page.image_dictionary;
        if (row.stream == Stream::flate) {
            // The pixels as stored (grey, indexed or colour; pdfimages
            // writes each as a PNG, the soft mask after the picture) are the
            // body's as ImageMagick decodes them.
            const std::string image = shell_quoted(sources_ / (std::to_string(i) + "-image"));
            ASSERT_TRUE(output_of("pdfimages -png -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) + " " +
                                  shell_quoted(pdf_path()) + " " + image)
                            .has_value());
            const auto stored = output_of("convert " + image + "-000.png -depth 8 rgb:-");
            const auto body = run_for("convert \"$OUT\" -alpha off -depth 8 rgb:-", i, row.width, row.height);
            ASSERT_TRUE(stored && body);
            EXPECT_TRUE(*stored == *body) << "the pixels are not the body's";
            if (row.soft_mask) {
                const auto mask = output_of("convert " + image + "-001.png -depth 8 gray:-");
                const auto alpha = run_for("convert \"$OUT\" -alpha extract -depth 8 gray:-", i, row.width, row.height);
                ASSERT_TRUE(mask && alpha);
                EXPECT_TRUE(*mask == *alpha) << "the soft mask is not the body's alpha";
            }
        }

        // pdftoppm widens a picture by a pixel and smooths it when it draws it
        // at less than four times its size, so the page is rendered at four
        // pixels a side per image pixel and the centre of each block is
        // compared.
        const auto rendered =
            output_of("pdftoppm -f " + std::to_string(i + 1) + " -l " + std::to_string(i + 1) + " -scale-to-x " +
                      std::to_string(4 * row.width) + " -scale-to-y " + std::to_string(4 * row.height) + " " +
                      shell_quoted(pdf_path()) + " 2>/dev/null");
        ASSERT_TRUE(rendered.has_value());
        const auto page_picture = block_centres(parse_ppm(*rendered), 4);
        const auto reference_ppm = row.reference == libjpeg ? decode_with_libjpeg(bodies[static_cast<std::size_t>(i)])
                                                            : run_for(row.reference, i, row.width, row.height);
        ASSERT_TRUE(reference_ppm.has_value()) << row.reference;
        const auto reference = parse_ppm(*reference_ppm);
        ASSERT_TRUE(page_picture && reference);
        ASSERT_EQ(page_picture->width, row.width);
        ASSERT_EQ(page_picture->height, row.height);
        ASSERT_EQ(reference->width, row.width);
        ASSERT_EQ(reference->height, row.height);
        const double quality = psnr(*page_picture, *reference);
        if (std::isinf(row.min_psnr) && row.soft_mask) {
            // Stored without loss (checked above); laid over the white page,
            // the renderer and ImageMagick may round the blend apart by one.
            EXPECT_LE(largest_difference(*page_picture, *reference), 1);
        } else if (std::isinf(row.min_psnr)) {
            EXPECT_TRUE(std::isinf(quality)) << "not identical: " << quality << " dB";
        } else {
            EXPECT_GE(quality, row.min_psnr);
        }
        std::printf("[ page    ] %-48s %7zu bytes received, image stream %7zu, PSNR %s\n", row.kind,
                    bodies[static_cast<std::size_t>(i)].size(), page.image_data.size(),
                    std::isinf(quality) ? "identical" : std::to_string(quality).c_str());
    }
}

// A PNG made by ImageMagick, as bytes.
Bytes png_of(int width, int height)
{
    const auto png = output_of("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                               " gradient:red-blue PNG24:- 2>/dev/null");
    return png ? bytes_of(*png) : Bytes{};
}

// The PNG with its header changed to claim another size, its checksum mended
// so that only the size is wrong.
Bytes png_claiming(Bytes png, std::uint32_t width, std::uint32_t height)
{
    const auto put = [&png](std::size_t at, std::uint32_t value) {
        for (int k = 0; k < 4; ++k) png[at + k] = static_cast<std::uint8_t>(value >> (24 - 8 * k));
    };
    put(16, width);
    put(20, height);
    put(29, static_cast<std::uint32_t>(crc32(0, png.data() + 12, 17))); // "IHDR" and its 13 bytes
    return png;
}

TEST_F(PageFormats, ABodyThatIsNoPictureFailsThePageWithTheReason)
{
    const Bytes png = png_of(40, 30);
    ASSERT_GT(png.size(), 100u);
    Bytes scrambled_png = png; // the image data scrambled, the chunks' frame kept
    for (std::size_t i = 60; i + 20 < scrambled_png.size(); ++i) scrambled_png[i] = static_cast<std::uint8_t>(i * 37);
    const auto webp = output_of("convert -size 40x30 gradient:red-blue PNG24:- | cwebp -quiet -o - -- - 2>/dev/null");
    ASSERT_TRUE(webp.has_value());
    const Bytes cut_webp(webp->begin(), webp->begin() + static_cast<std::ptrdiff_t>(webp->size() / 2));

    struct Case {
        const char* name;
        Bytes body;
        ImageProblem reason;
    };
    const Case cases[] = {
        {"empty body", {}, ImageProblem::no_data},
        {"web page", bytes_of("<!DOCTYPE html><html><body>Please log in</body></html>"), ImageProblem::not_an_image},
        {"plain text", bytes_of("Access denied\r\n"), ImageProblem::not_an_image},
        {"binary of no known format", bytes_of(std::string("\x00\x01\x02\x03GIF?\xFE\xFF", 11)),
         ImageProblem::unknown_format},
        {"PNG cut in half", Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)),
         ImageProblem::damaged},
        {"PNG with scrambled image data", scrambled_png, ImageProblem::damaged},
        {"PNG signature only", Bytes(png.begin(), png.begin() + 8), ImageProblem::damaged},
        {"PNG claiming 30000 x 30000 pixels", png_claiming(png, 30000, 30000), ImageProblem::too_large},
        {"WebP cut in half", cut_webp, ImageProblem::damaged},
        {"JPEG start marker only", bytes_of("\xFF\xD8\xFF"), ImageProblem::damaged},
    };
    site_.set_image(1, png);
    set_page_count("2");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        site_.set_image(2, c.body);
        std::filesystem::remove(pdf_path()); // a case that wrongly succeeds leaves no trace for the next
        const auto messages_before = window_.messages().size();

        download_book(window_, save_directory_);

        ASSERT_EQ(window_.messages().size(), messages_before + 1);
        EXPECT_EQ(window_.messages().back().text, failed_at_page(2, image_problem_text(c.reason)))
            << window_.messages().back().text.bytes();
        // No PDF and no temporary file; only page 1, fetched whole, is kept for the next try.
        for (const auto& name : files_in_folder())
            EXPECT_TRUE(name.ends_with(".pdf.pages")) << name << ": no PDF for a book with a page that is no picture";
    }
}

} // namespace
} // namespace pagora

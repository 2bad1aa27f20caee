// Page bodies of every format made by the libraries themselves (libpng,
// libwebp, libjpeg), so that these cases need no command-line tool and run
// in the Windows build too: the decoders give back the pixels, and a PNG and
// a WebP page become pages of the PDF. The table of every kind, rendered and
// compared, is in page_formats_test.cpp.
#include "download/download_book.h"
#include "images/image_memory_for_tests.h"
#include "images/page_image.h"
#include "images/pdf_pages.h"

#include "download_fixture.h"
#include "jpeg_encoder.h"
#include "picture_bodies.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace pagora {
namespace {

using namespace download_texts;
using testing::noise;
using testing::picture;
using testing::png_of;
using testing::webp_of;

// A CMYK JPEG of the picture's colours with a black of 40 under them; the
// Adobe kind stores the inks inverted, as the programs that write it do.
Bytes cmyk_jpeg_of(const Pixels& p, bool adobe)
{
    constexpr int black = 40;
    std::vector<std::uint8_t> inks;
    // The picture must have three channels: the loop steps over RGB triples and writes four inks
    // for each.
    for (std::size_t i = 0; i < p.samples.size(); i += 3) {
        for (int c = 0; c < 3; ++c) {
            // Each RGB sample is divided by the lightness the black of 40 leaves, 215 of 255,
            // rounded to nearest and capped at 255: a sample of 100 gives (25500 + 107) / 215 =
            // 119, and any sample above 215 gives 255.
            const int light = std::min(255, (p.samples[i + c] * 255 + (255 - black) / 2) / (255 - black));
            // The plain kind stores each ink as 255 minus the lightness, the Adobe kind stores the
            // lightness itself; the black below follows the same rule, 40 plain or 215 inverted.
            inks.push_back(static_cast<std::uint8_t>(adobe ? light : 255 - light));
        }
        inks.push_back(static_cast<std::uint8_t>(adobe ? 255 - black : black));
    }
    return testing::encode_cmyk_jpeg(p.width, p.height, 95, inks, adobe);
}

// Mean absolute difference per sample; b must hold at least as many samples as a.
double mean_difference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    // An empty a gives 0 rather than a division by zero.
    return a.empty() ? 0 : sum / double(a.size());
}

// Each row decodes a body back to the picture it was made from; the lossless rows must match
// exactly, the lossy ones within a mean tolerance.
TEST(PageImage, EveryFormatDecodesToThePixelsItWasMadeOf)
{
    const Pixels rgb = picture(40, 30, 3, false);
    const Pixels rgba = picture(24, 20, 3, true);
    const Pixels grey = picture(31, 17, 1, false);
    const Pixels grey_alpha = picture(16, 9, 1, true);
    struct Row {
        const char* kind;
        Bytes body;
        // A reference to one of the four pictures above, which outlive the table.
        const Pixels& source;
        double most_difference; // mean over all samples; 0: identical
    };
    const Row rows[] = {
        {"PNG, RGB", png_of(rgb), rgb, 0},
        {"PNG, RGB with alpha", png_of(rgba), rgba, 0},
        {"PNG, grey", png_of(grey), grey, 0},
        {"PNG, grey with alpha", png_of(grey_alpha), grey_alpha, 0},
        {"WebP, lossless with alpha", webp_of(rgba, true), rgba, 0},
        {"WebP, lossy", webp_of(rgb, false), rgb, 3},
        {"JPEG, RGB", encode_jpeg(rgb, 95), rgb, 2},
        {"JPEG, grey", encode_jpeg(grey, 95), grey, 2},
        {"JPEG, CMYK", cmyk_jpeg_of(rgb, false), rgb, 3},
        {"JPEG, CMYK inverted (Adobe)", cmyk_jpeg_of(rgb, true), rgb, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_FALSE(row.body.empty());
        Pixels decoded;
        // decode_pixels reports success as ImageProblem::none and fills decoded; any other result
        // stops the row here.
        ASSERT_EQ(decode_pixels(row.body, decoded), ImageProblem::none);
        EXPECT_EQ(decoded.width, row.source.width);
        EXPECT_EQ(decoded.height, row.source.height);
        // Asserted, not expected: the sample comparison below needs equal layouts and lengths.
        ASSERT_EQ(decoded.channels, row.source.channels);
        ASSERT_EQ(decoded.samples.size(), row.source.samples.size());
        if (row.most_difference == 0)
            EXPECT_EQ(decoded.samples, row.source.samples);
        else
            EXPECT_LE(mean_difference(decoded.samples, row.source.samples), row.most_difference);
        // The alpha flag must survive decoding too, so a body with alpha is not read as opaque,
        // nor the reverse.
        EXPECT_EQ(decoded.alpha, row.source.alpha);
    }
}

TEST(PageImage, APictureOfMorePixelsThanAllowedIsRefusedBeforeDecoding)
{
    const Pixels rgb = picture(40, 30, 3, false);
    // webp_of with true gives the lossless kind, as the rows of the test above name it.
    for (const Bytes& body : {png_of(rgb), webp_of(rgb, true), encode_jpeg(rgb, 90)}) {
        Pixels decoded;
        // The third argument caps the pixel count: the 40 x 30 picture is 1200 pixels, refused at
        // 1199 and accepted at exactly 1200, so the cap is inclusive for all three formats.
        EXPECT_EQ(decode_pixels(body, decoded, 40 * 30 - 1), ImageProblem::too_large);
        EXPECT_EQ(decode_pixels(body, decoded, 40 * 30), ImageProblem::none);
    }
    Pixels decoded;
    EXPECT_EQ(decode_pixels(bytes_of("<html>Not found</html>"), decoded), ImageProblem::not_an_image);
    // A JPEG start marker and the first bytes of an APP0 segment: recognised as JPEG, so the
    // problem is damage rather than an unknown format.
    EXPECT_EQ(decode_pixels(Bytes{0xFF, 0xD8, 0xFF, 0xE0, 0, 0}, decoded), ImageProblem::damaged);
}

// The bytes of the samples the kit's JPEG encoder takes.
std::vector<unsigned char> rgb_of(const Pixels& p) { return {p.samples.begin(), p.samples.end()}; }

// What a decoder makes of a body, as its caller sees it.
ImageProblem page_problem(const Bytes& body)
{
    // decode_page_image yields a variant; any alternative other than an ImageProblem counts as
    // success here.
    const PageImage page = decode_page_image(body);
    const auto* problem = std::get_if<ImageProblem>(&page);
    return problem ? *problem : ImageProblem::none;
}

// The full decode to pixels, the path the rows below label as the cover's; a JPEG here is decoded
// whole, unlike a JPEG page.
ImageProblem cover_problem(const Bytes& body)
{
    Pixels pixels;
    return decode_pixels(body, pixels);
}

TEST(PageImage, MemoryRunningOutWhileDecodingFailsThePictureAsTooLarge)
{
    const Pixels colour = picture(64, 64, 3, false);  // 12 KB of samples
    const Pixels alpha = picture(64, 64, 3, true);    // 16 KB interleaved
    const Pixels lossy = picture(100, 100, 3, false); // 30 KB, re-encoded into 64 KB at first
    const Pixels grain = noise(256, 256, 3);          // 192 KB of samples
    struct Row {
        const char* kind;
        Bytes body;
        std::function<ImageProblem(const Bytes&)> decode;
        std::size_t limit; // the most one allocation may take
        ImageProblem expected;
    };
    // The limit is per allocation: the 100 x 100 picture's 30 KB of pixels fit under 40 KB when
    // lossless, but the lossy body fails at the same limit because its re-encoding first asks for
    // 64 KB. The 256 x 256 baseline JPEG's 192 KB of pixels fit under 300 KB.
    const Row rows[] = {
        {"PNG page, its pixels", png_of(colour), page_problem, 4 * 1024, ImageProblem::too_large},
        {"PNG page with alpha, its pixels", png_of(alpha), page_problem, 8 * 1024, ImageProblem::too_large},
        {"WebP page, lossless, its pixels", webp_of(alpha, true), page_problem, 8 * 1024, ImageProblem::too_large},
        {"WebP page, lossless, the same pixels within the limit", webp_of(lossy, true), page_problem, 40 * 1024,
         ImageProblem::none},
        {"WebP page, lossy, its re-encoding", webp_of(lossy, false), page_problem, 40 * 1024,
         ImageProblem::too_large},
        {"cover, PNG", png_of(colour), cover_problem, 4 * 1024, ImageProblem::too_large},
        {"cover, WebP", webp_of(alpha, false), cover_problem, 8 * 1024, ImageProblem::too_large},
        {"cover, JPEG, its pixels", encode_jpeg(colour, 90), cover_problem, 4 * 1024, ImageProblem::too_large},
        {"cover, JPEG, baseline within the limit", testing::encode_jpeg(256, 256, 90, rgb_of(grain)), cover_problem,
         300 * 1024, ImageProblem::none},
        // The same pixels fit, but libjpeg's coefficients (384 KB) do not.
        {"cover, JPEG, progressive: libjpeg's own memory",
         testing::encode_progressive_jpeg(256, 256, 90, rgb_of(grain)), cover_problem, 300 * 1024,
         ImageProblem::too_large},
        // A JPEG page is embedded as received: only its header is read.
        {"JPEG page", encode_jpeg(colour, 90), page_problem, 4 * 1024, ImageProblem::none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_FALSE(row.body.empty());
        {
            // The limit is scoped to this block, and it must end before the check after it, which
            // decodes with no limit.
            const ScopedImageAllocationLimit limit(row.limit);
            EXPECT_EQ(row.decode(row.body), row.expected);
        }
        // Nothing is left behind: without the limit the same body decodes.
        EXPECT_EQ(row.decode(row.body), ImageProblem::none);
    }
}

TEST(PageImage, TheJpegEncodersBufferGrowsAndAFailureToGrowLeavesNothingBehind)
{
    const Pixels grain = noise(256, 256, 3);
    const Bytes whole = encode_jpeg(grain, 100);
    // Quality 100 on noise keeps the output large, so the rows below can stop the growth at each
    // step.
    ASSERT_GT(whole.size(), 128u * 1024) << "the buffer grows from 64 KB at least twice";
    struct Row {
        const char* kind;
        std::size_t limit;
        ImageProblem expected;
    };
    // The rows read the growth as 64 KB, then 128 KB, then 256 KB: 200 KB and 256 KB less one byte
    // both stop before the third size, and 32 KB stops before the first.
    const Row rows[] = {
        {"room to grow past the whole picture", 1024 * 1024, ImageProblem::none},
        {"grows to 128 KB, then finds no memory", 200 * 1024, ImageProblem::too_large},
        {"grows to 128 KB, then is refused by a byte", 256 * 1024 - 1, ImageProblem::too_large},
        {"not even the first 64 KB", 32 * 1024, ImageProblem::too_large},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ImageBuffer jpeg{1, 2, 3}; // whatever the buffer held before is replaced
        {
            const ScopedImageAllocationLimit limit(row.limit);
            EXPECT_EQ(encode_jpeg(grain, 100, jpeg), row.expected);
        }
        // On success the buffer must hold exactly what the Bytes-returning encoder made; on
        // failure even the three bytes put in beforehand must be gone.
        if (row.expected == ImageProblem::none)
            EXPECT_TRUE(std::equal(jpeg.begin(), jpeg.end(), whole.begin(), whole.end()));
        else
            EXPECT_TRUE(jpeg.empty());
    }
}

TEST(PageImage, ARowsPredictorCostIsSummedWithoutOverflow)
{
    // A row of more than 16.7 million samples (a strip of 4.2 million RGBA
    // pixels, well within the pixel cap) sums past what 32 bits hold.
    struct Row {
        const char* kind;
        std::vector<std::uint8_t> filtered;
        std::uint64_t cost;
    };
    // Each filtered byte counts as a signed difference and its magnitude is added: 0xFF is -1,
    // 0x81 is -127 and 0x80 is -128. 17 million times 128 is 2,176,000,000, past 2^31 =
    // 2,147,483,648; 34 million times 127 is 4,318,000,000, past 2^32 = 4,294,967,296.
    const Row rows[] = {
        {"empty", {}, 0},
        {"small differences up", {0, 1, 2, 127}, 130},
        {"small differences down", {0xFF, 0xFE, 0x81}, 1 + 2 + 127},
        {"the largest difference", {0x80}, 128},
        {"past 31 bits", std::vector<std::uint8_t>(17'000'000, 0x80), 17'000'000ull * 128},
        {"past 32 bits", std::vector<std::uint8_t>(34'000'000, 0x81), 34'000'000ull * 127},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        EXPECT_EQ(predicted_row_cost(row.filtered), row.cost);
    }
}

// The objects of a PDF as libharu writes them: numbered, in order, each a
// dictionary and perhaps a stream.
struct PdfObject {
    // The number comes from the "N 0 obj" header; the dictionary is the text before any stream
    // keyword, and the stream is the raw bytes between the end of line after that keyword and the
    // last endstream.
    int number = 0;
    std::string dictionary;
    std::string stream;
};

std::vector<PdfObject> pdf_objects(const std::string& pdf)
{
    std::vector<PdfObject> objects;
    // A header is matched only at the start of the text or just after a CR or LF.
    const std::regex start(R"((^|[\r\n])(\d+) 0 obj)");
    for (std::sregex_iterator it(pdf.begin(), pdf.end(), start), end; it != end; ++it) {
        const std::size_t from = static_cast<std::size_t>(it->position() + it->length());
        // Parsing stops at the first header with no endobj after it; the objects found so far are
        // returned.
        const std::size_t to = pdf.find("endobj", from);
        if (to == std::string::npos) break;
        const std::string body = pdf.substr(from, to - from);
        PdfObject object;
        object.number = std::stoi((*it)[2].str());
        // The first "stream" in the body splits it; with none, substr up to npos keeps the whole
        // body as the dictionary.
        const std::size_t stream = body.find("stream");
        object.dictionary = body.substr(0, stream);
        if (stream != std::string::npos) {
            // Skips the six letters of the keyword and then one CR, LF or CRLF before the data.
            std::size_t data = stream + 6;
            if (body[data] == '\r') ++data;
            if (body[data] == '\n') ++data;
            object.stream = body.substr(data, body.rfind("endstream") - data);
        }
        objects.push_back(std::move(object));
    }
    return objects;
}

// The value after /key is either a bracketed array or a single name or number token; the result is
// empty text when the key is absent. A Filter written as an array comes back with its brackets,
// which is why the filter check below searches within it.
std::string entry(const std::string& dictionary, const std::string& key)
{
    std::smatch match;
    return std::regex_search(dictionary, match, std::regex("/" + key + R"(\s*(\[[^\]]*\]|/?[\w.]+))"))
               ? match[1].str()
               : std::string();
}

// The number of the object a dictionary's entry refers to, or 0.
int reference(const std::string& dictionary, const std::string& key)
{
    // Matches an indirect reference "N 0 R"; the 0 returned when none is found lets callers use
    // the result as a truth value.
    std::smatch match;
    return std::regex_search(dictionary, match, std::regex("/" + key + R"(\s+(\d+)\s+0\s+R)"))
               ? std::stoi(match[1].str())
               : 0;
}

class PageImagePdf : public testing::DownloadFixture {};

TEST_F(PageImagePdf, PngAndWebPPagesBecomePagesOfTheirOwnSize)
{
    const Pixels rgb = picture(40, 30, 3, false);
    const Pixels rgba = picture(24, 20, 3, true);
    const Pixels tiny = picture(2, 2, 3, false);
    struct Row {
        const char* kind;
        Bytes body;
        int width;
        int height;
        const char* filter;
        bool soft_mask;
    };
    const Row rows[] = {
        {"PNG", png_of(rgb), 40, 30, "/FlateDecode", false},
        {"PNG with alpha", png_of(rgba), 24, 20, "/FlateDecode", true},
        {"WebP, lossless with alpha", webp_of(rgba, true), 24, 20, "/FlateDecode", true},
        {"WebP, lossy", webp_of(Pixels(picture(50, 40, 3, false)), false), 50, 40, "/DCTDecode", false},
        {"PNG of 2 x 2 pixels", png_of(tiny), 2, 2, "/FlateDecode", false},
    };
    const int count = static_cast<int>(std::size(rows));
    for (int i = 0; i < count; ++i) {
        ASSERT_FALSE(rows[i].body.empty()) << rows[i].kind;
        site_.set_image(i + 1, rows[i].body);
    }
    set_page_count(std::to_string(count));

    download_book(window_, save_directory_);

    ASSERT_FALSE(window_.messages().empty());
    ASSERT_EQ(window_.messages().back().text, done) << window_.messages().back().text.bytes();
    std::ifstream in(pdf_path(), std::ios::binary);
    const std::string pdf{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(pdf.rfind("%PDF-", 0), 0u);
    const auto objects = pdf_objects(pdf);
    // Soft masks are image objects too, so their numbers are gathered first and left out of the
    // pictures.
    std::vector<int> masks;
    for (const auto& object : objects)
        if (const int mask = reference(object.dictionary, "SMask")) masks.push_back(mask);
    std::vector<PdfObject> pages;
    std::vector<PdfObject> images; // the pictures, without their soft masks, in the order made
    for (const auto& object : objects) {
        // Compared whole, so the /Pages tree node is not taken for a page.
        if (entry(object.dictionary, "Type") == "/Page") pages.push_back(object);
        if (entry(object.dictionary, "Subtype") == "/Image" &&
            std::find(masks.begin(), masks.end(), object.number) == masks.end())
            images.push_back(object);
    }
    ASSERT_EQ(pages.size(), std::size(rows));
    // Two rows carry alpha: the PNG with alpha and the lossless WebP with alpha.
    ASSERT_EQ(masks.size(), 2u) << "one soft mask for each picture with alpha";
    ASSERT_EQ(images.size(), std::size(rows));
    for (int i = 0; i < count; ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.kind);
        // The expected box comes from page_size_for, so the writer is checked against that
        // function rather than against fixed numbers.
        const PageSize size = page_size_for(row.width, row.height);
        std::smatch box;
        const std::string media_box = entry(pages[static_cast<std::size_t>(i)].dictionary, "MediaBox");
        // The box must start at the origin; its width and height are captured and compared to
        // within a hundredth.
        ASSERT_TRUE(std::regex_match(media_box, box, std::regex(R"(\[\s*0\s+0\s+([\d.]+)\s+([\d.]+)\s*\])")))
            << media_box;
        EXPECT_NEAR(std::stod(box[1]), size.width, 0.01);
        EXPECT_NEAR(std::stod(box[2]), size.height, 0.01);
        const PdfObject& image = images[static_cast<std::size_t>(i)];
        EXPECT_EQ(entry(image.dictionary, "Width"), std::to_string(row.width)) << "the picture keeps its pixels";
        EXPECT_EQ(entry(image.dictionary, "Height"), std::to_string(row.height));
        EXPECT_NE(entry(image.dictionary, "Filter").find(row.filter), std::string::npos) << image.dictionary;
        EXPECT_EQ(reference(image.dictionary, "SMask") != 0, row.soft_mask) << image.dictionary;
        if (std::string(row.filter) == "/DCTDecode") {
            // A DCT stream must begin with the JPEG start-of-image marker, FF D8, followed by the
            // next marker's FF.
            EXPECT_EQ(image.stream.rfind("\xFF\xD8\xFF", 0), 0u);
        }
    }
}

TEST_F(PageImagePdf, APageThatMemoryDoesNotSufficeForFailsAndTheProgramGoesOn)
{
    const Pixels alpha = picture(64, 64, 3, true);
    struct Row {
        const char* kind;
        std::size_t limit;
    };
    const Row rows[] = {
        {"decoding its pixels", 4 * 1024}, // 16 KB of samples
        {"deflating them", 24 * 1024},     // the deflated data's first 64 KB
    };
    // Page 1 needs no pixel memory, so under either limit the download gets past it and fails on
    // page 2.
    site_.set_image(1, encode_jpeg(picture(40, 30, 3, false), 90)); // embedded as received
    site_.set_image(2, png_of(alpha));
    set_page_count("2");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        {
            const ScopedImageAllocationLimit limit(row.limit);
            // The whole download runs under the limit and must end in a failure message, not in an
            // abort.
            download_book(window_, save_directory_);
        }
        ASSERT_FALSE(window_.messages().empty());
        EXPECT_EQ(window_.messages().back().text, failed_at_page(2, image_problem_text(ImageProblem::too_large)))
            << window_.messages().back().text.bytes();
        // A failed page leaves no PDF behind.
        EXPECT_FALSE(std::filesystem::exists(pdf_path()));
    }

    // Without a limit the same book downloads, so the failures before it left nothing in the way.
    download_book(window_, save_directory_);

    ASSERT_FALSE(window_.messages().empty());
    EXPECT_EQ(window_.messages().back().text, done) << window_.messages().back().text.bytes();
    EXPECT_TRUE(std::filesystem::exists(pdf_path()));
}

} // namespace
} // namespace pagora

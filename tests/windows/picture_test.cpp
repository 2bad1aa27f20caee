// The cover box shows a cover in every format a page may have: the bitmap
// decode_picture makes holds the cover's pixels, transparent parts in the
// window's face colour.
#include "win/picture.h"

#include "images/page_image.h"
#include "picture_bodies.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace pagora {
namespace {

using testing::picture;
using testing::png_of;
using testing::webp_of;

// The bitmap's pixels as red, green, blue, rows top to bottom, read back
// through GDI as a window would draw them.
std::vector<std::uint8_t> rgb_of(HBITMAP bitmap, int& width, int& height)
{
    // GetObjectW fills the header with the bitmap's size and returns zero for a handle that is no
    // bitmap; the empty vector then fails the callers' size checks.
    BITMAP header{};
    if (GetObjectW(bitmap, sizeof header, &header) == 0) return {};
    width = header.bmWidth;
    height = header.bmHeight;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks GetDIBits for rows top to bottom, so byte 0 is the top-left pixel,
    // the order of the Pixels samples; with a positive height the rows would come bottom-up.
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is always a multiple of four bytes, so there is no row padding and the
    // buffer is exactly width times height times 4: 40 x 30 gives 4800 bytes.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint8_t> bgrx(static_cast<std::size_t>(width) * height * 4);
    HDC screen = GetDC(nullptr);
    // GetDIBits needs a device context for the colour conversion; the screen's is borrowed and
    // given back at once, and the return value is the count of rows copied.
    const int rows = GetDIBits(screen, bitmap, 0, static_cast<UINT>(height), bgrx.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    // Fewer rows than the height means the copy failed, so an empty vector is returned instead of
    // a partly filled one.
    if (rows != height) return {};
    std::vector<std::uint8_t> out;
    // Each pixel arrives as blue, green, red, unused; taking bytes 2, 1, 0 gives red, green, blue,
    // so 40 x 30 becomes 3600 samples.
    for (std::size_t i = 0; i < bgrx.size(); i += 4) out.insert(out.end(), {bgrx[i + 2], bgrx[i + 1], bgrx[i]});
    return out;
}

TEST(CoverPicture, EveryPageFormatIsShownWithItsColours)
{
    // A 40 x 30 picture with three channels and a 31 x 17 one with a single grey channel.
    const Pixels rgb = picture(40, 30, 3, false);
    const Pixels grey = picture(31, 17, 1, false);
    // The bitmap always holds three colours per pixel, so each grey sample is repeated three
    // times: 31 x 17 greys become 1581 samples.
    Pixels as_rgb_grey = grey; // grey shown as three equal colours
    as_rgb_grey.samples.clear();
    for (auto g : grey.samples) as_rgb_grey.samples.insert(as_rgb_grey.samples.end(), {g, g, g});
    as_rgb_grey.channels = 3;
    struct Row {
        const char* kind;
        Bytes body;
        const Pixels& shown;
        int most_difference; // per sample; 0: exactly
    };
    // JPEG and lossy WebP change samples slightly, so they get an allowance per sample; PNG and
    // lossless WebP must come back exactly.
    const Row rows[] = {
        {"JPEG", encode_jpeg(rgb, 95), rgb, 24},
        {"JPEG, grey", encode_jpeg(grey, 95), as_rgb_grey, 24},
        {"PNG", png_of(rgb), rgb, 0},
        {"PNG, grey", png_of(grey), as_rgb_grey, 0},
        {"WebP, lossless", webp_of(rgb, true), rgb, 0},
        {"WebP, lossy", webp_of(rgb, false), rgb, 32},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        ASSERT_FALSE(row.body.empty());
        const GdiObject<HBITMAP> bitmap = decode_picture(row.body);
        ASSERT_NE(bitmap, nullptr);
        int width = 0;
        int height = 0;
        const auto shown = rgb_of(bitmap.get(), width, height);
        EXPECT_EQ(width, row.shown.width);
        EXPECT_EQ(height, row.shown.height);
        // The sizes are checked first so the loop below never reads past either vector.
        ASSERT_EQ(shown.size(), row.shown.samples.size());
        int largest = 0;
        // The largest absolute difference over all samples; one sample off by more than the row's
        // allowance fails the row.
        for (std::size_t i = 0; i < shown.size(); ++i)
            largest = std::max(largest, std::abs(int(shown[i]) - int(row.shown.samples[i])));
        EXPECT_LE(largest, row.most_difference);
    }
}

TEST(CoverPicture, TransparentPartsShowTheWindowFace)
{
    Pixels clear = picture(8, 4, 3, false);
    // With pixel 0 alone opaque, samples 0 to 2 keep the picture's colour while samples 3 to 5,
    // pixel 1, must show the face colour.
    clear.alpha.assign(8 * 4, 0);
    clear.alpha[0] = 255; // the first pixel opaque, the others not at all
    // The face colour is read from the system at run time, so the test follows whatever colour
    // scheme is set.
    const COLORREF face = GetSysColor(COLOR_3DFACE);
    // Only PNG and lossless WebP are tried here, the formats that carry alpha in this test.
    for (const Bytes& body : {png_of(clear), webp_of(clear, true)}) {
        const GdiObject<HBITMAP> bitmap = decode_picture(body);
        ASSERT_NE(bitmap, nullptr);
        int width = 0;
        int height = 0;
        const auto shown = rgb_of(bitmap.get(), width, height);
        ASSERT_EQ(shown.size(), 8u * 4 * 3);
        EXPECT_EQ(shown[0], clear.samples[0]);
        EXPECT_EQ(shown[3], GetRValue(face));
        EXPECT_EQ(shown[4], GetGValue(face));
        EXPECT_EQ(shown[5], GetBValue(face));
    }
}

TEST(CoverPicture, NoBitmapForWhatIsNoPictureOrTooLarge)
{
    const Pixels rgb = picture(40, 30, 3, false);
    // An empty body, an HTML page and half a PNG each give a null bitmap.
    EXPECT_EQ(decode_picture({}), nullptr);
    EXPECT_EQ(decode_picture(bytes_of("<html>Not found</html>")), nullptr);
    const Bytes png = png_of(rgb);
    EXPECT_EQ(decode_picture(Bytes(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2))), nullptr);
    // The second argument is a pixel limit: 1199 for the 40 x 30 picture is one too few and gives
    // no bitmap, 1200 is enough, so the picture may fill the limit exactly.
    EXPECT_EQ(decode_picture(png, 40 * 30 - 1), nullptr);
    EXPECT_NE(decode_picture(png, 40 * 30), nullptr);
}

} // namespace
} // namespace pagora

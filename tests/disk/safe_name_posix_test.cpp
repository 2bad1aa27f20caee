// Names on Linux: one component holds 255 bytes, and a path has room enough.
#include "disk/safe_name.h"

#include "repeated_text.h"

#include <gtest/gtest.h>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using testing::repeated;

// The longest name made of the stem, ".<stem>.pdf.pages", and the PDF's
// temporary "<stem>.pdf.xxxxxx" fit in 255 bytes: the stem gets 244.
TEST(SafeNameComponent, KeepsNamesWithin255BytesInWholeCharacters)
{
    struct Case {
        const char* what;
        GbkText title;
        std::string name;
    };
    const Case cases[] = {
        {"230 Latin letters fit", GbkText(std::string(230, 'a')), std::string(230, 'a')},
        {"244 Latin letters fit", GbkText(std::string(244, 'b')), std::string(244, 'b')},
        {"400 Latin letters", GbkText(std::string(400, 'x')), std::string(244, 'x')},
        // 中 is two GBK bytes and three UTF-8 bytes: 81 of them are 243 bytes.
        {"long Chinese", GbkText(repeated("\xD6\xD0", 200)), repeated("中", 81)},
        {"a cut that ends in a space", GbkText(std::string(243, 'c') + " d"), std::string(243, 'c') + "_"},
        {"a cut before the extension of a device name",
         GbkText("CON." + std::string(300, 'e')), "CON_." + std::string(239, 'e')},
        {"Chinese after a device name", GbkText("nul" + repeated("\xD6\xD0", 100)), "nul" + repeated("中", 80)},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_name_component(c.title), c.name) << c.what;
}

// However deep the program's folder, a book's folder and PDF are named alike:
// Linux limits only the component.
TEST(BookNames, TheDepthOfTheProgramsFolderDoesNotShortenTheName)
{
    const fs::path deep = fs::path("/") / std::string(250, 'd') / std::string(250, 'd') / std::string(250, 'd');
    const GbkText title(std::string(230, 'a'));
    const fs::path folder = book_folder(deep, title, {});
    EXPECT_EQ(folder, deep / std::string(230, 'a') / "");
    EXPECT_EQ(book_pdf(folder, title, {}), folder / (std::string(230, 'a') + ".pdf"));
}

} // namespace
} // namespace pagora

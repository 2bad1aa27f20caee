// Names on Windows: one component holds 255 UTF-16 units, and the whole path
// of the PDF and of every kept page stays within 259 of them.
#include "disk/page_store.h"
#include "disk/pdf_file.h"
#include "disk/safe_name.h"
#include "download/download_book.h"
#include "text/codepage.h"

#include "download_fixture.h"
#include "jpeg_fixture.h"
#include "repeated_text.h"

#include <gtest/gtest.h>

namespace pagora {
namespace {

namespace fs = std::filesystem;
using testing::repeated;

std::size_t units(const fs::path& path) { return fs::absolute(path).native().size(); }

// The stem gets 244 units, whatever a character's size in bytes.
TEST(SafeNameComponent, KeepsNamesWithin255UnitsInWholeCharacters)
{
    struct Case {
        const char* what;
        GbkText title;
        std::string name;
    };
    const Case cases[] = {
        {"230 Latin letters fit", GbkText(std::string(230, 'a')), std::string(230, 'a')},
        {"400 Latin letters", GbkText(std::string(400, 'x')), std::string(244, 'x')},
        // 中 is one UTF-16 unit.
        {"long Chinese", GbkText(repeated("\xD6\xD0", 300)), repeated("中", 244)},
        {"a cut that ends in a dot", GbkText(repeated("\xD6\xD0", 243) + ".x"), repeated("中", 243) + "_"},
    };
    for (const auto& c : cases) EXPECT_EQ(safe_name_component(c.title), c.name) << c.what;
}

// The longest path a download writes for the PDF: a kept page of the
// highest number kept, with its temporary tail.
fs::path longest_path(const fs::path& pdf)
{
    fs::path page = PageStore(pdf).file_of(longest_kept_page);
    page += std::string(temporary_suffix_length, 'x');
    return page;
}

// The title is shortened as far as the program's folder needs, in whole
// characters, never more: one character more would not fit.
TEST(BookNames, ShortenTheTitleAsFarAsTheProgramsFolderNeeds)
{
    const testing::TemporaryFolder temporary{"deep"};
    const GbkText latin(std::string(230, 'a'));
    const GbkText chinese(repeated("\xD6\xD0", 230));
    for (const std::size_t depth : {1, 40, 100, 150, 185}) {
        const fs::path base = temporary.path() / std::string(depth, 'd');
        for (const GbkText& title : {latin, chinese}) {
            SCOPED_TRACE(units(base));
            const fs::path folder = book_folder(base, title, {});
            const fs::path pdf = book_pdf(folder, title, {});
            ASSERT_FALSE(pdf.empty());
            const std::string stem = utf8_from_path(pdf.stem());
            EXPECT_EQ(folder.parent_path().filename(), pdf.stem()) << "the folder and the PDF differ";
            EXPECT_EQ(gbk_to_utf8(title).substr(0, stem.size()), stem) << "not a whole-character start of the title";
            EXPECT_LE(units(longest_path(pdf)), 259u);
            EXPECT_LE(units(pdf) + temporary_suffix_length, 259u);
            if (stem.size() < gbk_to_utf8(title).size()) {
                // Two more units (the stem is in the folder and the PDF): too long.
                EXPECT_GT(units(longest_path(pdf)) + 2, 259u) << "shortened more than needed";
            }
        }
    }
}

// A program's folder so deep that not even a one-character name fits: the
// download says so before it fetches anything.
class DeepFolder : public testing::DownloadFixture {};

TEST_F(DeepFolder, ADownloadThatCannotBeNamedFailsBeforeFetching)
{
    site_.set_image(1, testing::make_jpeg(30, 40, 1));
    set_page_count("1");
    fs::path base = folder_.path();
    while (units(base) < 230) base /= std::string(std::min<std::size_t>(50, 230 - units(base)), 'd');
    ASSERT_TRUE(fs::create_directories(base));
    const fs::path folder = book_folder(base, "Sample Book"_gbk, {});
    save_directory_.set(folder);
    ASSERT_TRUE(book_pdf(folder, "Sample Book"_gbk, {}).empty());

    download_book(window_, save_directory_);

    ASSERT_EQ(window_.messages().size(), 1u);
    EXPECT_EQ(window_.messages()[0].text, download_texts::failed_to_write(folder / "Sample Book.pdf"));
    EXPECT_TRUE(site_.requests().empty()) << "fetched although nothing could be saved";
}

} // namespace
} // namespace pagora

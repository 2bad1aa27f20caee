/*
 * Tests how a finished PDF reaches disk. save_calls::create_new makes a file only where none
 * exists, and save_pdf_replacing writes a libharu document over a target, leaving no temporary
 * beside it; the name conversions between UTF-8 and paths are tested too. Each fixture test works
 * in its own folder under the system temp directory, cleared before and removed after. Documents
 * are blank libharu documents owned by a unique_ptr that frees them.
 */
#include "disk/pdf_file.h"
#include "disk/safe_name.h"
#include "disk/save_calls.h"

#include <gtest/gtest.h>

#include <hpdf.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace pagora {
namespace {

namespace fs = std::filesystem;

// An error handler that does nothing, so a libharu error only leaves the document in its error
// state, which the save is then expected to notice.
void HPDF_STDCALL ignore_errors(HPDF_STATUS, HPDF_STATUS, void*) {}

struct DocumentFree {
    void operator()(HPDF_Doc document) const { HPDF_Free(document); }
};
using Document = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree>;

Document blank_document(int pages)
{
    Document document(HPDF_New(ignore_errors, nullptr));
    for (int i = 0; i < pages; ++i) HPDF_AddPage(document.get());
    return document;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Counts direct entries only; a count of 1 after a save means the temporary was renamed or
// removed, not left beside the target.
int count_entries(const fs::path& folder)
{
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class PdfFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A Chinese folder name: on Windows the narrow file calls would name it
        // in the ANSI code page, which need not be 936.
        folder_ = fs::temp_directory_path() /
                  path_from_utf8("pagora-pdf-file-中文-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                 "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

TEST_F(PdfFile, CreatesATemporaryFileOnlyWhenTheNameIsFree)
{
    const fs::path file = folder_ / path_from_utf8("书名.pdf.tmp");
    EXPECT_EQ(save_calls::create_new(file), save_calls::Created::yes);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(save_calls::create_new(file), save_calls::Created::exists) << "a second exclusive creation succeeded";
    // A missing parent folder must report failed, which is kept apart from exists, the case of a
    // name already taken.
    EXPECT_EQ(save_calls::create_new(folder_ / "missing" / "x"), save_calls::Created::failed);
}

TEST_F(PdfFile, SavesUnderAChineseNameAndReplacesAnEarlierFile)
{
    const fs::path target = folder_ / path_from_utf8("山间小记.pdf");
    {
        std::ofstream earlier(target, std::ios::binary);
        earlier << "an earlier file";
    }
    const Document document = blank_document(2);
    ASSERT_TRUE(save_pdf_replacing(document.get(), target));

    const std::string pdf = contents(target);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    EXPECT_EQ(count_entries(folder_), 1) << "a temporary file was left behind";
    EXPECT_EQ(utf8_from_path(target.filename()), "山间小记.pdf");
}

TEST_F(PdfFile, LeavesNothingWhenTheDocumentIsInError)
{
    const Document document = blank_document(1);
    // libharu refuses a width of 0 and marks the document in error; the save must then return
    // false and leave no file at all, temporary included.
    HPDF_Page_SetWidth(HPDF_GetCurrentPage(document.get()), 0); // refused: the error state
    const fs::path target = folder_ / "book.pdf";
    EXPECT_FALSE(save_pdf_replacing(document.get(), target));
    EXPECT_EQ(count_entries(folder_), 0);
}

TEST_F(PdfFile, FailsInAFolderThatDoesNotExist)
{
    const Document document = blank_document(1);
    EXPECT_FALSE(save_pdf_replacing(document.get(), folder_ / "missing" / "book.pdf"));
    EXPECT_EQ(count_entries(folder_), 0);
}

TEST(PathFromUtf8, KeepsEveryCharacterBothWays)
{
    const std::string name = "中文 书名 – ü.pdf";
    EXPECT_EQ(utf8_from_path(path_from_utf8(name)), name);
    // The GBK title bytes pass through safe_file_name and must come back as the UTF-8 name
    // compared against, with .pdf added.
    EXPECT_EQ(utf8_from_path(safe_file_name(GbkText("\xD6\xD0\xCE\xC4"), ".pdf")), "中文.pdf");
}

} // namespace
} // namespace pagora

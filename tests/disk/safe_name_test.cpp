#include "disk/safe_name.h"

#include "disk/page_store.h"
#include "disk/pdf_file.h"
#include "temporary_folder.h"
#include "text/codepage.h"

#include <gtest/gtest.h>

#include <hpdf.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace pagora {
namespace {

namespace fs = std::filesystem;

struct Case {
    const char* what;
    GbkText title;
    std::string name;
};

// The same names on every system: a book's folder copied from Linux to a
// Windows disk keeps its name there.
const Case naming_rule[] = {
    {"plain ASCII", "Plain Title 2024"_gbk, "Plain Title 2024"},
    {"GBK becomes UTF-8", GbkText("\xD6\xD0\xCE\xC4 1"), "中文 1"},
    {"slashes", "../../etc/passwd"_gbk, "_._.._etc_passwd"},
    {"backslashes", "a\\b\\c"_gbk, "a_b_c"},
    {"characters Windows refuses", "a:b*c?d\"e<f>g|h"_gbk, "a_b_c_d_e_f_g_h"},
    {"control characters", GbkText(std::string("a\tb\nc\x7F" "d\x01", 8)), "a_b_c_d_"},
    {"a NUL byte", GbkText(std::string("a\0b", 3)), "a_b"},
    {"empty stays empty", ""_gbk, ""},
    // Device names, alone or before an extension, in any case.
    {"CON", "CON"_gbk, "CON_"},
    {"con", "con"_gbk, "con_"},
    {"Con with an extension", "Con.pdf"_gbk, "Con_.pdf"},
    {"nul with an extension", "nul.txt"_gbk, "nul_.txt"},
    {"NUL with two extensions", "NUL.tar.gz"_gbk, "NUL_.tar.gz"},
    {"PRN", "PRN"_gbk, "PRN_"},
    {"aux", "aux"_gbk, "aux_"},
    {"AuX with an extension", "AuX.Doc"_gbk, "AuX_.Doc"},
    {"COM1", "COM1"_gbk, "COM1_"},
    {"com9 with an extension", "com9.jpg"_gbk, "com9_.jpg"},
    {"COM0", "COM0"_gbk, "COM0_"},
    {"LPT1", "LPT1"_gbk, "LPT1_"},
    {"lpt9 with an extension", "lpt9.x"_gbk, "lpt9_.x"},
    {"CONIN$", "conin$"_gbk, "conin$_"},
    {"CONOUT$", "CONOUT$"_gbk, "CONOUT$_"},
    {"a device name with spaces before the extension", "CON  .pdf"_gbk, "CON  _.pdf"},
    {"a device name with a space at the end", "AUX "_gbk, "AUX_"},
    {"a device name with dots at the end", "nul.."_gbk, "nul__"},
    {"no device: longer", "CONSOLE"_gbk, "CONSOLE"},
    {"no device: COM10", "COM10"_gbk, "COM10"},
    {"no device: COM alone", "COM"_gbk, "COM"},
    {"no device: LPT with a letter", "LPTX"_gbk, "LPTX"},
    {"no device: inside a name", "ACON.pdf"_gbk, "ACON.pdf"},
    {"no device: after an extension", "book.con"_gbk, "book.con"},
    {"no device: Chinese after it", GbkText("CON\xD6\xD0"), "CON中"},
    // Dots and spaces at the end, which Windows drops.
    {"a volume title", "Vol. 3 ... "_gbk, "Vol. 3_____"},
    {"a dot at the end", "Fin."_gbk, "Fin_"},
    {"spaces at the end", "Two  "_gbk, "Two__"},
    {"dots inside stay", "v1.2...final"_gbk, "v1.2...final"},
    {"spaces at the start stay", "  x"_gbk, "  x"},
    // A dot at the start: no hidden folder or file, no step out.
    {"a hidden name", ".hidden"_gbk, "_hidden"},
    {"two dots before a name", "..x"_gbk, "_.x"},
    {"dot", "."_gbk, "_"},
    {"dot dot", ".."_gbk, "__"},
    {"only dots", "....."_gbk, "_____"},
    {"only spaces", "   "_gbk, "___"},
};

TEST(SafeNameComponent, TurnsATitleIntoOneHarmlessName)
{
    for (const auto& c : naming_rule) EXPECT_EQ(safe_name_component(c.title), c.name) << c.what;
}

void HPDF_STDCALL ignore_errors(HPDF_STATUS, HPDF_STATUS, void*) {}

struct DocumentFree {
    void operator()(HPDF_Doc document) const { HPDF_Free(document); }
};

std::vector<fs::path> entries_in(const fs::path& folder)
{
    std::vector<fs::path> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(entry.path(), folder));
    std::sort(names.begin(), names.end());
    return names;
}

// Every name of the table made for real, as a download makes them: the
// book's folder, its PDF through the atomic save, a kept page; the system
// keeps each exactly as the program named it (Windows would drop a dot at the
// end, or open a device for CON), and the kept pages go as after a save.
TEST(SafeNameComponent, EveryNameIsCreatedAsNamed)
{
    for (const auto& c : naming_rule) {
        if (c.title.empty()) continue;
        SCOPED_TRACE(c.what);
        testing::TemporaryFolder base{"names"};
        const fs::path folder = book_folder(base.path(), c.title, {});
        ASSERT_EQ(folder, base.path() / path_from_utf8(c.name) / "");
        ASSERT_TRUE(fs::create_directory(folder));
        const fs::path pdf = book_pdf(folder, c.title, {});
        ASSERT_EQ(pdf, folder / path_from_utf8(c.name + ".pdf"));

        const PageStore store(pdf);
        ASSERT_TRUE(store.keep(1, "http://127.0.0.1/1.jpg"_gbk, Bytes{1, 2, 3}));
        const std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, DocumentFree> document(HPDF_New(ignore_errors, nullptr));
        HPDF_AddPage(document.get());
        ASSERT_TRUE(save_pdf_replacing(document.get(), pdf));

        const fs::path book = path_from_utf8(c.name);
        const fs::path pages = path_from_utf8("." + c.name + ".pdf.pages");
        std::vector<fs::path> expected{book, book / pages, book / pages / "1.page", book / path_from_utf8(c.name + ".pdf")};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries_in(base.path()), expected);
        EXPECT_EQ(store.load(1, "http://127.0.0.1/1.jpg"_gbk), (Bytes{1, 2, 3}));
        store.remove();
        EXPECT_EQ(entries_in(base.path()), (std::vector<fs::path>{book, book / path_from_utf8(c.name + ".pdf")}));
    }
}

// The folder and the PDF carry one name, whatever names the book.
TEST(BookNames, TheFolderAndThePdfShareTheirName)
{
    const fs::path base = fs::path("books");
    struct Named {
        const char* what;
        GbkText title;
        GbkText image_base;
        std::string name; // empty: no folder of its own
        std::string pdf;
    };
    const Named cases[] = {
        {"a title", "Sea Notes"_gbk, "http://h/b/abc/files/mobile/"_gbk, "Sea Notes", "Sea Notes.pdf"},
        {"a title starting with a dot", "../x"_gbk, {}, "_._x", "_._x.pdf"},
        {"a device name", "CON"_gbk, {}, "CON_", "CON_.pdf"},
        {"a Chinese title", GbkText("\xC9\xBD\xBC\xE4\xD0\xA1\xBC\xC7"), {}, "山间小记", "山间小记.pdf"},
        {"no title: the book's folder on the site", {}, "http://h/books/abc/files/mobile/"_gbk, "abc", "abc.pdf"},
        {"no title: the folder with a query", {}, "https://h/b/abc/files/mobile/?v=2"_gbk, "abc", "abc.pdf"},
        {"no title, no folder: the host", {}, "http://example.org/"_gbk, "example.org", "example.org.pdf"},
        {"no title, a hidden folder", {}, "http://h/.git/files/mobile/"_gbk, "_git", "_git.pdf"},
        {"nothing names the book", {}, {}, "", "book.pdf"},
        {"only the folder part the loader adds", {}, "files/mobile/"_gbk, "", "book.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = book_folder(base, c.title, c.image_base);
        EXPECT_EQ(folder, c.name.empty() ? base / "" : base / path_from_utf8(c.name) / "");
        EXPECT_EQ(book_pdf(folder, c.title, c.image_base), folder / path_from_utf8(c.pdf));
    }
}

// A title of any length is shortened in whole characters, and a hostile one
// of megabytes costs no more than a long one.
TEST(BookNames, AnyLengthOfTitleGivesAWholeCharacterName)
{
    std::string chinese;
    for (int i = 0; i < 1000000; ++i) chinese += "\xD6\xD0"; // 中
    const std::string name = safe_name_component(GbkText(chinese));
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(name.size() % 3, 0u) << "a character was cut in two";
    EXPECT_EQ(name.find_first_not_of("中"), std::string::npos);
    const fs::path pdf = book_pdf(book_folder("books", GbkText(chinese), {}), GbkText(chinese), {});
    const std::string stem = utf8_from_path(pdf.stem());
    ASSERT_FALSE(stem.empty());
    EXPECT_EQ(stem.size() % 3, 0u) << "a character was cut in two";
    EXPECT_EQ(stem.find_first_not_of("中"), std::string::npos);
}

} // namespace
} // namespace pagora

/*
 * Inspects a PDF by running the qpdf command-line tool and parsing its text output into a PdfFile.
 * A run of qpdf --check decides validity, and the page listing is read only if that check passes.
 * Each page line starts a new PdfPage, and that page's dictionary and MediaBox are then fetched
 * with further qpdf calls. The images and content subsections that follow a page fill in that
 * page's image and content fields.
 */
#include "pdf_inspect.h"

#include "shell_command.h"

#include <regex>
#include <sstream>

namespace pagora::testing {
namespace {

using shell::quoted;
using shell::run;

std::string show_object(const std::filesystem::path& file, const std::string& object,
                        const std::string& extra = "")
{
    // Every call starts a separate qpdf process; extra adds options such as --raw-stream-data.
    return run("qpdf --show-object=" + object + " " + extra + " " + quoted(file)).output;
}

std::vector<double> media_box_of(const std::string& dictionary)
{
    std::vector<double> box;
    std::smatch match;
    // Captures the text between "/MediaBox [ " and "]". For example, "/MediaBox [ 0 0 612 792 ]"
    // gives {0, 0, 612, 792}.
    if (!std::regex_search(dictionary, match, std::regex(R"(/MediaBox \[ ([^\]]*)\])"))) return box;
    std::istringstream numbers(match[1].str());
    // Reading stops at the first token that is not a number.
    for (double value; numbers >> value;) box.push_back(value);
    return box;
}

} // namespace

PdfFile inspect_pdf(const std::filesystem::path& file)
{
    PdfFile pdf;
    // Exit status 0: no errors, 3: warnings only.
    pdf.valid = run("qpdf --check " + quoted(file)).status == 0;
    if (!pdf.valid) return pdf;

    std::istringstream lines(run("qpdf --show-pages --with-images " + quoted(file)).output);
    // Captures the page's object number from a line such as "page 1: 5 0 R".
    const std::regex page_line(R"(^page \d+: (\d+) 0 R)");
    const std::regex image_line(R"(^\s+/\S+: (\d+) 0 R)");
    const std::regex object_line(R"(^\s+(\d+) 0 R)");
    // Records which subsection of the current page is being read; it is cleared at each new page
    // so that lines are never credited to the wrong section.
    std::string section;
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_search(line, match, page_line)) {
            PdfPage page;
            page.dictionary = show_object(file, match[1]);
            page.media_box = media_box_of(page.dictionary);
            pdf.pages.push_back(page);
            section.clear();
        } else if (line.find("images:") != std::string::npos) {
            section = "images";
        } else if (line.find("content:") != std::string::npos) {
            section = "content";
        } else if (!pdf.pages.empty() && section == "images" && std::regex_search(line, match, image_line)) {
            pdf.pages.back().image_dictionary = show_object(file, match[1]);
            const std::string data = show_object(file, match[1], "--raw-stream-data");
            // The raw stream bytes are kept exactly as stored, without any filter decoding.
            pdf.pages.back().image_data.assign(data.begin(), data.end());
        } else if (!pdf.pages.empty() && section == "content" && std::regex_search(line, match, object_line)) {
            // As with images, a later content object overwrites an earlier one.
            pdf.pages.back().content_dictionary = show_object(file, match[1]);
        }
    }
    return pdf;
}

} // namespace pagora::testing

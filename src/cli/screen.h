#pragma once

#include "cli/lines.h"

#include <string>

namespace pagora::cli {

// What the terminal program shows, one book after another. On a terminal a
// book's line is redrawn in place while it downloads; anywhere else (a file,
// a pipe) it writes plain lines only, one when a book starts and one when it
// ends, without carriage returns. Failures go to standard error, the rest to
// standard output; -q leaves only the failures. All texts are UTF-8; text
// from the web is made printable here.
class Screen {
public:
    explicit Screen(bool quiet);

    // The book's load gave its name and page count; the download begins.
    void book_started(const std::string& name, int page_count, const std::string& address);
    void progress(const Progress& progress);
    // The download's last word (the core's "下载完成！") and the PDF.
    void book_saved(const Progress& progress, const std::string& words, const std::string& pdf);
    // The download failed: its last word, in the core's words.
    void book_failed(const Progress& progress, const std::string& words, const std::string& address);
    // The load found no book: its hint, in the core's words.
    void load_failed(const std::string& address, const std::string& hint);
    // An interrupt ended the book's download (its words: the core's
    // "下载已中断").
    void interrupted(const Progress& progress, const std::string& words);
    // An interrupt ended the book's load.
    void interrupted(const std::string& words);
    void summary(int saved, int failed, int skipped);

private:
    void redraw(const std::string& line);
    // The line redrawn so far is left as it stands, or wiped.
    void end_redrawn_line(bool wipe);
    // The line that ends a book: on a terminal its amounts, then the words.
    std::string end_line(const Progress& progress, const std::string& words) const;
    void say(const std::string& line);
    void complain(const std::string& line);

    const bool quiet_;
    const bool terminal_;
    int drawn_ = 0; // columns of the line redrawn in place; 0 when none is open
};

} // namespace pagora::cli

/*
 * Turns the terminal program's book events into output lines: on a terminal, one line redrawn in
 * place; elsewhere, plain lines. Quiet mode drops everything except failure and interrupt reports,
 * which always go to standard error. drawn_ holds the width of the open redrawn line. redraw uses
 * it to pad over leftovers, and end_redrawn_line either keeps that line with a newline or blanks
 * it, so errors never start after half-drawn progress text. Text from outside passes through
 * printable before it is shown.
 */
#include "cli/screen.h"

#include "cli/cli_texts.h"
#include "cli/terminal.h"

#include <algorithm>

namespace pagora::cli {

using terminal::Stream;

Screen::Screen(bool quiet) : quiet_(quiet), terminal_(terminal::is_terminal(Stream::output)) {}

void Screen::book_started(const std::string& name, int page_count, const std::string& address)
{
    if (quiet_) return;
    if (terminal_) {
        // On a terminal the start shows as a progress line at zero, which later progress calls
        // redraw. Elsewhere it is the single plain line that opens the book.
        progress({name, 0, page_count, 0, 0, 0, {}});
        return;
    }
    say(printable(name) + std::string(texts::name_separator) + std::to_string(page_count) + " " +
        std::string(texts::pages_unit) + "  " + printable(address));
}

void Screen::progress(const Progress& progress)
{
    if (quiet_ || !terminal_) return;
    Progress shown = progress;
    shown.name = printable(progress.name);
    // One column short of the width: a line that fills it wraps on some terminals.
    const int columns = terminal::width(Stream::output) - 1;
    const std::string amounts = progress_line(shown, false);
    // The columns left for the name after the amounts and two separating spaces. For example, 79
    // columns and amounts 30 wide leave 47 for the name.
    const int room = columns - display_width(amounts) - 2;
    // With fewer than 4 columns of room the name is dropped and only the amounts are shown.
    shown.name = room >= 4 ? fit_to_width(shown.name, room) : std::string();
    redraw(fit_to_width(shown.name.empty() ? amounts : progress_line(shown), columns));
}

std::string Screen::end_line(const Progress& progress, const std::string& words) const
{
    if (!terminal_) return printable(progress.name) + std::string(texts::name_separator) + printable(words);
    Progress shown = progress;
    shown.name = printable(progress.name);
    // The book is over, so the line that ends it carries no time left.
    shown.seconds_left.reset();
    return progress_line(shown) + "  " + printable(words);
}

void Screen::book_saved(const Progress& progress, const std::string& words, const std::string& pdf)
{
    if (quiet_) return;
    const std::string line = end_line(progress, words) + "  " + printable(pdf);
    if (terminal_) {
        redraw(line);
        end_redrawn_line(false);
    } else {
        say(line);
    }
}

void Screen::book_failed(const Progress& progress, const std::string& words, const std::string& address)
{
    // Wiped rather than kept, so the failure starts at column one on standard error. Failures are
    // shown even in quiet mode.
    end_redrawn_line(true);
    complain(end_line(progress, words) + "  " + printable(address));
}

void Screen::load_failed(const std::string& address, const std::string& why)
{
    end_redrawn_line(true);
    complain(printable(address) + std::string(texts::name_separator) + printable(why));
}

void Screen::interrupted(const Progress& progress, const std::string& words)
{
    end_redrawn_line(true);
    complain(end_line(progress, words));
}

void Screen::interrupted(const std::string& words)
{
    end_redrawn_line(true);
    complain(printable(words));
}

void Screen::summary(int saved, int failed, int skipped)
{
    if (quiet_) return;
    // The summary keeps the last book's redrawn line by ending it with a newline.
    end_redrawn_line(false);
    say(texts::summary(saved, failed, skipped));
}

void Screen::redraw(const std::string& line)
{
    const int width = display_width(line);
    // Spaces over what is left of a longer line drawn before.
    terminal::write(Stream::output, "\r" + line + std::string(static_cast<std::size_t>(std::max(0, drawn_ - width)), ' '));
    // Kept at least 1, so even an empty redrawn line counts as open and is later ended.
    drawn_ = std::max(width, 1);
}

void Screen::end_redrawn_line(bool wipe)
{
    if (drawn_ == 0) return;
    if (wipe) {
        // Spaces over the line, between carriage returns.
        std::string blank(static_cast<std::size_t>(drawn_) + 2, ' ');
        blank.front() = blank.back() = '\r';
        terminal::write(Stream::output, blank);
    }
    else terminal::write(Stream::output, "\n");
    drawn_ = 0;
}

void Screen::say(const std::string& line)
{
    terminal::write(Stream::output, line + "\n");
}

void Screen::complain(const std::string& line)
{
    terminal::write(Stream::error, line + "\n");
}

} // namespace pagora::cli

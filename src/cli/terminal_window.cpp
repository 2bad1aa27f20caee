/*
 * Stands in for the core's window: control texts live in a map, three controls feed the Book
 * fields, and the cover picture is ignored. All state sits behind mutex_. Each change the main
 * thread must see calls changed() under that lock, which bumps book_.changes and wakes
 * wait_for_change. begin_book resets the per-book state but carries the counter over. stop
 * requests the stop, then counts a change so that waiters return.
 */
#include "cli/terminal_window.h"

#include "text/text_integer.h"
#include "ui/controls.h"

namespace pagora::cli {

TerminalWindow::TerminalWindow(std::filesystem::path output_folder) : output_folder_(std::move(output_folder)) {}

GbkText TerminalWindow::read_text(std::string_view control)
{
    std::lock_guard lock(mutex_);
    const auto it = texts_.find(control);
    // A control never written reads as empty text.
    return it == texts_.end() ? GbkText() : it->second;
}

void TerminalWindow::write_text(std::string_view control, const GbkText& text)
{
    std::lock_guard lock(mutex_);
    texts_.insert_or_assign(std::string(control), text);
}

void TerminalWindow::write_caption(std::string_view control, const GbkText& caption)
{
    if (control != control::progress_label) return;
    std::lock_guard lock(mutex_);
    // The bar is written next, after every page: the change is told then.
    book_.placed = read_integer(caption);
}

void TerminalWindow::write_picture(std::string_view, const Bytes&)
{
    // No cover box: the core is told so (shows_cover) and sends none.
}

void TerminalWindow::write_position(std::string_view control, int position)
{
    if (control != control::progress_bar) return;
    std::lock_guard lock(mutex_);
    book_.percent = position;
    changed();
}

void TerminalWindow::write_cue(std::string_view control, const GbkText& cue)
{
    if (control != control::title_box) return;
    std::lock_guard lock(mutex_);
    book_.hint = cue;
    changed();
}

GbkText TerminalWindow::clipboard_text()
{
    std::lock_guard lock(mutex_);
    return address_;
}

std::filesystem::path TerminalWindow::program_folder()
{
    return output_folder_;
}

void TerminalWindow::show_message(const GbkText& text, const GbkText&)
{
    std::lock_guard lock(mutex_);
    book_.message = text;
    changed();
}

std::stop_token TerminalWindow::download_stop()
{
    return stop_.get_token();
}

void TerminalWindow::note_page_placed(int, std::size_t bytes, bool kept_before)
{
    std::lock_guard lock(mutex_);
    book_.bytes += bytes;
    // Pages taken from disk count only in bytes. For example, three 100-byte pages with one kept
    // before give bytes 300 and fetched_bytes 200.
    if (!kept_before) book_.fetched_bytes += bytes;
    ++book_.pages_placed;
    // The label and the bar are written next: the change is told with the bar.
}

bool TerminalWindow::run_on_window_thread(const std::function<void()>& work)
{
    // A recursive mutex lets work that hands over more work on the same thread relock without
    // deadlock; other threads wait their turn.
    std::lock_guard thread(window_thread_);
    work();
    return true;
}

void TerminalWindow::begin_book(const GbkText& address)
{
    std::lock_guard lock(mutex_);
    address_ = address;
    // The counter only grows, so a count a waiter holds is never seen again and the reset itself
    // wakes it.
    const std::uint64_t changes = book_.changes;
    book_ = Book{};
    book_.changes = changes;
    changed();
}

TerminalWindow::Book TerminalWindow::book() const
{
    std::lock_guard lock(mutex_);
    return book_;
}

TerminalWindow::Book TerminalWindow::wait_for_change(std::uint64_t changes, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // The predicate guards against spurious wakeups. The book is returned as it stands, whether it
    // changed or the time ran out.
    changed_.wait_for(lock, timeout, [&] { return book_.changes != changes; });
    return book_;
}

void TerminalWindow::stop()
{
    // Outside the lock: the download's stop runs here.
    stop_.request_stop();
    std::lock_guard lock(mutex_);
    changed(); // the waits end
}

bool TerminalWindow::stopped() const
{
    return stop_.stop_requested();
}

void TerminalWindow::changed()
{
    ++book_.changes;
    changed_.notify_all();
}

} // namespace pagora::cli

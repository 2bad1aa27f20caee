#pragma once

#include "ui/window.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>

namespace pagora::cli {

// The window as the terminal program has it: the boxes the core reads and
// writes, kept in memory; the address of the book in hand as the clipboard;
// the output folder (-o) as the program's folder; no cover. What the core
// tells (the hint, the progress, the message) is kept for the program's
// main thread, which waits for it and draws the terminal's lines. Every
// operation may be called from any thread.
class TerminalWindow final : public Window {
public:
    explicit TerminalWindow(std::filesystem::path output_folder);

    GbkText read_text(std::string_view control) override;
    void write_text(std::string_view control, const GbkText& text) override;
    void write_caption(std::string_view control, const GbkText& caption) override;
    void write_picture(std::string_view control, const Bytes& image) override;
    void write_position(std::string_view control, int position) override;
    void write_cue(std::string_view control, const GbkText& cue) override;
    GbkText clipboard_text() override;
    std::filesystem::path program_folder() override;
    void show_message(const GbkText& text, const GbkText& caption) override;
    std::stop_token download_stop() override;
    void note_page_placed(int page, std::size_t bytes, bool kept_before) override;
    bool shows_cover() override { return false; }
    // The terminal program has no event loop: the work runs on the calling
    // thread, one at a time, and the window never goes away.
    bool run_on_window_thread(const std::function<void()>& work) override;

    // What the core has told about the book in hand.
    struct Book {
        GbkText hint;                   // the title box's hint: why no book was found
        std::optional<GbkText> message; // the download's last word
        int placed = 0;                 // the progress label: the last page placed
        int percent = 0;                // the progress bar
        std::uint64_t bytes = 0;        // the images placed
        std::uint64_t fetched_bytes = 0; // of them, fetched by this run
        int pages_placed = 0;
        std::uint64_t changes = 0; // grows with every change told: the hint, the bar, the message, a stop
    };

    // The next book: its address on the "clipboard", what was told of the
    // last one forgotten.
    void begin_book(const GbkText& address);
    Book book() const;
    // Waits until the book changes after `changes` (the stop is a change), or
    // the time passes.
    Book wait_for_change(std::uint64_t changes, std::chrono::milliseconds timeout) const;

    // The interrupt: downloads stop (see Window::download_stop) and the waits
    // end.
    void stop();
    bool stopped() const;

private:
    void changed();

    const std::filesystem::path output_folder_;
    std::recursive_mutex window_thread_; // held while handed-over work runs
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::string, GbkText, std::less<>> texts_;
    GbkText address_;
    Book book_;
    std::stop_source stop_;
};

} // namespace pagora::cli

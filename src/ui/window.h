#pragma once

#include "text/bytes.h"
#include "text/gbk_text.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <stop_token>
#include <string_view>

namespace pagora {

// The one seam between the core (web, book, download) and the toolkit. The core
// reads and writes the window's controls by name (see controls.h) and asks for
// the few toolkit services it needs; the Qt and Win32 windows implement it,
// pagora-cli has one of its own for the terminal, tests use an in-memory
// window.
//
// Every operation may be called from any thread and completes before it
// returns: a read gives what the control holds at that moment, a write is in the
// control when the call returns. Once the window is gone they return at once
// (reads give the empty text), so a worker never hangs the shut-down.
class Window {
public:
    virtual ~Window() = default;

    // Edit boxes: the text exactly as last written or typed, byte for byte.
    virtual GbkText read_text(std::string_view control) = 0;
    virtual void write_text(std::string_view control, const GbkText& text) = 0;
    // Labels.
    virtual void write_caption(std::string_view control, const GbkText& caption) = 0;
    // Picture boxes: the bytes decoded as an image; empty bytes or bytes that are
    // no image leave only the background.
    virtual void write_picture(std::string_view control, const Bytes& image) = 0;
    // The progress bar: shown limited to 0..100.
    virtual void write_position(std::string_view control, int position) = 0;
    // A hint on an edit box that leaves its text alone: grey while the box is empty, and its tool tip; empty removes it.
    virtual void write_cue(std::string_view control, const GbkText& cue) = 0;

    // The clipboard's text, brought into code page 936; empty when it holds none.
    virtual GbkText clipboard_text() = 0;
    // The folder the output folders are made in: the program's folder, or a
    // writable stand-in when the program cannot write there.
    virtual std::filesystem::path program_folder() = 0;
    // Shows a message with one OK button and waits until the user closes it; the
    // main window stays usable meanwhile.
    virtual void show_message(const GbkText& text, const GbkText& caption) = 0;

    // Runs `work` on the window's thread, between two of its events, and
    // returns when it has run: true; or at once, without running it, once the
    // window is gone: false. The operations above, called from inside `work`,
    // are carried out there and then. So a question `work` asks and the
    // writes that follow its answer are never parted by anything the user
    // does: a book load asks there whether it is still the newest before each
    // write, since every load begins on the window's thread. And reads made in
    // `work` are known to be the boxes' own text, not the empty text of a
    // window that is gone.
    virtual bool run_on_window_thread(const std::function<void()>& work) = 0;
    // A download stops when this token is stopped: no new request starts, the
    // pages already whole stay kept for the next download of the book, and
    // it ends with a message that says it was interrupted. The windows never
    // stop one (closing them ends the process); a terminal's interrupt does.
    virtual std::stop_token download_stop() { return {}; }
    // Told after each page a download placed in the PDF: the size of its
    // image, and whether an earlier download had kept it (fetched then, not
    // now). For a front end that shows the amount and the rate; the windows
    // show neither.
    virtual void note_page_placed(int /*page*/, std::size_t /*bytes*/, bool /*kept_before*/) {}
    // Whether the window shows the cover (封面框): a load for a window that
    // shows none fetches no cover.
    virtual bool shows_cover() { return true; }
};

} // namespace pagora

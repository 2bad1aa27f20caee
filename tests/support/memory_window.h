#pragma once

#include "ui/window.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace pagora::testing {

// A window that keeps its controls in memory, for driving the core without a
// toolkit. Thread-safe like the real one. Every write is also logged in order,
// so a test can check the sequence a worker produced (label 1, 2, 3 ...).
//
// Like the real ones it has a "window's thread": the writes and the work run
// through run_on_window_thread take turns on it, one at a time, so a write
// never lands in the middle of such work. A test can run events of that
// thread (a user's double-click) at the moment a write or a piece of work is
// handed over to it, as a real window handles the events queued before the
// hand-over (on_hand_over), and can close the window (close).
class MemoryWindow final : public Window {
public:
    struct Write {
        std::string control;
        std::string kind; // "text", "caption", "picture", "position", "cue"
        GbkText text;     // text, caption or cue
        Bytes picture;
        int position = 0;
    };
    struct Message {
        GbkText text;
        GbkText caption;
    };
    struct PagePlaced {
        int page = 0;
        std::size_t bytes = 0;
        bool kept_before = false;
        bool operator==(const PagePlaced&) const = default;
    };

    GbkText read_text(std::string_view control) override
    {
        std::function<void(std::string_view)> hook;
        {
            std::lock_guard lock(mutex_);
            hook = on_read_;
        }
        if (hook) hook(control); // outside the lock, so it may write controls
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return {};
        auto it = texts_.find(std::string(control));
        return it == texts_.end() ? GbkText() : it->second;
    }
    void write_text(std::string_view control, const GbkText& text) override
    {
        hand_over();
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return;
        texts_[std::string(control)] = text;
        writes_.push_back({std::string(control), "text", text, {}, 0});
    }
    void write_caption(std::string_view control, const GbkText& caption) override
    {
        hand_over();
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return;
        captions_[std::string(control)] = caption;
        writes_.push_back({std::string(control), "caption", caption, {}, 0});
    }
    void write_picture(std::string_view control, const Bytes& image) override
    {
        hand_over();
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return;
        pictures_[std::string(control)] = image;
        writes_.push_back({std::string(control), "picture", {}, image, 0});
    }
    void write_position(std::string_view control, int position) override
    {
        hand_over();
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return;
        positions_[std::string(control)] = position;
        writes_.push_back({std::string(control), "position", {}, {}, position});
    }
    void write_cue(std::string_view control, const GbkText& cue) override
    {
        hand_over();
        std::lock_guard thread(window_thread_);
        std::lock_guard lock(mutex_);
        if (closed_) return;
        cues_[std::string(control)] = cue;
        writes_.push_back({std::string(control), "cue", cue, {}, 0});
    }
    GbkText clipboard_text() override
    {
        std::lock_guard lock(mutex_);
        return clipboard_;
    }
    std::filesystem::path program_folder() override
    {
        std::lock_guard lock(mutex_);
        return program_folder_;
    }
    void show_message(const GbkText& text, const GbkText& caption) override
    {
        std::lock_guard lock(mutex_);
        if (closed_) return; // a window that is gone shows nothing and waits for no one
        messages_.push_back({text, caption});
        message_shown_.notify_all();
    }
    bool run_on_window_thread(const std::function<void()>& work) override
    {
        if (closed()) return false;
        hand_over();
        std::lock_guard thread(window_thread_);
        if (closed()) return false;
        const std::thread::id outside = working_thread_.exchange(std::this_thread::get_id());
        struct Back {
            std::atomic<std::thread::id>& working;
            std::thread::id outside;
            ~Back() { working = outside; }
        } back{working_thread_, outside};
        work();
        return true;
    }
    std::stop_token download_stop() override
    {
        std::lock_guard lock(mutex_);
        return stop_.get_token();
    }
    void note_page_placed(int page, std::size_t bytes, bool kept_before) override
    {
        std::lock_guard lock(mutex_);
        pages_placed_.push_back({page, bytes, kept_before});
    }
    bool shows_cover() override
    {
        std::lock_guard lock(mutex_);
        return shows_cover_;
    }

    // Test side.
    void set_text(std::string_view control, const GbkText& text)
    {
        std::lock_guard lock(mutex_);
        texts_[std::string(control)] = text;
    }
    void set_clipboard(const GbkText& text)
    {
        std::lock_guard lock(mutex_);
        clipboard_ = text;
    }
    void set_program_folder(const std::filesystem::path& folder)
    {
        std::lock_guard lock(mutex_);
        program_folder_ = folder;
    }
    // A window without a cover box (as a terminal's).
    void set_shows_cover(bool shows)
    {
        std::lock_guard lock(mutex_);
        shows_cover_ = shows;
    }
    // The pages the downloads told as placed, in order.
    std::vector<PagePlaced> pages_placed() const
    {
        std::lock_guard lock(mutex_);
        return pages_placed_;
    }
    // Stops the downloads started so far (download_stop), as a terminal's
    // interrupt does; downloads started after renew_download_stop run on.
    void stop_downloads() { download_stop_source().request_stop(); }
    void renew_download_stop()
    {
        std::lock_guard lock(mutex_);
        stop_ = {};
    }
    // Called at the start of every read_text, outside the window's lock.
    void on_read(std::function<void(std::string_view control)> hook)
    {
        std::lock_guard lock(mutex_);
        on_read_ = std::move(hook);
    }
    // Called as a write or a run_on_window_thread is handed over from another
    // thread than the window's, before it runs there: what the hook does
    // (a double-click) comes first, as the events queued before a hand-over do.
    void on_hand_over(std::function<void()> hook)
    {
        std::lock_guard lock(mutex_);
        on_hand_over_ = std::move(hook);
    }
    // The window is gone, as when the user closed it: reads give the empty
    // text, writes and messages do nothing, run_on_window_thread runs nothing.
    void close()
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    bool closed() const
    {
        std::lock_guard lock(mutex_);
        return closed_;
    }
    GbkText caption(std::string_view control) const
    {
        std::lock_guard lock(mutex_);
        auto it = captions_.find(std::string(control));
        return it == captions_.end() ? GbkText() : it->second;
    }
    GbkText cue(std::string_view control) const
    {
        std::lock_guard lock(mutex_);
        auto it = cues_.find(std::string(control));
        return it == cues_.end() ? GbkText() : it->second;
    }
    Bytes picture(std::string_view control) const
    {
        std::lock_guard lock(mutex_);
        auto it = pictures_.find(std::string(control));
        return it == pictures_.end() ? Bytes() : it->second;
    }
    int position(std::string_view control) const
    {
        std::lock_guard lock(mutex_);
        auto it = positions_.find(std::string(control));
        return it == positions_.end() ? 0 : it->second;
    }
    std::vector<Write> writes() const
    {
        std::lock_guard lock(mutex_);
        return writes_;
    }
    std::vector<Write> writes_to(std::string_view control) const
    {
        std::lock_guard lock(mutex_);
        std::vector<Write> result;
        for (const auto& w : writes_)
            if (w.control == control) result.push_back(w);
        return result;
    }
    std::vector<Message> messages() const
    {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    // Waits until at least `count` messages were shown; false on time-out.
    template <typename Duration>
    bool wait_for_messages(std::size_t count, Duration timeout)
    {
        std::unique_lock lock(mutex_);
        return message_shown_.wait_for(lock, timeout, [&] { return messages_.size() >= count; });
    }

private:
    void hand_over()
    {
        if (working_thread_.load() == std::this_thread::get_id()) return; // on the window's thread already
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            hook = on_hand_over_;
        }
        if (hook) hook();
    }

    // The window's thread: held while a write or handed-over work runs.
    std::recursive_mutex window_thread_;
    std::atomic<std::thread::id> working_thread_{};
    std::stop_source download_stop_source()
    {
        std::lock_guard lock(mutex_);
        return stop_;
    }

    mutable std::mutex mutex_;
    std::condition_variable message_shown_;
    std::map<std::string, GbkText> texts_;
    std::map<std::string, GbkText> captions_;
    std::map<std::string, GbkText> cues_;
    std::map<std::string, Bytes> pictures_;
    std::map<std::string, int> positions_;
    std::vector<Write> writes_;
    std::vector<Message> messages_;
    GbkText clipboard_;
    std::filesystem::path program_folder_;
    std::function<void(std::string_view)> on_read_;
    std::function<void()> on_hand_over_;
    bool closed_ = false;
    std::stop_source stop_;
    std::vector<PagePlaced> pages_placed_;
    bool shows_cover_ = true;
};

} // namespace pagora::testing

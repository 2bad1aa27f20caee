#pragma once

#include "ui/window.h"
#include "win/accessible_object.h"
#include "win/cover_box.h"
#include "win/edit_boxes.h"
#include "win/gdi_object.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pagora {

// The main window as a native Win32 window: the eighteen controls with their
// classes, places and settings (win32_window.cpp), and the Window operations
// carried out on it (window_operations.cpp). Places and sizes are those of
// 100 % (96 dpi) multiplied by the DPI of the screen the window is on; it
// lays itself out again when moved to a screen of another DPI.
//
// Each operation runs on the window's thread: from another thread it is sent
// there (window_thread.h) and returns when it has run. Once the window is gone
// every operation returns at once, and reads give the empty text.
class Win32Window final : public Window {
public:
    struct Handlers {
        std::function<void()> book_address_double_clicked;
        std::function<void()> book_address_entered;
        std::function<void()> download_clicked;
        std::function<void()> homepage_clicked;
    };

    // Creates the window, centred and shown, on the calling thread, which
    // must then run the message loop (run_message_loop). program_folder: the
    // folder the output folders are made in.
    Win32Window(HINSTANCE instance, std::filesystem::path program_folder, Handlers handlers);
    ~Win32Window() override;
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    GbkText read_text(std::string_view control) override;
    void write_text(std::string_view control, const GbkText& text) override;
    void write_caption(std::string_view control, const GbkText& caption) override;
    void write_picture(std::string_view control, const Bytes& image) override;
    void write_position(std::string_view control, int position) override;
    void write_cue(std::string_view control, const GbkText& cue) override;
    GbkText clipboard_text() override;
    std::filesystem::path program_folder() override;
    void show_message(const GbkText& text, const GbkText& caption) override;
    bool run_on_window_thread(const std::function<void()>& work) override;

    // Runs the window's messages until it is closed (Esc from any control
    // included) and destroyed. Tab and Shift+Tab move the focus in reading
    // order; Enter loads the address in the book address box and presses a
    // focused button.
    void run_message_loop();

    HWND handle() const { return window_.load(); }
    HWND control_handle(std::string_view control) const;

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM w, LPARAM l);
    static LRESULT CALLBACK address_box_procedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK source_box_procedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR);
    static LRESULT CALLBACK accessible_procedure(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                                 DWORD_PTR);
    LRESULT handle_message(HWND window, UINT message, WPARAM w, LPARAM l);

    void create_controls();
    // What a screen reader is told of the controls that the system cannot
    // name or describe itself.
    void tell_screen_readers();
    void tell(std::string_view control, AccessibleFacts facts);
    // Enter in the book address box or on a button; true when it was taken.
    bool handle_enter(const MSG& message);
    void lay_out(int dpi);
    HWND add_control(std::string_view name, const wchar_t* window_class, const wchar_t* text, DWORD style,
                     DWORD extended_style, RECT place, HWND parent = nullptr, void* create_parameter = nullptr);
    // Runs work on the window's thread; false when the window is gone.
    bool on_window_thread(const std::function<void()>& work);
    HWND find(std::string_view control) const;
    EditBox* edit_box(std::string_view control);
    EditBox* edit_box(HWND box);

    HINSTANCE instance_;
    std::filesystem::path program_folder_;
    Handlers handlers_;
    std::atomic<HWND> window_{nullptr};
    std::map<std::string, HWND, std::less<>> controls_;
    // Each control's place (left, top, width, height) at 100 %; the window
    // shows them multiplied by dpi_ / 96.
    std::vector<std::pair<HWND, RECT>> places_;
    int dpi_ = 96;
    std::map<HWND, EditBox> boxes_;
    std::map<HWND, AccessibleFacts> accessible_;
    CoverBox cover_;
    HWND tips_ = nullptr; // the tool tips of the boxes that have a hint
    GdiObject<HFONT> font_;
    GdiObject<HBRUSH> white_brush_;
    GdiObject<HBRUSH> grey_brush_;
};

} // namespace pagora

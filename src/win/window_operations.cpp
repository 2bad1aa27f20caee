// The Window operations on the Win32 window: each is carried out on the
// window's thread, whichever thread calls it.
#include "text/codepage_win.h"
#include "ui/controls.h"
#include "win/picture.h"
#include "win/win32_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

namespace pagora {

GbkText Win32Window::read_text(std::string_view control)
{
    GbkText text;
    on_window_thread([&] {
        if (const EditBox* box = edit_box(control)) text = box->read();
    });
    return text;
}

void Win32Window::write_text(std::string_view control, const GbkText& text)
{
    on_window_thread([&] {
        if (EditBox* box = edit_box(control)) box->write(text);
    });
}

void Win32Window::write_caption(std::string_view control, const GbkText& caption)
{
    const std::wstring shown = gbk_to_utf16(caption.view());
    on_window_thread([&] {
        HWND label = find(control);
        if (!label || edit_box(label)) return;
        SetWindowTextW(label, shown.c_str());
        InvalidateRect(label, nullptr, TRUE);
    });
}

void Win32Window::write_picture(std::string_view control, const Bytes& image)
{
    if (control != control::cover_box) return;
    // Decoding needs nothing of the window: it runs on the caller's thread.
    // A picture the window never takes is deleted here, with its owner.
    GdiObject<HBITMAP> picture = decode_picture(image);
    on_window_thread([&] {
        // A screen reader hears which book the cover is of: the title the
        // load has just written, or nothing once the cover is gone.
        const EditBox* title = edit_box(control::title_box);
        cover_.describe(picture && title ? gbk_to_utf16(title->read().view()) : std::wstring());
        cover_.show(std::move(picture));
    });
}

void Win32Window::write_position(std::string_view control, int position)
{
    on_window_thread([&] {
        if (HWND bar = find(control); bar && control == control::progress_bar)
            SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(std::clamp(position, 0, 100)), 0);
    });
}

// The grey text of an empty box is the edit control's cue banner (common
// controls 6, which the program's manifest asks for; single-line boxes only);
// the tool tip shows the hint whatever the box holds.
void Win32Window::write_cue(std::string_view control, const GbkText& cue)
{
    const std::wstring shown = gbk_to_utf16(cue.view());
    on_window_thread([&] {
        EditBox* hinted = edit_box(control);
        if (!hinted) return;
        HWND box = hinted->handle();
        if (!hinted->multi_line()) {
            SendMessageW(box, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(shown.c_str()));
            InvalidateRect(box, nullptr, TRUE); // Wine's box does not redraw for a new cue itself
        }
        if (!tips_) return;
        TTTOOLINFOW tool{};
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window_.load();
        tool.uId = reinterpret_cast<UINT_PTR>(box);
        tool.lpszText = const_cast<wchar_t*>(shown.c_str());
        if (shown.empty()) SendMessageW(tips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        else if (hinted->cue().empty()) SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        else SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        hinted->set_cue(shown);
    });
}

// The clipboard's text as Unicode, brought into code page 936: the ANSI form
// would be in the system's code page, which need not be 936.
GbkText Win32Window::clipboard_text()
{
    GbkText text;
    on_window_thread([&] {
        if (!OpenClipboard(window_.load())) return;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
                const std::size_t most = GlobalSize(data) / sizeof(wchar_t);
                text = utf16_to_gbk(std::wstring_view(units, wcsnlen(units, most)));
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    });
    return text;
}

std::filesystem::path Win32Window::program_folder()
{
    return program_folder_;
}

bool Win32Window::run_on_window_thread(const std::function<void()>& work)
{
    return on_window_thread(work);
}

// A box of its own, owned by no window and modal only to the calling thread:
// the main window stays usable while it is open.
void Win32Window::show_message(const GbkText& text, const GbkText& caption)
{
    if (!window_.load()) return;
    MessageBoxW(nullptr, gbk_to_utf16(text.view()).c_str(), gbk_to_utf16(caption.view()).c_str(), MB_OK);
}

} // namespace pagora

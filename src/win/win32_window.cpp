#include "win/win32_window.h"

#include "book/site.h"
#include "text/codepage_win.h"
#include "ui/accessible_texts.h"
#include "ui/controls.h"
#include "win/display_scale.h"
#include "win/window_thread.h"

#include <commctrl.h>
#include <oleacc.h>

#include <string>
#include <utility>

namespace pagora {

namespace {

constexpr int outer_width = 641;
constexpr int outer_height = 213;
constexpr COLORREF light_grey = RGB(236, 236, 236);
constexpr wchar_t main_class[] = L"PagoraMainWindow";
// The double-click on the book address box and Enter in it, handled from the
// message loop.
constexpr UINT message_book_address_double_clicked = message_run_work + 1;
constexpr UINT message_book_address_entered = message_run_work + 2;
constexpr int id_homepage = 101;
constexpr int id_download = 102;

std::wstring wide(std::string_view utf8)
{
    return utf8_to_utf16(utf8);
}

} // namespace

Win32Window::Win32Window(HINSTANCE instance, std::filesystem::path program_folder, Handlers handlers)
    : instance_(instance), program_folder_(std::move(program_folder)), handlers_(std::move(handlers))
{
    INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&common);

    white_brush_.reset(CreateSolidBrush(RGB(255, 255, 255)));
    grey_brush_.reset(CreateSolidBrush(light_grey));

    HICON icon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    WNDCLASSEXW main{};
    main.cbSize = sizeof main;
    main.style = 0;
    main.lpfnWndProc = window_procedure;
    main.hInstance = instance;
    main.hIcon = icon;
    main.hIconSm = icon;
    main.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    main.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    main.lpszClassName = main_class;
    RegisterClassExW(&main);
    CoverBox::register_class(instance);

    // Fixed frame, system menu with close, minimise but no maximise; the outer
    // size is the given one at the DPI of the screen the window is on, the
    // window centred on the screen.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2;
    const std::wstring title = wide("Pagora 图书杂志下载@By：1.02");
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, main_class, title.c_str(), style, left, top, outer_width,
                                  outer_height, nullptr, nullptr, instance, this);
    window_.store(window);
    if (!window) return;
    dpi_ = dpi_of(window);
    font_ = message_font(dpi_);
    if (dpi_ != standard_dpi) {
        const int width = scaled(outer_width, dpi_);
        const int height = scaled(outer_height, dpi_);
        SetWindowPos(window, nullptr, (GetSystemMetrics(SM_CXSCREEN) - width) / 2,
                     (GetSystemMetrics(SM_CYSCREEN) - height) / 2, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    create_controls();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(find(control::book_address_box));
}

Win32Window::~Win32Window()
{
    if (HWND window = window_.exchange(nullptr)) DestroyWindow(window);
}

HWND Win32Window::add_control(std::string_view name, const wchar_t* window_class, const wchar_t* text, DWORD style,
                              DWORD extended_style, RECT place, HWND parent, void* create_parameter)
{
    // place: left, top, width, height at 100 %.
    const RECT at_dpi = scaled(place, dpi_);
    HWND control = CreateWindowExW(extended_style, window_class, text, WS_CHILD | WS_VISIBLE | style, at_dpi.left,
                                   at_dpi.top, at_dpi.right, at_dpi.bottom, parent ? parent : window_.load(), nullptr,
                                   instance_, create_parameter);
    if (font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.get()), FALSE);
    controls_.emplace(std::string(name), control);
    places_.push_back({control, place});
    return control;
}

// The window moved to a screen of another DPI: every control to its place
// and size there, in the font made for it.
void Win32Window::lay_out(int dpi)
{
    dpi_ = dpi;
    GdiObject<HFONT> font = message_font(dpi);
    for (const auto& [control, place] : places_) {
        const RECT at_dpi = scaled(place, dpi);
        SetWindowPos(control, nullptr, at_dpi.left, at_dpi.top, at_dpi.right, at_dpi.bottom,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        if (font) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
    // The font before is deleted only now that no control uses it.
    if (font) font_ = std::move(font);
}

void Win32Window::create_controls()
{
    namespace c = control;
    // Creation order is the tab order, reading order: the edit boxes and
    // buttons left to right, top to bottom, the buttons last of what the user
    // sees, the two hidden boxes below the window's edge after them. Each
    // label is made right before its box, so the system's label search names
    // the box after it for a screen reader.
    const auto label = [&](std::string_view name, RECT place, const char* caption, DWORD alignment = SS_LEFT) {
        return add_control(name, L"STATIC", wide(caption).c_str(), alignment | SS_CENTERIMAGE | SS_NOPREFIX, 0, place);
    };
    enum Border : DWORD { sunken = 1, single_line = 2 };
    const auto edit = [&](std::string_view name, RECT place, DWORD alignment, Border border, DWORD more = 0) {
        const DWORD style = WS_TABSTOP | alignment | more | (border == single_line ? WS_BORDER : 0);
        HWND box = add_control(name, L"EDIT", L"", style, border == sunken ? WS_EX_CLIENTEDGE : 0, place);
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0); // no length limit of its own
        boxes_.try_emplace(box, box, (more & ES_MULTILINE) != 0);
        return box;
    };
    const auto button = [&](std::string_view name, RECT place, const char* caption, int id) {
        HWND control = add_control(name, L"BUTTON", wide(caption).c_str(),
                                   WS_TABSTOP | BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 0, place);
        SetWindowLongPtrW(control, GWLP_ID, id);
        return control;
    };

    label(c::label_book_page, {144, 8, 48, 32}, "书籍页：");
    HWND address = edit(c::book_address_box, {192, 8, 200, 32}, ES_CENTER | ES_AUTOHSCROLL, sunken);
    SetWindowSubclass(address, address_box_procedure, 1, reinterpret_cast<DWORD_PTR>(this));
    label(c::label_title, {392, 3, 40, 40}, "书名：");
    edit(c::title_box, {432, 7, 192, 32}, ES_CENTER | ES_AUTOHSCROLL, single_line);

    HWND frame = add_control(c::cover_frame, L"STATIC", L"", SS_LEFT, 0, {16, 8, 128, 168});
    add_control(c::cover_box, CoverBox::class_name(), L"", WS_BORDER, 0, {0, 0, 116, 160}, frame, &cover_);

    label(c::label_thread_count, {148, 61, 48, 24}, "线程数：");
    edit(c::thread_count_box, {193, 61, 24, 24}, ES_CENTER | ES_AUTOHSCROLL, single_line);
    HWND bar = add_control(c::progress_bar, PROGRESS_CLASSW, L"", 0, WS_EX_STATICEDGE, {222, 59, 234, 32});
    SendMessageW(bar, PBM_SETRANGE32, 0, 100);
    SendMessageW(bar, PBM_SETPOS, 0, 0);
    label(c::label_page_count, {458, 58, 30, 32}, "页数：");
    edit(c::page_count_box, {493, 59, 27, 32}, ES_CENTER | ES_AUTOHSCROLL, sunken);
    label(c::label_done, {520, 64, 56, 24}, "下载完成：");
    label(c::progress_label, {576, 60, 32, 28}, "", SS_CENTER);
    label(c::label_pages_unit, {613, 64, 16, 24}, "个");

    button(c::homepage_button, {184, 104, 80, 48}, "Pagora主页", id_homepage);
    button(c::download_button, {528, 105, 80, 47}, "下载", id_download);

    // Below the window's bottom edge: never seen, but full boxes all the same.
    HWND source = edit(c::source_box, {16, 240, 360, 480}, ES_LEFT, sunken,
                       ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL);
    SetWindowSubclass(source, source_box_procedure, 1, 0);
    edit(c::image_base_box, {192, 288, 440, 40}, ES_LEFT | ES_AUTOHSCROLL, sunken);

    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_.load(), nullptr,
                            instance_, nullptr);

    write_text(c::book_address_box, GbkText(site::sample_book_address));
    write_text(c::thread_count_box, "10"_gbk);
    tell_screen_readers();
}

void Win32Window::tell(std::string_view control, AccessibleFacts facts)
{
    HWND handle = find(control);
    if (!handle) return;
    accessible_[handle] = std::move(facts);
    SetWindowSubclass(handle, accessible_procedure, 2, reinterpret_cast<DWORD_PTR>(this));
}

void Win32Window::tell_screen_readers()
{
    namespace c = control;
    const auto text = [](std::string_view utf8) { return [shown = wide(utf8)] { return shown; }; };
    // A double-click cannot be made by a screen reader: the box says how a
    // book is loaded.
    tell(c::book_address_box, {{}, 0, text(accessible::book_address_description), {}});
    tell(c::cover_box, {wide(accessible::cover_name), ROLE_SYSTEM_GRAPHIC, [this] { return cover_.description(); }, {}});
    HWND bar = find(c::progress_bar);
    tell(c::progress_bar, {wide(accessible::progress_bar_name), ROLE_SYSTEM_PROGRESSBAR, {}, [bar] {
                               return std::to_wstring(SendMessageW(bar, PBM_GETPOS, 0, 0)) + L"%";
                           }});
    // The page counter is read as its number; it says what it counts.
    tell(c::progress_label, {{}, 0, text(accessible::progress_label_description), {}});
    tell(c::source_box, {wide(accessible::source_box_name), 0, {}, {}});
    tell(c::image_base_box, {wide(accessible::image_base_box_name), 0, {}, {}});
}

HWND Win32Window::find(std::string_view control) const
{
    const auto found = controls_.find(control);
    return found == controls_.end() ? nullptr : found->second;
}

HWND Win32Window::control_handle(std::string_view control) const
{
    return find(control);
}

EditBox* Win32Window::edit_box(HWND box)
{
    const auto found = boxes_.find(box);
    return found == boxes_.end() ? nullptr : &found->second;
}

EditBox* Win32Window::edit_box(std::string_view control)
{
    return edit_box(find(control));
}

bool Win32Window::on_window_thread(const std::function<void()>& work)
{
    return pagora::run_on_window_thread(window_.load(), work); // window_thread.h, not the member
}

void Win32Window::run_message_loop()
{
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        HWND window = window_.load();
        // Esc closes the window whichever control has the focus, the
        // multi-line box included (it would take the key for itself).
        if (window && message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE &&
            (message.hwnd == window || IsChild(window, message.hwnd))) {
            PostMessageW(window, WM_CLOSE, 0, 0);
            continue;
        }
        if (window && handle_enter(message)) continue;
        // Tab and Shift+Tab move the focus between the boxes and buttons.
        if (window && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

bool Win32Window::handle_enter(const MSG& message)
{
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    // Enter in the book address box loads the address it holds, from the
    // message loop like the double-click.
    if (message.hwnd == find(control::book_address_box)) {
        PostMessageW(window_.load(), message_book_address_entered, 0, 0);
        return true;
    }
    // Enter presses the focused button, as Space does; neither button is the
    // window's default, so Enter elsewhere presses none.
    if (message.hwnd == find(control::download_button) || message.hwnd == find(control::homepage_button)) {
        SendMessageW(message.hwnd, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

LRESULT CALLBACK Win32Window::window_procedure(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, w, l);
    return self->handle_message(window, message, w, l);
}

LRESULT Win32Window::handle_message(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (run_handed_over_work(message, l)) return 1;
    switch (message) {
    case message_book_address_double_clicked:
        if (handlers_.book_address_double_clicked) handlers_.book_address_double_clicked();
        return 0;
    case message_book_address_entered:
        if (handlers_.book_address_entered) handlers_.book_address_entered();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(w);
        const int code = HIWORD(w);
        HWND from = reinterpret_cast<HWND>(l);
        if (code == EN_CHANGE) {
            if (EditBox* box = edit_box(from)) box->changed();
        } else if (code == BN_CLICKED && id == id_download && handlers_.download_clicked) {
            handlers_.download_clicked();
        } else if (code == BN_CLICKED && id == id_homepage && handlers_.homepage_clicked) {
            handlers_.homepage_clicked();
        }
        return 0;
    }
    case WM_CTLCOLOREDIT: {
        HWND box = reinterpret_cast<HWND>(l);
        HDC dc = reinterpret_cast<HDC>(w);
        const bool grey = box == find(control::title_box) || box == find(control::page_count_box);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, grey ? light_grey : RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(grey ? grey_brush_.get() : white_brush_.get());
    }
    case WM_CTLCOLORSTATIC: {
        HWND label = reinterpret_cast<HWND>(l);
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, RGB(0, 0, 0));
        if (label == find(control::progress_label)) {
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(white_brush_.get());
        }
        if (label == find(control::label_thread_count)) {
            // Draws only its text: the window shows through around it.
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    case WM_DPICHANGED: {
        // The suggested rectangle keeps the window's place on the new screen
        // and its size at the new scale.
        const RECT* suggested = reinterpret_cast<const RECT*>(l);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        lay_out(HIWORD(w));
        return 0;
    }
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        // From now on the operations of other threads return at once.
        window_.store(nullptr);
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcW(window, message, w, l);
    }
}

LRESULT CALLBACK Win32Window::address_box_procedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                                    DWORD_PTR self)
{
    if (message == WM_LBUTTONDBLCLK) {
        const LRESULT result = DefSubclassProc(box, message, w, l);
        // Book loading runs from the message loop, not inside the box's own
        // message handling.
        PostMessageW(reinterpret_cast<Win32Window*>(self)->window_.load(), message_book_address_double_clicked, 0,
                     0);
        return result;
    }
    return DefSubclassProc(box, message, w, l);
}

// The multi-line box takes Enter for a new line, but not Tab: Tab moves on
// to the next box, as in every other box.
LRESULT CALLBACK Win32Window::source_box_procedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR, DWORD_PTR)
{
    if (message == WM_GETDLGCODE) {
        LRESULT code = DefSubclassProc(box, message, w, l);
        const auto* key = reinterpret_cast<const MSG*>(l);
        if (key && key->message == WM_KEYDOWN && key->wParam == VK_TAB) code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        return code;
    }
    return DefSubclassProc(box, message, w, l);
}

LRESULT CALLBACK Win32Window::accessible_procedure(HWND control, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                                   DWORD_PTR self)
{
    if (message == WM_GETOBJECT) {
        auto* window = reinterpret_cast<Win32Window*>(self);
        if (const auto facts = window->accessible_.find(control); facts != window->accessible_.end())
            if (const LRESULT answer = answer_accessible_object(control, w, l, facts->second)) return answer;
    }
    return DefSubclassProc(control, message, w, l);
}

} // namespace pagora

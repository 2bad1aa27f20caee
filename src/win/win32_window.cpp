#include "win/win32_window.h"

#include "book/site.h"
#include "ui/controls.h"
#include "web/codepage_win.h"
#include "win/picture.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <utility>

namespace pagora {

namespace {

constexpr int outer_width = 641;
constexpr int outer_height = 213;
constexpr COLORREF light_grey = RGB(236, 236, 236);
constexpr wchar_t main_class[] = L"PagoraMainWindow";
constexpr wchar_t cover_class[] = L"PagoraCoverBox";
// Work sent from any thread to the window's thread: lParam points at it.
constexpr UINT message_run = WM_APP + 1;
// The double-click on the book address box, handled from the message loop.
constexpr UINT message_book_address_double_clicked = WM_APP + 2;
constexpr int id_homepage = 101;
constexpr int id_download = 102;

std::wstring wide(std::string_view utf8)
{
    return utf8_to_utf16(utf8);
}

std::wstring window_text(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// A multi-line box shows a line break only for CR LF; the page text has bare
// LFs. The box keeps the written bytes for reading back (see Box).
std::wstring with_crlf(std::wstring text)
{
    std::wstring shown;
    shown.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) shown += L'\r';
        shown += text[i];
    }
    return shown;
}

} // namespace

// An edit box gives back exactly the bytes last written into it: the round
// trip through the control's UTF-16 is not byte-exact (bytes that are no
// valid GBK, a multi-line box's line ends), so the written bytes are kept
// and returned until the user changes the text; then the control's text
// counts.
struct Win32Window::Box {
    bool multi_line = false;
    std::string written;
    bool edited_since_write = true; // nothing written yet: the control's text counts
    bool writing = false;
    std::wstring cue; // the hint shown grey while empty and as its tool tip
};

struct Win32Window::Picture {
    HBITMAP bitmap = nullptr;
    ~Picture()
    {
        if (bitmap) DeleteObject(bitmap);
    }
};

Win32Window::Win32Window(HINSTANCE instance, std::filesystem::path program_folder, Handlers handlers)
    : instance_(instance), program_folder_(std::move(program_folder)), handlers_(std::move(handlers)),
      cover_(std::make_unique<Picture>())
{
    INITCOMMONCONTROLSEX common{sizeof common, ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&common);

    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        font_ = CreateFontIndirectW(&metrics.lfMessageFont);
    white_brush_ = CreateSolidBrush(RGB(255, 255, 255));
    grey_brush_ = CreateSolidBrush(light_grey);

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

    WNDCLASSEXW cover{};
    cover.cbSize = sizeof cover;
    cover.lpfnWndProc = cover_procedure;
    cover.hInstance = instance;
    cover.hCursor = main.hCursor;
    cover.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cover.lpszClassName = cover_class;
    RegisterClassExW(&cover);

    // Fixed frame, system menu with close, minimise but no maximise; the outer
    // size is the given one, the window centred on the screen.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - outer_width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - outer_height) / 2;
    const std::wstring title = wide("Pagora 图书杂志下载@By：1.02");
    HWND window = CreateWindowExW(WS_EX_CONTROLPARENT, main_class, title.c_str(), style, left, top, outer_width,
                                  outer_height, nullptr, nullptr, instance, this);
    window_.store(window);
    if (!window) return;
    create_controls();
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    SetFocus(find(control::book_address_box));
}

Win32Window::~Win32Window()
{
    if (HWND window = window_.exchange(nullptr)) DestroyWindow(window);
    if (font_) DeleteObject(font_);
    DeleteObject(white_brush_);
    DeleteObject(grey_brush_);
}

HWND Win32Window::add_control(std::string_view name, const wchar_t* window_class, const wchar_t* text, DWORD style,
                              DWORD extended_style, RECT place, HWND parent)
{
    HWND control = CreateWindowExW(extended_style, window_class, text, WS_CHILD | WS_VISIBLE | style, place.left,
                                   place.top, place.right, place.bottom, parent ? parent : window_.load(), nullptr,
                                   instance_, nullptr);
    if (font_) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    controls_.emplace(std::string(name), control);
    return control;
}

void Win32Window::create_controls()
{
    namespace c = control;
    // Creation order is the tab order: the edit boxes and buttons in the
    // order of the table, the two hidden boxes last.
    const auto label = [&](std::string_view name, RECT place, const char* caption, DWORD alignment = SS_LEFT) {
        return add_control(name, L"STATIC", wide(caption).c_str(), alignment | SS_CENTERIMAGE | SS_NOPREFIX, 0, place);
    };
    enum Border : DWORD { sunken = 1, single_line = 2 };
    const auto edit = [&](std::string_view name, RECT place, DWORD alignment, Border border, DWORD more = 0) {
        const DWORD style = WS_TABSTOP | alignment | more | (border == single_line ? WS_BORDER : 0);
        HWND box = add_control(name, L"EDIT", L"", style, border == sunken ? WS_EX_CLIENTEDGE : 0, place);
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0); // no length limit of its own
        auto state = std::make_unique<Box>();
        state->multi_line = (more & ES_MULTILINE) != 0;
        boxes_.emplace(box, std::move(state));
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
    add_control(c::cover_box, cover_class, L"", WS_BORDER, 0, {0, 0, 116, 160}, frame);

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
    edit(c::source_box, {16, 240, 360, 480}, ES_LEFT, sunken, ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL);
    edit(c::image_base_box, {192, 288, 440, 40}, ES_LEFT | ES_AUTOHSCROLL, sunken);

    tips_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                            CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_.load(), nullptr,
                            instance_, nullptr);

    write_text(c::book_address_box, GbkText(site::sample_book_address));
    write_text(c::thread_count_box, "10"_gbk);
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

bool Win32Window::on_window_thread(const std::function<void()>& work)
{
    HWND window = window_.load();
    if (!window) return false;
    // A window that is destroyed meanwhile makes SendMessage return at once
    // without running the work.
    return SendMessageW(window, message_run, 0, reinterpret_cast<LPARAM>(&work)) == 1;
}

GbkText Win32Window::read_text(std::string_view control)
{
    GbkText text;
    on_window_thread([&] {
        HWND box = find(control);
        const auto state = boxes_.find(box);
        if (state == boxes_.end()) return;
        if (!state->second->edited_since_write) text = GbkText(state->second->written);
        else text = utf16_to_gbk(window_text(box));
    });
    return text;
}

void Win32Window::write_text(std::string_view control, const GbkText& text)
{
    std::wstring shown = gbk_to_utf16(text.view());
    on_window_thread([&] {
        HWND box = find(control);
        const auto state = boxes_.find(box);
        if (state == boxes_.end()) return;
        Box& written = *state->second;
        if (written.multi_line) shown = with_crlf(std::move(shown));
        written.writing = true;
        SetWindowTextW(box, shown.c_str());
        written.writing = false;
        written.written = text.bytes();
        written.edited_since_write = false;
    });
}

void Win32Window::write_caption(std::string_view control, const GbkText& caption)
{
    const std::wstring shown = gbk_to_utf16(caption.view());
    on_window_thread([&] {
        HWND label = find(control);
        if (!label || boxes_.count(label) != 0) return;
        SetWindowTextW(label, shown.c_str());
        InvalidateRect(label, nullptr, TRUE);
    });
}

void Win32Window::write_picture(std::string_view control, const Bytes& image)
{
    if (control != control::cover_box) return;
    // Decoding needs nothing of the window: it runs on the caller's thread.
    HBITMAP bitmap = decode_picture(image);
    const bool shown = on_window_thread([&] {
        if (cover_->bitmap) DeleteObject(cover_->bitmap);
        cover_->bitmap = std::exchange(bitmap, nullptr);
        InvalidateRect(find(control::cover_box), nullptr, TRUE);
    });
    if (!shown && bitmap) DeleteObject(bitmap);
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
        HWND box = find(control);
        const auto state = boxes_.find(box);
        if (state == boxes_.end()) return;
        Box& hinted = *state->second;
        if (!hinted.multi_line) {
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
        else if (hinted.cue.empty()) SendMessageW(tips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
        else SendMessageW(tips_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
        hinted.cue = shown;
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

// A box of its own, owned by no window and modal only to the calling thread:
// the main window stays usable while it is open.
void Win32Window::show_message(const GbkText& text, const GbkText& caption)
{
    if (!window_.load()) return;
    MessageBoxW(nullptr, gbk_to_utf16(text.view()).c_str(), gbk_to_utf16(caption.view()).c_str(), MB_OK);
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
        // Tab and Shift+Tab move the focus between the boxes and buttons.
        if (window && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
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
    switch (message) {
    case message_run:
        (*reinterpret_cast<const std::function<void()>*>(l))();
        return 1;
    case message_book_address_double_clicked:
        if (handlers_.book_address_double_clicked) handlers_.book_address_double_clicked();
        return 0;
    case WM_COMMAND: {
        const int id = LOWORD(w);
        const int code = HIWORD(w);
        HWND from = reinterpret_cast<HWND>(l);
        if (code == EN_CHANGE) {
            const auto state = boxes_.find(from);
            if (state != boxes_.end() && !state->second->writing) state->second->edited_since_write = true;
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
        return reinterpret_cast<LRESULT>(grey ? grey_brush_ : white_brush_);
    }
    case WM_CTLCOLORSTATIC: {
        HWND label = reinterpret_cast<HWND>(l);
        HDC dc = reinterpret_cast<HDC>(w);
        SetTextColor(dc, RGB(0, 0, 0));
        if (label == find(control::progress_label)) {
            SetBkColor(dc, RGB(255, 255, 255));
            return reinterpret_cast<LRESULT>(white_brush_);
        }
        if (label == find(control::label_thread_count)) {
            // Draws only its text: the window shows through around it.
            SetBkMode(dc, TRANSPARENT);
            return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
        }
        SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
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

// The cover box shows its picture stretched to the whole box, proportions not
// kept; without a picture only its background.
LRESULT CALLBACK Win32Window::cover_procedure(HWND box, UINT message, WPARAM w, LPARAM l)
{
    if (message != WM_PAINT) return DefWindowProcW(box, message, w, l);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box, &paint);
    RECT client;
    GetClientRect(box, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    HWND frame = GetParent(box);
    auto* self = reinterpret_cast<Win32Window*>(GetWindowLongPtrW(GetParent(frame), GWLP_USERDATA));
    if (self && self->cover_->bitmap) {
        BITMAP size{};
        GetObjectW(self->cover_->bitmap, sizeof size, &size);
        HDC source = CreateCompatibleDC(dc);
        HGDIOBJ before = SelectObject(source, self->cover_->bitmap);
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
        SelectObject(source, before);
        DeleteDC(source);
    }
    EndPaint(box, &paint);
    return 0;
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

} // namespace pagora

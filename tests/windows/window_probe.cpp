// Shows the program's window as a loaded book leaves it and writes what the
// scaling test measures, at whatever DPI the display has when it starts:
//   window_probe.exe MEASUREMENTS.txt SCREENSHOT.png
// MEASUREMENTS, one line each (lengths in pixels):
//   dpi N
//   outer WIDTH HEIGHT
//   control NAME LEFT TOP WIDTH HEIGHT TEXT_WIDTH TEXT_HEIGHT INK_WIDTH ROOM_WIDTH ROOM_HEIGHT
// A control's place is inside its parent's client area. TEXT is its caption
// (label, button) or its text (edit box) measured with the control's own font
// (GetTextExtentPoint32W); INK the part of it that draws anything (a
// full-width colon draws only its left half); ROOM is where the text is
// drawn: a label's client area, a button's client area less its edges, an
// edit box's formatting rectangle. SCREENSHOT: the window as the screen
// shows it. Then a cover, one colour, is written into the cover box:
//   cover COVER_PIXELS CLIENT_PIXELS
// how many pixels of the box's client area the screen shows in the cover's
// colour, of how many.
#include "picture_bodies.h"
#include "text/codepage_win.h"
#include "ui/controls.h"
#include "win/display_scale.h"
#include "win/win32_window.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pagora;

// The texts a loaded book leaves in the window, as its long cases: a title
// with Latin and Chinese, a three-digit page count and page counter.
void fill_as_a_loaded_book(Win32Window& window)
{
    window.write_text(control::title_box, utf16_to_gbk(L"\u6D4B\u8BD5\u6742\u5FD7 2026\u5E74\u7B2C3\u671F")); // 测试杂志 2026年第3期
    window.write_text(control::page_count_box, "128"_gbk);
    window.write_caption(control::progress_label, "128"_gbk);
}

void let_it_draw(DWORD milliseconds)
{
    const DWORD until = GetTickCount() + milliseconds;
    MSG message;
    while (GetTickCount() < until) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(10);
    }
}

struct Extent {
    int width = 0;
    int height = 0;
};

Extent text_extent(HWND control, const std::wstring& text)
{
    if (text.empty()) return {};
    HDC dc = GetDC(control);
    const Selection font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ReleaseDC(control, dc);
    return {size.cx, size.cy};
}

// From the text's start to the right edge of its last drawn pixel: the text
// drawn black on white with the control's font.
int ink_width(HWND control, const std::wstring& text, Extent extent)
{
    if (text.empty()) return 0;
    const int width = extent.width + extent.height; // room for an overhang
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -extent.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const GdiObject<HBITMAP> bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!bitmap || !dc) return extent.width;
    const Selection selected(dc.get(), bitmap.get());
    const Selection font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    RECT all{0, 0, width, extent.height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc.get(), RGB(0, 0, 0));
    SetBkMode(dc.get(), TRANSPARENT);
    TextOutW(dc.get(), 0, 0, text.c_str(), static_cast<int>(text.size()));
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    for (int x = width - 1; x >= 0; --x)
        for (int y = 0; y < extent.height; ++y)
            if ((pixels[y * width + x] & 0xFFFFFF) != 0xFFFFFF) return x + 1;
    return 0;
}

std::wstring class_of(HWND control)
{
    wchar_t name[64] = {};
    GetClassNameW(control, name, 64);
    return name;
}

std::wstring text_of(HWND control)
{
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// Where the control draws its text.
Extent room_of(HWND control, int dpi)
{
    RECT room{};
    const std::wstring kind = class_of(control);
    if (lstrcmpiW(kind.c_str(), L"Edit") == 0) {
        SendMessageW(control, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    } else {
        GetClientRect(control, &room);
        if (lstrcmpiW(kind.c_str(), L"Button") == 0) {
            // A push button's text keeps clear of its raised edge (two
            // pixels at 100 %) and the focus rectangle inside it.
            const int edge = scaled(3, dpi);
            InflateRect(&room, -edge, -edge);
        }
    }
    return {room.right - room.left, room.bottom - room.top};
}

constexpr std::uint8_t cover_colour[3] = {200, 40, 60};

// A cover of one colour, smaller than the box at every scale.
Bytes one_coloured_cover()
{
    Pixels cover;
    cover.width = 29;
    cover.height = 40;
    cover.channels = 3;
    for (int i = 0; i < cover.width * cover.height; ++i)
        cover.samples.insert(cover.samples.end(), std::begin(cover_colour), std::end(cover_colour));
    return testing::png_of(cover);
}

// A rectangle of the screen, as 32-bit blue, green, red, unused; empty when
// it could not be copied.
std::vector<std::uint32_t> screen_pixels(const RECT& area)
{
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    const GdiObject<HBITMAP> bitmap(CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    const MemoryDc copy(CreateCompatibleDC(screen));
    bool copied = false;
    if (bitmap && copy) {
        const Selection selected(copy.get(), bitmap.get());
        copied = BitBlt(copy.get(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != 0;
    }
    ReleaseDC(nullptr, screen);
    if (!copied) return {};
    const auto* words = static_cast<const std::uint32_t*>(bits);
    return std::vector<std::uint32_t>(words, words + static_cast<std::size_t>(width) * height);
}

// The window's pixels as the screen shows them, as a PNG.
bool write_screenshot(HWND window, const std::wstring& path)
{
    RECT outer;
    GetWindowRect(window, &outer);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    const std::vector<std::uint32_t> words = screen_pixels(outer);
    if (words.empty()) return false;
    // A window off the screen's edge copies as one colour (black under Xvfb).
    if (std::all_of(words.begin(), words.end(),
                    [&](std::uint32_t word) { return (word & 0xFFFFFF) == (words[0] & 0xFFFFFF); }))
        return false;
    Pixels pixels;
    pixels.width = width;
    pixels.height = height;
    pixels.channels = 3;
    for (const std::uint32_t word : words)
        pixels.samples.insert(pixels.samples.end(), {static_cast<std::uint8_t>(word >> 16),
                                                     static_cast<std::uint8_t>(word >> 8),
                                                     static_cast<std::uint8_t>(word)});
    const Bytes png = testing::png_of(pixels);
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

// How many pixels of the cover box's client area show the cover's colour.
void measure_cover(Win32Window& window, std::ostream& out)
{
    window.write_picture(control::cover_box, one_coloured_cover());
    let_it_draw(300);
    HWND box = window.control_handle(control::cover_box);
    RECT client;
    GetClientRect(box, &client);
    MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&client), 2);
    const std::vector<std::uint32_t> words = screen_pixels(client);
    const std::uint32_t colour = (cover_colour[0] << 16) | (cover_colour[1] << 8) | cover_colour[2];
    const auto shown = std::count_if(words.begin(), words.end(),
                                     [&](std::uint32_t word) { return (word & 0xFFFFFF) == colour; });
    out << "cover " << shown << ' ' << (client.right - client.left) * (client.bottom - client.top) << '\n';
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) return 2;
    Win32Window window(GetModuleHandleW(nullptr), "C:\\books", {});
    if (!window.handle()) return 3;
    fill_as_a_loaded_book(window);
    let_it_draw(700);

    std::ofstream out(std::filesystem::path(argv[1]), std::ios::binary);
    const int dpi = dpi_of(window.handle());
    RECT outer;
    GetWindowRect(window.handle(), &outer);
    out << "dpi " << dpi << "\nouter " << outer.right - outer.left << ' ' << outer.bottom - outer.top << '\n';
    for (const auto name : control::all) {
        HWND control = window.control_handle(name);
        RECT place;
        GetWindowRect(control, &place);
        MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
        const std::wstring shown = text_of(control);
        const Extent text = text_extent(control, shown);
        const Extent room = room_of(control, dpi);
        out << "control " << name << ' ' << place.left << ' ' << place.top << ' ' << place.right - place.left << ' '
            << place.bottom - place.top << ' ' << text.width << ' ' << text.height << ' '
            << ink_width(control, shown, text) << ' ' << room.width << ' ' << room.height << '\n';
    }
    const bool shot = write_screenshot(window.handle(), argv[2]);
    measure_cover(window, out);
    out.close();
    PostMessageW(window.handle(), WM_CLOSE, 0, 0);
    window.run_message_loop();
    return out && shot ? 0 : 4;
}

/*
 * Registers a window class whose procedure ties each window to its CoverBox through the creation
 * parameter kept in GWLP_USERDATA, then paints the held bitmap stretched over the whole client
 * area. show replaces the bitmap and repaints; describe tells screen readers of a new description.
 * Messages before WM_NCCREATE, or for a window created without an object, go to DefWindowProcW.
 */
#include "win/cover_box.h"

#include <utility>

namespace pagora {

namespace {

constexpr wchar_t cover_class[] = L"PagoraCoverBox";

} // namespace

void CoverBox::register_class(HINSTANCE instance)
{
    WNDCLASSEXW cover{};
    cover.cbSize = sizeof cover;
    cover.lpfnWndProc = procedure;
    cover.hInstance = instance;
    cover.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    cover.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cover.lpszClassName = cover_class;
    RegisterClassExW(&cover);
}

const wchar_t* CoverBox::class_name()
{
    return cover_class;
}

void CoverBox::show(GdiObject<HBITMAP> picture)
{
    picture_ = std::move(picture);
    if (box_) InvalidateRect(box_, nullptr, TRUE);
}

void CoverBox::describe(std::wstring description)
{
    // An unchanged text returns early, so a screen reader gets no change event for a repeat.
    if (description == description_) return;
    description_ = std::move(description);
    if (box_) NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, box_, OBJID_CLIENT, CHILDID_SELF);
}

LRESULT CALLBACK CoverBox::procedure(HWND box, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(l);
        auto* created = static_cast<CoverBox*>(create->lpCreateParams);
        // Set here, before CreateWindowExW returns, so paint already has the handle for the first
        // messages.
        if (created) created->box_ = box;
        SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<CoverBox*>(GetWindowLongPtrW(box, GWLP_USERDATA));
    if (message != WM_PAINT || !self) return DefWindowProcW(box, message, w, l);
    self->paint();
    return 0;
}

void CoverBox::paint()
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(box_, &paint);
    RECT client;
    GetClientRect(box_, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
    if (picture_) {
        BITMAP size{};
        GetObjectW(picture_.get(), sizeof size, &size);
        const MemoryDc source(CreateCompatibleDC(dc));
        if (source) {
            // Declared after source, so it is destroyed first: the bitmap leaves the DC before the
            // DC is deleted.
            const Selection selected(source.get(), picture_.get());
            SetStretchBltMode(dc, HALFTONE);
            // HALFTONE stretching needs the brush origin set again after the mode changes.
            SetBrushOrgEx(dc, 0, 0, nullptr);
            // Fills the client area from the full bitmap, e.g. a 232×320 picture in a 116×160 area
            // is halved both ways.
            StretchBlt(dc, 0, 0, client.right, client.bottom, source.get(), 0, 0, size.bmWidth, size.bmHeight,
                       SRCCOPY);
        }
    }
    EndPaint(box_, &paint);
}

} // namespace pagora
